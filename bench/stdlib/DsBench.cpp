// Data-structure workloads of one frame, each beside the same work on Lua 5.4 and
// LuaJIT tables: 5,000 ds_list_add then 5,000 ds_list_find_value on a fresh list;
// 5,000 ds_map_find_value with string keys; ds_grid_set then ds_grid_get over every
// cell of a 100 x 50 grid. "<Workload>/runner" goes through the built-in table by
// index, as the interpreter calls it; "<Workload>Direct/runner" calls the entry points
// native game code uses.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Code/Conversions.h"
#include "Code/Function.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Init.h"
#include "LuaPeer.h"

namespace {

constexpr int32_t kItems = 5000, kGridWidth = 100, kGridHeight = 50;

// The built-in of a name, registering every family the first time.
BuiltinFunction Builtin(const char* name) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) {
    Function_Init();
    Function_Find(name, &id);
  }
  const char* registered = nullptr;
  BuiltinFunction fn = nullptr;
  int32_t argc = 0;
  Function_GetBuiltinInfo(id, &registered, &fn, &argc);
  return fn;
}

void Register(const char* workload, void (*runner)(benchmark::State&), const char* lua) {
  benchmark::RegisterBenchmark((std::string(workload) + "/runner").c_str(), runner)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  for (LuaPeerKind kind : {LuaPeerKind::kLua54, LuaPeerKind::kLuaJIT}) {
    std::string name = std::string(workload) + "/" + LuaPeer_Label(kind);
    benchmark::RegisterBenchmark(name.c_str(), [kind, lua](benchmark::State& s) {
      LuaState state(kind);
      int32_t fn = state.Load(lua);
      if (fn < 0 || !state.Ok()) {
        s.SkipWithError(state.Error().c_str());
        return;
      }
      for (auto _ : s)
        benchmark::DoNotOptimize(state.Call(fn));
    })->Unit(benchmark::kMicrosecond)->UseRealTime();
  }
}

// ---------------------------------------------------------------------------
// List: a fresh list, 5,000 appends, 5,000 reads by position.

void ListBuiltins(benchmark::State& s) {
  BuiltinFunction create = Builtin("ds_list_create"), add = Builtin("ds_list_add"),
                  find = Builtin("ds_list_find_value"), destroy = Builtin("ds_list_destroy");
  for (auto _ : s) {
    RValue list, result, args[2];
    create(&list, nullptr, nullptr, 0, nullptr);
    args[0] = list;
    double sum = 0;
    for (int32_t i = 0; i < kItems; ++i) {
      args[1] = RValue(double(i));
      add(&result, nullptr, nullptr, 2, args);
    }
    for (int32_t i = 0; i < kItems; ++i) {
      args[1] = RValue(double(i));
      find(&result, nullptr, nullptr, 2, args);
      sum += result.real;
    }
    destroy(&result, nullptr, nullptr, 1, args);
    benchmark::DoNotOptimize(sum);
  }
}

void ListDirect(benchmark::State& s) {
  for (auto _ : s) {
    int32_t index = DsList_Create();
    CDS_List* list = DsList_Get(index);
    double sum = 0;
    for (int32_t i = 0; i < kItems; ++i)
      list->Add(RValue(double(i)));
    for (int32_t i = 0; i < kItems; ++i)
      sum += list->GetItem(i)->real;
    DsList_Destroy(index);
    benchmark::DoNotOptimize(sum);
  }
}

constexpr const char* kLuaList = R"(
return function()
  local l = {}
  for i = 0, 4999 do l[#l + 1] = i end
  local sum = 0
  for i = 1, 5000 do sum = sum + l[i] end
  return sum
end)";

// ---------------------------------------------------------------------------
// Map: 5,000 lookups of string keys in a map of 5,000 entries.

struct MapSetup {
  int32_t index;
  std::vector<RValue> keys;
  MapSetup() : index(DsMap_CreateFromPairs(0)) {
    for (int32_t i = 0; i < kItems; ++i) {
      keys.emplace_back(("key" + std::to_string(i)).c_str());
      RValue value(static_cast<double>(i));
      DsMap_Get(index)->Add(&keys.back(), &value);
    }
  }
  ~MapSetup() { DsMap_DestroyChecked(index, true); }
};

