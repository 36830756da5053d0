// The file built-ins through the built-in table, over a temporary save area and bundle
// holding a file with a byte-order mark, a bundle-only file, a read-only file and a
// folder: handle limits and checks, reading and writing text and bytes, the places
// files are read from and written to, whole-file and folder operations, the search
// and the path text.
#include "Function/Function_FileIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>

#include "Code/Function.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "IO/FilePlaces.h"
#include "IO/RunnerPaths.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"

namespace {

using testvalues::Str;
using testvalues::Num;

using testplaces::TempPlaces;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;

std::string& Console() {
  static std::string text;
  return text;
}

class FileBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
    Function_Init();
    Console().clear();
    Console_SetHook([](const char* text) { Console() += text; });
    TempPlaces::Write(places->saveArea + "bom.txt", "\xEF\xBB\xBFline one\r\nline two");
    TempPlaces::Write(places->bundle + "only.txt", "from bundle");
    TempPlaces::Write(places->saveArea + "locked.txt", "locked");
    chmod((places->saveArea + "locked.txt").c_str(), 0444);
    Directory_Create((places->saveArea + "folder").c_str());
    TempPlaces::Write(places->saveArea + "folder/inner.txt", "inner");
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    places.reset();
  }
  std::string Save(const char* name) const { return places->saveArea + name; }
  std::string Bundle(const char* name) const { return places->bundle + name; }
  static double Real(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).real; }
  static std::string Text(const char* name, std::vector<RValue> args) {
    RValue v = CallBuiltin(name, std::move(args));
    return Value_CStringOrEmpty(&v);
  }
  std::unique_ptr<TempPlaces> places;
};

TEST_F(FileBuiltins, ThirtyOneFilesOfEachKindThenTheMaximum) {
  for (int i = 1; i <= 31; ++i) {
    EXPECT_EQ(Real("file_text_open_from_string", {Str("x")}), i);
    EXPECT_EQ(Real("file_bin_open", {Str(("b" + std::to_string(i)).c_str()), Num(1)}), i);
  }
  EXPECT_EQ(CallBuiltinError("file_text_open_write", {Str("t")}), "Cannot open another file (maximum exceeded).");
  EXPECT_EQ(CallBuiltinError("file_bin_open", {Str("b"), Num(0)}), "Cannot open another file (maximum exceeded).");
  // A freed slot is used again.
  EXPECT_EQ(Real("file_bin_close", {Num(7)}), 1);
  EXPECT_EQ(Real("file_bin_open", {Str("again"), Num(0)}), -1); // missing file in mode 0
  EXPECT_NE(Console().find("Error opening binary file again\n"), std::string::npos);
  EXPECT_EQ(Real("file_bin_open", {Str("again"), Num(1)}), 7);
}

TEST_F(FileBuiltins, HandlesOutsideTheTablesAreNotOpened) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  };
  for (double h : {0.0, -1.0, 32.0, 100.0, 1e12}) {
    Case cases[] = {
        {"file_text_read_string", {Num(h)}, "File is not opened for reading."},
        {"file_text_readln", {Num(h)}, "File is not opened for reading."},
        {"file_text_read_real", {Num(h)}, "File is not opened for reading."},
        {"file_text_eof", {Num(h)}, "File is not opened for reading."},
        {"file_text_eoln", {Num(h)}, "File is not opened for reading."},
        {"file_text_write_string", {Num(h), Str("x")}, "File not opened for writing."},
        {"file_text_write_real", {Num(h), Num(1)}, "File not opened for writing."},
        {"file_text_writeln", {Num(h)}, "File not opened for writing."},
        {"file_text_close", {Num(h)}, "Trying to close text file that has not been opened."},
        {"file_bin_close", {Num(h)}, "Trying to close unopened file."},
        {"file_bin_rewrite", {Num(h)}, "Trying to rewrite unopened file."},
        {"file_bin_size", {Num(h)}, "File is not opened."},
        {"file_bin_read_byte", {Num(h)}, "File is not opened."},
        {"file_bin_write_byte", {Num(h), Num(1)}, "File is not opened."},
    };
    for (Case& c : cases)
      EXPECT_EQ(CallBuiltinError(c.name, c.args), c.report) << c.name << " " << h;
  }
  // A free slot inside the range: close gives 0 quietly, reads report.
  EXPECT_EQ(CallBuiltinError("file_text_close", {Num(5)}), "");
  EXPECT_EQ(CallBuiltinError("file_text_readln", {Num(5)}), "File is not opened for reading.");
  // The wrong direction is refused too.
  double r = Real("file_text_open_read", {Str("bom.txt")});
  EXPECT_EQ(CallBuiltinError("file_text_writeln", {Num(r)}), "File not opened for writing.");
  double w = Real("file_bin_open", {Str("w.bin"), Num(1)});
  EXPECT_EQ(CallBuiltinError("file_bin_read_byte", {Num(w)}), "Error reading byte.");
}

