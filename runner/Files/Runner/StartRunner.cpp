// The start-up sequence and the runner's stage wiring. The order of the steps and
// their log lines are fixed; steps whose modules are not part of the runner yet run
// through StartupHooks, so each keeps its place and its line until its module plugs
// in. The error form and the load form have no visible effect on this platform.
#include "Runner/StartRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "Base/CRC32.h"
#include "Base/GameClock.h"
#include "Base/Timing.h"
#include "Code/Exception.h"
#include "Code/GameScript.h"
#include "Code/MessageBox.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Function/Function_FileIO.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/RenderState.h"
#include "Graphics/Shapes.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Graphics/VertexBatch.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectLists.h"
#include "Particle/ParticleSystem.h"
#include "Path/MotionGrid.h"
#include "Path/Path.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Time/TimeSource.h"
#include "Variable/Variable_BuiltIn.h"
#include "Window/Keyboard.h"
#include "Window/MainWindow.h"
#include "Window/WindowCoords.h"
#include "Platform/Thread.h"
#include "Room/Camera.h"
#include "Room/EffectsManager.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Run/CollisionEvents.h"
#include "Run/FrameDriver.h"
#include "Run/InputEvents.h"
#include "Run/MessagePump.h"
#include "Run/RoomSwitch.h"
#include "Run/StepOrder.h"
#include "Run/Views.h"
#include "Runner/CommandLine.h"
#include "Runner/GameData.h"
#include "Runner/Options.h"
#include "Runner/RunnerEntry.h"
#include "IO/FilePlaces.h"
#include "IO/RunnerPaths.h"
#include "UI/UILayer.h"
#include "Variable/VariableAccess.h"
#include "platform/files/Files.h"
#include "platform/window/MessageQueue.h"

int64_t g_StartWallClock = 0;

