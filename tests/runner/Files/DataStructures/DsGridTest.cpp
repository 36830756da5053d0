// The ds grid record (cells, sizes, sizes that would overflow the cell count), its
// creation into the grid table, and the per-kind handle counts with their report.
#include "DataStructures/DsGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Conversions.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "Object/Struct.h"
#include "Support/ValueCompare.h"
#include "support/DsFixture.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

TEST(DsGrid, CellsAndSizesAsMade) {
  const struct {
    int32_t width, height;
    bool hasCells;
  } kCases[] = {{3, 2, true}, {1, 1, true}, {0, 5, false}, {4, 0, false}, {-2, 3, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    CDS_Grid grid(c.width, c.height);
    EXPECT_EQ(grid.width, c.width);
    EXPECT_EQ(grid.height, c.height);
    EXPECT_EQ(grid.proxy, nullptr);
    ASSERT_EQ(grid.cells != nullptr, c.hasCells);
    for (int32_t i = 0; c.hasCells && i < c.width * c.height; ++i) {
      EXPECT_EQ(grid.cells[i].kind, uint32_t(VALUE_REAL));
      EXPECT_EQ(grid.cells[i].real, 0.0);
    }
  }
}

TEST(DsGrid, ResizingReleasesTheCellsItHeld) {
  RValue text("held by a cell");
  CDS_Grid grid(2, 2);
  Value_Copy(&grid.cells[3], &text);
  EXPECT_EQ(text.str->refCount, 2);
  EXPECT_TRUE(grid.SetSize(5, 1));
  EXPECT_EQ(text.str->refCount, 1);
  EXPECT_EQ(grid.cells[4].kind, uint32_t(VALUE_REAL));
}

TEST(DsGrid, CellCountsThatOverflowAreRefused) {
  CDS_Grid grid(2, 2);
  EXPECT_EQ(ErrorOf([&] { grid.SetSize(65536, 65536); }), "ds_grid size (65536, 65536) is too large");
  EXPECT_EQ(grid.cells, nullptr);
  EXPECT_EQ(grid.width, 0);
  EXPECT_EQ(grid.height, 0);
  EXPECT_TRUE(DsGrid_SizeFits(46340, 46340));
  EXPECT_FALSE(DsGrid_SizeFits(46341, 46341));
  EXPECT_TRUE(DsGrid_SizeFits(INT32_MAX, 0));

  for (std::pair<int, int> size : {std::pair{-1, 2}, std::pair{65536, 65536}, std::pair{INT32_MAX, 2}}) {
    int w = size.first, h = size.second; // plain locals: clang 14 lambdas cannot capture bindings
    RValue result;
    EXPECT_EQ(ErrorOf([&] { DsGrid_Create(&result, w, h); }), "ds_grid_create :: invalid ds_grid size (" +
                                                                  std::to_string(w) + ", " +
                                                                  std::to_string(h) + ")");
    EXPECT_EQ(result.Kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(Value_RefType(&result), REFTYPE_DS_GRID);
    EXPECT_EQ(Value_RefIndex(&result), -1);
  }
}

TEST(DsGrid, CreateTakesTheFirstFreeSlotAndCountsFollow) {
  int32_t highest = 0, length = 0;
  int32_t before = DsGrid_CountInUse(&highest, &length);
  RValue first, second;
  DsGrid_Create(&first, 3, 2);
  DsGrid_Create(&second, 0, 0);
  int32_t a = Value_RefIndex(&first), b = Value_RefIndex(&second);
  EXPECT_EQ(Value_RefType(&first), REFTYPE_DS_GRID);
  EXPECT_EQ(DsGrid_CountInUse(&highest, &length), before + 2);
  EXPECT_GE(highest, std::max(a, b));
  EXPECT_EQ(length % 16, 0);
  int32_t count = 0;
  CDS_Grid** table = DsGrid_GetTable(&count);
  EXPECT_GT(count, std::max(a, b));
  EXPECT_LE(count, length);
  EXPECT_EQ(table[a]->width * table[a]->height, 6);
  // A freed slot is the next one taken.
  delete table[a];
  table[a] = nullptr;
  RValue third;
  DsGrid_Create(&third, 1, 1);
  EXPECT_EQ(Value_RefIndex(&third), a);
  for (int32_t i : {a, b}) {
    delete table[i];
    table[i] = nullptr;
  }
  EXPECT_EQ(DsGrid_CountInUse(nullptr, nullptr), before);
}

TEST(DsTables, AnEmptyTableCountsNothing) {
  DsHandleTable<CDS_Grid> empty;
  int32_t highest = 5, length = 5;
  EXPECT_EQ(DsTable_CountInUse(empty, &highest, &length), 0);
  EXPECT_EQ(highest, -1);
  EXPECT_EQ(length, 0);
}

struct Collect : tagIConsole {
  void Output(const char* format, ...) override {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

TEST(DsTables, ResourceReportHasALinePerKind) {
  Collect console;
  DsTables_PrintResourceCounts(&console);
  int32_t highest, length;
  int32_t lists = DsList_CountInUse(&highest, &length);
  std::string listLine = "DS Lists: " + std::to_string(lists) + " (Max Index " + std::to_string(highest) +
                         " Allocated Size " + std::to_string(length) + ")\n";
  EXPECT_EQ(console.text.rfind(listLine, 0), 0u) << console.text;
  for (const char* label : {"DS Maps: ", "DS Stacks: ", "DS Queues: ", "DS Priorities: ", "DS Grids: "})
    EXPECT_NE(console.text.find(label), std::string::npos) << label;
}

} // namespace

namespace {

using namespace testvalues;

// A grid filled from rows of reals (y outer), and its cells read back the same way.
void Fill(CDS_Grid& g, const std::vector<std::vector<double>>& rows) {
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      Value_AssignReal(g.Cell(x, y), rows[size_t(y)][size_t(x)]);
}
std::vector<std::vector<double>> Rows(CDS_Grid& g) {
  std::vector<std::vector<double>> rows(size_t(g.height), std::vector<double>(size_t(g.width)));
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      rows[size_t(y)][size_t(x)] = g.Cell(x, y)->real;
  return rows;
}

// Lines the runner's console receives while it lives.
struct ConsoleCapture : Collect {
  ConsoleCapture() : m_old(DebugConsole) { DebugConsole = this; }
  ~ConsoleCapture() override { DebugConsole = m_old; }
  tagIConsole* m_old;
};

class DsGridOps : public DsFixture {};

TEST_F(DsGridOps, CellOperationsByKind) {
  CDS_Grid g(3, 2);
  EXPECT_EQ(g.Cell(2, 1), &g.cells[5]);
  const struct {
    RValue cell, value;
    int32_t op;
    RValue expected;
  } kCases[] = {
      {RValue(3.0), RValue(2.0), DS_GRID_ADD, RValue(5.0)},
      {RValue("a"), RValue("b"), DS_GRID_ADD, RValue("ab")},
      {RValue(3.0), RValue("b"), DS_GRID_ADD, RValue("b")},
      {RValue("a"), RValue(2.0), DS_GRID_MULTIPLY, RValue("a")},
      {RValue(3.0), RValue(true), DS_GRID_MULTIPLY, RValue(3.0)},
      {RValue(3.0), RValue(9.0), 7, RValue(3.0)},
  };
  for (const auto& c : kCases) {
    g.Store(g.Cell(0, 0), &c.cell);
    g.ApplyOp(c.op, g.Cell(0, 0), &c.value);
    EXPECT_EQ(Value_Compare(g.Cell(0, 0), &c.expected, 0, false), 0) << Value_KindName(g.Cell(0, 0));
    EXPECT_EQ(g.Cell(0, 0)->Kind(), c.expected.Kind());
  }
  // Joined strings have no length limit.
  std::string longText(3000, 'x');
  RValue more(longText.c_str());
  g.Store(g.Cell(1, 1), &more);
  g.ApplyOp(DS_GRID_ADD, g.Cell(1, 1), &more);
  EXPECT_EQ(g.Cell(1, 1)->str->Length(), 6000);

  ConsoleCapture console;
  RValue one(1.0);
  g.OpCell(4, DS_GRID_ADD, 5, 0, &one);
  EXPECT_EQ(console.text, "Grid 4, index out of bounds writing [5,0] - size is [3,2]\n");
}

TEST_F(DsGridOps, RectanglesAndDisksAreClipped) {
  CDS_Grid g(3, 3);
  RValue one(1.0);
  g.OpRegion(DS_GRID_SET, 4, 4, -2, 1, &one);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}));
  CDS_Grid d(4, 4);
  d.OpDisk(DS_GRID_SET, 1.5, 1.5, 1, &one);
  EXPECT_EQ(Rows(d), (std::vector<std::vector<double>>{{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}}));
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  for (auto circle : {std::array<double, 3>{nan, 1, 1}, {1, inf, 1}, {1, 1, inf}, {0, 0, -inf}})
    d.OpDisk(DS_GRID_ADD, circle[0], circle[1], circle[2], &one);
  EXPECT_EQ(Rows(d)[1][1], 1.0);
}

TEST_F(DsGridOps, ReductionsAndSearches) {
  CDS_Grid g(3, 1);
  Value_AssignReal(g.Cell(0, 0), 5);
  Value_InitInt32(g.Cell(1, 0), 7);
  Value_AssignReal(g.Cell(2, 0), 7);
  RValue out("untouched");
  g.GetMax(&out, 0, 0, 2, 0);
  EXPECT_EQ(out.Kind(), uint32_t(VALUE_INT32)); // the first of equal maxima
  g.GetMin(&out, 0, 0, 2, 0);
  EXPECT_EQ(out.real, 5.0);
  RValue kept("untouched");
  g.GetMax(&kept, 5, 5, 9, 9);
  EXPECT_EQ(kept.Kind(), uint32_t(VALUE_STRING));

  Value_AssignReal(g.Cell(0, 0), 2);
  Value_SetString(g.Cell(1, 0), "4");
  Value_AssignReal(g.Cell(2, 0), 6);
  g.GetDiskMean(&out, 1, 0, 1);
  EXPECT_EQ(out.real, 4.0); // the string is skipped
  g.GetMean(&out, 0, 0, 2, 0);
  EXPECT_EQ(out.real, 4.0); // the string converts
  g.GetSum(&out, 0, 0, 2, 0);
  EXPECT_EQ(out.real, 12.0);
  ConsoleCapture console;
  g.GetMax(&out, 0, 0, 2, 0);
  EXPECT_EQ(console.text, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");

  RValue six(6.0);
  g.ValueSearch(&out, 1, 0, 0, 2, 0, &six);
  EXPECT_EQ(out.real, 2.0);
  g.ValueDiskSearch(&out, 0, 0, 0, 1, &six);
  EXPECT_EQ(out.real, 0.0);
  g.ValueSearch(&out, 2, 0, 0, 1, 0, &six);
  EXPECT_EQ(out.real, -1.0);
}

TEST_F(DsGridOps, RegionCopiesWithinOneGridDoNotSmear) {
  const std::vector<std::vector<double>> start = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 0}};
  CDS_Grid g(4, 4);
  Fill(g, start);
  g.OpGridRegion(DS_GRID_SET, &g, 0, 0, 2, 2, 1, 1);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{1, 2, 3, 0}, {4, 1, 2, 3}, {7, 4, 5, 6}, {0, 7, 8, 9}}));
  Fill(g, start);
  g.OpGridRegion(DS_GRID_SET, &g, 2, 2, 0, 0, -1, 0);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{2, 3, 3, 0}, {5, 6, 6, 0}, {8, 9, 9, 0}, {0, 0, 0, 0}}));
  CDS_Grid other(2, 2);
  g.OpGridRegion(DS_GRID_ADD, &other, 0, 0, 1, 1, INT32_MAX, INT32_MIN); // far off: nothing, no wrap
  EXPECT_EQ(Rows(g)[0][0], 2.0);
}

