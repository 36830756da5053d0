// Value_AppendText and its companions. The container depth and the visiting set
// are restored by scope guards, so an error thrown while a container is printed (an
// unset element, a failing toString) leaves no stale entry behind.
#include "Code/ValueText.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "Code/Array.h"
#include "Code/AssetNames.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/Targets.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/Property.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

int32_t g_TextContainerDepth = 0;
TargetNameHooks g_TargetNameHooks = {};

namespace {

// The addresses of the arrays and objects being printed, sorted, searched by
// binary search.
class VisitingSet {
public:
  bool Contains(const void* address) const {
    int32_t at = LowerBound(address);
    return at < m_count && m_items[at] == address;
  }
  void Insert(const void* address) {
    int32_t at = LowerBound(address);
    if (at < m_count && m_items[at] == address) return;
    if (m_count == m_capacity) {
      int32_t capacity = m_capacity ? m_capacity * 3 / 2 : 10;
      m_items = static_cast<const void**>(Runtime_Realloc(m_items, uint64_t(capacity) * sizeof(void*)));
      m_capacity = capacity;
    }
    std::memmove(m_items + at + 1, m_items + at, size_t(m_count - at) * sizeof(void*));
    m_items[at] = address;
    ++m_count;
  }
  void Clear() { m_count = 0; }
  void Remove(const void* address) {
    int32_t at = LowerBound(address);
    if (at >= m_count || m_items[at] != address) {
      DebugConsole->Output("This should not happen\n");
      return;
    }
    std::memmove(m_items + at, m_items + at + 1, size_t(m_count - at - 1) * sizeof(void*));
    --m_count;
  }

private:
  int32_t LowerBound(const void* address) const {
    int32_t low = 0, high = m_count;
    while (low < high) {
      int32_t mid = (low + high) / 2;
      if (std::less<const void*>()(m_items[mid], address))
        low = mid + 1;
      else
        high = mid;
    }
    return low;
  }

  const void** m_items = nullptr;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
};

VisitingSet g_TextVisiting;

} // namespace

void ValueText_ResetState() {
  g_TextContainerDepth = 0;
  g_TargetNameHooks = {};
  g_TextVisiting.Clear();
}

namespace {

class ContainerDepthScope {
public:
  ContainerDepthScope() { ++g_TextContainerDepth; }
  ~ContainerDepthScope() { --g_TextContainerDepth; }
};

// A toString runs as if at the top level (its own strings unquoted), whatever
// encloses the object.
class TopLevelDepthScope {
public:
  TopLevelDepthScope() : m_saved(g_TextContainerDepth) { g_TextContainerDepth = 0; }
  ~TopLevelDepthScope() { g_TextContainerDepth = m_saved; }

private:
  int32_t m_saved;
};

class VisitScope {
public:
  explicit VisitScope(const void* address) : m_address(address) { g_TextVisiting.Insert(address); }
  ~VisitScope() { g_TextVisiting.Remove(m_address); }

private:
  const void* m_address;
};

class TextAppender {
public:
  TextAppender(char** cursor, char** start, size_t* capacity)
      : m_cursor(cursor), m_start(start), m_capacity(capacity) {}

