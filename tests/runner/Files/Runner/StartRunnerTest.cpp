// The start-up sequence: its step lines in order and on their consoles, the failure
// paths (no game file, data that does not load, a failed preparation, an end asked
// for before the first room), the splash on a device that draws, and the runner
// executable started with no game file.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "Code/Exception.h"
#include "Code/GameScript.h"
#include "Code/MessageBox.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Graphics/GLDevice.h"
#include "Graphics/RenderState.h"
#include "IO/Display.h"
#include "Window/MainWindow.h"
#include "framecapture/FrameCapture.h"
#include "support/HeadlessGL.h"
#include "Object/GC.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Run/MessagePump.h"
#include "Run/RoomSwitch.h"
#include "Runner/CommandLine.h"
#include "Runner/GameData.h"
#include "Runner/RunnerEntry.h"
#include "IO/FilePlaces.h"
#include "IO/RunnerPaths.h"
#include "Runner/StartRunner.h"
#include "datawriter/DataWriter.h"
#include "platform/TempFolder.h"
#include "platform/process/CrashHandler.h"
#include "platform/process/Process.h"
#include "platform/window/MessageQueue.h"

namespace {

// Every console line, tagged with its console: StartupLog and DebugConsole both
// write as debug consoles, so the tag tells debug from output.
std::string g_all;
std::vector<std::string> g_exits;
std::vector<std::string> g_boxes;

// The start-up hooks with no game code: these games run no native functions, and the
// test binary's other games declare names these files don't have.
StartupHooks NoGameCode() {
  StartupHooks hooks;
  hooks.registerGameCode = [] { GameCode_Register({__FILE__}); };
  return hooks;
}

// A game with the rooms (named, empty) in the room order given.
std::vector<uint8_t> GameFile(bool withUnknownChunk = false, const std::vector<const char*>& rooms = {},
                              const std::vector<int32_t>& roomOrder = {}) {
  DataWriter::FormWriter file;
  DataWriter::Gen8Def gen8;
  gen8.windowWidth = 800;
  gen8.windowHeight = 600;
  gen8.roomOrder = roomOrder;
  DataWriter::BuildGEN8(file, gen8);
  if (!rooms.empty()) {
    std::vector<DataWriter::RoomDef> defs;
    for (const char* name : rooms) {
      DataWriter::RoomDef def;
      def.name = name;
      defs.push_back(def);
    }
    DataWriter::BuildROOM(file, defs);
  }
  DataWriter::FormWriter::Faults faults;
  if (withUnknownChunk) faults.unknownChunk = "ZZZZ";
  return file.Build(faults);
}

// Positions of the lines in the log, in order; fails at the first one missing or out
// of order.
void ExpectInOrder(const std::string& log, const std::vector<const char*>& lines) {
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: \"" << line << "\"\nlog:\n" << log;
    at = found + std::string(line).size();
  }
}

class StartRunnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_all.clear();
    g_exits.clear();
    g_boxes.clear();
    g_RunnerSettings = RunnerSettings{};
    g_RunnerSettings.headless = true; // no dialog, no splash
    g_Running = false;
    g_PendingRoomChange = kRoomChangeNone;
    Error_ClearState();
    Startup_SetHooks(NoGameCode());
    Console_SetHook([](const char* text) { g_all += text; });
    // The step log prints only with a debug log file.
    Console_SetDebugOutputFile((m_folder / "debug.log").c_str());
    Exception_SetExitHook([](int32_t code) { g_exits.push_back(std::to_string(code)); });
    MessageBox_SetHook([](const char* text) { g_boxes.push_back(text); });
  }
  void TearDown() override {
    StartRunner_Shutdown();
    StartRunner_ResetRunGlobals();
    g_Running = false;
    Startup_SetHooks(StartupHooks{});
    MessageBox_SetHook(nullptr);
    Exception_SetExitHook(nullptr);
    Console_SetDebugOutputFile(nullptr);
    Console_SetHook(nullptr);
    g_RunnerSettings = RunnerSettings{};
    RunnerPaths_ResetRun();
  }
  // Writes the game file into the test's folder and makes it the one to run.
  void UseGame(const std::vector<uint8_t>& bytes) {
    std::string path = m_folder / "data.win";
    ASSERT_TRUE(testfiles::WriteFile(path, std::string(bytes.begin(), bytes.end())));
    g_RunnerSettings.gamePath = path;
    RunnerPaths_ResetRun();
  }
  testfiles::TempFolder m_folder;
  testfiles::ScopedEnv m_temp{"TMPDIR", m_folder.Path().c_str()}; // where the run's temporary folder goes
};