namespace {

StartupHooks g_hooks;

template <typename... A, typename... B> void Call(void (*hook)(A...), B... args) {
  if (hook) hook(args...);
}
// A prepare step with nothing to prepare succeeds.
bool Succeeds(bool (*step)()) { return !step || step(); }

// The splash: the file's bytes, read once, and the texture made from them once.
struct SplashState {
  std::string bytes;
  bool bytesRead = false;
  int32_t texture = -1;
  bool decoded = false;
} g_splash;

bool HaveDevice() { return GR_D3D_State().deviceExists; }

std::string SplashPath() { return std::string(Game_GetDirectory()) + "splash.png"; }

// Everything from the graphics device to the splash; false when there is no device
// (the game then never runs).
bool OpenDisplay() {
  StartupLog->Output("Create Window\n");
  Window_Create(g_GameHeader.windowWidth, g_GameHeader.windowHeight);
  StartupLog->Output("Init Graphics\n");
  if (!Graphics_Init()) return false;
  StartupLog->Output("IO Init\n");
  IO_Init();
  IO_ResetPorts();
  StartupLog->Output("Process Messages\n");
  ProcessMessages();

  StartupLog->Output("Splash!\n");
  // Only a device shows the splash: the null back end has nothing to show it on.
  if (!g_RunnerSettings.headless && HaveDevice() && Splash_Available()) {
    bool linear = Graphics_GetTextureFilter();
    Graphics_SetTextureFilter(true);
    for (int32_t i = 0; i < kSplashFrames; ++i) {
      Graphics_BeginFrame();
      Draw_Clear(0xFF000000u);
      Splash_DrawFrame(i);
      Graphics_EndFrame(true);
      ProcessMessages();
    }
    Graphics_SetTextureFilter(linear);
    Splash_DrawFrame(-1);
    IO_Shutdown();
    Keyboard_ReleaseSimulatedKeys(); // no key the game pressed stays held
  }
  return true;
}

// What a fatal error does once shown: the room change that ends the game, and the
// quit request.
void EndGameAfterFatalError() {
  g_PendingRoomChange = kRoomChangeEndAfterError;
  Runner_QuitNow();
}

void StartRunnerSteps() {
  Thread_MarkMain();
  StartupLog->Output("Create Error Form\n");
  // From here on a fatal error (a game file whose container is wrong, say) ends the
  // game: the start-up goes on and stops before the first room.
  Error_SetFatalHook(EndGameAfterFatalError);
  // The job manager's workers start with their first job. The memory manager's lock
  // and its tag table exist from static initialisation.
  JobManager_Create();
  TextureLoadManager_Create();
  BuiltinImages_Register(BuiltinImages_Table());
  Particles_Init();

  // The native game's tables are registered first: RunnerLoadGame takes them into
  // g_NativeGame and the main pass binds its functions once SCPT is loaded.
  if (g_hooks.registerGameCode)
    g_hooks.registerGameCode();
  else
    GameCode_Register();
  if (!RunnerLoadGame()) {
    // Only reached when the exit path returned (the process normally ends inside).
    DebugConsole->Output("Failed to load the game\n");
    return;
  }
  g_StartWallClock = int64_t(std::time(nullptr));

  StartupLog->Output("Get Resolution\n");
  LoadGameDataHeader(GameData_Image(), GameData_Size());
  // Named after the game, so made once the header gave its name.
  TempDirectory_Create();
  if (!OpenDisplay()) return;

  StartupLog->Output("Start Frame\n");
  Graphics_BeginFrame();
  StartupLog->Output("Part Create Textures\n");
  ParticleShapes_CreateTextures();
  StartupLog->Output("Debug Init Remote Interface\n");
  StartupLog->Output("VM Init\n");
  Call(g_hooks.resetBreakpoints);
  if (g_RunnerSettings.wallpaper) {
    StartupLog->Output("Wallpaper Network\n");
    Call(g_hooks.wallpaperLink);
  }
  StartupLog->Output("Create Load Form\n");
  StartupLog->Output("Do The Work\n");
  std::srand(unsigned(std::time(nullptr)));
  CRC32_InitTable();

  if (!LoadGameData()) {
    DebugConsole->Output("Failed to load the game\n");
    return;
  }
  OutputConsole->Output("Variable_Global_Init()\n");
  Variable_Global_Init();
  OutputConsole->Output("PrepareGame()\n");
  if (PrepareGame()) {
    OutputConsole->Output("Run_Start\n");
    Run_Start();
    Call(g_hooks.queueAudioStatus);
  }

  const char* lastError = nullptr;
  int32_t errors = g_hooks.animationErrors ? g_hooks.animationErrors(&lastError) : 0;
  if (errors > 0) {
    char last[1024];
    std::snprintf(last, sizeof last, "%s", lastError ? lastError : "");
    Error_Report(
        "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
        errors, last);
  }
}

// The restart request of a running game (game_restart); as at the first start, a
// game whose extensions fail has no room to run frames in.
void RestartGame() {
  if (!StartGame(true)) g_Running = false;
}

bool InitSystems() {
  const RunnerSettings& s = g_RunnerSettings;
  // Settings the switches chose for modules that read them from their own state.
  g_ErrorOptions.headless = s.headless;
  g_ErrorOptions.showErrorBoxes = !s.noErrors;
  GC_SetHeadless(s.headless);
  g_ActivationChangeSet.Clear();
  g_RelinkList.Clear();
  TimeSources_Init();
  Variable_BuiltIn_Init();
  ScoreState_Reset();
  Draw_InitCircleTable();
  // Without a display the runner still runs: the queue carries posted messages.
  if (!s.headless && !Events_Init())
    DebugConsole->Output("No system event source: window and input events are not received\n");
  return true;
}

// One pass of the main loop: errors other threads handed over are shown first.
void RunOneFrame() {
  Error_ShowPending();
  Run_MainLoopTickHook();
}

} // namespace

