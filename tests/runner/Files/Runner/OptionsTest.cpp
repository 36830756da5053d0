// Runner options: the OPTN flags and constants, the reset before the main pass, and
// options.ini with the switches that take precedence over it.
#include "Runner/Options.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Base/IniFile.h"
#include "Base/Timing.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/RValue.h"
#include "Debug/Error.h"
#include "Object/Instance.h"
#include "Runner/CommandLine.h"
#include "Runtime/Runtime.h"
#include "datawriter/DataWriter.h"

namespace {

using DataWriter::OptnDef;

class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }

  bool Load(const OptnDef& def) {
    DataWriter::FormWriter file;
    DataWriter::BuildOPTN(file, def);
    m_image = file.Build();
    auto placed = file.Find("OPTN");
    return OPTN_Load(
        GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, "OPTN"});
  }

  static IniFile Ini(const char* text) {
    IniFile ini;
    ini.ParseText(std::string(text));
    return ini;
  }

  std::vector<uint8_t> m_image;
};

// Each flag bit reaches its setting, and the settings other modules own are set in
// those modules; inverted bits work the other way round.
TEST_F(OptionsTest, FlagBitsReachTheirSettings) {
  struct Case {
    uint32_t bit;
    bool RunnerOptions::*setting;
    bool whenSet;
    bool* global; // the owning module's copy, when there is one
  } cases[] = {
      {0, &RunnerOptions::fullScreen, true, nullptr},
      {4, &RunnerOptions::showCursor, true, nullptr},
      {9, &RunnerOptions::fullScreenSwitching, true, nullptr},
      {15, &RunnerOptions::pauseWhenInactive, true, nullptr},
      {21, &RunnerOptions::everyErrorFatal, true, &g_ErrorOptions.everyErrorFatal},
      {27, &RunnerOptions::collisionCompatibility, true, &g_CollisionCompatibility},
      {28, &RunnerOptions::unconfinedFiles, true, nullptr},
      {29, &RunnerOptions::arrayCopyOnWrite, true, &g_ArrayCopyOnWrite},
      {30, &RunnerOptions::jsonStrictParsing, false, nullptr},
      {31, &RunnerOptions::strictNumberParse, false, &g_StrictNumberParse},
      {32, &RunnerOptions::methodOtherIsCaller, false, &g_MethodOtherIsCaller},
      {33, &RunnerOptions::audioThrowOnError, false, nullptr},
      {34, &RunnerOptions::instanceOption, true, nullptr},
      {36, &RunnerOptions::cursorPolling, true, nullptr},
  };
  for (const Case& c : cases) {
    for (bool set : {true, false}) {
      OptnDef def;
      def.flags = set ? 1ull << c.bit : 0;
      ASSERT_TRUE(Load(def)) << c.bit;
      bool expected = set == c.whenSet;
      EXPECT_EQ(g_RunnerOptions.*c.setting, expected) << "bit " << c.bit << " set " << set;
      if (c.global) {
        EXPECT_EQ(*c.global, expected) << "bit " << c.bit << " set " << set;
      }
    }
  }
  Options_Reset();
  OptnDef offsets;
  offsets.flags = 1ull << 35;
  ASSERT_TRUE(Load(offsets));
  EXPECT_EQ(g_RunnerOptions.drawOffsetX, 1.0f);
  ASSERT_TRUE(Load(OptnDef{}));
  EXPECT_EQ(g_RunnerOptions.drawOffsetX, 0.0f);
  EXPECT_EQ(g_RunnerOptions.drawOffsetY, 0.0f);
}

TEST_F(OptionsTest, InAWindowAndWallpaperModeClearTheirBits) {
  OptnDef def;
  def.flags = 1ull << 0 | 1ull << 28;
  g_RunnerSettings.inAWindow = true;
  g_RunnerSettings.wallpaper = true;
  ASSERT_TRUE(Load(def));
  EXPECT_FALSE(g_RunnerOptions.fullScreen);
  EXPECT_FALSE(g_RunnerOptions.unconfinedFiles);
  EXPECT_EQ(g_RunnerOptions.flags, 0u);
}

