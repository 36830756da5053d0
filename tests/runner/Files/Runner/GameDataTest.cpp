// The game data loader over files built by the data writer: the container checks
// with their messages, the chunk dispatch (known chunks without a module are skipped,
// unknown ones fail the load), the header fields by format version, repeated loads in
// one process, the native game's binding, reading the file with options.ini beside
// it, and damaged files that must give an error and never read outside the image.
#include "Runner/GameData.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Base/GameClock.h"
#include "Base/Timing.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Code/MessageBox.h"
#include "Code/Script.h"
#include "Debug/Error.h"
#include "Object/GC.h"
#include "Object/ObjectResource.h"
#include "Room/Room.h"
#include "Runner/CommandLine.h"
#include "Runner/Options.h"
#include "IO/RunnerPaths.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "Variable/VariableRegistry.h"
#include "datawriter/DataWriter.h"
#include "platform/TempFolder.h"

namespace {

using namespace DataWriter;

// A small complete game: header, options, two objects, two scripts, a room.
void BuildGame(FormWriter& file, const Gen8Def& gen8 = Gen8Def{}) {
  BuildGEN8(file, gen8);
  OptnDef optn;
  optn.flags = 1ull << 29;
  optn.constants = {{"@@VersionMajor", "3"}, {"Greeting", "hello"}};
  BuildOPTN(file, optn);
  ObjectDef player;
  player.name = "obj_player";
  ObjectDef wall;
  wall.name = "obj_wall";
  wall.solid = true;
  BuildOBJT(file, {player, wall}, gen8.version);
  ScriptDef a{"scr_a", 0}, b{"scr_b", 1};
  BuildSCPT(file, {a, b});
  BuildGLOB(file, {});
  RoomDef room;
  room.name = "rm_start";
  room.instances = {RoomInstanceDef{}};
  room.creationOrder = {100001};
  BuildROOM(file, {room});
}

class GameDataTest : public ::testing::Test {
protected:
  // These games have no game code: the reset leaves none registered.
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }

  // Both passes, as start-up runs them; the main pass's result.
  bool Load(std::vector<uint8_t>& image) {
    m_headerOk = LoadGameDataHeader(image.data(), uint32_t(image.size()));
    return ProcessGameDataChunks(image.data(), uint32_t(image.size()));
  }

  bool m_headerOk = false;
};

