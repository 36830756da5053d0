// The ds grid record: width x height values, cell (x, y) at x + y * width, and the
// collector proxy made when a stored value first needs one. A grid either has
// width * height cells or, when a side is 0 or less, none (cells null), and then every
// cell operation does nothing; a size whose cell count does not fit a signed 32-bit
// number is refused, never wrapped. Rectangles and disks are clipped to the cells and
// scanned x outer, y inner, both ascending.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "DataStructures/DsCommon.h"

enum DsGridOp : int32_t { DS_GRID_SET = 1, DS_GRID_ADD = 2, DS_GRID_MULTIPLY = 3 };

class CDS_Grid {
public:
  // Every cell real 0; no cells when a side is 0 or less. The sizes must fit
  // (DsGrid_SizeFits): creators refuse other sizes before they construct.
  CDS_Grid(int32_t width, int32_t height);
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  // Releases every cell, then makes width x height cells of real 0 (none when a side
  // is 0 or less) and stores the sizes. A size whose cell count overflows is
  // reported; the grid is then left empty (no cells, 0 x 0) and false returned.
  bool SetSize(int32_t width, int32_t height);
  bool HasCells() const { return cells != nullptr; }
  bool Inside(int64_t x, int64_t y) const { return cells && x >= 0 && y >= 0 && x < width && y < height; }
  RValue* Cell(int32_t x, int32_t y) { return &cells[int64_t(x) + int64_t(y) * width]; }

  void Destroy();
  void Assign(const CDS_Grid* source);
  // Set, add or multiply one cell (no bounds test: the callers have made it).
  void ApplyOp(int32_t op, RValue* cell, const RValue* value);
  // One cell, reporting a cell outside the grid on the runner's console.
  void OpCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
  void OpRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void OpDisk(int32_t op, double xm, double ym, double r, const RValue* value);
  void OpGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                    int32_t ypos);
  void Clear(const RValue* value);
  // Extremes: out untouched when nothing is scanned.
  void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetDiskMax(RValue* out, double xm, double ym, double r);
  void GetDiskMin(RValue* out, double xm, double ym, double r);
  // Sums and means: out starts as the real 0.
  void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetDiskSum(RValue* out, double xm, double ym, double r);
  void GetDiskMean(RValue* out, double xm, double ym, double r);
  // Searches: what 0 (exists) or 1 / 2 (x / y of the first equal cell) asks.
  void ValueSearch(RValue* out, int32_t what, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void ValueDiskSearch(RValue* out, int32_t what, double xm, double ym, double r, const RValue* value);
  // Keeps the overlapping top-left cells; the rest are real 0.
  void Resize(int32_t width, int32_t height);
  void Shuffle();
  // Rows ordered by the cells of a column (direction 1 ascending, -1 descending).
  void Sort(int32_t column, int32_t direction);
  char* WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

  // Stores a counted copy into a cell under the proxy.
  void Store(RValue* cell, const RValue* value) { Ds_StoreValue(proxy, DS_KIND_GRID, this, cell, value); }

  RValue* cells = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  DS_GCProxy* proxy = nullptr;

private:
  void ReleaseCells();
  template <typename Visit> void ForRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit);
  template <typename Visit> void ForDisk(double xm, double ym, double r, Visit visit);
  void Extreme(RValue* out, bool disk, int32_t sign, const char* name, const int32_t* box, const double* circle);
};

// Whether width x height cells can be made: true when a side is 0 or less (no
// cells), else when the product fits a signed 32-bit count.
bool DsGrid_SizeFits(int32_t width, int32_t height);

// ds_grid_create's body: a new grid in the first free slot of the grid table, its
// reference ("ds_grid") in result. A negative or overflowing size reports
// "ds_grid_create :: invalid ds_grid size (%d, %d)" with the reference to slot -1.
void DsGrid_Create(RValue* result, int32_t width, int32_t height);

// The run-time checks flag (on at start): off, the unchecked grid reads and writes
// skip their warnings.
extern bool g_RuntimeChecks;
