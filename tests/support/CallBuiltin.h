// Calls a registered built-in by name, as a script would, with self as both self and
// other; a name that is not registered fails the test and gives undefined.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Function.h"
#include "Code/RValue.h"
#include "support/TestValues.h"

class KXObjectBase;

namespace testvalues {

inline RValue CallBuiltin(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  RValue result;
  if (id < 0) return result;
  std::vector<RValue*> pointers;
  for (RValue& v : args)
    pointers.push_back(&v);
  Function_CallBuiltin(self, self, &result, int32_t(pointers.size()), id, pointers.data());
  return result;
}

// The message of the script error the call raises, "" when it raises none.
inline std::string CallBuiltinError(const char* name, std::vector<RValue> args,
                                    KXObjectBase* self = nullptr) {
  return ErrorOf([&] { CallBuiltin(name, std::move(args), self); });
}

} // namespace testvalues