TEST_F(GameDataTest, LoadsACompleteGameWithoutCodeChunks) {
  FormWriter file;
  Gen8Def gen8;
  gen8.gameName = "Hearth";
  gen8.displayName = "Hearth Deluxe";
  gen8.windowWidth = 1280;
  gen8.windowHeight = 720;
  gen8.lastInstanceId = 100050;
  gen8.roomOrder = {0};
  gen8.gameSpeed = 50.0f;
  BuildGame(file, gen8);
  std::vector<uint8_t> image = file.Build();

  ASSERT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_TRUE(m_headerOk);
  EXPECT_TRUE(g_GameHeader.read);
  EXPECT_STREQ(g_GameHeader.gameName, "Hearth");
  EXPECT_STREQ(g_GameHeader.displayName, "Hearth Deluxe");
  EXPECT_STREQ(g_GameHeader.configName, "Default");
  EXPECT_EQ(g_GameHeader.windowWidth, 1280);
  EXPECT_EQ(g_GameHeader.windowHeight, 720);
  EXPECT_TRUE(g_GameHeader.newFormat);
  EXPECT_EQ(g_GameHeader.roomOrder, std::vector<int32_t>{0});
  EXPECT_EQ(g_InstanceCounter, 100050);
  EXPECT_DOUBLE_EQ(g_GameClock.GetFPS(), 50.0);
  EXPECT_FALSE(g_GameHasCodeChunk);

  EXPECT_EQ(Object_FindByName("obj_wall"), 1);
  EXPECT_EQ(Script_FindByName("scr_b"), 1);
  EXPECT_TRUE(g_RunnerOptions.arrayCopyOnWrite);
  EXPECT_EQ(g_RunnerOptions.versionMajor, 3);
  EXPECT_STREQ(Options_FindConstant("Greeting"), "hello");

  // The string table holds every text of the file; each entry names its length.
  ASSERT_GT(g_StringCount, 0u);
  bool found = false;
  for (uint32_t i = 0; i < g_StringCount; ++i) {
    uint32_t at = g_StringTable[i];
    found |= std::strcmp(reinterpret_cast<const char*>(image.data() + at + 4), "rm_start") == 0;
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(IsInGameData(g_GameHeader.gameName));
  EXPECT_TRUE(g_GlobalObject != nullptr);
}

// The room order sits at a different offset for each format version; the header
// fields of later versions keep their defaults in older files.
TEST_F(GameDataTest, RoomOrderAndHeaderFieldsFollowTheFormatVersion) {
  for (uint8_t version : {7, 8, 9, 10, 11, 12, 13, 14, 15}) {
    FormWriter file;
    Gen8Def gen8;
    gen8.version = version;
    gen8.roomOrder = {2, 0, 1};
    gen8.displayName = "Shown";
    gen8.featureFlags = 4;
    gen8.windowWidth = 800;
    BuildGEN8(file, gen8);
    std::vector<uint8_t> image = file.Build();
    ASSERT_TRUE(Load(image)) << int(version) << ": " << GameData_LastError();
    EXPECT_EQ(g_GameHeader.version, version);
    EXPECT_EQ(g_GameHeader.roomOrder, (std::vector<int32_t>{2, 0, 1})) << int(version);
    EXPECT_EQ(g_GameHeader.windowWidth, version >= 8 ? 800 : 640) << int(version);
    EXPECT_STREQ(g_GameHeader.displayName, version >= 10 ? "Shown" : "Made with Hearthmill") << int(version);
    EXPECT_EQ(g_GameHeader.featureFlags, version >= 12 ? 4u : ~0ull) << int(version);
    EXPECT_EQ(g_GameHeader.newFormat, version >= 15) << int(version);
  }
}

TEST_F(GameDataTest, InAWindowClearsTheHeadersFullScreenFlag) {
  FormWriter file;
  Gen8Def gen8;
  gen8.optionFlags = GEN8_FULLSCREEN | GEN8_SIZEABLE;
  BuildGEN8(file, gen8);
  std::vector<uint8_t> image = file.Build();
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(g_GameHeader.optionFlags, GEN8_FULLSCREEN | GEN8_SIZEABLE);
  g_RunnerSettings.inAWindow = true;
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(g_GameHeader.optionFlags, uint32_t(GEN8_SIZEABLE));
}

// The three container errors, each with its message; the size error stops both
// passes before any chunk is read.
TEST_F(GameDataTest, ContainerErrorsAreReportedAndFailTheLoad) {
  struct Case {
    const char* what;
    FormWriter::Faults faults;
    const char* message; // the start of the reported text
    bool objectsLoaded;
  } cases[] = {
      {"FORM one byte short", {-1, "", 0}, "Error attempting to load wad file with unexpected size", false},
      {"FORM one byte long", {+1, "", 0}, "Error attempting to load wad file with unexpected size", false},
      {"unknown chunk", {0, "ZZZZ", 0}, "unknown Chunk ZZZZ:", true},
      // Bytes of the file reach the console escaped, never raw.
      {"unknown chunk of control bytes", {0, "\x1b[\\\x80", 0}, "unknown Chunk \\x1B[\\x5C\\x80:", true},
      {"truncated chunk", {0, "", 3}, "Error attempting to load wad file: chunk ", true},
  };
  for (const Case& c : cases) {
    FormWriter file;
    file.PlaceStrings(); // strings first, so the truncation cuts the last chunk, ROOM
    BuildGame(file);
    std::vector<uint8_t> image = file.Build(c.faults);
    Object_Free();
    Error_ClearState();
    bool ok = Load(image);
    EXPECT_FALSE(m_headerOk && ok) << c.what;
    EXPECT_EQ(std::strncmp(GameData_LastError(), c.message, std::strlen(c.message)), 0)
        << c.what << ": " << GameData_LastError();
    EXPECT_EQ(Object_FindByName("obj_player") == 0, c.objectsLoaded) << c.what;
  }

  // The size error is fatal and shown with its head: the game ends before its first
  // room, so the main pass reads nothing and has nothing of its own to fail.
  static int fatalCalls;
  fatalCalls = 0;
  ErrorFatalHook previous = Error_SetFatalHook([] { ++fatalCalls; });
  Error_ClearState();
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  std::vector<uint8_t> image = file.Build(FormWriter::Faults{-1, "", 0});
  EXPECT_TRUE(Load(image));
  EXPECT_FALSE(m_headerOk);
  Error_SetFatalHook(previous);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "Error attempting to load wad file with unexpected size %d szFORM %d\n", int(image.size()),
                int(image.size()) - 9);
  EXPECT_STREQ(GameData_LastError(), expected);
  EXPECT_EQ(fatalCalls, 1);
  std::string report = Error_LastReport();
  EXPECT_EQ(report.rfind("ERROR in action number ", 0), 0u) << report;
  EXPECT_NE(report.find(std::string(":\n") + expected), std::string::npos) << report;
  EXPECT_FALSE(g_GameHeader.read);
}