TEST_F(StartRunnerTest, StepLinesComeInOrderAndTheGameRuns) {
  UseGame(GameFile(false, {"rm_first"}, {0}));
  StartRunner();

  ExpectInOrder(g_all, {"Create Error Form\n",
                        "RunnerLoadGame: ",
                        "Get Resolution\n",
                        "Create Window\n",
                        "Init Graphics\n",
                        "GR_D3D_Init()\n",
                        "Tileset_InitTextures()\n",
                        "Sprite_InitTextures()\n",
                        "IO Init\n",
                        "Process Messages\n",
                        "Splash!\n",
                        "Start Frame\n",
                        "Part Create Textures\n",
                        "Debug Init Remote Interface\n",
                        "VM Init\n",
                        "Create Load Form\n",
                        "Do The Work\n",
                        "LoadGameData()\n",
                        "Variable_Global_Init()\n",
                        "PrepareGame()\n",
                        "Audio_Init()\n",
                        "Game_Prepare()\n",
                        "Script_Prepare() \n",
                        "TimeLine_Prepare() \n",
                        "Object_Prepare() \n",
                        "Room_Prepare() \n",
                        "Finished PrepareGame() \n",
                        "Run_Start\n",
                        "Done g_EffectsManager.Init()\n",
                        "Done RenderStateManager\n",
                        "Done ObjectLists\n",
                        "Done Extension_Initialize\n",
                        "About to startroom\n",
                        "**********************************.\nEntering main loop.\n"
                        "**********************************.\n"});
  EXPECT_EQ(g_all.find("Wallpaper Network\n"), std::string::npos) << "only in live-wallpaper mode";
  EXPECT_EQ(g_all.find("Failed to load the game"), std::string::npos);
  EXPECT_TRUE(g_Running);
  EXPECT_EQ(g_CurrentRoomIndex, 0);
  EXPECT_TRUE(g_exits.empty());
  EXPECT_EQ(g_Display.backBufferWidth, 800) << "the null back end takes the header's window size";
  EXPECT_NE(g_all.find("Graphics: -headless, no device (nothing is drawn)\n"), std::string::npos);
  // The run's temporary folder lives from the start-up to the shut-down.
  ASSERT_NE(TempDirectory_Get(), nullptr);
  std::string temp = TempDirectory_Get();
  EXPECT_EQ(temp.rfind(m_folder.Path() + "/", 0), 0u) << temp;
  EXPECT_TRUE(Directory_Exists(temp.c_str()));

  // The step names are StartupLog's: silent without a debug log file; the game's
  // milestones are OutputConsole's and always print.
  StartRunner_Shutdown();
  EXPECT_EQ(TempDirectory_Get(), nullptr);
  EXPECT_FALSE(Directory_Exists(temp.c_str()));
  StartRunner_ResetRunGlobals();
  g_Running = false;
  g_all.clear();
  Console_SetDebugOutputFile(nullptr);
  StartRunner();
  EXPECT_EQ(g_all.find("Create Error Form"), std::string::npos);
  EXPECT_EQ(g_all.find("Do The Work"), std::string::npos);
  EXPECT_EQ(g_all.find("LoadGameData()"), std::string::npos);
  ExpectInOrder(g_all,
                {"Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n", "Entering main loop.\n"});
}

TEST_F(StartRunnerTest, NoGameFileEndsInsideTheLoadWithCodeOne) {
  // The process normally ends inside RunnerLoadGame; with the exit path replaced the
  // start-up stops there.
  StartRunner();
  EXPECT_EQ(g_exits, std::vector<std::string>{"1"});
  ExpectInOrder(g_all, {"Create Error Form\n", "RunnerLoadGame: \n", "Failed to load the game\n"});
  EXPECT_EQ(g_all.find("Get Resolution"), std::string::npos);
  EXPECT_FALSE(g_Running);
}

