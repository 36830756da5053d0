// Script-result helpers of the drawing built-ins. Pushes go through the array's own
// element write, so the array's holder is the store container of the copy; pixel
// reads take the surface formats by their texture format codes.
#include "Graphics/BuiltinHelpers.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Buffer/Buffer.h"
#include "Code/Array.h"
#include "Code/ValueText.h"
#include "Graphics/GLTexture.h"

namespace {

template <typename T> T Read(const uint8_t* p, int32_t i = 0) {
  T v;
  memcpy(&v, p + i * int32_t(sizeof(T)), sizeof v);
  return v;
}

} // namespace

void ValueArray_Push(ValueArray* array, const RValue* value) {
  if (!array) return;
  // A view of the record that is never released: the caller's reference stays its own.
  alignas(RValue) unsigned char storage[sizeof(RValue)];
  RValue* view = new (storage) RValue;
  view->kind = VALUE_ARRAY;
  view->arr = array;
  Array_SetElement(view, value, array->length);
}

void Array_PushValue(RValue* arrayValue, const RValue* value) {
  if (arrayValue && arrayValue->IsArray()) ValueArray_Push(arrayValue->arr, value);
}

int32_t Array_LengthOf(const RValue* value) {
  return value && value->IsArray() && value->arr ? value->arr->length : -1;
}

void Array_MakeReals(RValue* result, int32_t n, const double* values) {
  Value_MakeArray(result);
  for (int32_t i = 0; i < n; ++i) {
    RValue item(values[i]);
    Array_SetElement(result, &item, i);
  }
}

void Array_MakeMixed(RValue* result, int32_t n, const MixedItem* items) {
  Value_MakeArray(result);
  for (int32_t i = 0; i < n; ++i) {
    RValue item = items[i].text ? RValue(items[i].text) : RValue(items[i].real);
    Array_SetElement(result, &item, i);
  }
}

int32_t Surface_PixelToValue(RValue* result, const void* pixel, uint32_t format) {
  Value_Release(result);
  Value_InitReal(result, 0.0);
  if (!pixel) return 0;
  const auto* p = static_cast<const uint8_t*>(pixel);
  double four[4] = {};
  switch (format) {
  case kTexFormatRGBA8: Value_InitReal(result, double(Read<uint32_t>(p))); return 1;
  case kTexFormatRGBA4: {
    uint16_t v = Read<uint16_t>(p);
    // Fields in the word: blue bits 0-3, green 4-7, red 8-11, alpha 12-15.
    auto widen = [&](int shift) { return uint32_t(float((v >> shift) & 0xF) / 15.0f * 255.0f) & 0xFF; };
    uint32_t word = widen(8) | widen(4) << 8 | widen(0) << 16 | widen(12) << 24;
    Value_InitReal(result, double(word));
    return 1;
  }
  case kTexFormatR8: Value_InitReal(result, double(p[0])); return 1;
  case kTexFormatRG8: Value_InitReal(result, double(Read<uint16_t>(p))); return 1;
  case kTexFormatR16F: four[0] = Half_ToFloat(Read<uint16_t>(p)); break;
  case kTexFormatR32F: four[0] = Read<float>(p); break;
  case kTexFormatRGBA16F:
    for (int32_t i = 0; i < 4; ++i) four[i] = Half_ToFloat(Read<uint16_t>(p, i));
    break;
  case kTexFormatRGBA32F:
    for (int32_t i = 0; i < 4; ++i) four[i] = Read<float>(p, i);
    break;
  default: return -1;
  }
  Array_MakeReals(result, 4, four);
  return 1;
}

TextBuffer* StringBuilder_AppendInt(TextBuffer* buffer, int64_t n) {
  char digits[24];
  int length = snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
  char* at = TextBuffer_Reserve(buffer, length + 1);
  memcpy(at, digits, size_t(length) + 1);
  buffer->length += length;
  return buffer;
}
