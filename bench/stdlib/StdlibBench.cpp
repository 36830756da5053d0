// The standard-library frame: 5,000 bullets, each turning towards a target with
// point_direction and angle_difference, moving by lengthdir_x and lengthdir_y of its
// speed, and appending its step to a list and reading it back. Three forms of one
// frame: native game code calling the Math_* functions with a ds list, the same
// built-ins called through the built-in table by index (as native script code calls
// any built-in), and Lua 5.4 in one state (math.atan, math.cos, math.sin, a table).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Code/Function.h"
#include "DataStructures/DsList.h"
#include "Function/Function_Init.h"
#include "LuaPeer.h"
#include "Support/MathFunctions.h"

namespace {

constexpr int32_t kBullets = 5000;
constexpr float kTargetX = 320, kTargetY = 240;

struct Bullets {
  std::vector<float> x, y, heading, speed;
  Bullets() : x(kBullets), y(kBullets), heading(kBullets), speed(kBullets) {
    for (int32_t i = 0; i < kBullets; ++i) {
      x[size_t(i)] = float((i * 37) % 640);
      y[size_t(i)] = float((i * 91) % 480);
      heading[size_t(i)] = float((i * 13) % 360);
      speed[size_t(i)] = float(2 + i % 5);
    }
  }
};

// One step of bullet i given the four results; the list takes the horizontal step
// and gives it back. Headings stay in [0, 360) so that every frame costs the same
// (the trigonometry slows down on large angles).
double Step(Bullets& b, size_t i, CDS_List* list, float turn, float vx, float vy) {
  list->Add(RValue(double(vx)));
  double read = list->GetItem(int32_t(i))->real;
  b.x[i] += vx;
  b.y[i] += vy;
  float heading = b.heading[i] + turn * 0.1f;
  b.heading[i] = heading < 0 ? heading + 360 : (heading >= 360 ? heading - 360 : heading);
  return read;
}

// A fresh list per frame, made and destroyed through its handle as a script does.
template <typename Frame> void RunFrames(benchmark::State& state, Frame frame) {
  Bullets bullets;
  double sum = 0;
  for (auto _ : state) {
    int32_t handle = DsList_Create();
    sum += frame(bullets, DsList_Get(handle));
    DsList_Destroy(handle);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBullets);
}

void NativeFrame(benchmark::State& state) {
  RunFrames(state, [](Bullets& b, CDS_List* list) {
    double sum = 0;
    for (size_t i = 0; i < size_t(kBullets); ++i) {
      float dir = Math_PointDirection(b.x[i], b.y[i], kTargetX, kTargetY);
      float turn = Math_AngleDifference(dir, b.heading[i]);
      float vx = Math_LengthdirX(b.speed[i], b.heading[i]);
      float vy = Math_LengthdirY(b.speed[i], b.heading[i]);
      sum += Step(b, i, list, turn, vx, vy);
    }
    return sum;
  });
}

int32_t BuiltinIndex(const char* name) {
  if (Function_Count() == 0) Function_Init();
  int32_t id = -1;
  Function_Find(name, &id);
  return id;
}

void TableFrame(benchmark::State& state) {
  const int32_t direction = BuiltinIndex("point_direction"), difference = BuiltinIndex("angle_difference"),
                lengthX = BuiltinIndex("lengthdir_x"), lengthY = BuiltinIndex("lengthdir_y");
  if (direction < 0 || difference < 0 || lengthX < 0 || lengthY < 0) {
    state.SkipWithError("math built-ins not registered");
    return;
  }
  RunFrames(state, [&](Bullets& b, CDS_List* list) {
    double sum = 0;
    RValue args[4], result;
    RValue* argp[4] = {&args[0], &args[1], &args[2], &args[3]};
    auto call = [&](int32_t index, int32_t argc) {
      Function_CallBuiltin(nullptr, nullptr, &result, argc, index, argp);
      return float(result.real);
    };
    for (size_t i = 0; i < size_t(kBullets); ++i) {
      args[0] = b.x[i], args[1] = b.y[i], args[2] = kTargetX, args[3] = kTargetY;
      float dir = call(direction, 4);
      args[0] = dir, args[1] = b.heading[i];
      float turn = call(difference, 2);
      args[0] = b.speed[i], args[1] = b.heading[i];
      float vx = call(lengthX, 2);
      float vy = call(lengthY, 2);
      sum += Step(b, i, list, turn, vx, vy);
    }
    return sum;
  });
}

// The same frame in Lua, the formulas written out as the built-ins define them.
const char* kLuaFrame = R"(
local cos, sin, atan, fmod, abs, floor, ceil = math.cos, math.sin, math.atan, math.fmod, math.abs, math.floor, math.ceil
local pi = 3.1415927
local n = 5000
local x, y, hd, sp = {}, {}, {}, {}
for i = 1, n do
  local k = i - 1
  x[i] = (k * 37) % 640; y[i] = (k * 91) % 480; hd[i] = (k * 13) % 360; sp[i] = 2 + k % 5
end
local function snap(v)
  local w = v >= 0 and floor(v) or ceil(v)
  if abs(v - w) < 0.0001 then return w end
  return v
end
return function(tx, ty)
  local list, sum = {}, 0
  for i = 1, n do
    local dx, dy = tx - x[i], ty - y[i]
    local dir
    if dx == 0 then
      dir = dy > 0 and 270 or (dy < 0 and 90 or 0)
    else
      local a = atan(dy, dx) * 180 / pi
      dir = a <= 0 and -a or 360 - a
    end
    local h = hd[i]
    local turn = fmod(fmod(dir - h, 360) + 540, 360) - 180
    local r = h * pi / 180
    local vx = snap(cos(r) * sp[i])
    local vy = snap(-(sin(r) * sp[i]))
    list[#list + 1] = vx
    sum = sum + list[i]
    x[i] = x[i] + vx; y[i] = y[i] + vy
    h = h + turn * 0.1
    if h < 0 then h = h + 360 elseif h >= 360 then h = h - 360 end
    hd[i] = h
  end
  return sum
end
)";

void LuaFrame(benchmark::State& state) {
  LuaState lua(LuaPeerKind::kLua54);
  int32_t frame = lua.Ok() ? lua.Load(kLuaFrame) : -1;
  if (frame < 0 || !lua.Ok()) {
    state.SkipWithError(lua.Error().c_str());
    return;
  }
  double sum = 0;
  for (auto _ : state)
    sum += lua.Call(frame, kTargetX, kTargetY);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBullets);
}

// Each runner form is paired with the Lua frame under its own name, so the closing
// table gives both ratios.
const bool kRegistered = [] {
  for (const char* form : {"StdlibFrame", "StdlibFrameByIndex"}) {
    std::string name(form);
    benchmark::RegisterBenchmark((name + "/runner").c_str(),
                                 name == "StdlibFrame" ? NativeFrame : TableFrame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/lua54").c_str(), LuaFrame)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

} // namespace
