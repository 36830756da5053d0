// Small value builders and error capture shared by the runner's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/RValue.h"

namespace testvalues {

// A value with exactly this kind word and payload (no references taken).
inline RValue Raw(uint32_t kind, int64_t payload = 0) {
  RValue v;
  v.kind = kind;
  v.v64 = payload;
  return v;
}
inline RValue Int32(int32_t i) {
  RValue v;
  Value_InitInt32(&v, i);
  return v;
}
inline RValue Str(const char* text) { return RValue(text); }
inline RValue Num(double d) { return RValue(d); }
inline RValue Ref(int32_t type, int32_t index) { return Value_MakeRef(type, index); }
inline RValue Obj(KXObjectBase* o) {
  RValue v;
  Value_InitObject(&v, o);
  return v;
}
// An array of copies of the items.
inline RValue ArrayOf(std::initializer_list<RValue> items) {
  RValue array;
  Value_MakeArray(&array);
  int32_t i = 0;
  for (const RValue& item : items)
    Array_SetElement(&array, &item, i++);
  return array;
}
inline RValue Undefined() { return Raw(VALUE_UNDEFINED); }
// A string value whose text is null.
inline RValue NoText() {
  RValue v;
  Value_InitString(&v, nullptr);
  return v;
}

// The message of the script error a call raises, "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const KXRILException& e) {
    return e.Message();
  }
  return "";
}

} // namespace testvalues
