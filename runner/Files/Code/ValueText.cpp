// Value_AppendText and the real number format. The container depth and the visiting
// set are restored by scope guards, so an error thrown while a container is printed
// (an unset element) leaves no stale entry behind.
// First form: objects print "function" for a method, the id for an instance and
// "struct" otherwise until structs print through their toString; references print
// their index until assets have names.
#include "Code/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/Instance.h"

int32_t g_TextContainerDepth = 0;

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

class ContainerDepthScope {
public:
  ContainerDepthScope() { ++g_TextContainerDepth; }
  ~ContainerDepthScope() { --g_TextContainerDepth; }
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
  for (int32_t i = 0; i < array->length; ++i) {
    if (i) out.Append(",");
    Value_AppendText(cursor, start, capacity, &array->items[i]);
  }
  out.Append(" ]");
}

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
  if (object->m_kind == OBJECT_KIND_SCRIPTREF)
    out.Append("function");
  else if (CInstance* instance = Object_AsInstance(object))
    out.AppendFormatted("%d", instance->m_id);
  else
    out.Append("struct");
}

} // namespace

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
    out.AppendFormatted("ref %s %d", RefType_Name(Value_RefType(value)), Value_RefIndex(value));
    break;
  case VALUE_UNSET:
    Error_Report("STRING argument is unset");
    break;
  default:
    break; // vectors, accessors, null and iterators have no text
  }
}