TEST_F(GameDataTest, ChunksOfModulesNotInTheRunnerAreSkippedUnknownOnesOfLengthZeroToo) {
  FormWriter file;
  BuildGame(file);
  for (const char* id : {"SOND", "TMLN", "SEQN", "EXTN"})
    file.AddChunk(id).U32(7);
  file.AddChunk("QQQQ"); // length 0: skipped without a look at its id
  std::vector<uint8_t> image = file.Build();
  EXPECT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_STREQ(GameData_LastError(), "");
}

// After an unknown chunk the pass goes on, so every later chunk is still loaded.
TEST_F(GameDataTest, AnUnknownChunkStillLetsTheRestLoad) {
  FormWriter file;
  file.AddChunk("ABCD").U32(1);
  BuildGame(file);
  std::vector<uint8_t> image = file.Build();
  EXPECT_FALSE(Load(image));
  EXPECT_EQ(Object_FindByName("obj_wall"), 1);
  uint32_t asInt = 'A' | 'B' << 8 | 'C' << 16 | uint32_t('D') << 24;
  EXPECT_EQ(std::string(GameData_LastError()), "unknown Chunk ABCD:" + std::to_string(int32_t(asInt)));
}

// The loader runs again over another file in the same process and keeps nothing of
// the first one.
TEST_F(GameDataTest, ALaterLoadReplacesTheEarlierGame) {
  FormWriter first;
  Gen8Def gen8;
  gen8.gameName = "First";
  BuildGame(first, gen8);
  std::vector<uint8_t> a = first.Build();
  ASSERT_TRUE(Load(a));

  FormWriter second;
  Gen8Def other;
  other.gameName = "Second";
  BuildGEN8(second, other);
  ObjectDef only;
  only.name = "obj_only";
  BuildOBJT(second, {only}, other.version);
  std::vector<uint8_t> b = second.Build();
  ASSERT_TRUE(Load(b));
  EXPECT_STREQ(g_GameHeader.gameName, "Second");
  EXPECT_EQ(Object_FindByName("obj_player"), -1);
  EXPECT_EQ(Object_FindByName("obj_only"), 0);
  EXPECT_EQ(Script_Count(), 0);
  EXPECT_TRUE(Options_FindConstant("Greeting") == nullptr);
  EXPECT_FALSE(g_RunnerOptions.arrayCopyOnWrite);
}

