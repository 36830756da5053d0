// Shared set-up of the asynchronous-request tests: a room whose instances have
// asynchronous Other events that record async_load's entries (as text) in a list of
// deliveries, and passes of the frame's asynchronous group run until a condition holds
// or a bound passes.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Code/BuiltinVariables.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "IO/AsyncRequest.h"
#include "Variable/VariableAccess.h"
#include "Variable/Variable_BuiltIn.h"
#include "../Run/FrameFixture.h"

namespace asynctest {

struct Delivery {
  int32_t instance;
  int32_t kind;
  int32_t map;      // async_load's id during the event
  int32_t variable; // the async_load variable's index, when the variables are registered
  std::map<std::string, std::string> data;
  std::string operator[](const std::string& key) const {
    auto at = data.find(key);
    return at == data.end() ? "<none>" : at->second;
  }
};

inline std::vector<Delivery>& Deliveries() {
  static std::vector<Delivery> deliveries;
  return deliveries;
}

// An event body's record of async_load.
inline void Record(KXObjectBase* self, int32_t kind) {
  Delivery d{Object_AsInstance(self)->m_id, kind, g_AsyncLoadMap, -2, {}};
  if (int32_t id = Variable_BuiltIn_Find("async_load"); id >= 0) {
    RValue v;
    Object_GetVariable(self, id, ARRAY_INDEX_WHOLE, &v, false, false);
    d.variable = int32_t(v.v64);
  }
  DsMutexScope lock;
  if (CDS_Map* map = g_DsMapTable.At(g_AsyncLoadMap)) {
    map->ForEach([&](DsMapEntry* e) {
      const char* text = Value_CStringOrNull(&e->value);
      char number[64];
      if (!text) {
        std::snprintf(number, sizeof number, "%.17g", Value_GetReal(&e->value));
        text = number;
      }
      d.data[Value_CStringOrEmpty(&e->key)] = text;
    });
  }
  Deliveries().push_back(d);
}

// Completions only (progress events carry "status" 1).
inline std::vector<Delivery> Completions() {
  std::vector<Delivery> out;
  for (const Delivery& d : Deliveries())
    if (d["status"] != "1") out.push_back(d);
  return out;
}

class AsyncFixture : public frametest::FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Deliveries().clear();
    AsyncEvents_InstallHook();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    BuiltinVariables_Clear();
    Deliveries().clear();
  }
  // Passes of the asynchronous group until done() holds; false after the bound.
  static bool PassUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      AsyncEvents_Perform();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

} // namespace asynctest