TEST_F(FileBuiltins, TextReadingSkipsTheMarkAndKeepsLineEnds) {
  double h = Real("file_text_open_read", {Str("bom.txt")});
  ASSERT_GE(h, 1);
  EXPECT_EQ(Text("file_text_read_string", {Num(h)}), "line one");
  EXPECT_EQ(Real("file_text_eoln", {Num(h)}), 1);
  EXPECT_EQ(Text("file_text_read_string", {Num(h)}), ""); // the line end stays unread
  EXPECT_EQ(Text("file_text_readln", {Num(h)}), "\r\n");
  EXPECT_EQ(Text("file_text_readln", {Num(h)}), "line two");
  EXPECT_EQ(Real("file_text_eof", {Num(h)}), 1);
  EXPECT_EQ(Text("file_text_readln", {Num(h)}), "");
  EXPECT_EQ(Real("file_text_close", {Num(h)}), 0);

  // A binary open sees the mark.
  double b = Real("file_bin_open", {Str("bom.txt"), Num(0)});
  EXPECT_EQ(Real("file_bin_read_byte", {Num(b)}), 0xEF);
  EXPECT_EQ(Real("file_bin_size", {Num(b)}), 21);
  EXPECT_EQ(Real("file_bin_position", {Num(b)}), 1);
  CallBuiltin("file_bin_seek", {Num(b), Num(21)});
  EXPECT_EQ(CallBuiltinError("file_bin_read_byte", {Num(b)}), "Error reading byte.");
  CallBuiltin("file_bin_write_byte", {Num(b), Num(65)}); // mode 0: nothing happens
  EXPECT_EQ(Real("file_bin_close", {Num(b)}), 0);

  double s = Real("file_text_open_from_string", {Str("4.5 7\nnext")});
  EXPECT_EQ(Real("file_text_read_real", {Num(s)}), 4.5);
  EXPECT_EQ(Real("file_text_read_real", {Num(s)}), 7);
  EXPECT_EQ(Text("file_text_readln", {Num(s)}), "\n");
  EXPECT_EQ(Real("file_text_read_real", {Num(s)}), 0);
  EXPECT_EQ(Real("file_text_close", {Num(s)}), 0);
  EXPECT_EQ(Real("file_text_open_from_string", {Num(3)}), -1);
  EXPECT_EQ(Real("file_text_open_read", {Str("nothing.txt")}), -1);
  EXPECT_NE(Console().find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
  EXPECT_NE(Console().find("ERROR!!! :: Failed to open file: nothing.txt\n"), std::string::npos);
}

TEST_F(FileBuiltins, WritingReachesTheDiskOnlyAtTheCloseAndOnlyTheSaveArea) {
  double h = Real("file_text_open_write", {Str("dir/out.txt")});
  CallBuiltin("file_text_write_real", {Num(h), Num(1.5)});
  CallBuiltin("file_text_write_string", {Num(h), Str("a\nb")});
  CallBuiltin("file_text_writeln", {Num(h)});
  EXPECT_FALSE(TempPlaces::Exists(Save("dir/out.txt"))); // never closed: no file
  EXPECT_EQ(Real("file_text_close", {Num(h)}), 1);
  EXPECT_EQ(TempPlaces::Read(Save("dir/out.txt")), "1.5 a\r\nb\r\n");

  // Append to a bundle-only file copies it into the save area first.
  double a = Real("file_text_open_append", {Str("only.txt")});
  EXPECT_EQ(TempPlaces::Read(Save("only.txt")), "from bundle");
  CallBuiltin("file_text_write_string", {Num(a), Str("+")});
  EXPECT_EQ(Real("file_text_close", {Num(a)}), 1);
  EXPECT_EQ(TempPlaces::Read(Save("only.txt")), "from bundle+");
  EXPECT_EQ(TempPlaces::Read(Bundle("only.txt")), "from bundle");
  unlink(Save("only.txt").c_str());

  // A bundle-only file opened for reading and writing is written to the save area, and
  // so is its rewrite.
  double b = Real("file_bin_open", {Str("only.txt"), Num(2)});
  EXPECT_EQ(Real("file_bin_read_byte", {Num(b)}), 'f');
  CallBuiltin("file_bin_seek", {Num(b), Num(0)});
  CallBuiltin("file_bin_write_byte", {Num(b), Num(256 + 'F')});
  EXPECT_EQ(Real("file_bin_close", {Num(b)}), 1);
  EXPECT_EQ(TempPlaces::Read(Save("only.txt")), "From bundle");
  EXPECT_EQ(TempPlaces::Read(Bundle("only.txt")), "from bundle");
  unlink(Save("only.txt").c_str());
  double r = Real("file_bin_open", {Str("only.txt"), Num(0)});
  CallBuiltin("file_bin_rewrite", {Num(r)});
  CallBuiltin("file_bin_write_byte", {Num(r), Num('z')});
  EXPECT_EQ(Real("file_bin_close", {Num(r)}), 1);
  EXPECT_EQ(TempPlaces::Read(Save("only.txt")), "z");
  EXPECT_EQ(TempPlaces::Read(Bundle("only.txt")), "from bundle");

  // Binary files still open at shutdown are written; text files are not.
  double t = Real("file_text_open_write", {Str("late.txt")});
  CallBuiltin("file_text_write_string", {Num(t), Str("x")});
  double l = Real("file_bin_open", {Str("late.bin"), Num(1)});
  CallBuiltin("file_bin_write_byte", {Num(l), Num(1)});
  FileTables_CloseAll();
  EXPECT_EQ(TempPlaces::Read(Save("late.bin")), std::string(1, '\1'));
  EXPECT_FALSE(TempPlaces::Exists(Save("late.txt")));
}

TEST_F(FileBuiltins, WholeFilesStayInTheSaveArea) {
  EXPECT_EQ(Real("file_exists", {Str("only.txt")}), 1);
  EXPECT_EQ(Real("file_exists", {Str("folder")}), 0);
  EXPECT_FALSE(CallBuiltin("file_delete", {Str("only.txt")}).real);
  EXPECT_TRUE(TempPlaces::Exists(Bundle("only.txt")));

  // Copies: a bundle file into the save area, never onto itself, never from nothing.
  EXPECT_EQ(Real("file_copy", {Str("only.txt"), Str("copies/c.txt")}), 0);
  EXPECT_EQ(TempPlaces::Read(Save("copies/c.txt")), "from bundle");
  EXPECT_EQ(Real("file_copy", {Str("bom.txt"), Str("bom.txt")}), -1);
  EXPECT_EQ(Real("file_copy", {Str("bom.txt"), Str("./folder/../bom.txt")}), -1);
  EXPECT_EQ(TempPlaces::Read(Save("bom.txt")), "\xEF\xBB\xBFline one\r\nline two");
  EXPECT_EQ(Real("file_copy", {Str("none.txt"), Str("n.txt")}), -1);
  EXPECT_NE(Console().find("Unable to open source file none.txt\n"), std::string::npos);

  // Renames never replace a file, and only move files of the save area.
  EXPECT_FALSE(CallBuiltin("file_rename", {Str("copies/c.txt"), Str("bom.txt")}).real);
  EXPECT_EQ(TempPlaces::Read(Save("bom.txt")), "\xEF\xBB\xBFline one\r\nline two");
  EXPECT_FALSE(CallBuiltin("file_rename", {Str("only.txt"), Str("moved.txt")}).real);
  EXPECT_TRUE(CallBuiltin("file_rename", {Str("copies/c.txt"), Str("copies/d.txt")}).real);
  EXPECT_TRUE(CallBuiltin("file_delete", {Str("copies/d.txt")}).real);
  EXPECT_FALSE(CallBuiltin("file_delete", {Str("copies/d.txt")}).real);

  EXPECT_EQ(Real("file_attributes", {Str("locked.txt"), Num(0x37)}), 1);
  EXPECT_EQ(Real("file_attributes", {Str("folder"), Num(0x37)}), 0x10);
  EXPECT_EQ(Real("file_attributes", {Str("folder"), Num(1)}), 0);
  EXPECT_EQ(Real("file_attributes", {Str("missing"), Num(0x37)}), 0);
}

TEST_F(FileBuiltins, FoldersAreDestroyedOnlyInsideTheSaveAreaAndNotThroughLinks) {
  EXPECT_EQ(Real("directory_exists", {Str("folder")}), 1);
  EXPECT_EQ(Real("directory_exists", {Str("bom.txt")}), 0);
  EXPECT_TRUE(CallBuiltin("directory_create", {Str("a/b/c")}).real);
  EXPECT_TRUE(CallBuiltin("directory_create", {Str("a/b/c")}).real);

  // A link to a folder outside, and a link on the way: nothing behind them goes.
  Directory_Create(Bundle("keep").c_str());
  TempPlaces::Write(Bundle("keep/k.txt"), "k");
  ASSERT_EQ(symlink(Bundle("keep").c_str(), Save("link").c_str()), 0);
  ASSERT_EQ(symlink(places->bundle.c_str(), Save("via").c_str()), 0);
  CallBuiltin("directory_destroy", {Str("link")});
  CallBuiltin("directory_destroy", {Str("via/keep")});
  CallBuiltin("directory_destroy", {Str(places->bundle.c_str())});
  CallBuiltin("directory_destroy", {Str("")});
  CallBuiltin("directory_destroy", {Str(".")});
  EXPECT_TRUE(TempPlaces::Exists(Bundle("keep/k.txt")));
  EXPECT_TRUE(TempPlaces::Exists(Save("bom.txt")));

  // A link inside a destroyed folder is removed, not followed.
  ASSERT_EQ(symlink(Bundle("keep").c_str(), Save("folder/inlink").c_str()), 0);
  CallBuiltin("directory_destroy", {Str("folder")});
  EXPECT_EQ(Real("directory_exists", {Str("folder")}), 0);
  EXPECT_TRUE(TempPlaces::Exists(Bundle("keep/k.txt")));
}

TEST_F(FileBuiltins, ASaveAreaReachedThroughALinkStillWorks) {
  // The data home is a link (a home folder on another disk, say): paths map to where
  // it leads, and the save area is compared in that form too.
  std::string home = places->Root() + "/homelink";
  ASSERT_EQ(symlink((places->Root() + "/data").c_str(), home.c_str()), 0);
  testfiles::ScopedEnv data("XDG_DATA_HOME", home.c_str());
  SaveArea_Reset();
  SaveArea_SetGameName("game");
  EXPECT_EQ(File_SaveAreaRoot(), places->saveArea);
  EXPECT_EQ(File_SaveAreaPath("x.txt"), places->saveArea + "x.txt");
  EXPECT_EQ(File_SaveAreaPath((home + "/game/x.txt").c_str()), places->saveArea + "x.txt");
  EXPECT_TRUE(CallBuiltin("directory_create", {Str("gone/deeper")}).real);
  CallBuiltin("directory_destroy", {Str("gone")});
  EXPECT_FALSE(TempPlaces::Exists(Save("gone")));
  SaveArea_Reset(); // before the data home goes back
}

TEST_F(FileBuiltins, SearchListsBothPlacesOnceAndFolderByTheBits) {
  TempPlaces::Write(Bundle("bom.txt"), "same name");
  TempPlaces::Write(Save(".hidden"), "h");
  TempPlaces::Write(Save("noext"), "n");
  auto all = [&](const char* mask, double bits) {
    std::multiset<std::string> names;
    for (std::string n = Text("file_find_first", {Str(mask), Num(bits)}); !n.empty();
         n = Text("file_find_next", {}))
      names.insert(n);
    CallBuiltin("file_find_close", {});
    return names;
  };
  using Names = std::multiset<std::string>;
  EXPECT_EQ(all("*.txt", 0), (Names{"bom.txt", "locked.txt", "only.txt"}));
  EXPECT_EQ(all("*", 0), (Names{".hidden", "bom.txt", "locked.txt", "noext", "only.txt"}));
  EXPECT_EQ(all("*", 16), (Names{".hidden", "bom.txt", "folder", "locked.txt", "noext", "only.txt"}));
  EXPECT_EQ(all("*.*", 0), (Names{".hidden", "bom.txt", "locked.txt", "noext", "only.txt"}));
  EXPECT_EQ(all("*", 1), (Names{"locked.txt"}));
  EXPECT_EQ(all("*", 2), (Names{".hidden"}));
  EXPECT_EQ(all("?ol*", 16), (Names{"folder"}));
  EXPECT_EQ(all("folder/*", 0), (Names{"inner.txt"}));
  EXPECT_EQ(all("zz*", 0), Names{});
  EXPECT_EQ(Text("file_find_next", {}), "");
}

TEST_F(FileBuiltins, PathText) {
  struct Case {
    const char* builtin;
    const char* name;
    const char* expected;
  } cases[] = {
      {"filename_name", "C:\\x\\y.txt", "y.txt"},
      {"filename_name", "a/b", "b"},
      {"filename_name", "plain", "plain"},
      {"filename_ext", "dir.d/file", ".d/file"},
      {"filename_ext", "file", ""},
      {"filename_drive", "C:\\x", "C:"},
      {"filename_drive", "x", ""},
      {"filename_path", "C:\\x\\y.txt", "C:\\x\\"},
      {"filename_dir", "C:\\x\\y.txt", "C:\\x"},
      {"filename_path", "", ""},
      {"filename_path", "missing.txt", ""},
      {"filename_dir", "missing.txt", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(c.builtin, {Str(c.name)}), c.expected) << c.builtin << " " << c.name;
  // A name without a folder resolves to its file.
  EXPECT_EQ(Text("filename_path", {Str("only.txt")}), places->bundle);
  EXPECT_EQ(Text("filename_dir", {Str("bom.txt")}), places->saveArea.substr(0, places->saveArea.size() - 1));
  EXPECT_EQ(CallBuiltinError("filename_path", {Num(1)}), "null string passed to filename_path");
  EXPECT_EQ(CallBuiltinError("filename_dir", {RValue()}), "null string passed to filename_dir");
  EXPECT_EQ(Text("filename_name", {Num(1)}), "");

  struct Ext {
    const char* name;
    const char* ext;
    const char* expected;
  } exts[] = {{"a.txt", ".png", "a.png"}, {"a", "png", "a.png"}, {"a.txt", "png", "apng"}, {"a", "", "a"},
              {"a", ".png", "a.png"}};
  for (const Ext& e : exts)
    EXPECT_EQ(Text("filename_change_ext", {Str(e.name), Str(e.ext)}), e.expected) << e.name << " " << e.ext;
}

} // namespace