// Damaged files: every word of a valid file in turn replaced by values that make
// offsets, counts and lengths point outside the file. Each load must end with a
// result (under the sanitizers: without touching memory outside the image).
TEST_F(GameDataTest, DamagedWordsNeverLeadOutsideTheFile) {
  FormWriter file;
  Gen8Def gen8;
  gen8.roomOrder = {0};
  BuildGame(file, gen8);
  const std::vector<uint8_t> good = file.Build();
  int32_t failures = 0;
  for (size_t at = 0; at + 4 <= good.size(); at += 4) {
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFF0u, uint32_t(good.size()), uint32_t(good.size() - 1)}) {
      std::vector<uint8_t> bad = good;
      std::memcpy(bad.data() + at, &value, 4);
      failures += !Load(bad);
    }
  }
  EXPECT_GT(failures, 0);
  // Every prefix of the file, with the container length fixed up or not.
  for (size_t size = 0; size < good.size(); size += 3) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(size));
    Load(cut);
    EXPECT_FALSE(m_headerOk) << size;
    if (size >= 8) {
      uint32_t length = uint32_t(size - 8);
      std::memcpy(cut.data() + 4, &length, 4);
      Load(cut);
    }
  }
}

TEST_F(GameDataTest, StringTableEntriesOutsideTheFileFailTheHeaderPass) {
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  std::vector<uint8_t> image = file.Build();
  auto strg = file.Find("STRG");
  ASSERT_TRUE(strg.has_value());
  uint32_t outside = uint32_t(image.size() - 2); // its length word runs past the end
  std::memcpy(image.data() + strg->offset + 4, &outside, 4);
  EXPECT_FALSE(LoadGameDataHeader(image.data(), uint32_t(image.size())));
  EXPECT_NE(std::strstr(GameData_LastError(), "STRG"), nullptr) << GameData_LastError();
  EXPECT_EQ(g_StringTable, nullptr);
}

// The native game's records are bound around the chunk loop: variables by name,
// function records through Function_Find (a script name gives its script id), and
// each script's entry gets its script id. A record that binds to nothing fails the
// load, named in the report, once every other record is bound.
TEST_F(GameDataTest, BindsTheNativeGamesRecords) {
  VariableRegistryTestScope registry;
  NativeIdRecord hp{"hp", -1}, speed{"speed_x", -1};
  NativeIdRecord* variables[] = {&hp, &speed, nullptr};
  NativeIdRecord fnA{"scr_b", -1}, fnMissing{"no_such_function", -1};
  NativeIdRecord* functions[] = {&fnA, &fnMissing, nullptr};
  NativeIdRecord scriptA{"scr_a", -1}, scriptB{"scr_b", -1};
  NativeScriptEntry scripts[] = {{"ril_Script_scr_a", NativeFunction(), &scriptA},
                                 {"ril_Script_scr_b", NativeFunction(), &scriptB}};
  g_NativeGame = NativeGameLink{nullptr, 0, 1, 2, 2, variables, functions, scripts, nullptr};

  FormWriter file;
  BuildGame(file);
  std::vector<uint8_t> image = file.Build();
  EXPECT_FALSE(Load(image));
  EXPECT_STREQ(GameData_LastError(),
               "The game code names what the game does not have:\nfunction no_such_function\n");
  EXPECT_GE(hp.id, kFirstUserVariableId);
  EXPECT_GE(speed.id, kFirstUserVariableId);
  EXPECT_NE(hp.id, speed.id);
  EXPECT_STREQ(Variable_GetName(speed.id), "speed_x");
  EXPECT_EQ(fnA.id, kScriptIdBase + 1);
  EXPECT_EQ(fnMissing.id, -1);
  EXPECT_EQ(scriptA.id, kScriptIdBase + 0);
  EXPECT_EQ(scriptB.id, kScriptIdBase + 1);
}

