// RValue: the one dynamic value of the script language (16 bytes: payload, flags,
// kind word). Strings are reference-counted records, arrays carry a count that only
// drives copy-on-write, objects belong to the collector. A value owns its payload
// exactly when its kind is string, array or object: (1 << (kind & 31)) & 0x46.
#pragma once

#include <cstdint>
#include <utility>

class KXObjectBase;
struct ValueArray;

enum ValueKind : uint32_t {
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_PTR = 3,
  VALUE_VEC3 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_OBJECT = 6,
  VALUE_INT32 = 7,
  VALUE_VEC4 = 8,
  VALUE_VEC44 = 9,
  VALUE_INT64 = 10,
  VALUE_ACCESSOR = 11,
  VALUE_NULL = 12,
  VALUE_BOOL = 13,
  VALUE_ITERATOR = 14,
  VALUE_REF = 15,
  VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t KIND_MASK = 0xFFFFFF;
constexpr uint32_t OWNING_KINDS_MASK = 0x46; // string, array, object

// Flags word bits.
constexpr uint32_t VALUE_FLAG_ENUMERABLE = 1;
constexpr uint32_t VALUE_FLAG_CONFIGURABLE = 2;
constexpr uint32_t VALUE_FLAG_WRITABLE = 4;
constexpr uint32_t VALUE_FLAG_OWNS_POINTER = 8; // pointer values: delete the pointee on release

// Reference-counted string record. Bit 31 of length marks text the record does not
// own (constant strings of the game's code).
struct SharedString {
  char* text;
  int32_t refCount;
  int32_t length;

  static constexpr int32_t kStaticBit = int32_t(0x80000000u);
  int32_t Length() const { return length & 0x7FFFFFFF; }
  bool IsStatic() const { return (length & kStaticBit) != 0; }
};

// Pointer values with VALUE_FLAG_OWNS_POINTER point to one of these.
struct COwnedNative {
  virtual ~COwnedNative() = default;
};

struct RValue;

void Value_Free(RValue* v);
void Value_AddRef(RValue* dst, const RValue* src);
void Value_Copy(RValue* dst, const RValue* src);
void Value_CopyIntoFreed(RValue* dst, const RValue* src);
RValue* Value_Assign(RValue* dst, const RValue* src);
void Value_InitCopy(RValue* dst, const RValue* src);
RValue* Value_InitCopyRet(RValue* dst, const RValue* src);
void String_Release(SharedString* record);

inline bool Value_IsOwningKind(uint32_t kindWord) { return ((1u << (kindWord & 31)) & OWNING_KINDS_MASK) != 0; }

struct RValue {
  union {
    double real;
    int32_t v32;
    int64_t v64;
    void* ptr;
    SharedString* str;
    ValueArray* arr;
    KXObjectBase* obj;
  };
  uint32_t flags;
  uint32_t kind;

  // A fresh value is unset (never assigned).
  RValue() : v64(0), flags(0), kind(VALUE_UNSET) {}
  RValue(double d) : real(d), flags(0), kind(VALUE_REAL) {}
  RValue(int i) : real(double(i)), flags(0), kind(VALUE_REAL) {}
  RValue(int64_t i) : v64(i), flags(0), kind(VALUE_INT64) {}
  RValue(bool b) : real(b ? 1.0 : 0.0), flags(0), kind(VALUE_BOOL) {}
  RValue(const char* text);
  RValue(KXObjectBase* object);

  RValue(const RValue& other) { Value_InitCopy(this, &other); }
  RValue(RValue&& other) noexcept : v64(other.v64), flags(other.flags), kind(other.kind) {
    other.v64 = 0;
    other.kind = VALUE_UNSET;
  }
  RValue& operator=(const RValue& other) {
    Value_Assign(this, &other);
    return *this;
  }
  RValue& operator=(RValue&& other) noexcept {
    if (this != &other) {
      if (Value_IsOwningKind(kind)) Value_Free(this);
      v64 = other.v64;
      flags = other.flags;
      kind = other.kind;
      other.v64 = 0;
      other.kind = VALUE_UNSET;
    }
    return *this;
  }
  ~RValue() {
    if (Value_IsOwningKind(kind)) Value_Free(this);
  }

