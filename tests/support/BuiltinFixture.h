// A runtime with the global object and the registered built-in table, whose debug
// console lines are collected; reset before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Function.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Object/GC.h"
#include "Runtime/Runtime.h"
#include "support/CallBuiltin.h"

namespace testvalues {

inline std::vector<std::string>& ConsoleLines() {
  static std::vector<std::string> lines;
  return lines;
}

class BuiltinFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    Function_Init();
    ConsoleLines().clear();
    Console_SetHook([](const char* text) { ConsoleLines().push_back(text); });
  }
  void TearDown() override {
    Runtime_Reset();
    ConsoleLines().clear();
  }

  static RValue Call(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return CallBuiltin(name, std::move(args), self);
  }
  static std::string Error(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return CallBuiltinError(name, std::move(args), self);
  }
  // The text of a string result ("<kind>" for any other kind, so a wrong kind fails).
  static std::string Text(const RValue& v) {
    return v.Kind() == VALUE_STRING ? Value_CStringOrEmpty(&v) : std::string("<") + Value_KindName(&v) + ">";
  }
  static std::string CallText(const char* name, std::vector<RValue> args) {
    return Text(Call(name, std::move(args)));
  }
  static double CallReal(const char* name, std::vector<RValue> args) {
    RValue v = Call(name, std::move(args));
    return Value_GetReal(&v);
  }
};

} // namespace testvalues
