// CDS_Grid's cells and its cell, rectangle, disk and region operations. Cell counts
// are checked in 64-bit arithmetic before any allocation and indexes are computed in
// 64 bits, so no product wraps; every operation first asks whether there are cells.
#include "DataStructures/DsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Code/Arguments.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "Base/Random.h"
#include "Platform/MemoryManager.h"
#include "Support/ValueCompare.h"

bool g_RuntimeChecks = true;

bool DsGrid_SizeFits(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return true;
  return int64_t(width) * int64_t(height) <= INT32_MAX;
}

CDS_Grid::CDS_Grid(int32_t w, int32_t h) { SetSize(w, h); }

CDS_Grid::~CDS_Grid() { Destroy(); }

void CDS_Grid::ReleaseCells() {
  if (cells) {
    for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i)
      Value_Release(&cells[i]);
    MemoryManager::Free(cells);
  }
  cells = nullptr;
}

void CDS_Grid::Destroy() {
  ReleaseCells();
  Ds_DetachProxy(proxy);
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
    if (!cells) w = h = 0;
  }
  width = w;
  height = h;
  return cells || w <= 0 || h <= 0;
}

void CDS_Grid::Assign(const CDS_Grid* source) {
  if (source == this) return;
  if (!SetSize(source->width, source->height)) return;
  if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_KIND_GRID, this);
  if (!cells) return;
  DsStoreScope scope(proxy);
  for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i)
    Value_Copy(&cells[i], &source->cells[i]);
}

void CDS_Grid::ApplyOp(int32_t op, RValue* cell, const RValue* value) {
  bool cellString = cell->Kind() == VALUE_STRING, valueString = value->Kind() == VALUE_STRING;
  switch (op) {
  case DS_GRID_SET:
    Store(cell, value);
    return;
  case DS_GRID_ADD:
    if (cellString && valueString) {
      std::string joined = std::string(Value_CStringOrEmpty(cell)) + Value_CStringOrEmpty(value);
      Value_SetString(cell, joined.c_str());
    } else if (!cellString && !valueString && cell->Kind() != VALUE_OBJECT && value->Kind() != VALUE_OBJECT) {
      double sum = Value_AsReal(cell) + Value_AsReal(value);
      Value_AssignReal(cell, sum);
    } else {
      Store(cell, value);
    }
    return;
  case DS_GRID_MULTIPLY:
    if (cellString || valueString) return;
    Value_AssignReal(cell, Value_AsReal(cell) * Value_AsReal(value));
    return;
  default:
    return;
  }
}

void CDS_Grid::OpCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value) {
  if (!Inside(x, y)) {
    DebugConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y, width,
                         height);
    return;
  }
  Ds_EnsureProxy(proxy, DS_KIND_GRID, this, value);
  ApplyOp(op, Cell(x, y), value);
}

template <typename Visit>
void CDS_Grid::ForRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit) {
  if (!cells) return;
  int32_t xa = std::max(std::min(x1, x2), 0), xb = std::min(std::max(x1, x2), width - 1);
  int32_t ya = std::max(std::min(y1, y2), 0), yb = std::min(std::max(y1, y2), height - 1);
  for (int32_t x = xa; x <= xb; ++x)
    for (int32_t y = ya; y <= yb; ++y)
      visit(x, y);
}

template <typename Visit> void CDS_Grid::ForDisk(double xm, double ym, double r, Visit visit) {
  // A disk that is not finite touches nothing.
  if (!cells || !std::isfinite(xm) || !std::isfinite(ym) || !std::isfinite(r)) return;
  double xa = std::max(0.0, std::floor(xm - r)), xb = std::min(double(width - 1), std::ceil(xm + r));
  double ya = std::max(0.0, std::floor(ym - r)), yb = std::min(double(height - 1), std::ceil(ym + r));
  if (xa > xb || ya > yb) return;
  for (int32_t x = int32_t(xa); x <= int32_t(xb); ++x)
    for (int32_t y = int32_t(ya); y <= int32_t(yb); ++y)
      if ((x - xm) * (x - xm) + (y - ym) * (y - ym) <= r * r) visit(x, y);
}

void CDS_Grid::OpRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  Ds_EnsureProxy(proxy, DS_KIND_GRID, this, value);
  DsStoreScope scope(proxy);
  ForRegion(x1, y1, x2, y2, [&](int32_t x, int32_t y) { ApplyOp(op, Cell(x, y), value); });
}