  uint32_t Kind() const { return kind & KIND_MASK; }
  bool IsUnset() const { return Kind() == VALUE_UNSET; }
  bool IsUndefined() const { return Kind() == VALUE_UNDEFINED; }
  bool IsString() const { return Kind() == VALUE_STRING; }
  bool IsArray() const { return Kind() == VALUE_ARRAY; }
  bool IsObject() const { return Kind() == VALUE_OBJECT; }
  bool IsNumberKind() const {
    uint32_t k = Kind();
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
  }
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

// Globals of the value layer.
extern KXObjectBase* g_ArrayOwner;
extern bool g_ArrayCopyOnWrite;
extern uint32_t g_ArrayRefStamp;

// Release: the one-bit test, then Value_Free. Leaves the kind word as it was.
inline void Value_Release(RValue* v) {
  if (Value_IsOwningKind(v->kind)) Value_Free(v);
}

// Constructors into raw storage: nothing released, flags untouched.
inline void Value_InitUnset(RValue* v) {
  v->kind = VALUE_UNSET;
  v->v64 = 0;
}
inline void Value_InitUndefined(RValue* v) {
  v->kind = VALUE_UNDEFINED;
  v->v64 = 0;
}
// An undefined value (a default RValue is unset), for globals and members to start from.
inline RValue Value_MakeUndefined() {
  RValue v;
  Value_InitUndefined(&v);
  return v;
}
inline void Value_InitReal(RValue* v, double d) {
  v->kind = VALUE_REAL;
  v->real = d;
}
inline void Value_InitInt(RValue* v, int32_t i) {
  v->kind = VALUE_REAL;
  v->real = double(i);
}
inline void Value_InitInt32(RValue* v, int32_t i) {
  v->kind = VALUE_INT32;
  v->v64 = 0;
  v->v32 = i;
}
inline void Value_InitInt64(RValue* v, int64_t i) {
  v->kind = VALUE_INT64;
  v->v64 = i;
}
inline void Value_InitBool(RValue* v, bool b) {
  v->kind = VALUE_BOOL;
  v->real = b ? 1.0 : 0.0;
}
inline void Value_InitObject(RValue* v, KXObjectBase* o) {
  v->kind = VALUE_OBJECT;
  v->obj = o;
}

// Typed assignments: release, then store. Flags untouched.
inline void Value_AssignReal(RValue* v, double d) {
  Value_Release(v);
  Value_InitReal(v, d);
}
inline void Value_AssignInt(RValue* v, int32_t i) {
  Value_Release(v);
  Value_InitInt(v, i);
}
inline void Value_AssignFloat(RValue* v, float f) {
  Value_Release(v);
  Value_InitReal(v, double(f));
}
inline void Value_AssignInt64(RValue* v, int64_t i) {
  Value_Release(v);
  Value_InitInt64(v, i);
}
inline void Value_AssignBool(RValue* v, bool b) {
  Value_Release(v);
  Value_InitBool(v, b);
}
inline void Value_AssignUndefined(RValue* v) {
  Value_Release(v);
  Value_InitUndefined(v);
}
void Value_AssignObject(RValue* v, KXObjectBase* o);

// String makers.
SharedString* Value_InitConstString(RValue* v, const char* staticText);
void Value_SetString(RValue* v, const char* text);
void Value_InitString(RValue* v, const char* text);
void Value_SetStringFromRecord(RValue* v, const SharedString* record);
char* String_Duplicate(const char* text);
const char* Value_CStringOrEmpty(const RValue* v);
const char* Value_CStringOrNull(const RValue* v);

// The typeof text of a value.
const char* Value_KindName(const RValue* v);

// Allocation for value data (not zero-filled), through the memory manager.
void* Runtime_Alloc(uint64_t size);
void* Runtime_Realloc(void* block, uint64_t size);
void Runtime_Free(void* block);

// Per-frame scratch memory: valid until the next Nursery_Reset, never freed singly.
void* Nursery_Alloc(uint64_t size);
void Nursery_Release(void* p);
void Nursery_Reset();
// Every block given back and the target size forgotten, as at start.
void Nursery_ResetState();
// No array owner for new arrays and copy-on-write off, as at start.
void ArrayOwner_ResetState();
// Sizes for tests and diagnostics.
uint64_t Nursery_BaseSize();
uint64_t Nursery_TargetSize();
uint64_t Nursery_Remaining();