TEST_F(OptionsTest, ALayoutVersionOtherThan2IsIgnoredAndTheOldLayoutOnlyEmptiesConstants) {
  OptnDef v3;
  v3.layoutVersion = 3;
  v3.flags = 1ull << 29;
  v3.constants = {{"k", "v"}};
  EXPECT_FALSE(Load(v3));
  EXPECT_FALSE(g_RunnerOptions.arrayCopyOnWrite);
  EXPECT_FALSE(g_ArrayCopyOnWrite);
  EXPECT_EQ(Options_FindConstant("k"), nullptr);

  OptnDef kept;
  kept.constants = {{"k", "v"}};
  ASSERT_TRUE(Load(kept));
  EXPECT_STREQ(Options_FindConstant("k"), "v");
  OptnDef old;
  old.marker = 0;
  EXPECT_TRUE(Load(old));
  EXPECT_EQ(Options_FindConstant("k"), nullptr);
}

TEST_F(OptionsTest, NamedConstantsSetTheirSettingsAndTheRestAreKept) {
  g_RunnerSettings.sleepMarginGiven = true; // the chunk still wins: it is read later
  g_SleepMargin.store(1);
  OptnDef def;
  def.windowColour = 0x123456;
  def.constants = {
      {"@@SleepMargin", "4"},  {"@@DrawColour", "0xFF8000"}, {"@@VersionMajor", "1"}, {"@@VersionMinor", "2"},
      {"@@VersionBuild", "3"}, {"@@VersionRevision", "4"},   {"Publisher", "Kexo"},   {"Empty", ""}};
  ASSERT_TRUE(Load(def));
  const RunnerOptions& o = g_RunnerOptions;
  EXPECT_EQ(g_SleepMargin.load(), 4);
  EXPECT_EQ(o.drawColour, 0xFF8000u);
  EXPECT_EQ(o.defaultDrawColour, 0xFF8000u);
  EXPECT_EQ(o.windowColour, 0x123456u);
  EXPECT_EQ(o.versionMajor * 1000 + o.versionMinor * 100 + o.versionBuild * 10 + o.versionRevision, 1234);
  EXPECT_EQ(o.constantNames, (std::vector<std::string>{"Publisher", "Empty"}));
  EXPECT_EQ(o.constantValues, (std::vector<std::string>{"Kexo", ""}));

  // The same colour in decimal and in octal.
  for (const char* text : {"16744448", "077700000"}) {
    OptnDef colour;
    colour.constants = {{"@@DrawColour", text}};
    ASSERT_TRUE(Load(colour));
    EXPECT_EQ(g_RunnerOptions.drawColour, 0xFF8000u) << text;
  }
}

// A constant whose text lies outside the file is reported and nothing is taken.
TEST_F(OptionsTest, AConstantOutsideTheFileIsAnErrorAndChangesNothing) {
  OptnDef def;
  def.flags = 1ull << 29;
  def.constants = {{"a", "b"}};
  DataWriter::FormWriter file;
  DataWriter::BuildOPTN(file, def);
  m_image = file.Build();
  auto placed = file.Find("OPTN");
  uint32_t outside = uint32_t(m_image.size() + 100);
  std::memcpy(m_image.data() + placed->offset + 64, &outside, 4);
  GameDataChunk chunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, "OPTN"};
  EXPECT_THROW(OPTN_Load(chunk), KXRILException);
  EXPECT_FALSE(g_RunnerOptions.arrayCopyOnWrite);
  EXPECT_EQ(Options_FindConstant("a"), nullptr);
}

TEST_F(OptionsTest, ResetTurnsErrorBoxesBackOnAndForgetsTheGamesSettings) {
  OptnDef def;
  def.flags = 1ull << 29 | 1ull << 31 | 1ull << 15;
  def.constants = {{"k", "v"}};
  ASSERT_TRUE(Load(def));
  g_ErrorOptions.showErrorBoxes = false; // -noerrors
  Options_Reset();
  EXPECT_TRUE(g_ErrorOptions.showErrorBoxes);
  EXPECT_FALSE(g_RunnerOptions.pauseWhenInactive);
  EXPECT_TRUE(g_RunnerOptions.showCursor);
  EXPECT_TRUE(g_RunnerOptions.fullScreenSwitching);
  EXPECT_EQ(g_RunnerOptions.windowColour, 0xFFFFFFu);
  EXPECT_EQ(Options_FindConstant("k"), nullptr);
  EXPECT_FALSE(g_ArrayCopyOnWrite);
  EXPECT_TRUE(g_StrictNumberParse);
}