  void Append(const char* text) { Append(text, std::strlen(text)); }
  void Append(const char* text, size_t n) {
    size_t used = *m_start ? size_t(*m_cursor - *m_start) : 0;
    if (!*m_start || used + n + 1 > *m_capacity) {
      size_t capacity = std::max(2 * *m_capacity, used + n + 2);
      char* grown =
          static_cast<char*>(*m_start ? Runtime_Realloc(*m_start, capacity) : Runtime_Alloc(capacity));
      *m_start = grown;
      *m_cursor = grown + used;
      *m_capacity = capacity;
    }
    std::memcpy(*m_cursor, text, n);
    *m_cursor += n;
    **m_cursor = '\0';
  }
  void AppendFormatted(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char scratch[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    Append(scratch, size_t(std::min<int>(n, int(sizeof scratch) - 1)));
  }

private:
  char** m_cursor;
  char** m_start;
  size_t* m_capacity;
};

void AppendArray(TextAppender& out, char** cursor, char** start, size_t* capacity, ValueArray* array) {
  ContainerDepthScope depth;
  if (!array || g_TextVisiting.Contains(array)) {
    out.Append("\"Warning: recursive array found\"");
    return;
  }
  VisitScope visit(array);
  out.Append("[ ");
  // Length and items are read afresh for every element: a property getter may
  // resize the array while it is printed.
  for (int32_t i = 0; i < array->length; ++i) {
    if (i) out.Append(",");
    RValue element;
    Slot_ReadWithProperty(&element, &array->items[i], nullptr, i);
    Value_AppendText(cursor, start, capacity, &element);
  }
  out.Append(" ]");
}

// An object prints what its toString (own or inherited, a property read through
// its getter) returns when that is a method returning a string; otherwise nothing.
void AppendObject(TextAppender& out, KXObjectBase* object) {
  if (!object) {
    out.Append("null");
    return;
  }
  ContainerDepthScope depth;
  if (g_TextVisiting.Contains(object)) {
    out.Append("\"Warning: recursive struct found\"");
    return;
  }
  VisitScope visit(object);
  RValue toString;
  int32_t id = Variable_Find("toString");
  if (id < 0 || !Struct_GetById(object, id, &toString) || !JS_IsCallable(&toString)) return;
  RValue result;
  Value_InitUndefined(&result);
  {
    TopLevelDepthScope topLevel;
    Method_CallValueAsSelf(object, &result, &toString, 0, nullptr);
  }
  if (result.IsString() && result.str && result.str->text) out.Append(result.str->text);
}

void AppendRef(TextAppender& out, const RValue* value) {
  int32_t type = Value_RefType(value);
  int32_t index = Value_RefIndex(value);
  if ((uint32_t(type) >> 24) == (uint32_t(REFTYPE_FAMILY_ASSET) >> 24) && index >= 0) {
    const char* name = Asset_GetName(index, type & 0xFFFFFF);
    if (name && std::strcmp(name, "<undefined>") != 0) {
      out.Append("ref ");
      out.Append(RefType_Name(type));
      out.Append(" ");
      out.Append(name);
      return;
    }
  }
  out.AppendFormatted("ref %s %d", RefType_Name(type), index);
}

} // namespace

bool TextVisiting_Contains(const void* address) { return g_TextVisiting.Contains(address); }
void TextVisiting_Insert(const void* address) { g_TextVisiting.Insert(address); }
void TextVisiting_Remove(const void* address) { g_TextVisiting.Remove(address); }

int Text_FormatReal(char* buffer, size_t size, double d) {
  if (std::isnan(d)) return snprintf(buffer, size, "NaN");
  if (std::isinf(d)) return snprintf(buffer, size, d < 0 ? "-inf" : "inf");
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(int64_t(d)) == d)
    return snprintf(buffer, size, "%lld", static_cast<long long>(int64_t(d)));
  // The C library rounds an exact tie at the second decimal to even; ours rounds it
  // away from zero. A tie is a value whose magnitude times 8 is an odd integer.
  double eighths = std::fabs(d) * 8.0;
  if (eighths < 9007199254740992.0 && eighths == std::floor(eighths) && (uint64_t(eighths) & 1)) {
    uint64_t hundredths = (uint64_t(eighths) * 25 + 1) / 2;
    return snprintf(buffer, size, "%s%llu.%02llu", d < 0 ? "-" : "",
                    static_cast<unsigned long long>(hundredths / 100),
                    static_cast<unsigned long long>(hundredths % 100));
  }
  return snprintf(buffer, size, "%.2f", d);
}

void Value_AppendText(char** cursor, char** start, size_t* capacity, const RValue* value) {
  TextAppender out(cursor, start, capacity);
  switch (value->kind & KIND_MASK) {
  case VALUE_REAL: {
    char scratch[512];
    int n = Text_FormatReal(scratch, sizeof scratch, value->real);
    out.Append(scratch, size_t(std::min<int>(n, int(sizeof scratch) - 1)));
    break;
  }
  case VALUE_STRING: {
    const char* text = value->str && value->str->text ? value->str->text : "";
    if (g_TextContainerDepth > 0) {
      out.Append("\"");
      out.Append(text);
      out.Append("\"");
    } else {
      out.Append(text);
    }
    break;
  }
  case VALUE_ARRAY:
    AppendArray(out, cursor, start, capacity, value->arr);
    break;
  case VALUE_PTR:
    if (value->ptr)
      out.AppendFormatted("%p", value->ptr);
    else
      out.Append("null");
    break;
  case VALUE_UNDEFINED:
    out.Append("undefined");
    break;
  case VALUE_OBJECT:
    AppendObject(out, value->obj);
    break;
  case VALUE_INT32:
    out.AppendFormatted("%d", value->v32);
    break;
  case VALUE_INT64:
    out.AppendFormatted("%lld", static_cast<long long>(value->v64));
    break;
  case VALUE_BOOL:
    out.Append(value->real != 0.0 ? "1" : "0");
    break;
  case VALUE_REF:
    AppendRef(out, value);
    break;
  case VALUE_UNSET:
    Error_Report("STRING argument is unset");
    break;
  default:
    break; // vectors, accessors, null and iterators have no text
  }
}

