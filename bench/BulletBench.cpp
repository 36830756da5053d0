// The bullet frame, measured against Lua side by side: a generated game of 5,000
// bullets moving by motion_set among 20 targets, where collision and outside-room
// events destroy and replace bullets, run for 600 frames through the runner's own
// frame; then the same workload in plain Lua tables on Lua 5.4 and on LuaJIT, loaded
// at run time into this process. Reports CPU time per frame, the ratios, and the
// game's resident memory (peak, and growth once the bullet pool is steady).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Code/GameScript.h"
#include "LuaPeer.h"
#include "Run/FrameDriver.h"
#include "Sprite/Sprite.h"
#include "datawriter/DataWriter.h"
#include "support/HeadlessGame.h"

namespace {

constexpr int32_t kBullets = 5000;
constexpr int32_t kTargets = 20;
constexpr int32_t kFrames = 600;
constexpr int32_t kRoomWidth = 1280;
constexpr int32_t kRoomHeight = 720;
// Frames after which the pool of bullets counts as steady for the memory check.
constexpr int32_t kSteadyFrom = 200;

// The workload's random numbers (Park-Miller, exact in doubles, so Lua and LuaJIT
// draw the same sequence).
int64_t g_seed = 12345;
int64_t Rnd() {
  g_seed = g_seed * 16807 % 2147483647;
  return g_seed;
}
int64_t g_hits = 0;
int64_t g_outs = 0;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

} // namespace

// ---------------------------------------------------------------------------
// The game, as native game code

RIL_FUNC(instance_create_depth);
RIL_FUNC(instance_destroy);
RIL_FUNC(motion_set);

RIL_SCRIPT(bb_spawn_bullet) {
  Line(1);
  double x = double(Rnd() % kRoomWidth), y = double(Rnd() % kRoomHeight);
  Call(f_instance_create_depth, x, y, 0, 0);
}

RIL_EVENT(obj_bb_bullet, Create, 0) {
  Line(1);
  double direction = double(Rnd() % 360), speed = double(1 + Rnd() % 4);
  Call(f_motion_set, direction, speed);
}
RIL_EVENT(obj_bb_bullet, Collision, 1) {
  Line(1);
  ++g_hits;
  Call(f_instance_destroy);
  CallScript(ril_Script_bb_spawn_bullet);
}
RIL_EVENT(obj_bb_bullet, Other, 0) {
  Line(1);
  ++g_outs;
  Call(f_instance_destroy);
  CallScript(ril_Script_bb_spawn_bullet);
}
RIL_EVENT(obj_bb_control, Create, 0) {
  Line(1);
  for (int32_t i = 0; i < kTargets; ++i)
    Call(f_instance_create_depth, 64 + (i % 5) * 256, 64 + (i / 5) * 160, 0, 1);
  for (int32_t i = 0; i < kBullets; ++i)
    CallScript(ril_Script_bb_spawn_bullet);
}

namespace {

int32_t NativeIndex(const char* name) {
  GameCode_Register();
  NativeGame_Init(&g_NativeGame);
  for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i)
    if (std::strcmp(g_NativeGame.scripts[i].name, name) == 0) return int32_t(i);
  std::fprintf(stderr, "no native function %s\n", name);
  std::abort();
}

std::vector<uint8_t> BulletGame() {
  DataWriter::FormWriter file;
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  DataWriter::BuildGEN8(file, gen8);
  DataWriter::ObjectDef bullet, target, control;
  bullet.name = "obj_bb_bullet";
  bullet.spriteIndex = 0;
  bullet.events = {DataWriter::EventDef{0, 0, NativeIndex("ril_Object_obj_bb_bullet_Create_0")},
                   DataWriter::EventDef{4, 1, NativeIndex("ril_Object_obj_bb_bullet_Collision_1")},
                   DataWriter::EventDef{7, 0, NativeIndex("ril_Object_obj_bb_bullet_Other_0")}};
  target.name = "obj_bb_target";
  target.spriteIndex = 1;
  control.name = "obj_bb_control";
  control.events = {DataWriter::EventDef{0, 0, NativeIndex("ril_Object_obj_bb_control_Create_0")}};
  DataWriter::BuildOBJT(file, {bullet, target, control}, gen8.version);
  DataWriter::RoomDef room;
  room.name = "rm_bb";
  room.width = kRoomWidth;
  room.height = kRoomHeight;
  DataWriter::RoomInstanceDef controller;
  controller.objectIndex = 2;
  room.instances.push_back(controller);
  DataWriter::BuildROOM(file, {room});
  return file.Build();
}

// The data file carries no sprites: the two boxes are made once the table is loaded.
void AddSprites() {
  for (int32_t size : {8, 32}) {
    CSprite* sprite = Sprite_Get(Sprite_AddEmpty(nullptr));
    sprite->m_width = sprite->m_height = size;
    sprite->m_bboxRight = sprite->m_bboxBottom = float(size - 1);
    sprite->m_frameCount = 1;
  }
}

struct RunnerResult {
  double seconds = 0.0;
  int64_t hits = 0, outs = 0;
  int64_t peakResident = 0;
  int64_t steadyResident = 0; // at kSteadyFrom
  int64_t endResident = 0;
  int32_t growingFrames = 0; // frames after kSteadyFrom whose resident memory rose
  bool ran = false;
};

