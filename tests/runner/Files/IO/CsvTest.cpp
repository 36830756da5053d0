// CSV text into rows and fields (quoting, the three line ends, empty lines, the
// byte-order mark and a zero byte), and load_csv with the parameter and environment
// built-ins beside it in the "File.." family.
#include "IO/Csv.h"

#include <gtest/gtest.h>

#include <memory>

#include "DataStructures/DsGrid.h"
#include "DataStructures/DsTables.h"
#include "Function/Function_Init.h"
#include "Runner/CommandLine.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Str;

TEST(CsvParse, QuotingAndLineRules) {
  struct Case {
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"a,b\r\n\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"\"x\"\"y\",z", {{"x\"y", "z"}}},
      {"\"a,b\r\nc\",d\n", {{"a,b\r\nc", "d"}}},
      {"a\rb\nc\r\n", {{"a"}, {"b"}, {"c"}}},
      {"\r\n\n\r", {}},
      {"\"\"\n\"q\"\n", {{""}, {"q"}}},
      {"\xEF\xBB\xBF" "1,2", {{"1", "2"}}},
      {" a , b ", {{" a ", " b "}}},
      {",\n", {{"", ""}}},
      {std::string("a,b\0c,d", 7), {{"a", "b"}}},
      {"\"open,\nstill", {{"open,\nstill"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSV_Parse(c.text.data(), int64_t(c.text.size())), c.rows) << c.text;
}

class FileSmallBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<testplaces::TempPlaces>();
    Function_Init();
  }
  void TearDown() override { places.reset(); }
  // The cells of the grid a reference names, as text ("<n>" for a number).
  static Rows Cells(const RValue& grid) {
    Rows out;
    DsMutexScope lock;
    CDS_Grid* g = g_DsGridTable.At(Value_RefIndex(&grid));
    if (!g) return out;
    for (int32_t y = 0; y < g->height; ++y) {
      out.emplace_back();
      for (int32_t x = 0; x < g->width; ++x) {
        RValue* cell = g->Cell(x, y);
        out.back().push_back(cell->Kind() == VALUE_STRING ? Value_CStringOrEmpty(cell) : "<n>");
      }
    }
    return out;
  }
  std::unique_ptr<testplaces::TempPlaces> places;
};

TEST_F(FileSmallBuiltins, LoadCsvMakesAGridOfStrings) {
  testplaces::TempPlaces::Write(places->saveArea + "table.csv", "name,score\r\nann,10,extra\nbob\n");
  testplaces::TempPlaces::Write(places->bundle + "shipped.csv", "1,2\r\n");
  testplaces::TempPlaces::Write(places->saveArea + "blank.csv", "\r\n\r\n");
  RValue grid = CallBuiltin("load_csv", {Str("table.csv")});
  EXPECT_EQ(Value_RefType(&grid), REFTYPE_DS_GRID);
  EXPECT_EQ(Cells(grid), (Rows{{"name", "score"}, {"ann", "10"}, {"bob", "<n>"}}));
  EXPECT_EQ(Cells(CallBuiltin("load_csv", {Str("shipped.csv")})), (Rows{{"1", "2"}}));
  for (const char* name : {"blank.csv", "missing.csv"}) {
    RValue none = CallBuiltin("load_csv", {Str(name)});
    EXPECT_EQ(Value_RefType(&none), REFTYPE_DS_GRID) << name;
    EXPECT_EQ(Value_RefIndex(&none), -1) << name;
  }
  EXPECT_EQ(CallBuiltinError("load_csv", {Num(5)}), "load_csv - parameter should be a filename");
}

TEST_F(FileSmallBuiltins, ParametersAndEnvironment) {
  ProcessCommandLine("game.exe -debugless \"two words\"");
  EXPECT_EQ(CallBuiltin("parameter_count", {}).real, 3.0);
  const char* expected[] = {"game.exe", "-debugless", "two words"};
  for (int i = 0; i < 3; ++i) {
    RValue parameter = CallBuiltin("parameter_string", {Num(i)});
    EXPECT_STREQ(Value_CStringOrEmpty(&parameter), expected[i]);
  }
  for (double outside : {-1.0, 3.0}) {
    RValue none = CallBuiltin("parameter_string", {Num(outside)});
    EXPECT_EQ(none.Kind(), uint32_t(VALUE_STRING));
    EXPECT_STREQ(Value_CStringOrEmpty(&none), "");
  }
  testfiles::ScopedEnv set("HEARTHMILL_TEST_VARIABLE", "värde");
  RValue value = CallBuiltin("environment_get_variable", {Str("HEARTHMILL_TEST_VARIABLE")});
  EXPECT_STREQ(Value_CStringOrEmpty(&value), "värde");
  RValue unset = CallBuiltin("environment_get_variable", {Str("HEARTHMILL_TEST_UNSET_VARIABLE")});
  EXPECT_EQ(unset.Kind(), uint32_t(VALUE_STRING));
  EXPECT_STREQ(Value_CStringOrEmpty(&unset), "");
}

} // namespace