// A VARI chunk (format 15) whose occurrence chain runs through a code blob: each
// operand's low 27 bits become the variable's id and the top bits stay; a chain that
// leaves the file is an error, not a stray write.
TEST_F(GameDataTest, VariableReferencesAreFixedUpInPlaceAndChainsAreChecked) {
  VariableRegistryTestScope registry;
  for (bool damaged : {false, true}) {
    FormWriter file;
    BuildGEN8(file, Gen8Def{});
    Chunk& blob = file.AddChunk("DAFL"); // skipped by the loader: a stand-in for bytecode
    blob.U32(0);
    blob.U32(0xA0000000u | 8); // operand: 8 bytes to the next occurrence
    blob.U32(0);
    blob.U32(damaged ? 0xA0000000u | 0x07FFFFF0u : 0xA0000000u);
    Chunk& vari = file.AddChunk("VARI");
    vari.U32(1);
    vari.U32(1);
    vari.U32(0);
    vari.String("my_var");
    vari.I32(0);
    vari.I32(-5); // global
    vari.U32(damaged ? 3 : 2);
    vari.Ref(blob.At(0));
    vari.Zeros(20); // the end of the list
    std::vector<uint8_t> image = file.Build();
    bool ok = Load(image);
    EXPECT_EQ(ok, !damaged) << GameData_LastError();
    auto placed = file.Find("DAFL");
    uint32_t first, second;
    std::memcpy(&first, image.data() + placed->offset + 4, 4);
    std::memcpy(&second, image.data() + placed->offset + 12, 4);
    int32_t id = Variable_FindUser("my_var");
    ASSERT_GE(id, kFirstUserVariableId);
    EXPECT_EQ(first, 0xA0000000u | (uint32_t(id) & 0x07FFFFFF));
    EXPECT_EQ(second, 0xA0000000u | (uint32_t(id) & 0x07FFFFFF));
  }
}

// A chain may patch over the NUL of the very name it resolves (here "ab" at the end
// of the file): the message about the chain's bad next step prints the name as it was
// checked, never reading on past the image.
TEST_F(GameDataTest, AChainPatchingItsOwnNameLeavesTheMessageBounded) {
  VariableRegistryTestScope registry;
  FormWriter file;
  file.PlaceStrings();
  BuildGEN8(file, Gen8Def{});
  BuildChainOverItsName(file);
  std::vector<uint8_t> image = file.Build();
  EXPECT_FALSE(Load(image));
  std::string error = GameData_LastError();
  size_t of = error.find(" of ");
  ASSERT_NE(of, std::string::npos) << error;
  EXPECT_EQ(error.substr(of + 6), " lies outside the game data") << error;
}

TEST_F(GameDataTest, AFunctionReferenceThatNamesNothingFailsWithExitCode1) {
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  Chunk& func = file.AddChunk("FUNC");
  func.U32(1);
  func.String("definitely_not_a_function");
  func.U32(0);
  func.U32(0);
  std::vector<uint8_t> image = file.Build();
  int32_t savedExit = g_ExitCode;
  EXPECT_FALSE(Load(image));
  EXPECT_STREQ(GameData_LastError(), "Error on load\nUnable to find function definitely_not_a_function\n");
  EXPECT_EQ(g_ExitCode, 1);
  g_ExitCode = savedExit;
}

// ---------------------------------------------------------------------------
// Reading the file

int32_t g_exitCodeSeen = -1;
std::string g_messageBoxText;

class RunnerLoadGameTest : public GameDataTest {
protected:
  void SetUp() override {
    GameDataTest::SetUp();
    g_exitCodeSeen = -1;
    g_messageBoxText.clear();
    m_previousExit = Exception_SetExitHook([](int32_t code) { g_exitCodeSeen = code; });
    MessageBox_SetHook([](const char* text) { g_messageBoxText = text; });
  }
  void TearDown() override {
    Exception_SetExitHook(m_previousExit);
    MessageBox_SetHook(nullptr);
    GameDataTest::TearDown();
  }
  ExitHook m_previousExit = nullptr;
};

