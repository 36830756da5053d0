// Writing and reading the six structures' text form. Every count read is checked
// against the bytes left before anything is allocated (a value takes at least its
// 4-byte kind, a legacy value 16 bytes), strings must fit the bytes left, and arrays
// nest at most kDsTextMaxDepth deep, so a hostile text can neither run past its bytes
// nor ask for more memory than its own length justifies.
#include "DataStructures/DsText.h"

#include <cstring>
#include <vector>

#include "Base/CRC32.h"
#include "Base/Hex.h"
#include "Code/Array.h"
#include "Debug/Console.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsSequences.h"
#include "IO/ByteStream.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"

namespace {

void WriteValue(ByteStream* s, const RValue* v, int32_t depth) {
  uint32_t kind = v->kind & KIND_MASK;
  ByteStream_WriteInt32(s, int32_t(kind));
  switch (kind) {
  case VALUE_REAL:
  case VALUE_BOOL:
    ByteStream_WriteDouble(s, v->real);
    return;
  case VALUE_STRING: {
    int32_t length = v->str && v->str->text ? v->str->Length() : 0;
    ByteStream_WriteInt32(s, length);
    if (length) ByteStream_WriteBytes(s, v->str->text, length);
    return;
  }
  case VALUE_ARRAY: {
    // An array nested past the depth limit (an array holding itself, say) is written
    // empty instead of recursing without end.
    int32_t length = v->arr && depth < kDsTextMaxDepth ? v->arr->length : 0;
    ByteStream_WriteInt32(s, length);
    for (int32_t i = 0; i < length; ++i)
      WriteValue(s, &v->arr->items[i], depth + 1);
    return;
  }
  case VALUE_PTR:
  case VALUE_INT64:
  case VALUE_REF:
    ByteStream_WriteInt64(s, v->v64);
    return;
  case VALUE_INT32:
    ByteStream_WriteInt32(s, v->v32);
    return;
  case VALUE_UNDEFINED:
    return;
  default:
    DebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", int32_t(v->kind));
    return;
  }
}

struct Reader {
  ByteStream* s;
  int32_t version;

  int64_t Left() const { return ByteStream_Remaining(s); }
  int64_t MinValueBytes() const { return version == kDsTextLegacy ? 16 : 4; }
  // A count of n items of at least each bytes fits what is left.
  bool Fits(int64_t n, int64_t each) const { return n >= 0 && n * each <= Left(); }

  bool String(RValue* out, bool emptyHasText) {
    int32_t length = ByteStream_ReadInt32(s);
    if (length < 0 || length > Left()) return false;
    if (length == 0) {
      if (emptyHasText) {
        Value_SetString(out, "");
      } else {
        Value_Release(out);
        Value_InitString(out, nullptr);
      }
      return true;
    }
    std::vector<char> text(size_t(length) + 1, '\0');
    ByteStream_ReadBytes(s, text.data(), length);
    Value_SetString(out, text.data());
    return true;
  }

  // An array of n values read at this depth, into out.
  bool Array(RValue* out, int64_t n, int32_t depth, bool rows) {
    if (!Fits(n, rows ? 4 : MinValueBytes()) || depth >= kDsTextMaxDepth) return false;
    ValueArray* a = Array_New();
    RValue result;
    result.kind = VALUE_ARRAY;
    result.arr = a;
    if (n > 0 && !Array_GrowFor(a, int32_t(n - 1))) return false;
    for (int64_t i = 0; i < n; ++i) {
      RValue item;
      bool ok = rows ? Array(&item, ByteStream_ReadInt32(s), depth + 1, false) : Value(&item, depth + 1);
      if (!ok) return false;
      StoreContainerScope scope(Array_Holder(a));
      Value_Copy(&a->items[i], &item);
      a->length = int32_t(i + 1);
    }
    *out = std::move(result);
    return true;
  }

