// The fixture of the layer built-in tests: a fresh runtime with every built-in
// registered, console lines captured, and calls by name with their result read as a
// number, a flag or the error they raise.
#pragma once

#include <string>
#include <vector>

#include "../Run/FrameFixture.h"
#include "Code/Conversions.h"
#include "Code/Function.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "support/CallBuiltin.h"

namespace frametest {

class LayerBuiltinFixture : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Function_FreeTable();
    Function_Init();
    Output().clear();
    Console_SetHook([](const char* text) { Output().push_back(text); });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    FrameFixture::TearDown();
  }

  static std::vector<std::string>& Output() {
    static std::vector<std::string> lines;
    return lines;
  }
  static bool Printed(const std::string& text) {
    for (const std::string& line : Output())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static RValue Call(const char* name, std::vector<RValue> args) {
    return testvalues::CallBuiltin(name, std::move(args));
  }
  static double Real(const char* name, std::vector<RValue> args) {
    RValue v = Call(name, std::move(args));
    return Value_GetReal(&v);
  }
  static bool Bool(const char* name, std::vector<RValue> args) {
    RValue v = Call(name, std::move(args));
    return Value_GetBool(&v);
  }
  static std::string ErrorOf(const char* name, std::vector<RValue> args) {
    return testvalues::CallBuiltinError(name, std::move(args));
  }
};

} // namespace frametest
