// The command line: tokens, quoting, the switches with and without values, unknown
// switches, the per-parse resets, the argument limits and the banner.
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "Base/Timing.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Runner/CommandLine.h"
#include "Runtime/Runtime.h"

namespace {

std::string g_console;

class CommandLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    g_console.clear();
    Console_SetHook([](const char* text) { g_console += text; });
  }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(CommandLineTest, SwitchTable) {
  using S = const RunnerSettings&;
  struct Case {
    const char* gamePathBefore; // the default game file found beside the runner
    const char* line;
    std::function<void(S)> check;
  } cases[] = {
      {"", "runner -game \"/my games/hearth mill/data.win\"",
       [](S s) { EXPECT_EQ(s.gamePath, "/my games/hearth mill/data.win"); }},
      {"", "runner -game /g/data.win -debug", [](S s) { EXPECT_FALSE(s.debug); }},
      {"/beside/data.win", "runner -debug", [](S s) { EXPECT_FALSE(s.debug); }},
      {"", "runner -debug",
       [](S s) {
         EXPECT_TRUE(s.debug);
         EXPECT_EQ(s.audioDebugMask, 0x40000002u);
         EXPECT_EQ(s.debugViewMask, 0x40000002u);
       }},
      {"", "runner -debug -audiodebug", [](S s) { EXPECT_EQ(s.audioDebugMask, 0x40000012u); }},
      {"", "runner -monitor 2",
       [](S s) {
         EXPECT_EQ(s.monitorMode, MONITOR_NUMBERED);
         EXPECT_EQ(s.monitorIndex, 2);
       }},
      {"", "runner -monitor main",
       [](S s) {
         EXPECT_EQ(s.monitorMode, MONITOR_MAIN);
         EXPECT_EQ(s.monitorIndex, -1);
       }},
      {"", "runner -monitor span", [](S s) { EXPECT_EQ(s.monitorMode, MONITOR_SPAN); }},
      {"", "runner -unknown -Game x -noaudio",
       [](S s) {
         EXPECT_TRUE(s.noAudio);
         EXPECT_EQ(s.gamePath, ""); // switches are case-sensitive
       }},
      {"", "runner -dir -noaudio", [](S s) { EXPECT_FALSE(s.noAudio); }}, // -dir takes the next argument
      {"", "runner -game", [](S s) { EXPECT_EQ(s.gamePath, ""); }},       // value missing: no change
      {"", "runner -profiledump prof.txt 30",
       [](S s) {
         EXPECT_EQ(s.profileDumpFile, "prof.txt");
         EXPECT_EQ(s.profileDumpSeconds, 30);
       }},
      {"", "runner -sleepmargin 4",
       [](S s) {
         EXPECT_EQ(g_SleepMargin.load(), 4);
         EXPECT_TRUE(s.sleepMarginGiven);
       }},
      {"", "runner -fullminidump -minidumpdir \"/tmp/dumps dir\"",
       [](S s) {
         EXPECT_TRUE(s.crashHandling);
         EXPECT_TRUE(s.fullMinidump);
         EXPECT_EQ(s.minidumpFolder, "/tmp/dumps dir");
       }},
      {"", "runner -headless",
       [](S s) {
         EXPECT_TRUE(s.headless);
         EXPECT_TRUE(s.crashHandling);
         EXPECT_FALSE(s.fullMinidump);
       }},
      {"", "runner -exit ../other/data.win -record rec.bin -oldexec -normalprocesspriority",
       [](S s) {
         EXPECT_EQ(s.returnGamePath, "../other/data.win");
         EXPECT_TRUE(s.record);
         EXPECT_EQ(s.recordFile, "rec.bin");
         EXPECT_FALSE(s.executeCode);
         EXPECT_FALSE(s.highPriority);
       }},
      {"", "runner -novb -manualvsync -steam -wallpaper -nodirectinput -trace -ext -noerrors -inawindow",
       [](S s) {
         EXPECT_EQ(s.vertexBufferChoice, 2);
         EXPECT_TRUE(s.vertexBufferGiven && s.manualVsync && s.manualVsyncGiven && s.steam && s.wallpaper &&
                     s.noDirectInput && s.trace && s.skipExtensions && s.noErrors && s.inAWindow);
       }},
      {"", "runner -jsonErrors", [](S s) { EXPECT_TRUE(s.jsonErrors && g_JsonErrors); }},
  };
  for (const Case& c : cases) {
    g_RunnerSettings = RunnerSettings{};
    g_RunnerSettings.gamePath = c.gamePathBefore;
    ProcessCommandLine(c.line);
    SCOPED_TRACE(c.line);
    c.check(g_RunnerSettings);
  }
}

TEST_F(CommandLineTest, EachParseResetsItsSettingsAndPrintsTheBanner) {
  g_RunnerSettings.noAudio = true;
  g_RunnerSettings.executeCode = false;
  g_RunnerSettings.record = true;
  g_RunnerSettings.headless = true; // not one of the per-parse settings
  ProcessCommandLine(nullptr);
  EXPECT_FALSE(g_RunnerSettings.noAudio);
  EXPECT_TRUE(g_RunnerSettings.executeCode);
  EXPECT_FALSE(g_RunnerSettings.record);
  EXPECT_TRUE(g_RunnerSettings.headless);
  EXPECT_EQ(CommandLine_ArgumentCount(), 0);
  EXPECT_NE(g_console.find("\n***************************************\n *     Hearthmill v2026.0.0.23    *\n"
                           "***************************************\n"),
            std::string::npos)
      << g_console;
}

TEST_F(CommandLineTest, TheArgumentListKeepsEveryTokenUpToTheLimit) {
  ProcessCommandLine("  runner\t-game \"a b\"c  \"\" last ");
  ASSERT_EQ(CommandLine_ArgumentCount(), 5);
  const char* expected[] = {"runner", "-game", "a bc", "", "last"};
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_STREQ(CommandLine_Argument(i), expected[i]);
  EXPECT_EQ(CommandLine_Argument(5), nullptr);
  EXPECT_EQ(CommandLine_Argument(-1), nullptr);

  // 150 tokens: the list keeps 100, but switches further on still apply.
  std::string line = "runner";
  for (int i = 1; i < 149; ++i)
    line += " x" + std::to_string(i);
  line += " -noaudio";
  ProcessCommandLine(line.c_str());
  EXPECT_EQ(CommandLine_ArgumentCount(), kMaxArguments);
  EXPECT_STREQ(CommandLine_Argument(99), "x99");
  EXPECT_TRUE(g_RunnerSettings.noAudio);
}

TEST_F(CommandLineTest, AnOverlongArgumentIsCutWithoutSpillingIntoTheNext) {
  std::string path(5000, 'p');
  std::string line = "runner -game " + path + " -noaudio";
  ProcessCommandLine(line.c_str());
  EXPECT_EQ(g_RunnerSettings.gamePath, std::string(kArgumentBufferSize - 1, 'p'));
  EXPECT_TRUE(g_RunnerSettings.noAudio);
}

TEST_F(CommandLineTest, NextArgumentWalksTheLine) {
  const char* line = " -a \"b c\"";
  int32_t p = NextArgument(0, line);
  EXPECT_EQ(p, 3);
  EXPECT_STREQ(CommandLine_CurrentArgument(), "-a");
  p = NextArgument(p, line);
  EXPECT_EQ(p, 9);
  EXPECT_STREQ(CommandLine_CurrentArgument(), "b c");
  p = NextArgument(p, line);
  EXPECT_EQ(p, 9);
  EXPECT_STREQ(CommandLine_CurrentArgument(), "");
}

} // namespace