void Startup_SetHooks(const StartupHooks& hooks) { g_hooks = hooks; }
const StartupHooks& Startup_GetHooks() { return g_hooks; }

void StartRunner() {
  try {
    StartRunnerSteps();
  } catch (const KXRILException& e) {
    Exception_HandleUncaught(e);
  }
}

bool Graphics_Init() {
  StartupLog->Output("GR_D3D_Init()\n");
  int32_t width = g_GameHeader.windowWidth, height = g_GameHeader.windowHeight;
  WindowHandle window = Window_Handle();
  if (g_RunnerSettings.headless || !window) {
    // The null back end: every drawing call keeps its bookkeeping and draws nothing.
    DebugConsole->Output(g_RunnerSettings.headless ? "Graphics: -headless, no device (nothing is drawn)\n"
                                                   : "Graphics: no display, no device (nothing is drawn)\n");
  } else {
    // The header's option bits are the screen flags' bits (full screen, vsync, filtering, aspect).
    if (!GR_D3D_Init(window, width, height, g_GameHeader.optionFlags) || !HaveDevice()) return false;
    width = GR_D3D_State().swapWidth, height = GR_D3D_State().swapHeight;
  }
  g_Display.backBufferWidth = width;
  g_Display.backBufferHeight = height;
  g_Display.keepAspect = (g_GameHeader.optionFlags & GEN8_KEEP_ASPECT) != 0;
  StartupLog->Output("Tileset_InitTextures()\n");
  Call(g_hooks.initTilesetTextures);
  StartupLog->Output("Sprite_InitTextures()\n");
  Call(g_hooks.initSpriteTextures);
  Call(g_hooks.finishTextures);
  return true;
}

bool Splash_Available() {
  std::string path = SplashPath();
  return Files_Exists(path.c_str()) && !Files_IsFolder(path.c_str());
}

SplashRect Splash_Letterbox(float windowWidth, float windowHeight, float imageWidth, float imageHeight) {
  SplashRect rect{0.0f, 0.0f, windowWidth, windowHeight};
  if (windowHeight == 0.0f || imageHeight == 0.0f) return rect;
  float r = windowWidth / windowHeight;
  float t = imageWidth / imageHeight;
  if (r > t) {
    float b = (1.0f - t / r) / 2.0f;
    rect.left = windowWidth * b;
    rect.right = windowWidth * (1.0f - b);
  } else if (r < t) {
    float c = (1.0f - r / t) / 2.0f;
    rect.top = windowHeight * c;
    rect.bottom = windowHeight * (1.0f - c);
  }
  return rect;
}

void Splash_DrawFrame(int32_t frame) {
  if (frame == -1) {
    g_splash.bytes.clear();
    g_splash.bytes.shrink_to_fit();
    g_splash.bytesRead = false;
    Texture_Unload(g_splash.texture);
    g_splash.texture = -1;
    g_splash.decoded = false;
    return;
  }
  if (!HaveDevice() || !Splash_Available()) return;
  if (!g_splash.bytesRead) {
    g_splash.bytesRead = true;
    if (FILE* f = std::fopen(SplashPath().c_str(), "rb")) {
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        g_splash.bytes.append(buffer, n);
      std::fclose(f);
    }
  }
  if (!g_splash.decoded && !g_splash.bytes.empty() && g_splash.bytes.size() <= UINT32_MAX) {
    g_splash.decoded = true;
    // The texture takes its image over, so it gets a block of its own.
    auto* blob = static_cast<uint8_t*>(MEM_ALLOC(g_splash.bytes.size()));
    std::memcpy(blob, g_splash.bytes.data(), g_splash.bytes.size());
    g_splash.texture = Texture_CreateFromImage(blob, uint32_t(g_splash.bytes.size()));
    if (g_splash.texture < 0) MEM_FREE(blob);
  }
  // Bytes that are no image draw nothing and hold nothing: there is no splash to show.
  CTexture* texture = g_splash.texture >= 0 ? Texture_Get(g_splash.texture, false, true, true, false) : nullptr;
  if (!texture || texture->width <= 0 || texture->height <= 0) return;

  const GRDeviceState& device = GR_D3D_State();
  float width = float(device.swapWidth), height = float(device.swapHeight);
  SplashRect rect = Splash_Letterbox(width, height, float(texture->width), float(texture->height));
  Graphics_SetViewport(0, 0, device.swapWidth, device.swapHeight);
  Graphics_SetView(0.0f, 0.0f, width, height, 0.0f);
  Graphics_DrawTexture(g_splash.texture, 0.0f, 0.0f, rect.left, rect.top,
                       (rect.right - rect.left) / float(texture->width),
                       (rect.bottom - rect.top) / float(texture->height), 0.0f, 0xFFFFFF, 1.0f);
  VertexBuilder_Flush();
  // Four holds after the first frame keep the splash up about two seconds in all.
  if (frame > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kSplashHoldMs));
}

