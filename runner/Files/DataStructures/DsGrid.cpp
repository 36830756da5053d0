// CDS_Grid construction and sizing. The cell count is checked in 64-bit arithmetic
// before any allocation, so no product wraps into a small block that later index
// arithmetic would run past.
#include "DataStructures/DsGrid.h"

#include <cstring>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsTables.h"
#include "Platform/MemoryManager.h"

bool DsGrid_SizeFits(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return true;
  return int64_t(width) * int64_t(height) <= INT32_MAX;
}

CDS_Grid::CDS_Grid(int32_t w, int32_t h) { SetSize(w, h); }

CDS_Grid::~CDS_Grid() { ReleaseCells(); }

void CDS_Grid::ReleaseCells() {
  if (cells) {
    for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i)
      Value_Release(&cells[i]);
    MemoryManager::Free(cells);
  }
  cells = nullptr;
}

bool CDS_Grid::SetSize(int32_t w, int32_t h) {
  ReleaseCells();
  if (!DsGrid_SizeFits(w, h)) {
    width = height = 0;
    Error_Report("ds_grid size (%d, %d) is too large", w, h);
    return false;
  }
  if (w > 0 && h > 0) {
    // Zero bytes are real 0 with no flags.
    static_assert(VALUE_REAL == 0);
    cells = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * uint64_t(w) * uint64_t(h)));
  }
  width = w;
  height = h;
  return true;
}

void DsGrid_Create(RValue* result, int32_t width, int32_t height) {
  if (width < 0 || height < 0 || !DsGrid_SizeFits(width, height)) {
    Value_AssignRef(result, REFTYPE_DS_GRID, -1);
    Error_Report("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
    return;
  }
  int32_t index = DsTable_Insert(g_DsGridTable, new CDS_Grid(width, height));
  Value_AssignRef(result, REFTYPE_DS_GRID, index);
}