RunnerResult RunRunnerGame() {
  RunnerResult r;
  g_seed = 12345;
  g_hits = g_outs = 0;
  std::vector<uint8_t> bytes = BulletGame();
  headless::Options options;
  options.hooks.restoreRenderStates = AddSprites; // called once as the game starts
  int32_t frame = 0;
  int64_t last = 0;
  double start = 0.0;
  options.afterStart = [&] {
    g_FrameTiming.framePacing = false; // as fast as the frames go: only CPU time counts
    r.ran = true;
    start = CpuSeconds();
  };
  options.afterFrame = [&] {
    ++frame;
    if (frame == kFrames) r.seconds = CpuSeconds() - start;
    int64_t resident = ResidentBytes();
    r.peakResident = std::max(r.peakResident, resident);
    if (frame == kSteadyFrom) r.steadyResident = resident;
    if (frame > kSteadyFrom && resident > last) ++r.growingFrames;
    last = resident;
    return frame < kFrames;
  };
  headless::Run run = headless::RunGame(bytes, options);
  r.ran = r.ran && run.started && frame == kFrames;
  r.endResident = last;
  r.hits = g_hits;
  r.outs = g_outs;
  return r;
}

// ---------------------------------------------------------------------------
// The Lua peers: the same workload in plain tables

const char kLuaWorkload[] = R"LUA(
local W, H = 1280, 720
local seed = 12345
local function rnd() seed = (seed * 16807) % 2147483647; return seed end
local cos, sin, rad, floor = math.cos, math.sin, math.pi / 180, math.floor
local targets, bullets = {}, {}
local hits, outs = 0, 0
local function spawn()
  local x = rnd() % W
  local y = rnd() % H
  local dir = (rnd() % 360) * rad
  local speed = 1 + rnd() % 4
  return {x = x, y = y, hs = cos(dir) * speed, vs = -sin(dir) * speed}
end
function setup()
  for i = 0, 19 do targets[#targets + 1] = {x = 64 + (i % 5) * 256, y = 64 + floor(i / 5) * 160} end
  for i = 1, 5000 do bullets[i] = spawn() end
end
function frames(n)
  for f = 1, n do
    for i = 1, #bullets do
      local b = bullets[i]
      local x, y = b.x + b.hs, b.y + b.vs
      b.x, b.y = x, y
      if x + 8 < 0 or x > W or y + 8 < 0 or y > H then
        outs = outs + 1
        bullets[i] = spawn()
      else
        for t = 1, #targets do
          local g = targets[t]
          if x < g.x + 32 and g.x < x + 8 and y < g.y + 32 and g.y < y + 8 then
            hits = hits + 1
            bullets[i] = spawn()
            break
          end
        end
      end
    end
  end
  return hits
end
function exits() return outs end
)LUA";

struct LuaResult {
  bool ran = false;
  double seconds = 0.0;
  std::string counts; // "hits outs"
};

// The same workload in plain Lua tables on one peer: set up, then the frames timed.
LuaResult RunLuaGame(LuaPeerKind kind) {
  LuaResult r;
  LuaState lua(kind);
  std::string chunk = std::string(kLuaWorkload) + "\nreturn setup";
  int32_t setup = lua.Load(chunk.c_str());
  int32_t frames = lua.Load("return frames");
  int32_t exits = lua.Load("return exits");
  if (!lua.Ok() || setup < 0 || frames < 0 || exits < 0) return r;
  lua.Call(setup);
  double start = CpuSeconds();
  double hits = lua.Call(frames, kFrames);
  r.seconds = CpuSeconds() - start;
  r.counts = std::to_string(int64_t(hits)) + " " + std::to_string(int64_t(lua.Call(exits)));
  r.ran = lua.Ok();
  return r;
}

double Ms(double seconds) { return seconds * 1000.0 / kFrames; }

// Each side's time is the CPU time of its frames alone (set-up left out), so the
// closing ratio table compares the frames.
void BM_BulletRunner(benchmark::State& state) {
  RunnerResult runner;
  for (auto _ : state) {
    runner = RunRunnerGame();
    state.SetIterationTime(runner.seconds);
  }
  if (!runner.ran) {
    state.SkipWithError("the bullet game did not run its frames");
    return;
  }
  state.counters["ms_per_frame"] = Ms(runner.seconds);
  state.counters["peak_rss_MB"] = double(runner.peakResident) / (1024.0 * 1024.0);
  state.counters["rss_growth_kB"] = double(runner.endResident - runner.steadyResident) / 1024.0;
  std::printf("bullet frame: runner %.3f ms (hits %" PRId64 " outs %" PRId64 ")\n", Ms(runner.seconds), runner.hits,
              runner.outs);
  std::printf("bullet game memory: peak resident %.1f MB; from frame %d to %d %+.1f kB, %d frames grew: %s\n",
              double(runner.peakResident) / (1024.0 * 1024.0), kSteadyFrom, kFrames,
              double(runner.endResident - runner.steadyResident) / 1024.0, runner.growingFrames,
              runner.endResident <= runner.steadyResident ? "steady" : "GROWS");
}

void BM_BulletLua(benchmark::State& state, LuaPeerKind kind) {
  LuaResult lua;
  for (auto _ : state) {
    lua = RunLuaGame(kind);
    state.SetIterationTime(lua.seconds);
  }
  if (!lua.ran) {
    state.SkipWithError("the Lua peer is not available");
    return;
  }
  state.counters["ms_per_frame"] = Ms(lua.seconds);
  std::printf("bullet frame: %s %.3f ms (hits and outs %s)\n", LuaPeer_Label(kind), Ms(lua.seconds),
              lua.counts.c_str());
}

BENCHMARK(BM_BulletRunner)->Name("BulletFrame/runner")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulletLua, lua54, LuaPeerKind::kLua54)
    ->Name("BulletFrame/lua54")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulletLua, luajit, LuaPeerKind::kLuaJIT)
    ->Name("BulletFrame/luajit")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
