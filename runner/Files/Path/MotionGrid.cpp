// Motion-planning grids and their breadth-first search. The flood queue is one
// process-wide ring buffer that only grows, so searches allocate nothing once it is
// large enough; cell values double as visited marks and distances.
#include "Path/MotionGrid.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsTables.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Path/Path.h"
#include "Sprite/Sprite.h"

namespace {

constexpr int32_t kBlocked = -1;
constexpr int32_t kFree = 0;
constexpr float kCentreSpeed = 100.0f;

// The flood queue: a ring of cell indices; when the slot after the tail is the head it
// doubles (4096 at first), the live entries copied in order to the start.
class SearchQueue {
public:
  void Clear() { m_head = m_tail = m_count = 0; }
  bool Empty() const { return m_count == 0; }
  void Push(int32_t cell) {
    if (m_ring.empty() || (m_tail + 1) % m_ring.size() == m_head) Grow();
    m_ring[m_tail] = cell;
    m_tail = (m_tail + 1) % m_ring.size();
    ++m_count;
  }
  int32_t Pop() {
    int32_t cell = m_ring[m_head];
    m_head = (m_head + 1) % m_ring.size();
    --m_count;
    return cell;
  }

private:
  void Grow() {
    std::vector<int32_t> ring(m_ring.empty() ? 4096 : m_ring.size() * 2);
    for (size_t i = 0; i < m_count; ++i)
      ring[i] = m_ring[(m_head + i) % m_ring.size()];
    m_ring.swap(ring);
    m_head = 0;
    m_tail = m_count;
  }

