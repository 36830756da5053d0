// The INI built-ins through the built-in table, with the save area and the bundle in a
// temporary folder: the canonical file text, when a document is written back, the
// reads' conversions, the flush command and the texts reported without a document.
#include "Function/Function_Ini.h"

#include <gtest/gtest.h>

#include <memory>

#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"

namespace {

using testvalues::Str;
using testvalues::Num;

using testplaces::TempPlaces;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;

class IniBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
    Function_Init();
  }
  void TearDown() override { places.reset(); }
  std::string SaveFile(const char* name) { return TempPlaces::Read(places->saveArea + name); }
  std::unique_ptr<TempPlaces> places;
};

TEST_F(IniBuiltins, WriteCloseGivesTheCanonicalFile) {
  CallBuiltin("ini_open", {Str("s.ini")});
  CallBuiltin("ini_write_real", {Str("s"), Str("k"), Num(2.5)});
  RValue text = CallBuiltin("ini_close", {});
  EXPECT_STREQ(Value_CStringOrEmpty(&text), "[s]\r\nk=\"2.500000\"\r\n");
  EXPECT_EQ(SaveFile("s.ini"), "[s]\r\nk=\"2.500000\"\r\n");

  // Reopening sees the values; opening another document writes the changed one first.
  CallBuiltin("ini_open", {Str("s.ini")});
  CallBuiltin("ini_write_string", {Str("s"), Str("v"), Str("a;b#c")});
  CallBuiltin("ini_open", {Str("s.ini")});
  RValue v = CallBuiltin("ini_read_string", {Str("s"), Str("v"), Str("")});
  EXPECT_STREQ(Value_CStringOrEmpty(&v), "a;b#c");
  EXPECT_EQ(CallBuiltin("ini_read_real", {Str("s"), Str("k"), Num(0)}).real, 2.5);
  CallBuiltin("ini_close", {});

  // ini_open with an empty name keeps the open document.
  CallBuiltin("ini_open_from_string", {Str("[a]\nk=1\n")});
  CallBuiltin("ini_open", {Str("")});
  EXPECT_EQ(CallBuiltin("ini_key_exists", {Str("a"), Str("k")}).real, 1.0);
  EXPECT_EQ(CallBuiltin("ini_section_exists", {Str("b")}).real, 0.0);
  RValue closed = CallBuiltin("ini_close", {});
  EXPECT_STREQ(Value_CStringOrEmpty(&closed), "[a]\r\nk=\"1\"\r\n");
  RValue none = CallBuiltin("ini_close", {});
  EXPECT_EQ(none.Kind(), uint32_t(VALUE_STRING));
  EXPECT_STREQ(Value_CStringOrEmpty(&none), "");
}