TEST_F(StartRunnerTest, DataThatDoesNotLoadStopsBeforeThePreparation) {
  UseGame(GameFile(/*withUnknownChunk=*/true));
  StartRunner();
  ExpectInOrder(g_all,
                {"Do The Work\n", "LoadGameData()\n", "unknown Chunk ZZZZ", "Failed to load the game\n"});
  EXPECT_EQ(g_all.find("Variable_Global_Init()"), std::string::npos);
  EXPECT_EQ(g_all.find("Entering main loop."), std::string::npos);
  EXPECT_FALSE(g_Running);
}

// A container length that does not match the file is a fatal report with its head:
// start-up goes on, loads nothing and ends the game before the first room.
TEST_F(StartRunnerTest, AContainerOfTheWrongSizeEndsTheGameBeforeTheFirstRoom) {
  std::vector<uint8_t> bytes = GameFile(false, {"rm_first"}, {0});
  bytes.push_back(0);
  UseGame(bytes);
  StartRunner();
  ExpectInOrder(g_all, {"Get Resolution\n", "ERROR!!! :: ERROR in action number ",
                        "Error attempting to load wad file with unexpected size", "LoadGameData()\n",
                        "Run_Start\n", "Game ended before loading first room\n"});
  EXPECT_EQ(g_all.find("Failed to load the game"), std::string::npos);
  EXPECT_EQ(g_all.find("About to startroom"), std::string::npos);
  EXPECT_EQ(Room_Count(), 0);
  EXPECT_FALSE(g_Running);
  WindowMessage quit; // the fatal report's quit request: not left for the next test
  while (Message_Peek(&quit)) {
  }
}

// A window on which no device can be made (no GL context on the dummy driver): the
// start-up ends after "Init Graphics" with no message of its own.
TEST_F(StartRunnerTest, NoGraphicsDeviceEndsAfterInitGraphics) {
  UseGame(GameFile());
  g_RunnerSettings.headless = false;
  Window_SetBackend(Window_SdlBackend());
  Window_SetOpenGL(false);
  StartRunner();
  EXPECT_NE(Window_Handle(), nullptr);
  EXPECT_FALSE(GR_D3D_State().deviceExists);
  ExpectInOrder(g_all, {"Init Graphics\n", "GR_D3D_Init()\n"});
  EXPECT_EQ(g_all.find("Tileset_InitTextures"), std::string::npos);
  EXPECT_EQ(g_all.find("IO Init"), std::string::npos);
  EXPECT_EQ(g_all.find("Failed"), std::string::npos);
  EXPECT_FALSE(g_Running);
  Runtime_Reset(); // the window goes with the main window's state
  Window_SdlBackend()->release();
}

TEST_F(StartRunnerTest, AFailedPreparationShowsItsMessageAndTheGameNeverRuns) {
  using PrepareFn = bool (*)();
  struct Case {
    PrepareFn StartupHooks::*step;
    const char* message;
    const char* lastLine; // the last step line printed
  };
  const Case cases[] = {
      {&StartupHooks::scriptPrepare, "Failed to compile the scripts.", "Script_Prepare() \n"},
      {&StartupHooks::timelinePrepare, "Failed to compile the actions in the time lines.",
       "TimeLine_Prepare() \n"},
      {&StartupHooks::sequencesPrepare, "Failed to prepare Sequences", "Room_Prepare() \n"},
  };
  UseGame(GameFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    g_all.clear();
    g_boxes.clear();
    StartupHooks hooks = NoGameCode();
    hooks.*c.step = [] { return false; };
    Startup_SetHooks(hooks);
    StartRunner();
    EXPECT_EQ(g_boxes, std::vector<std::string>{c.message});
    ExpectInOrder(g_all, {"PrepareGame()\n", c.lastLine});
    EXPECT_EQ(g_all.find("Finished PrepareGame()"), std::string::npos);
    EXPECT_EQ(g_all.find("Run_Start"), std::string::npos);
    EXPECT_FALSE(g_Running);
    StartRunner_Shutdown();
    StartRunner_ResetRunGlobals();
  }
}

