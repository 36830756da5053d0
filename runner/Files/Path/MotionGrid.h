// The motion-planning grid: a room area cut into cells that are free (0) or blocked
// (-1), and a breadth-first flood that writes the shortest cell path between two
// points into a path. Positive cell values exist only during a search (they are the
// flood's distances) and are reset before it returns. Grids live in a table of
// slots that reuses free ones. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPath;
class CInstance;
struct RValue;

class CGrid {
public:
  // Every cell free. The sizes are checked by MotionGrid_Create.
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
  virtual ~CGrid() = default;

  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_hcells && y < m_vcells; }
  // The cell's value; -1 outside the grid.
  int32_t GetCell(int32_t x, int32_t y) const { return Inside(x, y) ? m_cells[Index(x, y)] : -1; }
  // Sets a cell inside the grid (others are ignored).
  void SetCell(int32_t x, int32_t y, int32_t value) {
    if (Inside(x, y)) m_cells[Index(x, y)] = value;
  }
  void SetAll(int32_t value);
  // The cells covering the rectangle take the value.
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  // Blocks the cells under the instance's box; with prec (or for a rotated-rectangle
  // sprite used without a mask) only the cells its shape meets.
  void AddInstance(CInstance* instance, bool prec);
  // The shortest cell path from start to goal into path: the exact start, the centres
  // of the cells between, the exact goal. False, with the path unchanged, when either
  // end is outside the grid or blocked, or the goal cannot be reached. Diagonal steps
  // (with allowDiagonal) never cut the corner of a blocked cell.
  bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                bool allowDiagonal);

  // Each cell as a filled rectangle, red when blocked and green when free.
  void Draw() const;

  int32_t m_left, m_top;
  int32_t m_cellWidth, m_cellHeight;
  int32_t m_hcells, m_vcells;

private:
  size_t Index(int32_t x, int32_t y) const { return size_t(x) * size_t(m_vcells) + size_t(y); }
  bool Flood(int32_t start, int32_t goal, bool allowDiagonal);
  void Backtrack(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonal);

  std::vector<int32_t> m_cells; // cell (x, y) at x * vcells + y
};

// Makes a grid in the first free slot; its index, or -1 after an error for a cell
// size that is not positive, a negative cell count or a cell count beyond 32 bits.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t id);
// The grid in a used slot, else null.
CGrid* MotionGrid_Get(int32_t id);
// The number of used slots, the highest used index (-1 when none) and the table length.
int32_t MotionGrid_CountInUse(int32_t* highestIndex, int32_t* length);
// mp_grid_to_ds_grid: each cell of the ds grid (which must have the same size) takes
// the mp cell's value, -1 blocked or 0 free.
void MotionGrid_ToDsGrid(int32_t mpGrid, int32_t dsGrid);
// ds_grid_to_mp_grid: each mp cell is blocked when the ds cell's value is non-zero
// (NaN blocks) or, given a callable, when callable(value, x, y) is true.
void MotionGrid_FromDsGrid(int32_t mpGrid, int32_t dsGrid, const RValue* callable);
// Deletes every grid and the table (game end).
void MotionGrid_FreeAll();
