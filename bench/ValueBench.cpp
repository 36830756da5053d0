// Value workloads of game code, each beside the same workload in Lua 5.4 and LuaJIT:
// element-by-element array fill, struct property get/set/+=, new structs, string
// concatenation, and the collector under 100,000 live structs with 1,000 new ones a
// frame (pause of each frame's collector step on the main thread). The runner side
// goes through the game-code variable proxy, so it pays what game scripts pay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "Code/GameScript.h"
#include "LuaPeer.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runner set-up shared by every workload: the global object and the ids used.
struct RunnerIds {
  int32_t a, x, y, z, w, live;
};
const RunnerIds& Runner() {
  static RunnerIds ids = [] {
    if (!g_GlobalObject) GC_InitGlobalObject();
    return RunnerIds{Variable_FindOrAdd("bench_a"), Variable_FindOrAdd("x"),   Variable_FindOrAdd("y"),
                     Variable_FindOrAdd("z"),       Variable_FindOrAdd("w"),   Variable_FindOrAdd("bench_live")};
  }();
  return ids;
}

ril::VarRef<0> Var(KXObjectBase* object, int32_t id) {
  return ril::VarRef<0>(ril::VarPlace{ril::VarTargetKind::kObject, object, 0, id}, {});
}

// Drops a global and collects everything, outside the timed part.
void ReleaseGlobal(int32_t id) {
  Var(g_GlobalObject, id) = RValue();
  GC_CollectAll();
}

// One Lua peer state with its workload function; the benchmark is skipped without it.
struct LuaWorkload {
  LuaState state;
  int32_t fn;
  LuaWorkload(LuaPeerKind kind, const char* source) : state(kind), fn(state.Load(source)) {}
  bool Ready(benchmark::State& s) {
    if (fn >= 0 && state.Ok()) return true;
    s.SkipWithError(state.Error().c_str());
    return false;
  }
};

// Registers the runner body and the two Lua peers of one workload, named
// "<workload>/<peer>" so the ratio table can pair them.
template <typename RunnerBody>
void RegisterTrio(const char* workload, RunnerBody body, const char* lua, const std::vector<int64_t>& args) {
  auto withArgs = [&](benchmark::internal::Benchmark* b) {
    for (int64_t a : args)
      b->Arg(a);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
  };
  withArgs(benchmark::RegisterBenchmark((std::string(workload) + "/runner").c_str(), body));
  for (LuaPeerKind kind : {LuaPeerKind::kLua54, LuaPeerKind::kLuaJIT}) {
    std::string name = std::string(workload) + "/" + LuaPeer_Label(kind);
    withArgs(benchmark::RegisterBenchmark(name.c_str(), [kind, lua](benchmark::State& s) {
      LuaWorkload w(kind, lua);
      if (!w.Ready(s)) return;
      for (auto _ : s)
        benchmark::DoNotOptimize(w.state.Call(w.fn, double(s.range(0))));
    }));
  }
}

// ---------------------------------------------------------------------------
// Array fill: a[i] = i for i in 0..n-1 on a fresh array, element by element.

void ArrayFillRunner(benchmark::State& s) {
  const RunnerIds& ids = Runner();
  int32_t n = int32_t(s.range(0));
  for (auto _ : s) {
    for (int32_t i = 0; i < n; ++i)
      Var(g_GlobalObject, ids.a)[i] = RValue(double(i));
    s.PauseTiming();
    ReleaseGlobal(ids.a);
    s.ResumeTiming();
  }
}

constexpr const char* kLuaArrayFill = R"(
return function(n)
  local a = {}
  for i = 1, n do a[i] = i - 1 end
  return #a
end)";

// ---------------------------------------------------------------------------
// Struct properties: n rounds of s.x = s.x + 1; s.y += s.x; s.z = s.y on one struct.

