// Out-of-line value operations: release, reference taking, copy and assignment,
// string records, the typeof text, and the per-frame nursery.
#include "Code/RValue.h"

#include <cstdint>
#include <cstring>
#include <exception>

#include "Code/Array.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

KXObjectBase* g_ArrayOwner = nullptr;
bool g_ArrayCopyOnWrite = false;
uint32_t g_ArrayRefStamp = 0xCAFEBABE;

RValue::RValue(const char* text) : v64(0), flags(0), kind(VALUE_UNSET) { Value_InitString(this, text); }

RValue::RValue(KXObjectBase* object) : obj(object), flags(0), kind(VALUE_OBJECT) {
  if (object) GC_WriteBarrier(StoreContainer_Top(), object);
}

void String_Release(SharedString* record) {
  if (!record) return;
  MemoryManagerMutex_Enter();
  if (--record->refCount == 0) {
    if (!record->IsStatic()) MemoryManager::Free(record->text);
    record->text = nullptr;
    record->length = 0;
    delete record;
  }
  MemoryManagerMutex_Leave();
}

void Value_Free(RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_STRING:
    String_Release(v->str);
    v->str = nullptr;
    break;
  case VALUE_ARRAY:
    if (g_ArrayCopyOnWrite && v->arr) {
      --v->arr->refCount;
      if (!v->arr->owner) v->arr->owner = g_ArrayOwner;
    }
    break;
  case VALUE_PTR:
    if ((v->flags & VALUE_FLAG_OWNS_POINTER) && v->ptr) delete static_cast<COwnedNative*>(v->ptr);
    break;
  default:
    break;
  }
}

void Value_AddRef(RValue* dst, const RValue* src) {
  switch (src->kind & KIND_MASK) {
  case VALUE_STRING:
    dst->str = src->str;
    if (src->str) ++src->str->refCount;
    break;
  case VALUE_ARRAY:
    dst->arr = src->arr;
    if (src->arr) {
      if (g_ArrayCopyOnWrite) {
        ++src->arr->refCount;
        if (!src->arr->owner) src->arr->owner = g_ArrayOwner;
      }
      GC_WriteBarrier(StoreContainer_Top(), Array_Holder(src->arr));
    }
    break;
  case VALUE_OBJECT:
    dst->obj = src->obj;
    if (src->obj) GC_WriteBarrier(StoreContainer_Top(), src->obj);
    break;
  default:
    dst->v64 = src->v64;
    break;
  }
}

void Value_CopyIntoFreed(RValue* dst, const RValue* src) {
  dst->kind = src->kind;
  dst->flags = src->flags;
  if (Value_IsOwningKind(src->kind))
    Value_AddRef(dst, src);
  else
    dst->v64 = src->v64;
}

void Value_Copy(RValue* dst, const RValue* src) {
  uint32_t oldKind = dst->kind & KIND_MASK;
  Value_Release(dst);
  dst->kind = src->kind;
  dst->flags = src->flags;
  if (Value_IsOwningKind(src->kind)) {
    Value_AddRef(dst, src);
    return;
  }
  if ((src->kind & KIND_MASK) == VALUE_UNDEFINED && dst->ptr) {
    if (oldKind == VALUE_ARRAY)
      GC_NoteReleasedObject(Array_Holder(dst->arr));
    else if (oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR)
      GC_NoteReleasedObject(dst->obj);
  }
  dst->v64 = src->v64;
}

RValue* Value_Assign(RValue* dst, const RValue* src) {
  if (dst == src) return dst;
  RValue copy; // raw bits of the source; never released itself
  copy.v64 = src->v64;
  copy.flags = src->flags;
  copy.kind = src->kind;
  // Hold the source array while the destination is released: it may be the last
  // holder of the array the source points into.
  bool holdArray = (src->kind & KIND_MASK) == VALUE_ARRAY && src->arr;
  if (holdArray) ++src->arr->refCount;
  Value_Release(dst);
  if (holdArray) --copy.arr->refCount;
  Value_CopyIntoFreed(dst, &copy);
  copy.kind = VALUE_UNSET;
  return dst;
}

void Value_InitCopy(RValue* dst, const RValue* src) { Value_CopyIntoFreed(dst, src); }

RValue* Value_InitCopyRet(RValue* dst, const RValue* src) {
  Value_InitCopy(dst, src);
  return dst;
}

void Value_AssignObject(RValue* v, KXObjectBase* o) {
  Value_Release(v);
  v->kind = VALUE_OBJECT;
  v->obj = o;
  GC_WriteBarrier(StoreContainer_Top(), o);
}

SharedString* Value_InitConstString(RValue* v, const char* staticText) {
  SharedString* record = new SharedString{};
  record->text = const_cast<char*>(staticText);
  record->refCount = 1;
  record->length = staticText ? int32_t(std::strlen(staticText)) | SharedString::kStaticBit : 0;
  v->str = record;
  v->kind = VALUE_STRING;
  return record;
}

static SharedString* String_NewCopy(const char* text) {
  SharedString* record = new SharedString{};
  record->refCount = 1;
  if (text) {
    size_t n = std::strlen(text);
    record->length = int32_t(n);
    record->text = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    std::memcpy(record->text, text, n + 1);
  }
  return record;
}

void Value_SetString(RValue* v, const char* text) {
  Value_Release(v);
  v->v64 = 0;
  v->flags = 0;
  v->kind = VALUE_UNDEFINED;
  v->str = String_NewCopy(text);
  v->kind = VALUE_STRING;
}

void Value_InitString(RValue* v, const char* text) {
  v->str = String_NewCopy(text);
  v->kind = VALUE_STRING;
}