bool PrepareGame() {
  OutputConsole->Output("Audio_Init()\n");
  Call(g_hooks.audioInit);
  OutputConsole->Output("Game_Prepare()\n");
  Game_Prepare();

  using PrepareFn = bool (*)();
  struct PrepareStep {
    const char* line; // null: the step prints nothing
    PrepareFn StartupHooks::*step;
    const char* failure;
  };
  static const PrepareStep kSteps[] = {
      {"Script_Prepare() \n", &StartupHooks::scriptPrepare, "Failed to compile the scripts."},
      {"TimeLine_Prepare() \n", &StartupHooks::timelinePrepare,
       "Failed to compile the actions in the time lines."},
      // Objects and rooms have nothing to prepare.
      {"Object_Prepare() \n", nullptr, nullptr},
      {"Room_Prepare() \n", nullptr, nullptr},
      {nullptr, &StartupHooks::sequencesPrepare, "Failed to prepare Sequences"},
  };
  for (const PrepareStep& s : kSteps) {
    if (s.line) OutputConsole->Output("%s", s.line);
    if (s.step && !Succeeds(g_hooks.*s.step)) {
      ShowMessageBox(s.failure);
      return false;
    }
  }
  Call(g_hooks.saveRenderStates);
  OutputConsole->Output("Finished PrepareGame() \n");
  return true;
}

void Game_Prepare() {
  g_RunnerOptions.drawColour = g_RunnerOptions.defaultDrawColour;
  // A game file that gives no speed leaves the clock as it is.
  if (g_GameHeader.gameSpeed > 0.0f) g_GameClock.SetFPS(g_GameHeader.gameSpeed);
  Call(g_hooks.resetGameGlobals);
  Call(g_hooks.setWindowCursor, g_RunnerOptions.showCursor);
  Call(g_hooks.applyInterpolation);
}

void Run_Start() {
  if (!g_Running) {
    g_Running = true;
    // A game whose extensions failed has no room to run frames in.
    if (!StartGame(false)) g_Running = false;
  }
  FrameTiming& t = g_FrameTiming;
  int64_t now = Timing_Time();
  t.debuggerPause = false;
  t.frameStart = now;
  t.secondStart = now;
  t.framesThisSecond = 0;
  t.fpsReal = 0;
  ProcessMessages();
  OutputConsole->Output("**********************************.\n");
  OutputConsole->Output("Entering main loop.\n");
  OutputConsole->Output("**********************************.\n");
  t.frameEnd = Timing_Time();
  if (!g_GameHeader.debugOff)
    Call(g_hooks.startProfiler, g_RunnerSettings.profileDumpFile.c_str(),
         g_RunnerSettings.profileDumpSeconds);
}