void StructGetSetRunner(benchmark::State& s) {
  const RunnerIds& ids = Runner();
  int32_t n = int32_t(s.range(0));
  RValue holder;
  Struct_CreateValue(&holder);
  Var(g_GlobalObject, ids.a) = holder;
  KXObjectBase* st = holder.obj;
  Var(st, ids.x) = RValue(0.0);
  Var(st, ids.y) = RValue(0.0);
  Var(st, ids.z) = RValue(0.0);
  for (auto _ : s) {
    for (int32_t i = 0; i < n; ++i) {
      Var(st, ids.x) = Var(st, ids.x).Get() + RValue(1.0);
      Var(st, ids.y) += Var(st, ids.x).Get();
      Var(st, ids.z) = Var(st, ids.y);
    }
  }
  holder = RValue();
  ReleaseGlobal(ids.a);
}

constexpr const char* kLuaStructGetSet = R"(
local st = {x = 0, y = 0, z = 0}
return function(n)
  for i = 1, n do
    st.x = st.x + 1
    st.y = st.y + st.x
    st.z = st.y
  end
  return st.z
end)";

// New structs: n times { s = {}; s.x = i; s.y = i; s.z = i; s.w = i; sum += s.x + s.w }.
// The new structs become garbage at once; each round ends with the runner's frame
// collection step, as Lua's collector runs inside its loop.
void StructNewRunner(benchmark::State& s) {
  const RunnerIds& ids = Runner();
  int32_t n = int32_t(s.range(0));
  for (auto _ : s) {
    RValue sum(0.0);
    for (int32_t i = 0; i < n; ++i) {
      RValue st;
      Struct_CreateValue(&st);
      RValue v{double(i)};
      Var(st.obj, ids.x) = v;
      Var(st.obj, ids.y) = v;
      Var(st.obj, ids.z) = v;
      Var(st.obj, ids.w) = v;
      sum = sum + Var(st.obj, ids.x).Get() + Var(st.obj, ids.w).Get();
    }
    GC_Step(-1);
    benchmark::DoNotOptimize(sum.real);
  }
  GC_CollectAll();
}

constexpr const char* kLuaStructNew = R"(
return function(n)
  local sum = 0
  for i = 1, n do
    local st = {}
    st.x = i; st.y = i; st.z = i; st.w = i
    sum = sum + st.x + st.w
  end
  return sum
end)";

// ---------------------------------------------------------------------------
// String concatenation: n rounds of s = s + "ab" + str(i % 10), from "".

void StringConcatRunner(benchmark::State& s) {
  int32_t n = int32_t(s.range(0));
  RValue digits[10];
  for (int32_t d = 0; d < 10; ++d)
    digits[d] = RValue(std::to_string(d).c_str());
  RValue ab("ab");
  for (auto _ : s) {
    RValue text("");
    for (int32_t i = 0; i < n; ++i)
      text = text + ab + digits[i % 10];
    benchmark::DoNotOptimize(text.str);
  }
}

constexpr const char* kLuaStringConcat = R"(
local digits = {}
for d = 0, 9 do digits[d] = tostring(d) end
return function(n)
  local s = ""
  for i = 0, n - 1 do s = s .. "ab" .. digits[i % 10] end
  return #s
end)";

// ---------------------------------------------------------------------------
// The collector: 100,000 live structs in a global array, 1,000 of them replaced by
// new structs each frame, 600 frames. Runner: the pause is the frame's collector
// step on the main thread. Lua: its collector runs inside the frame, so the whole
// frame is the bound on its pause. Counters in milliseconds, frames after the first
// second (60) only; pause_cpu is the main thread's CPU time in the step.

constexpr int32_t kLiveStructs = 100000;
constexpr int32_t kNewPerFrame = 1000;
constexpr int32_t kFrames = 600;
constexpr int32_t kWarmFrames = 60;