TEST_F(OptionsTest, IniWindowsKeysYieldToTheirSwitches) {
  RunnerSettings& s = g_RunnerSettings;
  s.sleepMarginGiven = s.vertexBufferGiven = s.manualVsyncGiven = false;
  s.vertexBufferChoice = 0;
  s.manualVsync = false;
  IniFile ini = Ini("[Windows]\nSleepMargin=-5\nVertexBufferMethod=2\nAlternateSyncMethod=1\n");
  Options_ApplyIni(&ini);
  EXPECT_EQ(g_SleepMargin.load(), 0);
  EXPECT_EQ(s.vertexBufferChoice, 2);
  EXPECT_TRUE(s.manualVsync);

  IniFile seven = Ini("[Windows]\nVertexBufferMethod=7\nSleepMargin=3\n");
  Options_ApplyIni(&seven);
  EXPECT_EQ(s.vertexBufferChoice, 2);
  EXPECT_EQ(g_SleepMargin.load(), 3);

  // With the switches given the file is not read for them.
  s.sleepMarginGiven = s.vertexBufferGiven = s.manualVsyncGiven = true;
  s.vertexBufferChoice = 1;
  s.manualVsync = false;
  g_SleepMargin.store(12);
  Options_ApplyIni(&ini);
  EXPECT_EQ(g_SleepMargin.load(), 12);
  EXPECT_EQ(s.vertexBufferChoice, 1);
  EXPECT_FALSE(s.manualVsync);
  Options_ApplyIni(nullptr);
  EXPECT_EQ(g_SleepMargin.load(), 12);
}

TEST_F(OptionsTest, IniDefaultKeysDebugTraceAndOrientation) {
  RunnerSettings& s = g_RunnerSettings;
  IniFile on = Ini("[DEFAULT]\nDebug=1\nTrace=2\nOrientLandscape=False\nOrientLandscapeFlipped=TrueX\n"
                   "OrientPortrait=Falsey\nOrientPortraitFlipped=0\n");
  Options_ApplyIni(&on);
  EXPECT_TRUE(s.debug);
  EXPECT_EQ(s.audioDebugMask, kDebugMask);
  EXPECT_TRUE(s.trace);
  EXPECT_FALSE(g_RunnerOptions.orientLandscape);
  EXPECT_TRUE(g_RunnerOptions.orientLandscapeFlipped);
  EXPECT_FALSE(g_RunnerOptions.orientPortrait); // longer than 5 characters
  EXPECT_FALSE(g_RunnerOptions.orientPortraitFlipped);

  // "True" is not a number: Debug and Trace read it as off.
  IniFile words = Ini("[DEFAULT]\nDebug=True\nTrace=True\nOrientPortraitFlipped=Falsey\nOrientPortrait=1\n");
  Options_ApplyIni(&words);
  EXPECT_FALSE(s.debug);
  EXPECT_FALSE(s.trace);
  EXPECT_FALSE(g_RunnerOptions.orientPortraitFlipped); // atoi of "Falsey"
  EXPECT_TRUE(g_RunnerOptions.orientPortrait);
}

std::vector<std::pair<std::string, std::string>> g_preGraphicsCalls;

TEST_F(OptionsTest, PreGraphicsInitRunsForEverySectionThatNamesALibrary) {
  g_preGraphicsCalls.clear();
  Options_SetPreGraphicsInitHook(
      [](const char* library, const char* argument) { g_preGraphicsCalls.emplace_back(library, argument); });
  IniFile ini =
      Ini("[b]\nPreGraphicsInitFile=first.so\nPreGraphicsInitArg=x\n[a]\nPreGraphicsInitFile=second.so\n"
          "[c]\nPreGraphicsInitArg=orphan\n");
  Options_ApplyIni(&ini);
  EXPECT_EQ(g_preGraphicsCalls,
            (std::vector<std::pair<std::string, std::string>>{{"first.so", "x"}, {"second.so", ""}}));
}

} // namespace