bool StartGame(bool restarting) {
  g_EffectsManager.Init();
  OutputConsole->Output("Done g_EffectsManager.Init()\n");
  Call(g_hooks.restoreRenderStates);
  OutputConsole->Output("Done RenderStateManager\n");
  ObjectLists_Init((g_GameHeader.featureFlags & kFeatureCollisionPairs) != 0);
  OutputConsole->Output("Done ObjectLists\n");
  if (!Succeeds(g_hooks.extensionsInit)) return false;
  OutputConsole->Output("Done Extension_Initialize\n");
  if (restarting) UILayers_Reset();
  Room_ResizeRunTime(Room_Count());

  // A first start lets go of every carried instance (and empties the carried list); a
  // restart keeps those on UI layers.
  if (Persistent_CarriedCount() > 0) {
    OutputConsole->Output("Doing Persistent Instances\n");
    Persistent_Release(restarting);
    OutputConsole->Output("Done Persistent Instances\n");
  }

  int32_t room = g_PendingRoomChange;
  if (room == kRoomChangeEndGame || room == kRoomChangeEndAfterError) {
    DebugConsole->Output("Game ended before loading first room\n");
    g_Running = false;
    return true;
  }
  if (room == kRoomChangeRestart || room == kRoomChangeNone) room = Room_First();
  g_PendingRoomChange = kRoomChangeNone; // taken: a request from here on is the new room's
  OutputConsole->Output("About to startroom\n");
  StartRoom(room, true);
  if (g_PendingRoomChange >= 0) SwitchRoom(g_PendingRoomChange);

  Call(g_hooks.reportMemory);
  return true;
}

RunnerLoopHooks StartRunner_LoopHooks() {
  RunnerLoopHooks hooks;
  hooks.initSystems = InitSystems;
  hooks.startRunner = StartRunner;
  hooks.mainLoopTick = RunOneFrame;
  hooks.endGame = EndGame;
  hooks.shutdown = StartRunner_Shutdown;
  hooks.resetRunGlobals = StartRunner_ResetRunGlobals;
  return hooks;
}

void StartRunner_InstallLoopHooks() {
  Runner_SetLoopHooks(StartRunner_LoopHooks());
  Game_SetRestartHook(RestartGame);
  CollisionEvents_InstallHook();
  Layer_InstallStepHooks();
  AsyncEvents_InstallHook();
  InputEvents_InstallHooks();
  Camera_InstallHooks([] { return g_FrameTiming.frameCount; });
  Views_InstallPortCameras();
}

void StartRunner_Shutdown() {
  // What other threads reported during the run is recorded before the modules go.
  Error_ShowPending();
  Error_SetFatalHook(nullptr);
  Splash_DrawFrame(-1);
  FileTables_CloseAll(); // binary files a script left open are written
  Particles_Shutdown();
  // A headless run (or one that never ended its game) still has its rooms: they go
  // while the object lists their Clean Up events may use still exist; the instances
  // go to the collector.
  Persistent_FreeAll();
  Room_Free();
  Layer_FreeDetached(); // UI layers a room let go of
  Path_FreeAll();
  MotionGrid_FreeAll();
  Ds_FreeAll(); // the data structures hold values: they go before the collector runs
  Room_SetCurrent(nullptr);
  g_CurrentRoomIndex = -1;
  g_FirstRoomEntered = false;
  ObjectLists_Free();
  // The time sources let go of their callbacks while the object container exists.
  TimeSources_Shutdown();
  // The collector lets go of the global object and its container; the caches that
  // those kept alive go with them before the final collection.
  GC_ReleaseGlobals();
  Method_ResetCaches();
  Instance_ForgetPrototype();
  GC_CollectAll();
  GC_Reset();
  GameData_Free();
  Graphics_Shutdown(); // the device goes before its window
  Window_Destroy();
  Events_Shutdown();
  TempDirectory_Remove();
}

void StartRunner_ResetRunGlobals() {
  Method_ResetCaches();
  Instance_ForgetPrototype();
  Error_ClearState();
  g_PendingRoomChange = kRoomChangeNone;
  FrameDriver_Reset();
}