  bool Value(RValue* out, int32_t depth) {
    int32_t kind = ByteStream_ReadInt32(s);
    if (version == kDsTextLegacy) {
      double real = ByteStream_ReadDouble(s);
      RValue text;
      if (!String(&text, false)) return false;
      if (kind == VALUE_STRING)
        *out = std::move(text);
      else
        Value_AssignReal(out, real);
      return true;
    }
    if (version == 1 && kind != VALUE_REAL && kind != VALUE_STRING && kind != VALUE_ARRAY) {
      // Only reals, strings and arrays carry a payload here. Kinds whose zero payload
      // is a plain value keep it; a struct, method, accessor or vector without its
      // object would be a null object in the script's hands, so it reads as undefined.
      Value_AssignUndefined(out);
      if (kind == VALUE_PTR || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_NULL ||
          kind == VALUE_BOOL || kind == VALUE_REF)
        out->kind = uint32_t(kind);
      return true;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      Value_AssignReal(out, ByteStream_ReadDouble(s));
      out->kind = uint32_t(kind);
      return true;
    case VALUE_STRING:
      return String(out, version > 1);
    case VALUE_ARRAY: {
      int32_t n = ByteStream_ReadInt32(s);
      if (version == 3) return Array(out, n, depth, false);
      if (version == 2 && n == 1) return Array(out, ByteStream_ReadInt32(s), depth, false);
      return Array(out, n, depth, true);
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      Value_AssignUndefined(out);
      out->v64 = ByteStream_ReadInt64(s);
      out->kind = uint32_t(kind);
      return true;
    case VALUE_INT32:
      Value_AssignUndefined(out);
      Value_InitInt32(out, ByteStream_ReadInt32(s));
      return true;
    case VALUE_UNDEFINED:
      Value_AssignUndefined(out);
      return true;
    default:
      DebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind);
      Value_AssignUndefined(out);
      return true;
    }
  }

  // n values into a fresh vector.
  bool Values(std::vector<RValue>& out, int64_t n) {
    if (!Fits(n, MinValueBytes())) return false;
    out.resize(size_t(n));
    for (RValue& v : out)
      if (!Value(&v, 0)) return false;
    return true;
  }
};

// Decodes the text and reads its header: the version (legacy when asked), or 0 when
// the header is not one of base + 1 .. base + 3.
int32_t Open(ByteStream* s, const char* text, int32_t base, bool legacy) {
  ByteStream_Init(s, 0);
  ByteStream_FromHex(s, text);
  int32_t header = ByteStream_ReadInt32(s);
  if (header < base + 1 || header > base + kDsTextVersion) return -1;
  return legacy ? kDsTextLegacy : header - base;
}

// Runs body(reader) over the text when its header fits; false otherwise.
template <typename Body> bool ReadText(const char* text, int32_t base, bool legacy, Body body) {
  ByteStream s;
  int32_t version = Open(&s, text, base, legacy);
  bool ok = version >= 0;
  if (ok) {
    Reader reader{&s, version};
    ok = body(reader);
  }
  ByteStream_Free(&s);
  return ok;
}

template <typename Body> char* WriteText(int32_t base, Body body) {
  ByteStream s;
  ByteStream_Init(&s, 0);
  ByteStream_WriteInt32(&s, base + kDsTextVersion);
  body(&s);
  char* text = ByteStream_ToHex(&s);
  ByteStream_Free(&s);
  return text;
}

void WriteRange(ByteStream* s, const RValue* items, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i)
    Ds_WriteValue(s, &items[i]);
}

// Fills a freshly sized slot array from read values.
void StoreAll(DS_GCProxy*& proxy, int32_t kind, void* structure, RValue* slots, std::vector<RValue>& values) {
  for (size_t i = 0; i < values.size(); ++i)
    Ds_StoreValue(proxy, kind, structure, &slots[i], &values[i]);
}

} // namespace

void Ds_WriteValue(ByteStream* stream, const RValue* value) { WriteValue(stream, value, 0); }

