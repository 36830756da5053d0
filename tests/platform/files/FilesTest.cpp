// The files service: the data folder and save areas, full paths, non-replacing moves,
// folder creation and listing attributes.
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "platform/TempFolder.h"
#include "platform/files/Files.h"

namespace {

using testfiles::ScopedEnv;

TEST(FilesDataHome, FromXdgElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data/me", "/home/me", "/data/me"},
      {"/data/me/", "/home/me", "/data/me"},
      {"relative/dir", "/home/me", "/home/me/.local/share"}, // not absolute: ignored
      {"", "/home/me", "/home/me/.local/share"},
      {nullptr, "/home/me/", "/home/me/.local/share"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(Files_DataHome(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(FilesSaveArea, StaysInsideTheDataHome) {
  ScopedEnv xdg("XDG_DATA_HOME", "/data");
  EXPECT_EQ(Files_SaveAreaFolder("Hearth Mill"), "/data/Hearth Mill/");
  EXPECT_EQ(Files_SaveAreaFolder("../../etc"), "/data/.._.._etc/");
  EXPECT_EQ(Files_SaveAreaFolder(".."), "/data/_/");
  EXPECT_EQ(Files_SaveAreaFolder(""), "");
  EXPECT_EQ(Files_SaveAreaFolder(nullptr), "");
  ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
  ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(Files_SaveAreaFolder("Game"), "");
}

TEST(FilesPaths, FullPathAndFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    const char* path;
    std::string expected;
  } cases[] = {
      {"/a/b/../c/./d.win", "/a/c/d.win"},
      {"//a///b", "/a/b"},
      {"/../..", "/"},
      {"/a/b/", "/a/b/"},
      {"data.win", std::string(cwd) + "/data.win"},
      {"./x/../y", std::string(cwd) + "/y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Files_FullPath(c.path), c.expected) << c.path;
  EXPECT_EQ(Files_FolderOf("/games/x/data.win"), "/games/x/");
  EXPECT_EQ(Files_FolderOf("data.win"), "");
}

TEST(FilesMove, NeverReplaces) {
  testfiles::TempFolder t;
  ASSERT_TRUE(testfiles::WriteFile(t / "a", "first"));
  ASSERT_TRUE(testfiles::WriteFile(t / "b", "second"));
  EXPECT_EQ(Files_Move((t / "a").c_str(), (t / "b").c_str()), EEXIST);
  EXPECT_EQ(testfiles::ReadFile(t / "b"), "second");
  EXPECT_EQ(Files_Move((t / "a").c_str(), (t / "c").c_str()), 0);
  EXPECT_FALSE(testfiles::Exists(t / "a"));
  EXPECT_EQ(testfiles::ReadFile(t / "c"), "first");
  EXPECT_EQ(Files_Move((t / "missing").c_str(), (t / "d").c_str()), ENOENT);
}

TEST(FilesFolders, MakeAndList) {
  testfiles::TempFolder t;
  EXPECT_EQ(Files_MakeFolders((t / "x/y/z/").c_str()), 0);
  EXPECT_TRUE(Files_IsFolder((t / "x/y/z").c_str()));
  EXPECT_EQ(Files_MakeFolder((t / "x").c_str()), 0); // existing is fine
  ASSERT_TRUE(testfiles::WriteFile(t / "plain", ""));
  EXPECT_EQ(Files_MakeFolder((t / "plain").c_str()), EEXIST);
  EXPECT_NE(Files_MakeFolders((t / "plain/sub").c_str()), 0);

  ASSERT_TRUE(testfiles::WriteFile(t / ".hidden", ""));
  ASSERT_TRUE(testfiles::WriteFile(t / "locked", ""));
  chmod((t / "locked").c_str(), 0444);
  ASSERT_EQ(symlink("plain", (t / "link").c_str()), 0);
  std::vector<FolderEntry> entries;
  ASSERT_EQ(Files_ListFolder(t.Path().c_str(), &entries), 0);
  std::map<std::string, std::string> seen; // name -> flags
  for (const FolderEntry& e : entries)
    seen[e.name] = std::string(e.folder ? "d" : "") + (e.hidden ? "h" : "") + (e.readOnly ? "r" : "") +
                   (e.special ? "s" : "");
  std::map<std::string, std::string> expected = {
      {"x", "d"}, {"plain", ""}, {".hidden", "h"}, {"locked", "r"}, {"link", "s"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Files_ListFolder((t / "none").c_str(), &entries), ENOENT);
}

TEST(FilesRead, CanReadFilesNotFolders) {
  testfiles::TempFolder t;
  ASSERT_TRUE(testfiles::WriteFile(t / "data.win", "FORM"));
  EXPECT_TRUE(Files_CanRead((t / "data.win").c_str()));
  EXPECT_FALSE(Files_CanRead(t.Path().c_str()));
  EXPECT_FALSE(Files_CanRead((t / "missing").c_str()));
  EXPECT_TRUE(Files_Exists((t / "data.win").c_str()));
}

// Only regular files are read, bounded by their size: a device never ends and a FIFO
// with no writer would block the opening.
TEST(FilesRead, ReadRegularRefusesDevicesPipesAndLargeFiles) {
  testfiles::TempFolder t;
  ASSERT_TRUE(testfiles::WriteFile(t / "data.win", "FORM1234"));
  ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(Files_ReadRegular((t / "data.win").c_str(), 8, &bytes), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "FORM1234");
  EXPECT_EQ(Files_ReadRegular((t / "data.win").c_str(), 7, &bytes), EFBIG);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Files_ReadRegular("/dev/zero", 1u << 20, &bytes), EINVAL);
  EXPECT_EQ(Files_ReadRegular((t / "pipe").c_str(), 1u << 20, &bytes), EINVAL);
  EXPECT_EQ(Files_ReadRegular(t.Path().c_str(), 1u << 20, &bytes), EINVAL);
  EXPECT_EQ(Files_ReadRegular((t / "missing").c_str(), 1u << 20, &bytes), ENOENT);
  EXPECT_TRUE(Files_IsRegular((t / "data.win").c_str()));
  EXPECT_FALSE(Files_IsRegular((t / "pipe").c_str()));
  EXPECT_FALSE(Files_IsRegular("/dev/zero"));
}

} // namespace
