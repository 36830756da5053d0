// The entry loop through its hooks: a run that quits, a restart into the return game,
// headless runs, a failing set-up, the exit code, the timer period and the priority
// step's texts; and the '@' move confined to the game's folder.
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Timing.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Run/FrameDriver.h"
#include "Run/MessagePump.h"
#include "Runner/CommandLine.h"
#include "Runner/RunnerEntry.h"
#include "IO/RunnerPaths.h"
#include "platform/TempFolder.h"
#include "platform/process/CrashHandler.h"

namespace {

std::string g_console;

struct Record {
  std::vector<std::string> gamePaths; // per start
  std::vector<int> framesPerRun;
  int endGames = 0, shutdowns = 0, resets = 0;
  int quitAfter = 3; // frames before the window is closed (first run)
  int endAfter = 2;  // frames before the game ends itself (later runs)
  int32_t exitCode = 0;
} g_record;

class RunnerEntryTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_record = Record{};
    g_console.clear();
    Console_SetHook([](const char* text) { g_console += text; });
    g_RunnerSettings = RunnerSettings{};
    g_SleepMargin.store(10);
    RunnerLoopHooks hooks;
    hooks.startRunner = [] {
      g_record.gamePaths.push_back(g_RunnerSettings.gamePath);
      g_record.framesPerRun.push_back(0);
      g_Running = true;
      g_ExitCode = g_record.exitCode;
    };
    hooks.mainLoopTick = [] {
      int frames = ++g_record.framesPerRun.back();
      if (g_record.framesPerRun.size() == 1 && frames == g_record.quitAfter) Runner_PostQuit();
      if (g_record.framesPerRun.size() > 1 && frames == g_record.endAfter) g_Running = false;
    };
    hooks.endGame = [] { ++g_record.endGames; };
    hooks.shutdown = [] { ++g_record.shutdowns; };
    hooks.resetRunGlobals = [] { ++g_record.resets; };
    Runner_SetLoopHooks(hooks);
  }
  void TearDown() override {
    Runner_SetLoopHooks(RunnerLoopHooks{});
    Console_SetHook(nullptr);
    Crash_Uninstall();
    g_RunnerSettings = RunnerSettings{};
    g_ExitCode = 0;
    std::setlocale(LC_ALL, "C"); // the entry's locale set-up stays with these tests
  }
  static int32_t Run(std::vector<const char*> args) {
    args.insert(args.begin(), "runner");
    args.push_back("-normalprocesspriority"); // keep the test process's priority
    return Runner_Main(int(args.size()), args.data());
  }
};

TEST_F(RunnerEntryTest, ReturnGameRestartsInTheSameProcessAfterAQuit) {
  int32_t code = Run({"-game", "/games/first/data.win", "-exit", "/games/second game/data.win"});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(g_record.gamePaths.size(), 2u);
  EXPECT_EQ(g_record.gamePaths[0], "/games/first/data.win");
  EXPECT_EQ(g_record.gamePaths[1], "/games/second game/data.win");
  // The second game runs its frames although the first ended by a quit.
  EXPECT_EQ(g_record.framesPerRun, (std::vector<int>{3, 2}));
  EXPECT_EQ(g_record.endGames, 2);
  EXPECT_EQ(g_record.shutdowns, 2);
  EXPECT_EQ(g_record.resets, 2);
  EXPECT_EQ(g_RunnerSettings.commandLine, "-game \"/games/second game/data.win\"");
  EXPECT_FALSE(g_RunnerRestart);
  EXPECT_FALSE(g_QuitRequested);
  EXPECT_EQ(SchedulerResolution_Get(), -1);
  EXPECT_NE(g_console.find("Setting scheduler resolution to 1\n"), std::string::npos);
  EXPECT_NE(g_console.find("Unsetting previous scheduler resolution of 1\n"), std::string::npos);
  EXPECT_EQ(g_SleepMargin.load(), 10);
}

TEST_F(RunnerEntryTest, HeadlessStartsTheGameButRunsNoFrame) {
  g_record.exitCode = 5;
  EXPECT_EQ(Run({"-headless", "-minidumpdir", "/tmp"}), 5);
  EXPECT_EQ(g_record.gamePaths.size(), 1u);
  EXPECT_EQ(g_record.framesPerRun[0], 0);
  EXPECT_EQ(g_record.endGames, 0); // still running when the runner shuts down
  EXPECT_EQ(g_record.shutdowns, 1);
  EXPECT_TRUE(Crash_Installed());
}