bool Ds_ReadValue(RValue* out, ByteStream* stream, int32_t version) {
  Reader reader{stream, version};
  return reader.Value(out, 0);
}

// ---------------------------------------------------------------------------
// Per kind

namespace {

// The list and the stack share one layout: a count and the items bottom first.
template <typename T> char* WriteCounted(const T* s, int32_t base) {
  return WriteText(base, [&](ByteStream* b) {
    ByteStream_WriteInt32(b, s->m_count);
    WriteRange(b, s->m_items, 0, s->m_count);
  });
}
template <typename T> bool ReadCounted(T* s, const char* text, bool legacy, int32_t base, int32_t kind) {
  std::vector<RValue> values;
  if (!ReadText(text, base, legacy, [&](Reader& r) { return r.Values(values, ByteStream_ReadInt32(r.s)); }))
    return false;
  s->Clear();
  if (!Ds_ResizeSlots(s->m_items, int32_t(values.size()))) return false;
  s->m_capacity = s->m_count = int32_t(values.size());
  StoreAll(s->m_proxy, kind, s, s->m_items, values);
  return true;
}

} // namespace

char* CDS_List::WriteToString() const { return WriteCounted(this, kDsTextList); }
bool CDS_List::ReadFromString(const char* text, bool legacy) {
  return ReadCounted(this, text, legacy, kDsTextList, DS_KIND_LIST);
}
char* CDS_Stack::WriteToString() const { return WriteCounted(this, kDsTextStack); }
bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
  return ReadCounted(this, text, legacy, kDsTextStack, DS_KIND_STACK);
}

char* CDS_Queue::WriteToString() const {
  return WriteText(kDsTextQueue, [&](ByteStream* s) {
    ByteStream_WriteInt32(s, m_tail);
    ByteStream_WriteInt32(s, m_head);
    ByteStream_WriteInt32(s, m_capacity);
    WriteRange(s, m_items, 0, m_capacity);
  });
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
  std::vector<RValue> values;
  int32_t tail = 0, head = 0;
  bool ok = ReadText(text, kDsTextQueue, legacy, [&](Reader& r) {
    tail = ByteStream_ReadInt32(r.s);
    head = ByteStream_ReadInt32(r.s);
    int32_t capacity = ByteStream_ReadInt32(r.s);
    return head >= 0 && head <= tail && tail <= capacity && r.Values(values, capacity);
  });
  if (!ok) return false;
  Clear();
  if (!Ds_ResizeSlots(m_items, int32_t(values.size()))) return false;
  m_capacity = int32_t(values.size());
  m_tail = tail;
  m_head = head;
  StoreAll(m_proxy, DS_KIND_QUEUE, this, m_items, values);
  return true;
}

char* CDS_Priority::WriteToString() const {
  return WriteText(kDsTextPriority, [&](ByteStream* s) {
    ByteStream_WriteInt32(s, m_count);
    WriteRange(s, m_priorities, 0, m_count);
    WriteRange(s, m_values, 0, m_count);
  });
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
  std::vector<RValue> priorities, values;
  bool ok = ReadText(text, kDsTextPriority, legacy, [&](Reader& r) {
    int32_t count = ByteStream_ReadInt32(r.s);
    return r.Fits(count, 2 * r.MinValueBytes()) && r.Values(priorities, count) && r.Values(values, count);
  });
  if (!ok) return false;
  Clear();
  int32_t count = int32_t(values.size());
  if (!Ds_ResizeSlots(m_values, count) || !Ds_ResizeSlots(m_priorities, count)) {
    Clear();
    return false;
  }
  m_count = m_valueCapacity = m_priorityCapacity = count;
  StoreAll(m_proxy, DS_KIND_PRIORITY, this, m_priorities, priorities);
  StoreAll(m_proxy, DS_KIND_PRIORITY, this, m_values, values);
  return true;
}

