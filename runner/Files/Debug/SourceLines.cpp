// Line tables and line maps. Positions count code points of the UTF-8 source text; a
// byte that is not a continuation byte starts a code point, so malformed text still
// walks forward one byte at a time.
#include "Debug/SourceLines.h"

#include <cstdlib>
#include <cstring>

#include "Platform/HashMap.h"
#include "Platform/MemoryManager.h"

namespace {

struct LineMapEntry {
  int32_t position;   // a line end ('\n'), in code points
  int32_t line;       // the source line from there on
  const char* script; // the "#line" script name, or null
};

struct LineMap {
  int32_t count;
  int32_t length; // bytes of the text
  LineMapEntry* entries;
};

using LineMapCache = CHashMap<AddressKeyTraits<char>, LineMap*>;

LineMapCache& Cache() {
  static LineMapCache cache(8);
  return cache;
}

char g_lineText[256];

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int32_t NextCodePoint(const char* text, int32_t at, int32_t length) {
  ++at;
  while (at < length && IsContinuation(text[at]))
    ++at;
  return at;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads a "#line <script> <n>" directive at text + at; false when it is not one (no
// script name or no number), so a malformed directive counts as an ordinary line.
bool ReadDirective(const char* text, int32_t at, int32_t length, const char** script, int32_t* line) {
  static const char kDirective[] = "#line ";
  if (length - at < 6 || std::memcmp(text + at, kDirective, 6) != 0) return false;
  int32_t nameStart = at + 6;
  int32_t nameEnd = nameStart;
  while (nameEnd < length && !IsSpace(text[nameEnd]))
    ++nameEnd;
  int32_t p = nameEnd;
  while (p < length && (text[p] == ' ' || text[p] == '\t'))
    ++p;
  if (nameEnd == nameStart || p >= length || text[p] < '0' || text[p] > '9') return false;
  int32_t n = 0;
  while (p < length && text[p] >= '0' && text[p] <= '9' && n < 100000000)
    n = n * 10 + (text[p++] - '0');
  char* name =
      static_cast<char*>(MemoryManager::Alloc(uint64_t(nameEnd - nameStart) + 1, __FILE__, __LINE__, false));
  std::memcpy(name, text + nameStart, size_t(nameEnd - nameStart));
  name[nameEnd - nameStart] = 0;
  *script = name;
  *line = n;
  return true;
}

LineMap* BuildLineMap(const char* text) {
  int32_t length = int32_t(std::strlen(text));
  int32_t newlines = 0;
  for (int32_t i = 0; i < length; ++i)
    newlines += text[i] == '\n';

  LineMap* map = static_cast<LineMap*>(MemoryManager::Alloc(sizeof(LineMap), __FILE__, __LINE__, true));
  map->length = length;
  map->entries = static_cast<LineMapEntry*>(
      MemoryManager::Alloc(sizeof(LineMapEntry) * uint64_t(newlines + 2), __FILE__, __LINE__, true));
  map->entries[0] = {0, 1, nullptr};
  map->count = 1;

  int32_t line = 1;
  const char* script = nullptr;
  int32_t codePoints = 0;
  for (int32_t at = 0; at < length; at = NextCodePoint(text, at, length), ++codePoints) {
    if (text[at] != '\n') continue;
    // The directive starts at the second character of the next line.
    int32_t next = at + 1;
    if (next < length) next = NextCodePoint(text, next, length);
    int32_t directiveLine = 0;
    if (next < length && ReadDirective(text, next, length, &script, &directiveLine)) line = directiveLine - 1;
    map->entries[map->count++] = {codePoints, line + 1, script};
    ++line;
  }
  map->entries[map->count++] = {codePoints, line, nullptr};
  return map;
}

const LineMap* LineMapOf(const char* text) {
  LineMapCache& cache = Cache();
  if (LineMap** found = cache.Find(text)) return *found;
  LineMap* map = BuildLineMap(text);
  cache.Insert(text, map);
  return map;
}

} // namespace

const LineTableEntry* LineTable_Find(const LineTable* table, int32_t offset) {
  if (!table || table->count <= 0 || !table->entries || table->entries[0].offset > offset) return nullptr;
  int32_t low = 0, high = table->count - 1; // entries[low].offset <= offset throughout
  while (low < high) {
    int32_t mid = low + (high - low + 1) / 2;
    if (table->entries[mid].offset <= offset)
      low = mid;
    else
      high = mid - 1;
  }
  return &table->entries[low];
}

int32_t Source_GetLine(const LineTableEntry* entry, const char* sourceText, char** scriptName) {
  if (!entry || !sourceText) return -1;
  const LineMap* map = LineMapOf(sourceText);
  int32_t p = entry->position;
  // The last map entry whose position is not past p; p must lie before the next one.
  int32_t low = 0, high = map->count - 1;
  if (map->entries[0].position > p) return -1;
  while (low < high) {
    int32_t mid = low + (high - low + 1) / 2;
    if (map->entries[mid].position <= p)
      low = mid;
    else
      high = mid - 1;
  }
  if (low >= map->count - 1) return -1;
  const LineMapEntry& m = map->entries[low];
  if (scriptName && m.script) *scriptName = MemoryManager_StrDup(m.script);
  return m.line;
}

const char* Source_GetLineText(const LineTableEntry* entry, const char* sourceText) {
  if (!entry || !sourceText) return "<unknown source line>";
  int32_t length = int32_t(std::strlen(sourceText));
  int32_t codePoints = 0;
  for (int32_t at = 0; at < length; at = NextCodePoint(sourceText, at, length))
    ++codePoints;
  int32_t walk = entry->position > codePoints ? codePoints - 1 : entry->position;

  int32_t at = 0, lineStart = 0;
  for (int32_t i = 0; i < walk && at < length; ++i) {
    bool newline = sourceText[at] == '\n';
    at = NextCodePoint(sourceText, at, length);
    if (newline) lineStart = at;
  }
  int32_t used = 0;
  for (at = lineStart; at < length && sourceText[at] != '\n';) {
    int32_t next = NextCodePoint(sourceText, at, length);
    if (used + (next - at) > int32_t(sizeof g_lineText) - 1) break;
    std::memcpy(g_lineText + used, sourceText + at, size_t(next - at));
    used += next - at;
    at = next;
  }
  g_lineText[used] = 0;
  return g_lineText;
}

int32_t Source_CachedLineMaps() { return Cache().Count(); }
