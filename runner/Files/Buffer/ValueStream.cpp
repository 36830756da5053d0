// The binary value form: kind word, then the payload the kind needs. Reads check every
// length against the bytes left before anything is allocated from it.
#include "Buffer/ValueStream.h"

#include <string>

#include "Code/Array.h"
#include "Code/RValue.h"

void Value_WriteToBuffer(const RValue* value, IBuffer* buffer) {
  buffer->WriteU32(value->kind);
  switch (value->Kind()) {
  case VALUE_REAL:
  case VALUE_BOOL:
    buffer->WriteF64(value->real);
    break;
  case VALUE_STRING:
    buffer->WriteCString(Value_CStringOrEmpty(value));
    break;
  case VALUE_ARRAY: {
    const ValueArray* array = value->arr;
    int32_t length = array ? array->length : 0;
    buffer->WriteS32(length);
    for (int32_t i = 0; i < length; ++i)
      Value_WriteToBuffer(&array->items[i], buffer);
    break;
  }
  case VALUE_PTR:
  case VALUE_INT64:
  case VALUE_REF:
    buffer->WriteU64(uint64_t(value->v64));
    break;
  case VALUE_INT32:
    buffer->WriteS32(value->v32);
    break;
  default:
    break;
  }
}

namespace {

// Arrays nest no deeper than this in a stream we read: a hostile stream of nested
// one-element arrays would otherwise exhaust the stack, 8 bytes per level.
constexpr int32_t kMaxReadNesting = 1024;

void ReadValue(RValue* value, IBuffer* buffer, int32_t depth) {
  value->v64 = 0;
  value->flags = 0;
  uint32_t kind = uint32_t(buffer->ReadS32());
  value->kind = kind;
  if (buffer->Overrun() || (kind > VALUE_REF && kind != VALUE_UNSET) ||
      (kind == VALUE_ARRAY && depth >= kMaxReadNesting)) {
    // A kind word with stray bits would pass for a string or array with no payload.
    // Arrays nested too deep end the read the same way.
    if (!buffer->Overrun()) buffer->MarkCorrupt();
    value->kind = VALUE_UNDEFINED;
    return;
  }
  switch (kind) {
  case VALUE_REAL:
  case VALUE_BOOL:
    value->real = buffer->ReadF64();
    break;
  case VALUE_STRING: {
    std::string text = buffer->ReadCString();
    value->kind = VALUE_UNSET;
    Value_SetString(value, text.c_str());
    break;
  }
  case VALUE_ARRAY: {
    int32_t length = buffer->ReadS32();
    // Every element takes at least its 4-byte kind word.
    if (length < 0 || uint64_t(length) > buffer->Remaining() / 4) {
      buffer->MarkCorrupt();
      value->kind = VALUE_UNDEFINED;
      break;
    }
    value->kind = VALUE_UNSET;
    Value_MakeArray(value);
    for (int32_t i = 0; i < length && !buffer->Overrun(); ++i) {
      RValue element;
      ReadValue(&element, buffer, depth + 1);
      Array_SetElement(value, &element, i);
    }
    break;
  }
  case VALUE_PTR:
  case VALUE_INT64:
  case VALUE_REF:
    value->v64 = int64_t(buffer->ReadU64());
    break;
  case VALUE_INT32:
    value->v32 = buffer->ReadS32();
    break;
  default:
    break;
  }
}

} // namespace

void Value_ReadFromBuffer(RValue* value, IBuffer* buffer) { ReadValue(value, buffer, 0); }
