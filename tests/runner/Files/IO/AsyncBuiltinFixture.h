// The set-up the asynchronous built-ins' tests share: a temporary save area and bundle,
// the built-in table, a job manager, a room with one instance whose asynchronous event
// of the given kind records async_load, and the console captured.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Platform/JobManager.h"
#include "AsyncFixture.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"

namespace asynctest {

inline std::string& Console() {
  static std::string text;
  return text;
}

class AsyncBuiltinFixture : public AsyncFixture {
protected:
  // objectName's Other event `kind` must be defined in the test (RIL_EVENT).
  void SetUpWith(const char* objectName, int32_t kind) {
    AsyncFixture::SetUp();
    places = std::make_unique<testplaces::TempPlaces>();
    Function_Init();
    JobManager_Create();
    std::string script = std::string("ril_Object_") + objectName + "_Other_" + std::to_string(kind);
    Load({frametest::Obj(objectName, {frametest::Ev(EVENT_OTHER, kind, script.c_str())})});
    Enter({RoomOf({0})});
    Console().clear();
    Console_SetHook([](const char* text) { Console() += text; });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    AsyncFixture::TearDown();
    places.reset();
  }
  // The events until n arrived, and any that follow within a few more passes.
  static std::vector<Delivery> AwaitEvents(size_t n) {
    PassUntil([n] { return Deliveries().size() >= n; });
    for (int i = 0; i < 3; ++i)
      AsyncEvents_Perform();
    return Deliveries();
  }
  // A grow buffer holding the bytes (used size = their count).
  static RValue NewBuffer(const std::string& bytes) {
    using testvalues::Num;
    RValue buffer = testvalues::CallBuiltin("buffer_create", {Num(4), Num(1), Num(1)});
    for (char c : bytes)
      testvalues::CallBuiltin("buffer_write", {buffer, Num(1), Num(uint8_t(c))});
    return buffer;
  }
  std::string Saved(const std::string& name) const { return places->saveArea + name; }

  std::unique_ptr<testplaces::TempPlaces> places;
};

} // namespace asynctest