TEST_F(RunnerLoadGameTest, ReadsTheFileAndAppliesOptionsIniBesideIt) {
  testfiles::TempFolder folder;
  FormWriter file;
  BuildGame(file);
  std::vector<uint8_t> image = file.Build();
  ASSERT_TRUE(testfiles::WriteFile(folder / "game.win", std::string(image.begin(), image.end())));
  ASSERT_TRUE(testfiles::WriteFile(folder / "options.ini", "[Windows]\nSleepMargin=7\n"));
  g_RunnerSettings.gamePath = folder / "game.win";
  g_RunnerSettings.sleepMarginGiven = false;

  ASSERT_TRUE(RunnerLoadGame());
  EXPECT_EQ(g_exitCodeSeen, -1);
  EXPECT_EQ(GameData_Size(), image.size());
  EXPECT_EQ(std::memcmp(GameData_Image(), image.data(), image.size()), 0);
  EXPECT_EQ(g_SleepMargin.load(), 7);
  EXPECT_EQ(g_WorkingDirectory, folder.Path() + "/");
  EXPECT_TRUE(LoadGameDataHeader(GameData_Image(), GameData_Size()));
  EXPECT_TRUE(LoadGameData());
  EXPECT_EQ(Object_FindByName("obj_player"), 0);
}

TEST_F(RunnerLoadGameTest, AMissingFileEndsWithCode1AndTheMessage) {
  testfiles::TempFolder folder;
  g_RunnerSettings.gamePath = folder / "nothing.win";
  EXPECT_FALSE(RunnerLoadGame());
  EXPECT_EQ(g_exitCodeSeen, 1);
  EXPECT_EQ(g_messageBoxText, "Unable to find game!!: " + (folder / "nothing.win"));

  // A device or a pipe is no game file: refused at once (read, it would never end or
  // would block the start-up for good).
  std::string pipe = folder / "pipe.win";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), pipe}) {
    g_exitCodeSeen = -1;
    g_RunnerSettings.gamePath = path;
    EXPECT_FALSE(RunnerLoadGame()) << path;
    EXPECT_EQ(g_exitCodeSeen, 1) << path;
    EXPECT_EQ(g_messageBoxText, "Unable to find game!!: " + path);
  }

  // No path at all in headless mode: no dialog, code 1.
  g_exitCodeSeen = -1;
  g_RunnerSettings.gamePath.clear();
  g_RunnerSettings.headless = true;
  EXPECT_FALSE(RunnerLoadGame());
  EXPECT_EQ(g_exitCodeSeen, 1);
}

TEST_F(RunnerLoadGameTest, DebugSymbolsBesideTheGameGiveEachCodeEntryItsRecord) {
  testfiles::TempFolder folder;
  FormWriter game;
  BuildGEN8(game, Gen8Def{});
  std::vector<uint8_t> image = game.Build();
  ASSERT_TRUE(testfiles::WriteFile(folder / "game.win", std::string(image.begin(), image.end())));

  FormWriter symbols;
  Chunk& dbgi = symbols.AddChunk("DBGI");
  dbgi.U32(3); // code entries 0..2
  dbgi.U32(1); // entry 0 -> record 1
  dbgi.U32(0); // entry 1 -> record 0
  dbgi.U32(9); // entry 2 -> out of range
  dbgi.U32(2); // two records
  uint32_t offsets = dbgi.Size();
  dbgi.Zeros(8);
  dbgi.PatchRef(offsets, dbgi.Here());
  dbgi.U32(0xAAAA);
  dbgi.PatchRef(offsets + 4, dbgi.Here());
  dbgi.U32(0xBBBB);
  std::vector<uint8_t> debug = symbols.Build();
  ASSERT_TRUE(testfiles::WriteFile(folder / "game.kxdebug", std::string(debug.begin(), debug.end())));
  g_RunnerSettings.gamePath = folder / "game.win";

  ASSERT_TRUE(RunnerLoadGame());
  auto word = [](const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  ASSERT_NE(DebugInfo_Get(0), nullptr);
  EXPECT_EQ(word(DebugInfo_Get(0)), 0xBBBBu);
  EXPECT_EQ(word(DebugInfo_Get(1)), 0xAAAAu);
  EXPECT_EQ(DebugInfo_Get(2), nullptr);
  EXPECT_EQ(DebugInfo_Get(3), nullptr);
  EXPECT_EQ(DebugInfo_Get(-1), nullptr);
}

} // namespace