  std::vector<int32_t> m_ring;
  size_t m_head = 0, m_tail = 0, m_count = 0;
};
SearchQueue g_queue;

std::vector<CGrid*> g_grids; // null: a free slot

// Orthogonal neighbours in the order the flood and the backtrack try them.
constexpr int32_t kOrthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// Diagonal neighbours: the flood's order and the backtrack's.
constexpr int32_t kFloodDiagonal[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
constexpr int32_t kBackDiagonal[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

} // namespace

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hcells(hcells),
      m_vcells(vcells), m_cells(size_t(hcells) * size_t(vcells), kFree) {}

void CGrid::SetAll(int32_t value) { std::fill(m_cells.begin(), m_cells.end(), value); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  // 64-bit so that coordinates far outside the grid cannot overflow the subtraction.
  int64_t c0 = (int64_t(std::min(x1, x2)) - m_left) / m_cellWidth;
  int64_t c1 = (int64_t(std::max(x1, x2)) - m_left) / m_cellWidth;
  int64_t r0 = (int64_t(std::min(y1, y2)) - m_top) / m_cellHeight;
  int64_t r1 = (int64_t(std::max(y1, y2)) - m_top) / m_cellHeight;
  c0 = std::max<int64_t>(c0, 0);
  r0 = std::max<int64_t>(r0, 0);
  c1 = std::min<int64_t>(c1, m_hcells - 1);
  r1 = std::min<int64_t>(r1, m_vcells - 1);
  for (int64_t x = c0; x <= c1; ++x)
    for (int64_t y = r0; y <= r1; ++y)
      m_cells[Index(int32_t(x), int32_t(y))] = value;
}

void CGrid::AddInstance(CInstance* instance, bool prec) {
  // A box edge lying exactly on a cell border does not reach into the next cell,
  // unless the game compares boxes with integer, inclusive edges.
  double e = g_CollisionCompatibility ? 0.0 : 0.0001;
  const BBox& box = instance->GetBoundingBox();
  auto cell = [](double v, int32_t size) { return std::trunc(v / size); };
  double c0 = std::max(0.0, cell(box.left + e - m_left, m_cellWidth));
  double c1 = std::min(cell(box.right - e - m_left, m_cellWidth), double(m_hcells - 1));
  double r0 = std::max(0.0, cell(box.top + e - m_top, m_cellHeight));
  double r1 = std::min(cell(box.bottom - e - m_top, m_cellHeight), double(m_vcells - 1));
  if (!(c0 <= c1 && r0 <= r1)) return;
  bool rotatedWithoutMask = false;
  if (instance->m_maskIndex < 0) {
    CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    rotatedWithoutMask = sprite && sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE;
  }
  for (int32_t x = int32_t(c0); x <= int32_t(c1); ++x) {
    for (int32_t y = int32_t(r0); y <= int32_t(r1); ++y) {
      int32_t& value = m_cells[Index(x, y)];
      if (!prec && !rotatedWithoutMask) {
        value = kBlocked;
        continue;
      }
      if (value == kBlocked) continue;
      float x1 = float(m_left + x * m_cellWidth), y1 = float(m_top + y * m_cellHeight);
      if (instance->CollisionRectangle(x1, y1, x1 + float(m_cellWidth - 1), y1 + float(m_cellHeight - 1),
                                       true))
        value = kBlocked;
    }
  }
}

// Marks every reachable cell with its distance from the start (the start is 1) until
// the goal is taken from the queue. A diagonal step needs both orthogonal cells it
// passes not blocked, the same rule the backtrack follows, so the distances are
// those of the moves the path may take.
bool CGrid::Flood(int32_t start, int32_t goal, bool allowDiagonal) {
  m_cells[size_t(start)] = 1;
  g_queue.Clear();
  g_queue.Push(start);
  while (!g_queue.Empty()) {
    int32_t c = g_queue.Pop();
    if (c == goal) return true;
    int32_t x = c / m_vcells, y = c % m_vcells;
    int32_t v = m_cells[size_t(c)] + 1;
    auto visit = [&](int32_t nx, int32_t ny) {
      if (!Inside(nx, ny) || m_cells[Index(nx, ny)] != kFree) return;
      m_cells[Index(nx, ny)] = v;
      g_queue.Push(int32_t(Index(nx, ny)));
    };
    for (const auto& d : kOrthogonal)
      visit(x + d[0], y + d[1]);
    if (!allowDiagonal) continue;
    for (const auto& d : kFloodDiagonal)
      if (GetCell(x + d[0], y) != kBlocked && GetCell(x, y + d[1]) != kBlocked) visit(x + d[0], y + d[1]);
  }
  return false;
}

// Walks from the goal down the distances to the start, adding the centres of the
// cells between, then reverses the path so it runs from the start.
void CGrid::Backtrack(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool allowDiagonal) {
  std::vector<PathPoint> points;
  points.push_back(PathPoint{float(xgoal), float(ygoal), kCentreSpeed});
  int32_t x = (xgoal - m_left) / m_cellWidth, y = (ygoal - m_top) / m_cellHeight;
  while (GetCell(x, y) > 1) {
    int32_t want = GetCell(x, y) - 1;
    bool stepped = false;
    for (const auto& d : kOrthogonal) {
      if (GetCell(x + d[0], y + d[1]) == want) {
        x += d[0];
        y += d[1];
        stepped = true;
        break;
      }
    }
    for (int32_t k = 0; !stepped && allowDiagonal && k < 4; ++k) {
      const int32_t* d = kBackDiagonal[k];
      if (GetCell(x + d[0], y + d[1]) == want && GetCell(x + d[0], y) != kBlocked &&
          GetCell(x, y + d[1]) != kBlocked) {
        x += d[0];
        y += d[1];
        stepped = true;
      }
    }
    assert(stepped && "every flooded cell has a neighbour one step nearer the start");
    if (!stepped) break;
    if (GetCell(x, y) > 1)
      points.push_back(PathPoint{m_left + x * m_cellWidth + m_cellWidth * 0.5f,
                                 m_top + y * m_cellHeight + m_cellHeight * 0.5f, kCentreSpeed});
  }
  points.push_back(PathPoint{float(xstart), float(ystart), kCentreSpeed});
  path->Clear();
  path->SetKind(PATH_STRAIGHT);
  path->SetClosed(false);
  path->AddPoints(points.data(), int32_t(points.size()));
  path->Reverse();
}

bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool allowDiagonal) {
  int32_t sx = int32_t((int64_t(xstart) - m_left) / m_cellWidth);
  int32_t sy = int32_t((int64_t(ystart) - m_top) / m_cellHeight);
  int32_t gx = int32_t((int64_t(xgoal) - m_left) / m_cellWidth);
  int32_t gy = int32_t((int64_t(ygoal) - m_top) / m_cellHeight);
  if (!Inside(sx, sy) || !Inside(gx, gy)) return false;
  if (GetCell(sx, sy) != kFree || GetCell(gx, gy) != kFree) return false;
  bool found = Flood(int32_t(Index(sx, sy)), int32_t(Index(gx, gy)), allowDiagonal);
  if (found) Backtrack(path, xstart, ystart, xgoal, ygoal, allowDiagonal);
  for (int32_t& value : m_cells)
    if (value > 0) value = kFree;
  return found;
}

// ---------------------------------------------------------------------------
// The grid table

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight) {
  if (cellWidth <= 0 || cellHeight <= 0) {
    Error_Report("mp_grid_create :: cell size must be positive (%d, %d)", cellWidth, cellHeight);
    return -1;
  }
  if (hcells < 0 || vcells < 0 || int64_t(hcells) * vcells > INT32_MAX) {
    Error_Report("mp_grid_create :: invalid grid size (%d, %d)", hcells, vcells);
    return -1;
  }
  CGrid* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
  auto slot = std::find(g_grids.begin(), g_grids.end(), nullptr);
  if (slot != g_grids.end()) {
    *slot = grid;
    return int32_t(slot - g_grids.begin());
  }
  g_grids.push_back(grid);
  return int32_t(g_grids.size()) - 1;
}