// The record handed in stays with its owner: the value gets a record of its own
// holding its own copy of the text, so the two never free one text twice.
void Value_SetStringFromRecord(RValue* v, const SharedString* record) {
  SharedString* copy = String_NewCopy(record ? record->text : nullptr);
  Value_Release(v);
  v->flags = 0;
  v->kind = VALUE_STRING;
  v->str = copy;
}

char* String_Duplicate(const char* text) { return MemoryManager_StrDup(text); }

const char* Value_CStringOrEmpty(const RValue* v) {
  if ((v->kind & KIND_MASK) == VALUE_STRING && v->str && v->str->text) return v->str->text;
  return "";
}

const char* Value_CStringOrNull(const RValue* v) {
  if ((v->kind & KIND_MASK) == VALUE_STRING && v->str) return v->str->text;
  return nullptr;
}

const char* Value_KindName(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL: return "number";
  case VALUE_STRING: return "string";
  case VALUE_ARRAY: return "array";
  case VALUE_PTR: return "ptr";
  case VALUE_VEC3: return "vec3";
  case VALUE_UNDEFINED: return "undefined";
  case VALUE_OBJECT: return v->obj && v->obj->m_kind == OBJECT_KIND_SCRIPTREF ? "method" : "struct";
  case VALUE_INT32: return "int32";
  case VALUE_VEC4: return "vec4";
  case VALUE_VEC44: return "vec44";
  case VALUE_INT64: return "int64";
  case VALUE_ACCESSOR: return "accessor";
  case VALUE_NULL: return "null";
  case VALUE_BOOL: return "bool";
  case VALUE_ITERATOR: return "iterator";
  case VALUE_REF: return "ref";
  default: return "unknown";
  }
}

void* Runtime_Alloc(uint64_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
void* Runtime_Realloc(void* block, uint64_t size) {
  return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false);
}
void Runtime_Free(void* block) { MemoryManager::Free(block); }

// ---------------------------------------------------------------------------
// Nursery: one base block sized for a frame's peak demand, plus overflow blocks
// chained through their first 8 bytes until the next reset.

namespace {

struct NurseryState {
  char* base = nullptr;
  uint64_t baseSize = 0;
  uint64_t target = 0;
  char* cursor = nullptr;
  uint64_t remaining = 0;
  char* last = nullptr;
  char* overflow = nullptr; // head of the chain
};
NurseryState g_nursery;

// Holds "NurseryMutex" for one operation. An exception passing out looks the
// mutex up again by name and leaves it (nothing when it was never made).
class NurseryLock {
public:
  NurseryLock() : m_mutex(Mutex()) { m_mutex->Enter(); }
  ~NurseryLock() {
    if (std::uncaught_exceptions() > m_uncaught) {
      if (CMutex* m = Mutex_FindNamed("NurseryMutex")) m->Leave();
    } else {
      m_mutex->Leave();
    }
  }

private:
  static CMutex* Mutex() {
    static CMutex* mutex = Mutex_Named("NurseryMutex");
    return mutex;
  }
  CMutex* m_mutex;
  int m_uncaught = std::uncaught_exceptions();
};

} // namespace

void* Nursery_Alloc(uint64_t n) {
  // Every block starts on an 8-byte boundary (values are built in them), so sizes are
  // rounded up; the blocks the chain starts from are themselves aligned past the link.
  if (n > UINT64_MAX - 7) return nullptr;
  n = (n + 7) & ~uint64_t(7);
  NurseryLock lock;
  NurseryState& s = g_nursery;
  if (s.remaining < n) {
    s.target = s.target * 3 / 2;
    if (s.target < n) s.target = n * 3 / 2;
    s.target = (s.target + 7) & ~uint64_t(7);
    char* block = static_cast<char*>(MemoryManager::Alloc(s.target + 8, __FILE__, __LINE__, true));
    if (!block) return nullptr;
    std::memcpy(block, &s.overflow, sizeof(char*));
    s.overflow = block;
    s.cursor = block + 8;
    s.remaining = s.target;
  }
  char* result = s.cursor;
  s.cursor += n;
  s.remaining -= n;
  s.last = result;
  return result;
}

void Nursery_Release(void* p) {
  NurseryLock lock;
  NurseryState& s = g_nursery;
  if (!p || p != s.last) return;
  s.remaining += uint64_t(s.cursor - s.last);
  s.cursor = s.last;
  s.last = nullptr;
}

void Nursery_Reset() {
  NurseryLock lock;
  NurseryState& s = g_nursery;
  while (s.overflow) {
    char* next;
    std::memcpy(&next, s.overflow, sizeof(char*));
    MemoryManager::Free(s.overflow);
    s.overflow = next;
  }
  if (s.target != s.baseSize) {
    char* grown = static_cast<char*>(MemoryManager::ReAlloc(s.base, s.target, __FILE__, __LINE__, true));
    if (grown || s.target == 0) {
      s.base = grown;
      s.baseSize = s.target;
    }
  }
  s.cursor = s.base;
  s.remaining = s.baseSize;
  s.last = nullptr;
}

void ArrayOwner_ResetState() {
  g_ArrayOwner = nullptr;
  g_ArrayCopyOnWrite = false;
}

void Nursery_ResetState() {
  {
    NurseryLock lock;
    g_nursery.target = 0;
  }
  Nursery_Reset(); // a target of 0 frees the base block too
}

uint64_t Nursery_BaseSize() { return g_nursery.baseSize; }
uint64_t Nursery_TargetSize() { return g_nursery.target; }
uint64_t Nursery_Remaining() { return g_nursery.remaining; }
