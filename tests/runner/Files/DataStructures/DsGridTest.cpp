// The ds grid record (cells, sizes, sizes that would overflow the cell count), its
// creation into the grid table, and the per-kind handle counts with their report.
#include "DataStructures/DsGrid.h"

#include <cstdarg>
#include <string>

#include <gtest/gtest.h>

#include "Code/Conversions.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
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
