// Runner paths: the game folder, the save-area prefix, and the '@' file move, which
// stays inside the folder it is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Runner/CommandLine.h"
#include "IO/RunnerPaths.h"
#include "platform/TempFolder.h"

namespace {

using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempFolder;
using testfiles::WriteFile;

TEST(AtFiles, MovesNamesIntoFoldersAndLeavesEverythingElse) {
  TempFolder game;
  struct File {
    const char* name;
    const char* endsAs; // where the file is afterwards
  } files[] = {
      {"gfx@hero.png", "gfx/hero.png"},
      {"a@b@c.txt", "a/b/c.txt"},
      {"me@x.com.txt", "me/x.com.txt"},
      {"plain.txt", "plain.txt"},
      {".hidden@x.txt", ".hidden@x.txt"},
      {"..@escape.txt", "..@escape.txt"},
      {".@here.txt", ".@here.txt"},
      {"@lead.txt", "@lead.txt"},
      {"trail@", "trail@"},
      {"a@@b.txt", "a@@b.txt"},
      {"gfx@taken.png", "gfx@taken.png"}, // gfx/taken.png exists already
  };
  ASSERT_EQ(mkdir((game / "gfx").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(game / "gfx/taken.png", "already there"));
  for (const File& f : files)
    ASSERT_TRUE(WriteFile(game / f.name, f.name));
  ASSERT_TRUE(WriteFile(game / "locked@x.txt", "locked"));
  chmod((game / "locked@x.txt").c_str(), 0444);
  ASSERT_EQ(mkdir((game / "dir@sub").c_str(), 0755), 0);

  EXPECT_EQ(AtFiles_MoveIntoFolders(game.Path().c_str()), 3);
  for (const File& f : files)
    EXPECT_EQ(ReadFile(game / f.endsAs), f.name) << f.name;
  EXPECT_EQ(ReadFile(game / "gfx/taken.png"), "already there");
  EXPECT_TRUE(Exists(game / "locked@x.txt"));
  EXPECT_TRUE(Exists(game / "dir@sub"));
  EXPECT_FALSE(Exists(game / "dir"));
  EXPECT_FALSE(Exists(game.Path() + "/../escape.txt"));
  EXPECT_EQ(AtFiles_MoveIntoFolders(""), 0);
  EXPECT_EQ(AtFiles_MoveIntoFolders((game / "missing").c_str()), 0);
}

TEST(RunnerPaths, GameDirectoryFollowsTheGamePath) {
  struct Case {
    const char* gamePath;
    const char* directory;
  } cases[] = {{"/games/x/data.win", "/games/x/"}, {"data.win", "./"}, {"", ""}};
  for (const Case& c : cases) {
    g_RunnerSettings.gamePath = c.gamePath;
    RunnerPaths_ResetRun();
    EXPECT_STREQ(Game_GetDirectory(), c.directory) << c.gamePath;
  }
  g_RunnerSettings.gamePath = "/games/y/data.win";
  EXPECT_STREQ(Game_GetDirectory(), "/games/y/"); // "" was not kept
  g_RunnerSettings.gamePath = "/games/z/data.win";
  EXPECT_STREQ(Game_GetDirectory(), "/games/y/"); // computed once per run
  RunnerPaths_ResetRun();
  g_RunnerSettings.gamePath.clear();
}

TEST(RunnerPaths, SaveAreaPrefixComesFromTheGameNameOnce) {
  testfiles::ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
  SaveArea_Reset();
  EXPECT_STREQ(SaveArea_GetPrefix(), ""); // no name yet
  SaveArea_SetGameName("Hearth Mill");
  EXPECT_STREQ(SaveArea_GetPrefix(), "/data/home/Hearth Mill/");
  SaveArea_SetGameName("Other");
  EXPECT_STREQ(SaveArea_GetPrefix(), "/data/home/Hearth Mill/");
  SaveArea_Reset();
  EXPECT_STREQ(SaveArea_GetGameName(), "");
  SaveArea_SetGameName("Other");
  EXPECT_STREQ(SaveArea_GetPrefix(), "/data/home/Other/");
  SaveArea_Reset();
}

TEST(RunnerPaths, ExecutableAndDefaultGameFile) {
  std::string exe = Runner_GetExecutablePath();
  EXPECT_NE(exe.find("runner_tests"), std::string::npos);
  // The test binary's folder has no data.win.
  EXPECT_STREQ(Runner_DefaultGamePath(), "");
}

} // namespace