// ---------------------------------------------------------------------------
// TextBuffer

TextBuffer::~TextBuffer() { TextBuffer_Free(this); }

char* TextBuffer_Reserve(TextBuffer* buffer, int32_t n) {
  assert(n >= 0);
  if (buffer->capacity - buffer->length - 1 < n) {
    int64_t needed = int64_t(buffer->length) + n;
    if (needed >= INT32_MAX) std::abort(); // a message of 2 GiB cannot be built: unrecoverable
    int64_t capacity = int64_t(buffer->capacity ? buffer->capacity : n) * 3 / 2;
    capacity = std::max(capacity, needed * 3 / 2);
    // Half again rounds down to nothing for the smallest sizes; the n bytes and the
    // NUL after them must fit all the same.
    capacity = std::min<int64_t>(std::max(capacity, needed + 1), INT32_MAX);
    char* grown = static_cast<char*>(Runtime_Alloc(uint64_t(capacity)));
    if (buffer->data) std::memcpy(grown, buffer->data, size_t(buffer->length));
    grown[buffer->length] = '\0';
    Runtime_Free(buffer->data);
    buffer->data = grown;
    buffer->capacity = int32_t(capacity);
  }
  return buffer->data + buffer->length;
}

void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value) {
  size_t capacity = 256;
  char* start = static_cast<char*>(Runtime_Alloc(capacity));
  struct ScratchHolder {
    char** p;
    ~ScratchHolder() { Runtime_Free(*p); }
  } holder{&start};
  char* cursor = start;
  *cursor = '\0';
  Value_AppendText(&cursor, &start, &capacity, value);
  int32_t length = int32_t(cursor - start);
  char* at = TextBuffer_Reserve(buffer, length + 1);
  std::memcpy(at, start, size_t(length) + 1);
  buffer->length += length;
}

void TextBuffer_Free(TextBuffer* buffer) {
  Runtime_Free(buffer->data);
  buffer->data = nullptr;
  buffer->capacity = 0;
}

// ---------------------------------------------------------------------------
// Method_ToString

namespace {
void AppendCText(TextBuffer* buffer, const char* text) {
  int32_t length = int32_t(std::strlen(text));
  std::memcpy(TextBuffer_Reserve(buffer, length + 1), text, size_t(length) + 1);
  buffer->length += length;
}
} // namespace

void Method_ToString(RValue* result, KXObjectBase* method) {
  const char* name =
      method && method->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(method)->m_name : nullptr;
  TextBuffer text;
  AppendCText(&text, "function");
  if (name) {
    AppendCText(&text, " ");
    AppendCText(&text, name);
  }
  Value_SetString(result, text.data);
}

// ---------------------------------------------------------------------------
// Target_GetObjectName

namespace {


KXObjectBase* FirstOfTarget(KXObjectBase* self, KXObjectBase* other, int32_t target) {
  if (g_TargetNameHooks.firstOfTarget) return g_TargetNameHooks.firstOfTarget(self, other, target);
  switch (target) {
  case kTargetSelf:
    return self;
  case kTargetOther:
    return other;
  case kTargetGlobal:
    return g_GlobalObject;
  default:
    return nullptr;
  }
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

const char* Target_GetObjectName(KXObjectBase* self, KXObjectBase* other, int32_t target,
                                 int32_t variableId) {
  if (target == -6 || target == -8) {
    bool global = g_TargetNameHooks.isGlobalVariable && g_TargetNameHooks.isGlobalVariable(variableId);
    target = global ? kTargetGlobal : kTargetSelf;
  }
  const char* name = nullptr;
  if (KXObjectBase* object = FirstOfTarget(self, other, target)) {
    if (CInstance* instance = Object_AsInstance(object)) {
      if (g_TargetNameHooks.instanceObjectName) name = g_TargetNameHooks.instanceObjectName(instance);
    } else if (object->m_kind == OBJECT_KIND_ACCESSOR_PAIR) {
      name = "accessor";
    } else if (object->m_kind == OBJECT_KIND_SCRIPTREF) {
      name = "function";
    } else if ((name = object->m_className)) {
      if (StartsWith(name, "ril_Script_")) name += std::strlen("ril_Script_");
      if (StartsWith(name, "___struct___")) name = "struct";
    }
  }
  if (name) return name;
  g_NoInstance = true;
  return "<unknown_object>";
}