TEST_F(StartRunnerTest, StartGameHonoursARequestMadeBeforeTheFirstRoom) {
  UseGame(GameFile(false, {"rm_a", "rm_b"}, {1, 0}));
  StartRunner();
  ASSERT_TRUE(g_Running);

  // An end asked for during start-up: no room is entered and the game stops.
  for (int32_t request : {kRoomChangeEndGame, kRoomChangeEndAfterError}) {
    g_all.clear();
    g_Running = true;
    g_PendingRoomChange = request;
    EXPECT_TRUE(StartGame(false));
    EXPECT_NE(g_all.find("Game ended before loading first room\n"), std::string::npos);
    EXPECT_EQ(g_all.find("About to startroom"), std::string::npos);
    EXPECT_FALSE(g_Running);
  }
  // None, or a restart: the first room of the room order.
  for (int32_t request : {kRoomChangeNone, kRoomChangeRestart}) {
    EndGame();
    g_PendingRoomChange = request;
    EXPECT_TRUE(StartGame(request == kRoomChangeRestart));
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone);
  }
  // A failed extension set-up stops before any room.
  EndGame();
  StartupHooks hooks = NoGameCode();
  hooks.extensionsInit = [] { return false; };
  Startup_SetHooks(hooks);
  g_all.clear();
  EXPECT_FALSE(StartGame(false));
  EXPECT_EQ(g_all.find("Done Extension_Initialize"), std::string::npos);
  EXPECT_EQ(g_CurrentRoomIndex, -1);
  // Run_Start then leaves the game not running: there is no room to run frames in.
  g_Running = false;
  Run_Start();
  EXPECT_FALSE(g_Running);
}

// The runner's own loop with the installed stages: a headless run loads and starts
// the game, runs no frame, shuts down and leaves nothing of the run behind; a restart
// request of the running game enters its first room again.
TEST_F(StartRunnerTest, TheInstalledStagesRunAHeadlessGameAndRestartIt) {
  UseGame(GameFile(false, {"rm_only"}, {0}));
  RunnerLoopHooks previous = Runner_GetLoopHooks();
  StartRunner_InstallLoopHooks();
  std::string gamePath = g_RunnerSettings.gamePath;
  const char* args[] = {"runner", "-headless", "-normalprocesspriority", "-game", gamePath.c_str()};
  EXPECT_EQ(Runner_Main(5, args), 0);
  Runner_SetLoopHooks(previous);
  Crash_Uninstall();
  // What the run's set-up chose for the process stays with this test.
  GC_SetHeadless(false);
  g_ErrorOptions = ErrorOptions();
  std::setlocale(LC_ALL, "C");
  ExpectInOrder(g_all, {"Create Error Form\n", "About to startroom\n", "Entering main loop.\n"});
  EXPECT_EQ(Run_Room, nullptr) << "the shut-down lets go of the room";
  EXPECT_EQ(Room_Count(), 0);
  EXPECT_EQ(GameData_Image(), nullptr);
  EXPECT_EQ(g_GlobalObject, nullptr);

  // game_restart: the frame driver ends the game and the restart stage starts it again.
  g_all.clear();
  g_RunnerSettings.gamePath = gamePath;
  StartRunner();
  ASSERT_EQ(g_CurrentRoomIndex, 0);
  g_PendingRoomChange = kRoomChangeRestart;
  EXPECT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(g_CurrentRoomIndex, 0);
  EXPECT_NE(Run_Room, nullptr);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone);
  size_t first = g_all.find("About to startroom\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(g_all.find("About to startroom\n", first + 1), std::string::npos);
  Game_SetRestartHook(nullptr);
}

TEST(SplashLetterbox, KeepsTheImagesAspectRatio) {
  struct Case {
    float W, H, w, h;
    SplashRect expected;
  } cases[] = {
      {1600, 900, 800, 600, {200, 0, 1400, 900}}, // margins of 0.125 of the width each side
      {800, 600, 1600, 900, {0, 75, 800, 525}},   // a wider image: margins above and below
      {640, 480, 320, 240, {0, 0, 640, 480}},     // the same shape fills the window
      {640, 0, 320, 240, {0, 0, 640, 0}},         // no height: no margins
      {640, 480, 320, 0, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SplashRect r = Splash_Letterbox(c.W, c.H, c.w, c.h);
    EXPECT_FLOAT_EQ(r.left, c.expected.left) << c.W << "x" << c.H;
    EXPECT_FLOAT_EQ(r.top, c.expected.top) << c.W << "x" << c.H;
    EXPECT_FLOAT_EQ(r.right, c.expected.right) << c.W << "x" << c.H;
    EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom) << c.W << "x" << c.H;
  }
}