void CDS_Grid::OpDisk(int32_t op, double xm, double ym, double r, const RValue* value) {
  Ds_EnsureProxy(proxy, DS_KIND_GRID, this, value);
  DsStoreScope scope(proxy);
  ForDisk(xm, ym, r, [&](int32_t x, int32_t y) { ApplyOp(op, Cell(x, y), value); });
}

void CDS_Grid::OpGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t xpos, int32_t ypos) {
  if (!cells || !source->cells) return;
  // 64-bit corners: shifting by a far-off position must not wrap.
  int64_t xs0 = std::max<int64_t>(std::min(x1, x2), 0), xs1 = std::min<int64_t>(std::max(x1, x2), source->width - 1);
  int64_t ys0 = std::max<int64_t>(std::min(y1, y2), 0), ys1 = std::min<int64_t>(std::max(y1, y2), source->height - 1);
  int64_t xd0 = std::max(xpos, 0), yd0 = std::max(ypos, 0);
  if (xpos < 0) xs0 -= xpos;
  if (ypos < 0) ys0 -= ypos;
  if (xd0 + (xs1 - xs0) > width - 1) xs1 = width - 1 - xd0 + xs0;
  if (yd0 + (ys1 - ys0) > height - 1) ys1 = height - 1 - yd0 + ys0;
  if (xs0 > xs1 || ys0 > ys1) return;
  if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_KIND_GRID, this);
  DsStoreScope scope(proxy);
  // Within one grid, walk away from the destination so every source cell is read
  // before it is overwritten.
  bool xDown = xd0 > xs0, yDown = yd0 > ys0;
  for (int64_t i = 0; i <= xs1 - xs0; ++i) {
    int64_t x = xDown ? xs1 - i : xs0 + i;
    for (int64_t j = 0; j <= ys1 - ys0; ++j) {
      int64_t y = yDown ? ys1 - j : ys0 + j;
      int64_t dx = xd0 + x - xs0, dy = yd0 + y - ys0;
      if (!source->Inside(x, y) || !Inside(dx, dy)) continue;
      RValue value = *source->Cell(int32_t(x), int32_t(y));
      ApplyOp(op, Cell(int32_t(dx), int32_t(dy)), &value);
    }
  }
}

void CDS_Grid::Clear(const RValue* value) {
  if (!cells) return;
  Ds_EnsureProxy(proxy, DS_KIND_GRID, this, value);
  DsStoreScope scope(proxy);
  for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i)
    Value_Copy(&cells[i], value);
}

void CDS_Grid::Extreme(RValue* out, bool disk, int32_t sign, const char* name, const int32_t* box,
                       const double* circle) {
  RValue* best = nullptr;
  bool mixed = false;
  auto visit = [&](int32_t x, int32_t y) {
    RValue* cell = Cell(x, y);
    if (!best) {
      best = cell;
      return;
    }
    if (g_RuntimeChecks && (best->Kind() == VALUE_STRING) != (cell->Kind() == VALUE_STRING)) mixed = true;
    int32_t c = Value_Compare(best, cell, Ds_Precision, false);
    if (sign > 0 ? (c < 0 && c != COMPARE_UNORDERED) : c > 0) best = cell;
  };
  if (disk)
    ForDisk(circle[0], circle[1], circle[2], visit);
  else
    ForRegion(box[0], box[1], box[2], box[3], visit);
  if (!best) return;
  if (mixed) DebugConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
  *out = *best;
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t box[] = {x1, y1, x2, y2};
  Extreme(out, false, 1, "ds_grid_get_max", box, nullptr);
}
void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t box[] = {x1, y1, x2, y2};
  Extreme(out, false, -1, "ds_grid_get_min", box, nullptr);
}
void CDS_Grid::GetDiskMax(RValue* out, double xm, double ym, double r) {
  const double circle[] = {xm, ym, r};
  Extreme(out, true, 1, "ds_grid_get_disk_max", nullptr, circle);
}
void CDS_Grid::GetDiskMin(RValue* out, double xm, double ym, double r) {
  const double circle[] = {xm, ym, r};
  Extreme(out, true, -1, "ds_grid_get_disk_min", nullptr, circle);
}

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  double sum = 0;
  ForRegion(x1, y1, x2, y2, [&](int32_t x, int32_t y) { sum += Arg_GetReal(Cell(x, y), 0); });
  Value_AssignReal(out, sum);
}
void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  double sum = 0;
  int64_t n = 0;
  ForRegion(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
    sum += Arg_GetReal(Cell(x, y), 0);
    ++n;
  });
  Value_AssignReal(out, n ? sum / double(n) : 0.0);
}
void CDS_Grid::GetDiskSum(RValue* out, double xm, double ym, double r) {
  double sum = 0;
  ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
    if (Cell(x, y)->kind == VALUE_REAL) sum += Cell(x, y)->real;
  });
  Value_AssignReal(out, sum);
}
void CDS_Grid::GetDiskMean(RValue* out, double xm, double ym, double r) {
  double sum = 0;
  int64_t n = 0;
  ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
    if (Cell(x, y)->kind != VALUE_REAL) return;
    sum += Cell(x, y)->real;
    ++n;
  });
  Value_AssignReal(out, n ? sum / double(n) : 0.0);
}

