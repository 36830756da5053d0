// A fixture for the array, kind and method built-ins called by name: a reset runtime
// with the global object and the registered table, the debug console captured, and
// helpers that build arrays of numbers, read them back and wrap a native function
// as a method value.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Object/GC.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Runtime/Runtime.h"
#include "support/CallBuiltin.h"
#include "support/TestValues.h"

namespace testvalues {

inline std::string g_consoleText;

class ArrayBuiltinFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    Function_Init();
    g_consoleText.clear();
    Console_SetHook([](const char* text) { g_consoleText += text; });
  }
  void TearDown() override { Runtime_Reset(); }

  // An array value of the given elements, owned by no one.
  static RValue Arr(std::vector<RValue> elements) {
    RValue a;
    Value_MakeArray(&a);
    for (size_t i = 0; i < elements.size(); ++i)
      Array_SetElement(&a, &elements[i], int32_t(i));
    return a;
  }
  static RValue Nums(std::initializer_list<double> numbers) {
    return Arr(std::vector<RValue>(numbers.begin(), numbers.end()));
  }
  // The elements of an array value as numbers (NaN for anything that is not a number).
  static std::vector<double> Numbers(const RValue& a) {
    std::vector<double> out;
    if (!a.IsArray()) return out;
    for (int32_t i = 0; i < a.arr->length; ++i) {
      const RValue& e = a.arr->items[i];
      out.push_back(e.IsNumberKind() ? e.real : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
  }
  // A method value running a native built-in.
  static RValue Fn(BuiltinFunction fn, int32_t length = -1) { return Obj(JS_NewFunction(fn, length, false)); }
  // Warnings raised as errors, so their text comes back through ErrorOf.
  static std::string WarningOf(const char* name, std::vector<RValue> args) {
    Error_SetWarningsAreErrors(true);
    std::string text = CallBuiltinError(name, std::move(args));
    Error_SetWarningsAreErrors(false);
    return text;
  }
};

} // namespace testvalues