TEST_F(RunnerEntryTest, AFailedSetUpEndsWithExitCodeZero) {
  RunnerLoopHooks hooks = Runner_GetLoopHooks();
  hooks.initSystems = [] { return false; };
  Runner_SetLoopHooks(hooks);
  g_ExitCode = 9;
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(g_record.gamePaths.empty());
}

TEST_F(RunnerEntryTest, AtFilesMoveInTheGameFolderNotTheCurrentOne) {
  testfiles::TempFolder game, cwd;
  ASSERT_TRUE(testfiles::WriteFile(game / "gfx@hero.png", "hero"));
  ASSERT_TRUE(testfiles::WriteFile(cwd / "me@x.com.txt", "mail"));
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(cwd.Path().c_str()), 0);
  std::string gamePath = game / "data.win";
  // Only once the game file is known to exist.
  Run({"-game", gamePath.c_str()});
  EXPECT_EQ(testfiles::ReadFile(game / "gfx@hero.png"), "hero");
  ASSERT_TRUE(testfiles::WriteFile(game / "data.win", "FORM"));
  Run({"-game", gamePath.c_str()});
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(testfiles::ReadFile(game / "gfx/hero.png"), "hero");
  EXPECT_EQ(testfiles::ReadFile(cwd / "me@x.com.txt"), "mail");
  EXPECT_FALSE(testfiles::Exists(cwd / "me"));
}

TEST_F(RunnerEntryTest, RelativeGamePathsBecomeFull) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  Run({"-game", "sub/../data.win"});
  ASSERT_EQ(g_record.gamePaths.size(), 1u);
  EXPECT_EQ(g_record.gamePaths[0], std::string(cwd) + "/data.win");
}

TEST(SchedulerResolution, PeriodsClampAndLowerTheSleepMargin) {
  g_SleepMargin.store(10);
  struct Case {
    int32_t asked, inForce, margin;
  } cases[] = {{5, 5, 5}, {20, 20, 10}, {0, -1, 10}, {-3, -1, 10}, {2000000, 1000000, 10}};
  for (const Case& c : cases) {
    SetSchedulerResolution(c.asked);
    EXPECT_EQ(SchedulerResolution_Get(), c.inForce) << c.asked;
    EXPECT_EQ(g_SleepMargin.load(), c.margin) << c.asked;
    SetSchedulerResolution(0);
    EXPECT_EQ(g_SleepMargin.load(), 10);
  }
}

int g_failProcessLevels = 0; // how many process levels fail, from the highest
int g_failThread = 0;

TEST(RunnerPriorities, FailuresArePrintedWithTheirErrorAndStartUpGoesOn) {
  struct Case {
    int processFailures, threadError;
    std::vector<const char*> lines;
  } cases[] = {
      {0,
       0,
       {"Attempting to use high process priority settings\n", "Set process priority to HIGH_PRIORITY_CLASS\n",
        "Set main thread priority to HIGHEST\n", "Registered with MMCSS 'Games' task\n",
        "Set MMCSS thread priority to CRITICAL\n"}},
      {1,
       0,
       {"!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x0000000d), trying "
        "ABOVE_NORMAL_PRIORITY_CLASS\n",
        "Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n"}},
      {2,
       1,
       {"!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x0000000d)\n",
        "!!! Couldn't set thread priority to HIGHEST (error: 0x00000001)\n"}},
  };
  for (const Case& c : cases) {
    g_console.clear();
    Console_SetHook([](const char* text) { g_console += text; });
    g_failProcessLevels = c.processFailures;
    g_failThread = c.threadError;
    Runner_RaisePriorities(
        [](ProcessPriority p) {
          return (p == ProcessPriority::High ? 1 : 2) <= g_failProcessLevels ? 13 : 0;
        },
        [](ThreadPriority) { return g_failThread; });
    Console_SetHook(nullptr);
    for (const char* line : c.lines)
      EXPECT_NE(g_console.find(line), std::string::npos) << line << g_console;
  }
}

} // namespace