// The start-up on a display: the main window takes the GL device and the splash is
// drawn through it, letter-boxed, five frames over about two seconds.
class StartRunnerOnDisplay : public StartRunnerTest {
protected:
  void SetUp() override {
    headlessgl::KeepGLDriversLoaded();
    m_driver.emplace("SDL_VIDEODRIVER", "offscreen");
    StartRunnerTest::SetUp();
    g_RunnerSettings.headless = false;
    Window_SetBackend(Window_SdlBackend());
  }
  void TearDown() override {
    StartRunnerTest::TearDown();
    Runtime_Reset(); // the device goes before its window
    Window_SdlBackend()->release();
    m_driver.reset();
  }
  std::optional<testfiles::ScopedEnv> m_driver;
};

TEST_F(StartRunnerOnDisplay, TheSplashShowsFiveFramesThroughTheDevice) {
  DataWriter::FormWriter file;
  DataWriter::Gen8Def gen8;
  gen8.windowWidth = 128;
  gen8.windowHeight = 64;
  DataWriter::BuildGEN8(file, gen8);
  UseGame(file.Build());

  // Without "splash.png" beside the game: no splash frame and no splash time.
  auto start = std::chrono::steady_clock::now();
  StartRunner();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4 * kSplashHoldMs));
  ASSERT_TRUE(GR_D3D_State().deviceExists) << "the main window takes the GL device";
  EXPECT_EQ(GR_D3D_Window(), Window_Handle());
  EXPECT_EQ(g_Display.backBufferWidth, 128);
  StartRunner_Shutdown();
  EXPECT_FALSE(GR_D3D_State().deviceExists) << "released at shut-down";
  StartRunner_ResetRunGlobals();
  g_Running = false;

  // A 4 x 4 red image: a square in the middle of the 128 x 64 window.
  framecapture::Frame image;
  image.width = image.height = 4;
  for (int32_t i = 0; i < 16; ++i) image.rgba.insert(image.rgba.end(), {255, 0, 0, 255});
  ASSERT_TRUE(framecapture::WritePng(m_folder / "splash.png", image));
  start = std::chrono::steady_clock::now();
  StartRunner();
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(GR_D3D_State().deviceExists);
  EXPECT_GE(elapsed, std::chrono::milliseconds(4 * kSplashHoldMs));
  EXPECT_FALSE(Graphics_GetTextureFilter()) << "the filter setting comes back";
  framecapture::Frame shown = framecapture::ReadWindow(128, 64);
  EXPECT_EQ(shown.At(31, 32) & 0xFFFFFFu, 0u);
  EXPECT_EQ(shown.At(32, 32) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(shown.At(95, 0) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(shown.At(96, 32) & 0xFFFFFFu, 0u);
}

// The executable beside the test binary (build/runner/runner).
std::string RunnerExecutable() {
  std::string self = Process_ExecutablePath();
  size_t slash = self.rfind('/');
  std::string build = self.substr(0, slash == std::string::npos ? 0 : slash);
  slash = build.rfind('/');
  return build.substr(0, slash == std::string::npos ? 0 : slash) + "/runner/runner";
}

TEST(RunnerExecutable, WithNoGameFileStartsLogsAndExitsWithCodeOne) {
  std::string runner = RunnerExecutable();
  ASSERT_TRUE(testfiles::Exists(runner)) << runner;
  testfiles::TempFolder folder;
  std::string out = folder / "out.txt";
  // The shell only redirects the output; the runner gets its arguments unchanged.
  std::vector<std::string> args = {"sh",
                                   "-c",
                                   "cd \"$1\" && shift && exec \"$@\" >\"$0\" 2>&1",
                                   out,
                                   folder.Path(),
                                   runner,
                                   "-debugoutput",
                                   folder / "debug.log"};
  int pid = 0;
  ASSERT_EQ(Process_Spawn("/bin/sh", args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, &pid), 0);
  int code = -1;
  int waited = Process_Wait(pid, 20000, &code);
  if (waited != 0) {
    kill(pid, SIGKILL);
    Process_Wait(pid, -1, &code);
  }
  ASSERT_EQ(waited, 0) << "the runner did not end within the time limit";
  EXPECT_EQ(code, 1);
  std::string text = testfiles::ReadFile(out);
  ExpectInOrder(text, {"Hearthmill v2026.0.0.23", "Setting scheduler resolution to 1\n",
                       "Create Error Form\n", "RunnerLoadGame: \n"});
  EXPECT_EQ(text.find("Get Resolution"), std::string::npos);
}

} // namespace