TEST_F(DsGridOps, ResizeSortAndShuffle) {
  CDS_Grid g(3, 3);
  Fill(g, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  g.Resize(2, 4);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{1, 2}, {4, 5}, {7, 8}, {0, 0}}));
  g.Sort(0, -1);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{7, 8}, {4, 5}, {1, 2}, {0, 0}}));
  g.Sort(-1, 1); // a negative column does nothing
  g.Sort(2, 1);
  EXPECT_EQ(Rows(g)[0][0], 7.0);
  Fill(g, {{1, 1}, {1, 2}, {1, 3}, {1, 4}});
  g.Sort(0, 1);
  std::vector<double> seconds;
  for (auto& row : Rows(g)) {
    EXPECT_EQ(row[0], 1.0);
    seconds.push_back(row[1]);
  }
  std::sort(seconds.begin(), seconds.end());
  EXPECT_EQ(seconds, (std::vector<double>{1, 2, 3, 4}));

  // A grid resized to negative sides has no cells: shuffle, sort and regions do nothing.
  g.Resize(-3, -2);
  EXPECT_EQ(g.cells, nullptr);
  EXPECT_EQ(g.width, -3);
  g.Shuffle();
  g.Sort(0, 1);
  RValue one(1.0), out(5.0);
  g.OpRegion(DS_GRID_SET, 0, 0, 5, 5, &one);
  g.GetMax(&out, 0, 0, 5, 5);
  EXPECT_EQ(out.real, 5.0);
}

TEST_F(DsGridOps, AStoredStructMakesTheProxyOnce) {
  CDS_Grid g(2, 2);
  RValue two(2.0);
  g.OpRegion(DS_GRID_SET, 0, 0, 1, 1, &two);
  EXPECT_EQ(g.proxy, nullptr);
  RValue s;
  Struct_CreateValue(&s);
  g.Store(g.Cell(1, 1), &s);
  DS_GCProxy* proxy = g.proxy;
  ASSERT_NE(proxy, nullptr);
  g.Store(g.Cell(0, 1), &s);
  EXPECT_EQ(g.proxy, proxy);
}

} // namespace
