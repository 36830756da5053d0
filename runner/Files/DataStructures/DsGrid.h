// The ds grid record: width x height values, cell (x, y) at x + y * width, and the
// collector proxy made when a stored value first needs one. A grid either has
// width * height cells or, when a side is 0 or less, none (cells null); a size whose
// cell count does not fit a signed 32-bit number is refused, never wrapped.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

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

  RValue* cells = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  KXObjectBase* proxy = nullptr;

private:
  void ReleaseCells();
};

// Whether width x height cells can be made: true when a side is 0 or less (no
// cells), else when the product fits a signed 32-bit count.
bool DsGrid_SizeFits(int32_t width, int32_t height);

// ds_grid_create's body: a new grid in the first free slot of the grid table, its
// reference ("ds_grid") in result. A negative or overflowing size reports
// "ds_grid_create :: invalid ds_grid size (%d, %d)" with the reference to slot -1.
void DsGrid_Create(RValue* result, int32_t width, int32_t height);