TEST_F(IniBuiltins, OnlyChangedNamedDocumentsAreWritten) {
  TempPlaces::Write(places->bundle + "b.ini", "[s]\nk = 12abc ; note\n");
  CallBuiltin("ini_open", {Str("b.ini")});
  EXPECT_EQ(CallBuiltin("ini_read_real", {Str("s"), Str("k"), Num(0)}).real, 12.0);
  EXPECT_EQ(CallBuiltin("ini_read_real", {Str("s"), Str("missing"), Num(7)}).real, 7.0);
  RValue d = CallBuiltin("ini_read_string", {Str("s"), Str("missing"), Num(5)});
  EXPECT_STREQ(Value_CStringOrEmpty(&d), "5");
  CallBuiltin("ini_key_delete", {Str("s"), Str("missing")});
  CallBuiltin("ini_close", {});
  EXPECT_FALSE(TempPlaces::Exists(places->saveArea + "b.ini")); // read only: not written

  // A changed document read from the bundle is written to the save area.
  CallBuiltin("ini_open", {Str("b.ini")});
  CallBuiltin("ini_key_delete", {Str("s"), Str("k")});
  CallBuiltin("ini_close", {});
  EXPECT_EQ(SaveFile("b.ini"), "[s]\r\n");
  EXPECT_EQ(TempPlaces::Read(places->bundle + "b.ini"), "[s]\nk = 12abc ; note\n");

  // From a string: never written.
  CallBuiltin("ini_open_from_string", {Str("[x]\n")});
  CallBuiltin("ini_write_string", {Str("x"), Str("k"), Str("v")});
  CallBuiltin("ini_close", {});
  std::vector<FolderEntry> entries;
  Files_ListFolder(places->saveArea.c_str(), &entries);
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(IniBuiltins, FlushWritesAtOnceAndHugeRealsAreWrittenWhole) {
  CallBuiltin("ini_open", {Str("f.ini")});
  CallBuiltin("ini_write_real", {Str("s"), Str("big"), Num(1e300)});
  CallBuiltin("ini_write_string", {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
  std::string text = SaveFile("f.ini");
  EXPECT_EQ(text.find("SYSTEM_COMMAND"), std::string::npos);
  // "%f" of 1e300 is 301 digits, a point and six decimals: 308 characters.
  size_t open = text.find('"'), close = text.rfind('"');
  ASSERT_NE(open, std::string::npos);
  EXPECT_EQ(close - open - 1, 308u);
  EXPECT_EQ(Ini_ReadReal("s", "big", 0), 1e300);
  // The direct entry points share the open document.
  Ini_WriteReal("s", "d", 1);
  EXPECT_EQ(Ini_ReadReal("s", "d", 0), 1.0);
  CallBuiltin("ini_close", {});
}

TEST_F(IniBuiltins, WithoutADocumentEachFamilyReportsItsText) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {"ini_read_string", {Str("s"), Str("k"), Str("d")}, "Trying to read from undefined INI file"},
      {"ini_read_real", {Str("s"), Str("k"), Num(1)}, "Trying to read from undefined INI file"},
      {"ini_key_exists", {Str("s"), Str("k")}, "Trying to read from undefined INI file"},
      {"ini_section_exists", {Str("s")}, "Trying to read from undefined INI file"},
      {"ini_write_string", {Str("s"), Str("k"), Str("v")}, "Trying to write to undefined INI file"},
      {"ini_write_real", {Str("s"), Str("k"), Num(1)}, "Trying to write to undefined INI file"},
      {"ini_key_delete", {Str("s"), Str("k")}, "Trying to change undefined INI file"},
      {"ini_section_delete", {Str("s")}, "Trying to change undefined INI file"},
  };
  for (Case& c : cases)
    EXPECT_EQ(CallBuiltinError(c.name, c.args), c.error) << c.name;
  EXPECT_EQ(testvalues::ErrorOf([] { Ini_ReadReal("s", "k", 0); }), "Trying to read from undefined INI file");
  EXPECT_EQ(CallBuiltinError("ini_close", {}), "");
}

std::vector<std::string> g_console;

TEST_F(IniBuiltins, AFailedWriteIsReportedAndTriedAgainAtTheClose) {
  g_console.clear();
  Console_SetHook([](const char* text) { g_console.push_back(text); }); // the reset removes it
  // A folder where the file should go: every write fails.
  Directory_Create((places->saveArea + "w.ini").c_str());
  CallBuiltin("ini_open", {Str("w.ini")});
  CallBuiltin("ini_write_string", {Str("s"), Str("k"), Str("v")});
  CallBuiltin("ini_write_string", {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
  ASSERT_EQ(g_console.size(), 1u);
  EXPECT_EQ(g_console[0], "Error! failed to write INI file 'w.ini'\n");
  // Still changed: the close writes again, now that the way is clear.
  Directory_Delete((places->saveArea + "w.ini").c_str());
  CallBuiltin("ini_close", {});
  EXPECT_EQ(SaveFile("w.ini"), "[s]\r\nk=\"v\"\r\n");
  EXPECT_EQ(g_console.size(), 1u);
}

} // namespace