struct PauseStats {
  double median, p99, max, mean;
};
PauseStats Summarise(std::vector<double> ms) {
  ms.erase(ms.begin(), ms.begin() + std::min<size_t>(kWarmFrames, ms.size()));
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  double total = 0;
  for (double m : ms)
    total += m;
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
  return PauseStats{at(0.5), at(0.99), ms.back(), total / double(ms.size())};
}
void SetPauseCounters(benchmark::State& s, const char* prefix, const PauseStats& p) {
  std::string base(prefix);
  s.counters[base + "_med_ms"] = p.median;
  s.counters[base + "_p99_ms"] = p.p99;
  s.counters[base + "_max_ms"] = p.max;
  s.counters[base + "_mean_ms"] = p.mean;
}
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// The calling thread's CPU time in milliseconds: on a loaded machine wall-clock pauses
// include time the thread was not running; this is the work the step itself did.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One new struct as game code makes it: {x, y, z}.
RValue NewPoint(const RunnerIds& ids, int32_t i) {
  RValue st;
  Struct_CreateValue(&st);
  Var(st.obj, ids.x) = RValue(double(i));
  Var(st.obj, ids.y) = RValue(double(i) * 0.5);
  Var(st.obj, ids.z) = RValue(double(i) * 2.0);
  return st;
}

void CollectorRunner(benchmark::State& s) {
  const RunnerIds& ids = Runner();
  GC_SetAutomatic(true);
  for (auto _ : s) {
    for (int32_t i = 0; i < kLiveStructs; ++i)
      Var(g_GlobalObject, ids.live)[i] = NewPoint(ids, i);
    std::vector<double> pauses, cpuPauses, frames;
    int32_t next = 0;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      Clock::time_point start = Clock::now();
      for (int32_t k = 0; k < kNewPerFrame; ++k) {
        Var(g_GlobalObject, ids.live)[next] = NewPoint(ids, frame * kNewPerFrame + k);
        next = (next + 1) % kLiveStructs;
      }
      Clock::time_point stepStart = Clock::now();
      double cpuStart = ThreadCpuMs();
      GC_Step(-1);
      cpuPauses.push_back(ThreadCpuMs() - cpuStart);
      Clock::time_point end = Clock::now();
      pauses.push_back(Ms(end - stepStart));
      frames.push_back(Ms(end - start));
    }
    SetPauseCounters(s, "pause", Summarise(pauses));
    SetPauseCounters(s, "pause_cpu", Summarise(cpuPauses));
    SetPauseCounters(s, "frame", Summarise(frames));
    s.PauseTiming();
    ReleaseGlobal(ids.live);
    s.ResumeTiming();
  }
}

constexpr const char* kLuaCollector = R"(
local live = {}
local function point(i) return {x = i, y = i * 0.5, z = i * 2.0} end
local next = 1
return function(op, live_count, per_frame)
  if op == 0 then
    live = {}
    for i = 1, live_count do live[i] = point(i) end
    next = 1
    return 0
  end
  for k = 1, per_frame do
    live[next] = point(op * per_frame + k)
    next = next % live_count + 1
  end
  return next
end)";

void CollectorLua(benchmark::State& s, LuaPeerKind kind) {
  LuaWorkload w(kind, kLuaCollector);
  if (!w.Ready(s)) return;
  for (auto _ : s) {
    w.state.Call(w.fn, 0, kLiveStructs, kNewPerFrame);
    std::vector<double> frames;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      Clock::time_point start = Clock::now();
      w.state.Call(w.fn, frame + 1, kLiveStructs, kNewPerFrame);
      frames.push_back(Ms(Clock::now() - start));
    }
    SetPauseCounters(s, "frame", Summarise(frames));
    s.PauseTiming();
    w.state.Collect();
    s.ResumeTiming();
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  RegisterTrio("ArrayFill", ArrayFillRunner, kLuaArrayFill, {1000, 10000, 100000});
  RegisterTrio("StructGetSet", StructGetSetRunner, kLuaStructGetSet, {10000});
  RegisterTrio("StructNew", StructNewRunner, kLuaStructNew, {10000});
  RegisterTrio("StringConcat", StringConcatRunner, kLuaStringConcat, {1000, 10000});
  benchmark::RegisterBenchmark("Collector100k/runner", CollectorRunner)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (LuaPeerKind kind : {LuaPeerKind::kLua54, LuaPeerKind::kLuaJIT})
    benchmark::RegisterBenchmark((std::string("Collector100k/") + LuaPeer_Label(kind)).c_str(),
                                 [kind](benchmark::State& s) { CollectorLua(s, kind); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

} // namespace