void MapBuiltins(benchmark::State& s) {
  MapSetup setup;
  BuiltinFunction find = Builtin("ds_map_find_value");
  RValue args[2], result;
  Value_InitRef(&args[0], REFTYPE_DS_MAP, setup.index);
  for (auto _ : s) {
    double sum = 0;
    for (const RValue& key : setup.keys) {
      args[1] = key;
      find(&result, nullptr, nullptr, 2, args);
      sum += result.real;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void MapDirect(benchmark::State& s) {
  MapSetup setup;
  CDS_Map* map = DsMap_Get(setup.index);
  for (auto _ : s) {
    double sum = 0;
    for (const RValue& key : setup.keys)
      sum += map->Find(&key)->value.real;
    benchmark::DoNotOptimize(sum);
  }
}

constexpr const char* kLuaMap = R"(
local t, keys = {}, {}
for i = 0, 4999 do keys[i + 1] = "key" .. i; t[keys[i + 1]] = i end
return function()
  local sum = 0
  for i = 1, 5000 do sum = sum + t[keys[i]] end
  return sum
end)";

// ---------------------------------------------------------------------------
// Grid: every cell of 100 x 50 set to x + y, then read back.

void GridBuiltins(benchmark::State& s) {
  BuiltinFunction create = Builtin("ds_grid_create"), set = Builtin("ds_grid_set"), get = Builtin("ds_grid_get"),
                  destroy = Builtin("ds_grid_destroy");
  RValue grid, result, args[4] = {RValue(kGridWidth), RValue(kGridHeight)};
  create(&grid, nullptr, nullptr, 2, args);
  args[0] = grid;
  for (auto _ : s) {
    double sum = 0;
    for (int32_t y = 0; y < kGridHeight; ++y)
      for (int32_t x = 0; x < kGridWidth; ++x) {
        args[1] = RValue(x);
        args[2] = RValue(y);
        args[3] = RValue(x + y);
        set(&result, nullptr, nullptr, 4, args);
      }
    for (int32_t y = 0; y < kGridHeight; ++y)
      for (int32_t x = 0; x < kGridWidth; ++x) {
        args[1] = RValue(x);
        args[2] = RValue(y);
        get(&result, nullptr, nullptr, 3, args);
        sum += result.real;
      }
    benchmark::DoNotOptimize(sum);
  }
  destroy(&result, nullptr, nullptr, 1, args);
}

void GridDirect(benchmark::State& s) {
  RValue grid, result;
  DsGrid_Create(&grid, kGridWidth, kGridHeight);
  int32_t index = Value_RefIndex(&grid);
  for (auto _ : s) {
    double sum = 0;
    for (int32_t y = 0; y < kGridHeight; ++y)
      for (int32_t x = 0; x < kGridWidth; ++x) {
        RValue value(x + y);
        DsGrid_Set(index, x, y, &value);
      }
    for (int32_t y = 0; y < kGridHeight; ++y)
      for (int32_t x = 0; x < kGridWidth; ++x)
        sum += DsGrid_Get(&result, index, x, y)->real;
    benchmark::DoNotOptimize(sum);
  }
  delete g_DsGridTable.entries[index];
  g_DsGridTable.entries[index] = nullptr;
}

constexpr const char* kLuaGrid = R"(
local g = {}
for i = 1, 100 * 50 do g[i] = 0 end
return function()
  for y = 0, 49 do for x = 0, 99 do g[x + y * 100 + 1] = x + y end end
  local sum = 0
  for y = 0, 49 do for x = 0, 99 do sum = sum + g[x + y * 100 + 1] end end
  return sum
end)";

[[maybe_unused]] const bool kRegistered = [] {
  Register("DsList", ListBuiltins, kLuaList);
  Register("DsListDirect", ListDirect, kLuaList);
  Register("DsMap", MapBuiltins, kLuaMap);
  Register("DsMapDirect", MapDirect, kLuaMap);
  Register("DsGrid", GridBuiltins, kLuaGrid);
  Register("DsGridDirect", GridDirect, kLuaGrid);
  return true;
}();

} // namespace
