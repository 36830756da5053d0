// File places: names map into the save area for writing and the bundle for reading,
// ".." and foreign absolute paths are refused unless allowed, results that do not fit
// are refused whole, and saves replace a file only once the new one is complete.
#include "IO/FilePlaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/MemoryManager.h"
#include "Runner/Options.h"
#include "support/TempPlaces.h"

namespace {

using testplaces::TempPlaces;

class FilePlaces : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
  }
  void TearDown() override { places.reset(); }
  std::unique_ptr<TempPlaces> places;
};

TEST_F(FilePlaces, NamesMapIntoTheSaveAreaAndNeverLeaveIt) {
  const std::string& save = places->saveArea;
  struct Case {
    const char* name;
    std::string expected; // "" = refused
  } cases[] = {
      {"s.ini", save + "s.ini"},
      {"sub/dir/s.ini", save + "sub/dir/s.ini"},
      {"a/../b.ini", save + "b.ini"},
      {"../escape.ini", ""},
      {"../../../../../../etc/passwd", ""},
      {"/etc/passwd", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[kFilePathLimit];
    int32_t code = File_MapToSaveArea(out, sizeof out, c.name);
    EXPECT_EQ(std::string(out), c.expected) << c.name;
    EXPECT_EQ(code, c.expected.empty() ? -1 : 0) << c.name;
  }
  // A full path into the bundle is moved into the save area with its part kept (the
  // bundle lies in the working folder's tree only when the test runs there, so use
  // the current folder, which the mapping treats the same way).
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(File_SaveAreaPath((std::string(cwd) + "/x/y.ini").c_str()), save + "x/y.ini");
  // A path already in the save area stays where it is.
  EXPECT_EQ(File_SaveAreaPath((save + "k.ini").c_str()), save + "k.ini");
}

TEST_F(FilePlaces, AllowListsAndTheSandboxSwitch) {
  EXPECT_EQ(File_SaveAreaPath("/opt/other/file.txt"), "");
  EXPECT_EQ(File_BundlePath("/opt/other/file.txt"), "");
  PathList_Add(PathListKind::Bundle, "/opt/Other/File.txt", false);
  EXPECT_EQ(File_BundlePath("/opt/other/file.txt"), "/opt/other/file.txt"); // exact: case ignored
  EXPECT_EQ(File_SaveAreaPath("/opt/other/file.txt"), "");
  PathList_Add(PathListKind::Save, "/opt/data/", true);
  EXPECT_EQ(File_SaveAreaPath("/opt/data/x"), "/opt/data/x");
  EXPECT_EQ(File_SaveAreaPath("/opt/Data/x"), ""); // prefix: case counted
  g_RunnerOptions.unconfinedFiles = true; // the fixture's reset puts it back
  EXPECT_EQ(File_SaveAreaPath("/opt/elsewhere"), "/opt/elsewhere");
}

TEST_F(FilePlaces, ResultsThatDoNotFitAreRefusedWhole) {
  char small[16];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(File_MapToSaveArea(small, sizeof small, "s.ini"), -1);
  EXPECT_STREQ(small, "");
  std::string longName(3000, 'n');
  EXPECT_EQ(File_SaveAreaPath(longName.c_str()), "");
  EXPECT_FALSE(File_SaveToSaveArea(longName.c_str(), "x", 1));
}

TEST_F(FilePlaces, ReadingLooksInTheSaveAreaThenTheBundle) {
  TempPlaces::Write(places->bundle + "only_bundle.txt", "B");
  TempPlaces::Write(places->bundle + "both.txt", "B");
  TempPlaces::Write(places->saveArea + "both.txt", "S");
  EXPECT_TRUE(File_ExistsInBundle("only_bundle.txt"));
  EXPECT_FALSE(File_ExistsInSaveArea("only_bundle.txt"));
  EXPECT_TRUE(File_ExistsInSaveArea("both.txt"));
  int32_t length = -1;
  uint8_t* bytes = File_LoadFromSaveArea("both.txt", &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(bytes[0], 'S');
  EXPECT_EQ(bytes[1], 0);
  MemoryManager::Free(bytes);
  EXPECT_EQ(File_LoadFromSaveArea("missing.txt", &length), nullptr);
  EXPECT_EQ(length, 0);
  Directory_Create((places->saveArea + "folder").c_str());
  EXPECT_FALSE(File_ExistsInSaveArea("folder"));
}

TEST_F(FilePlaces, SavesCreateFoldersAndReplaceOnlyWhenComplete) {
  ASSERT_TRUE(File_SaveToSaveArea("deep/er/s.bin", "abc", 3));
  EXPECT_EQ(TempPlaces::Read(places->saveArea + "deep/er/s.bin"), "abc");
  ASSERT_TRUE(File_SaveToSaveArea("deep/er/s.bin", "", 0));
  EXPECT_EQ(TempPlaces::Read(places->saveArea + "deep/er/s.bin"), "");
  EXPECT_FALSE(File_SaveToSaveArea("deep/er/s.bin", "abc", -1));
  // A replaced file keeps its mode.
  chmod((places->saveArea + "deep/er/s.bin").c_str(), 0600);
  ASSERT_TRUE(File_SaveToSaveArea("deep/er/s.bin", "x", 1));
  struct stat st;
  ASSERT_EQ(stat((places->saveArea + "deep/er/s.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A save that cannot be completed leaves the old file whole and no temporary file.
  ASSERT_TRUE(File_SaveToSaveArea("ro/s.bin", "old", 3));
  std::string folder = places->saveArea + "ro";
  if (geteuid() != 0) { // root writes into read-only folders
    chmod(folder.c_str(), 0555);
    EXPECT_FALSE(File_SaveToSaveArea("ro/s.bin", "new", 3));
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(TempPlaces::Read(folder + "/s.bin"), "old");
  }
  // A target that is a folder: the write fails and reports it.
  Directory_Create((places->saveArea + "isdir").c_str());
  EXPECT_FALSE(File_SaveToSaveArea("isdir", "new", 3));
  std::vector<FolderEntry> entries;
  Files_ListFolder(places->saveArea.c_str(), &entries);
  EXPECT_EQ(entries.size(), 3u); // deep, ro, isdir: no temporary file left
  std::vector<FolderEntry> inner;
  Files_ListFolder(folder.c_str(), &inner);
  EXPECT_EQ(inner.size(), 1u);
}

TEST_F(FilePlaces, AFailedWriteReportsFailureAndKeepsTheOldFile) {
  // A file-size limit makes the write fail part-way, as a full disk does.
  std::string target = places->saveArea + "full.bin";
  ASSERT_TRUE(File_SaveToSaveArea("full.bin", "old", 3));
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = {2, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved = File_SaveToSaveArea("full.bin", "new data", 8);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  EXPECT_EQ(TempPlaces::Read(target), "old");
  std::vector<FolderEntry> entries;
  Files_ListFolder(places->saveArea.c_str(), &entries);
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(FilePlaces, PathParts) {
  EXPECT_EQ(Path_GetDirectory("a/b\\c.txt", false), "a/b");
  EXPECT_EQ(Path_GetDirectory("a/b/c.txt", true), "a/b/");
  EXPECT_EQ(Path_GetDirectory("c.txt", true), "");
  EXPECT_EQ(Path_GetName("a/b/c.txt"), "c.txt");
  EXPECT_EQ(Path_GetName("c.txt"), "c.txt");
  EXPECT_EQ(Path_GetExtension("a.b/c.txt"), ".txt");
  EXPECT_EQ(Path_GetExtension("abc"), "");
  EXPECT_EQ(Path_GetDrive("C:\\x"), "C:");
  EXPECT_EQ(Path_GetDrive("/x"), "");
}

} // namespace