CGrid* MotionGrid_Get(int32_t id) {
  return id >= 0 && id < int32_t(g_grids.size()) ? g_grids[size_t(id)] : nullptr;
}

void MotionGrid_Destroy(int32_t id) {
  if (!MotionGrid_Get(id)) return;
  delete g_grids[size_t(id)];
  g_grids[size_t(id)] = nullptr;
}

int32_t MotionGrid_CountInUse(int32_t* highestIndex, int32_t* length) {
  int32_t count = 0, highest = -1;
  for (size_t i = 0; i < g_grids.size(); ++i) {
    if (!g_grids[i]) continue;
    ++count;
    highest = int32_t(i);
  }
  *highestIndex = highest;
  *length = int32_t(g_grids.size());
  return count;
}

namespace {

CDS_Grid* FindDsGrid(int32_t index) {
  int32_t count = 0;
  CDS_Grid** table = DsGrid_GetTable(&count);
  return table && index >= 0 && index < count ? table[index] : nullptr;
}

bool SameSize(const CGrid* mp, const CDS_Grid* ds) {
  return ds->width == mp->m_hcells && ds->height == mp->m_vcells;
}

} // namespace

void MotionGrid_ToDsGrid(int32_t mpGrid, int32_t dsGrid) {
  CGrid* mp = MotionGrid_Get(mpGrid);
  CDS_Grid* ds = FindDsGrid(dsGrid);
  if (!mp || !ds) {
    Error_Report("Invalid source or destination grid");
    return;
  }
  if (!SameSize(mp, ds)) {
    Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    return;
  }
  for (int32_t y = 0; y < ds->height; ++y) {
    for (int32_t x = 0; x < ds->width; ++x) {
      StoreContainerScope container(ds->proxy);
      Value_AssignReal(&ds->cells[size_t(x) + size_t(y) * size_t(ds->width)], mp->GetCell(x, y));
    }
  }
}

void MotionGrid_FromDsGrid(int32_t mpGrid, int32_t dsGrid, const RValue* callable) {
  CGrid* mp = MotionGrid_Get(mpGrid);
  CDS_Grid* ds = FindDsGrid(dsGrid);
  if (!mp || !ds) {
    Error_Report("ds_grid_to_mp_grid :: Invalid source or destination grid");
    return;
  }
  if (!SameSize(mp, ds)) {
    Error_Report("ds_grid_to_mp_grid :: Error, grid sizes do not match");
    return;
  }
  int32_t width = ds->width, height = ds->height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The callable may destroy or resize either grid: both are looked up again
      // for every cell, and the walk ends when they no longer match.
      mp = MotionGrid_Get(mpGrid);
      ds = FindDsGrid(dsGrid);
      if (!mp || !ds || ds->width != width || ds->height != height || !SameSize(mp, ds)) return;
      RValue cell = ds->cells[size_t(x) + size_t(y) * size_t(width)];
      bool blocked;
      if (callable) {
        RValue args[3] = {cell, RValue(double(x)), RValue(double(y))};
        RValue answer;
        Method_CallValue(nullptr, nullptr, &answer, callable, 3, args);
        blocked = Value_GetBool(&answer);
        mp = MotionGrid_Get(mpGrid);
        if (!mp || !mp->Inside(x, y)) return;
      } else {
        double value = Value_GetReal(&cell);
        blocked = value != 0.0; // NaN differs from 0 too
      }
      mp->SetCell(x, y, blocked ? kBlocked : kFree);
    }
  }
}

void MotionGrid_FreeAll() {
  for (CGrid* grid : g_grids)
    delete grid;
  std::vector<CGrid*>().swap(g_grids);
}