namespace {
// Search results: 0 asks whether a cell is equal (1 or 0), 1 its x, 2 its y (-1 none).
struct Search {
  const RValue* value;
  int32_t what;
  bool found = false;
  int32_t x = -1, y = -1;
  void Visit(RValue* cell, int32_t cx, int32_t cy) {
    if (found || Value_Compare(cell, value, Ds_Precision, false) != 0) return;
    found = true;
    x = cx;
    y = cy;
  }
  void Result(RValue* out) const {
    Value_AssignReal(out, what == 0 ? (found ? 1.0 : 0.0) : double(what == 1 ? x : y));
  }
};
} // namespace

void CDS_Grid::ValueSearch(RValue* out, int32_t what, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const RValue* value) {
  Search s{value, what};
  ForRegion(x1, y1, x2, y2, [&](int32_t x, int32_t y) { s.Visit(Cell(x, y), x, y); });
  s.Result(out);
}

void CDS_Grid::ValueDiskSearch(RValue* out, int32_t what, double xm, double ym, double r, const RValue* value) {
  Search s{value, what};
  ForDisk(xm, ym, r, [&](int32_t x, int32_t y) { s.Visit(Cell(x, y), x, y); });
  s.Result(out);
}

void CDS_Grid::Resize(int32_t w, int32_t h) {
  RValue* old = cells;
  int32_t oldWidth = width, oldHeight = height;
  cells = nullptr; // kept aside: SetSize must not release it
  if (!SetSize(w, h)) {
    cells = old;
    width = oldWidth;
    height = oldHeight;
    return;
  }
  if (!old) return;
  int32_t keepWidth = cells ? std::min(w, oldWidth) : 0, keepHeight = cells ? std::min(h, oldHeight) : 0;
  for (int32_t y = 0; y < oldHeight; ++y)
    for (int32_t x = 0; x < oldWidth; ++x) {
      RValue* from = &old[int64_t(x) + int64_t(y) * oldWidth];
      if (x < keepWidth && y < keepHeight)
        std::memcpy(static_cast<void*>(Cell(x, y)), from, sizeof(RValue)); // the reference moves over
      else
        Value_Release(from);
    }
  MemoryManager::Free(old);
}

void CDS_Grid::Shuffle() {
  if (!cells) return;
  for (int64_t n = 8 * int64_t(width) * height; n > 0; --n) {
    int32_t x1 = int32_t(Random_Int(width)), x2 = int32_t(Random_Int(width));
    int32_t y1 = int32_t(Random_Int(height)), y2 = int32_t(Random_Int(height));
    if (x1 == x2 && y1 == y2) continue;
    RValue t;
    std::memcpy(static_cast<void*>(&t), Cell(x1, y1), sizeof t);
    std::memcpy(static_cast<void*>(Cell(x1, y1)), Cell(x2, y2), sizeof t);
    std::memcpy(static_cast<void*>(Cell(x2, y2)), &t, sizeof t);
    Value_InitUnset(&t);
  }
}

void CDS_Grid::Sort(int32_t column, int32_t direction) {
  if (!cells || column < 0 || column >= width || height < 2) return;
  int32_t* order = new int32_t[size_t(height)];
  for (int32_t i = 0; i < height; ++i)
    order[i] = i;
  Ds_SortIndices(order, height, [&](int32_t a, int32_t b) {
    return Value_Compare(Cell(column, a), Cell(column, b), Ds_Precision, false) * direction;
  });
  // Each row moves once, whole, into a new block.
  size_t rowBytes = sizeof(RValue) * size_t(width);
  auto* sorted = static_cast<RValue*>(MEM_ALLOC(rowBytes * size_t(height)));
  for (int32_t j = 0; j < height; ++j)
    std::memcpy(static_cast<void*>(&sorted[int64_t(j) * width]), Cell(0, order[j]), rowBytes);
  MemoryManager::Free(cells);
  cells = sorted;
  delete[] order;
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
