// CSV reading. One pass over the text applies the quoting and line rules; the grid is
// sized from the rows it found and filled under the data-structure lock.
#include "IO/Csv.h"

#include <cstring>

#include "Code/Conversions.h"
#include "Code/RValue.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsTables.h"
#include "IO/FilePlaces.h"
#include "Platform/MemoryManager.h"

std::vector<std::vector<std::string>> CSV_Parse(const char* text, int64_t length) {
  std::vector<std::vector<std::string>> rows;
  if (!text || length <= 0) return rows;
  length = int64_t(strnlen(text, size_t(length)));
  int64_t i = 0;
  if (length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) i = 3;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool content = false; // the line has a byte other than a line end
  for (; i < length; ++i) {
    char c = text[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < length && text[i + 1] == '"')
        field += text[++i];
      else
        quoted = false;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (content) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
      }
      row.clear();
      field.clear();
      content = false;
      continue;
    }
    content = true;
    if (c == '"')
      quoted = true;
    else if (c == ',')
      row.push_back(std::move(field)), field.clear();
    else
      field += c;
  }
  if (content) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

int32_t CSV_LoadToGrid(const char* fileName) {
  int32_t length = 0;
  uint8_t* data = nullptr;
  if (File_ExistsInSaveArea(fileName))
    data = File_LoadFromSaveArea(fileName, &length);
  else if (File_ExistsInBundle(fileName))
    data = File_LoadFromBundle(fileName, &length);
  if (!data) return -1;
  std::vector<std::vector<std::string>> rows = CSV_Parse(reinterpret_cast<const char*>(data), length);
  MemoryManager::Free(data);
  if (rows.empty()) return -1;
  int32_t width = int32_t(rows[0].size());
  RValue grid;
  DsGrid_Create(&grid, width, int32_t(rows.size()));
  int32_t index = Value_RefIndex(&grid);
  DsMutexScope lock;
  CDS_Grid* g = g_DsGridTable.At(index);
  if (!g) return -1;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size() && x < size_t(width); ++x) {
      RValue text(rows[y][x].c_str());
      g->Store(g->Cell(int32_t(x), int32_t(y)), &text);
    }
  }
  return index;
}