char* CDS_Grid::WriteToString() const {
  return WriteText(kDsTextGrid, [&](ByteStream* s) {
    ByteStream_WriteInt32(s, width);
    ByteStream_WriteInt32(s, height);
    if (!cells) return;
    for (int64_t x = 0; x < width; ++x)
      for (int64_t y = 0; y < height; ++y)
        Ds_WriteValue(s, &cells[x + y * width]);
  });
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
  std::vector<RValue> values;
  int32_t w = 0, h = 0;
  bool ok = ReadText(text, kDsTextGrid, legacy, [&](Reader& r) {
    w = ByteStream_ReadInt32(r.s);
    h = ByteStream_ReadInt32(r.s);
    int64_t n = w > 0 && h > 0 ? int64_t(w) * h : 0;
    return DsGrid_SizeFits(w, h) && r.Values(values, n);
  });
  if (!ok || !SetSize(w, h)) return false;
  // Column by column in the text.
  size_t i = 0;
  for (int32_t x = 0; cells && x < width; ++x)
    for (int32_t y = 0; y < height; ++y)
      Store(Cell(x, y), &values[i++]);
  return true;
}

char* CDS_Map::WriteToString() const {
  return WriteText(kDsTextMap, [&](ByteStream* s) {
    ByteStream_WriteInt32(s, m_table.count);
    ForEach([&](const DsMapEntry* e) {
      Ds_WriteValue(s, &e->key);
      Ds_WriteValue(s, &e->value);
    });
  });
}

namespace {

bool AtFieldEnd(char c) { return c == ':' || c == ',' || c == '\0'; }

// A legacy real: digit pairs filling the double's bytes from the most significant.
double DecodeHexReal(const char** cursor) {
  uint8_t bytes[8] = {};
  const char* p = *cursor;
  for (int i = 7; i >= 0 && Hex_Digit(p[0]) >= 0 && Hex_Digit(p[1]) >= 0; --i, p += 2)
    bytes[i] = uint8_t(Hex_Digit(p[0]) << 4 | Hex_Digit(p[1]));
  while (!AtFieldEnd(*p))
    ++p;
  *cursor = p;
  double d;
  std::memcpy(&d, bytes, sizeof d);
  return d;
}

void ReadLegacyField(const char** cursor, bool isString, RValue* out) {
  if (isString) {
    char* text = DsMap_DecodeHexText(cursor);
    Value_SetString(out, text);
    MemoryManager::Free(text);
  } else {
    Value_AssignReal(out, DecodeHexReal(cursor));
  }
}

} // namespace

char* DsMap_DecodeHexText(const char** cursor) {
  const char* p = *cursor;
  size_t n = 0;
  while (!AtFieldEnd(p[n]))
    ++n;
  char* text = static_cast<char*>(MEM_ALLOC(n / 2 + 1));
  size_t out = 0;
  for (size_t i = 0; i + 1 < n && Hex_Digit(p[i]) >= 0 && Hex_Digit(p[i + 1]) >= 0; i += 2)
    text[out++] = char(Hex_Digit(p[i]) << 4 | Hex_Digit(p[i + 1]));
  text[out] = '\0';
  *cursor = p + n;
  return text;
}

bool CDS_Map::ReadFromString(const char* text) {
  Clear();
  if (!text || !text[0] || !text[1]) return false;
  if (text[1] == ':') {
    const char* p = text;
    while (*p) {
      char flag = *p++;
      if (*p == ':') ++p;
      RValue key, value;
      ReadLegacyField(&p, flag & 1, &key);
      if (*p == ':') ++p;
      ReadLegacyField(&p, flag & 2, &value);
      Append(&key, &value, KeyHash(&key));
      if (*p == ',') ++p;
    }
    return true;
  }
  std::vector<RValue> pairs;
  if (!ReadText(text, kDsTextMap, false, [&](Reader& r) {
        int32_t count = ByteStream_ReadInt32(r.s);
        return r.Fits(count, 8) && r.Values(pairs, int64_t(count) * 2);
      }))
    return false;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    Add(&pairs[i], &pairs[i + 1]);
  return true;
}
