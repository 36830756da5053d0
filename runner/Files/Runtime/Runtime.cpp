// One reset for the whole runtime: each subsystem's own reset, called in dependency
// order (rooms, then the collector, then the tables and the hooks). Each reset lives
// beside the state it resets; this file only knows the order.
#include "Runtime/Runtime.h"

#include "Base/SharedRunnerBlock.h"
#include "Base/Timing.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/MessageBox.h"
#include "Code/Method.h"
#include "Code/RValue.h"
#include "Code/Script.h"
#include "Code/ValueText.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsTables.h"
#include "IO/Unzip.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Debug/EventNames.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_FileIO.h"
#include "Function/Function_Http.h"
#include "Function/Function_Ini.h"
#include "Graphics/DisplayReset.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Present.h"
#include "Graphics/GLProgram.h"
#include "Graphics/Shader.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "Graphics/GLState.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextDraw.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/VertexFormat.h"
#include "IO/AsyncRequest.h"
#include "IO/FilePlaces.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "Base/Random.h"
#include "Networking/Rollback.h"
#include "Object/CollisionTree.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectLists.h"
#include "Object/ObjectResource.h"
#include "Particle/ParticleSystem.h"
#include "Path/MotionGrid.h"
#include "Path/MotionPlan.h"
#include "Path/Path.h"
#include "Platform/JobManager.h"
#include "Platform/Report.h"
#include "Room/Camera.h"
#include "Room/EffectsManager.h"
#include "Room/Layer.h"
#include "UI/UILayer.h"
#include "Room/TilemapCollision.h"
#include "Run/CollisionEvents.h"
#include "Run/FrameDriver.h"
#include "Run/GameChange.h"
#include "Run/MessagePump.h"
#include "Run/RoomDraw.h"
#include "Run/RoomSwitch.h"
#include "Run/SaveGame.h"
#include "Run/StepOrder.h"
#include "Buffer/BufferAsync.h"
#include "Buffer/BufferTable.h"
#include "Runner/CommandLine.h"
#include "Runner/GameData.h"
#include "Runner/Options.h"
#include "Runner/RunnerEntry.h"
#include "Runner/TextureData.h"
#include "IO/RunnerPaths.h"
#include "Runner/StartRunner.h"
#include "Sprite/Font.h"
#include "Sprite/ImageCodecs.h"
#include "Sprite/Sprite.h"
#include "Support/ValueCompare.h"
#include "Variable/InstanceSource.h"
#include "Variable/VariableAccess.h"
#include "Variable/Variable_BuiltIn.h"
#include "Time/TimeSource.h"
#include "Window/Keyboard.h"
#include "Window/MainWindow.h"
#include "Window/WindowOps.h"
#include "Window/WindowCoords.h"
#include "KXAL/src/KXAL.h"
#include "Run/WindowMessage.h"

namespace {
// The platform's texts reach the same consoles and the same error funnel as the
// runner's own.
void ReportFromPlatform(PlatformReportKind kind, const char* text) {
  switch (kind) {
  case PlatformReportKind::Debug:
    DebugConsole->Output("%s", text);
    return;
  case PlatformReportKind::Output:
    OutputConsole->Output("%s", text);
    return;
  case PlatformReportKind::Error:
    Error_Report("%s", text);
    return;
  }
}
} // namespace

void Runtime_InstallPlatformReport() { Platform_SetReportHook(ReportFromPlatform); }

void Runtime_SetChecks(bool on) {
  g_RuntimeChecks = on;
  DsGrid_SetChecked(on);
}

void Runtime_Reset() {
  // What other threads reported is dropped with the rest of the error state below.
  // The particle records go before the rooms (whose layers hold their elements) and
  // the shape textures while the device exists.
  Particles_ResetState();
  // The rooms go first, while the object lists their instances use still exist.
  RoomSwitch_ResetState();
  Camera_ResetState(); // their script structs leave the container before the collector runs
  TimeSources_ResetState(); // their callback proxies leave the container first
  UILayer_ResetState(); // its items name elements that the layer reset frees
  Layer_ResetState();
  EffectsManager_ResetState(); // records only: its objects go with the collector, surfaces with theirs
  DeferredChanges_ResetState();
  CollisionEvents_ResetState();
  Path_FreeAll();
  MotionGrid_FreeAll();
  MotionPlan_ResetState();
  ObjectLists_Free();
  // The data structures and scripts hold values: they go before the collector runs.
  // Request threads stop and their contexts go before the maps they hold.
  Unzip_ResetState(); // zip work on workers ends before the request list goes
  Async_ResetState();
  BufferAsync_ResetState();
  DsTables_ResetState();
  Buffer_ResetState();
  Script_Free();

  // The collector lets go of the global object and the caches it kept alive, frees
  // everything, and starts over.
  GC_ReleaseGlobals();
  Method_ResetState();
  Instance_ForgetPrototype();
  GC_CollectAll();
  GC_ResetState();
  Nursery_ResetState();

  // The game's tables.
  Object_Free();
  Sprite_Free();
  TextDraw_ResetState(); // the default font gives its texture back while the table exists
  Font_ResetState();
  ImageCodecs_ResetState();
  Background_Free();
  CollisionTree_ResetState();
  GameData_Free();
  Code_ResetState();
  Function_FreeTable(); // a game load fills it again when it is empty

  // Variable access, values and their texts.
  VariableAccess_ResetState();
  InstanceSource_ResetState();
  ValueCompare_ResetState();
  ArrayOwner_ResetState();
  ValueText_ResetState();
  Random_ResetState();
  Rollback_ResetState();

  // The frame loop, the start-up and the process's settings and hooks.
  Step_ResetState();
  FrameDriver_ResetState();
  SaveGame_ResetState();
  Timing_ResetState();
  MessagePump_ResetState();
  Options_ResetState();
  CommandLine_ResetState();
  RunnerPaths_ResetRun();
  SaveArea_Reset();
  IniBuiltins_ResetState();
  FileBuiltins_ResetState();
  HttpBuiltins_ResetState();
  FilePlaces_ResetState();
  Startup_SetHooks(StartupHooks{});
  Runner_SetLoopHooks(RunnerLoopHooks{});
  Game_SetChangeExitHook(nullptr);
  RoomDraw_ResetState();
  Surface_ResetState(); // records only: their textures go with the table
  TextureData_ResetState(); // the table's textures go while their device exists
  TextureTable_ResetState();
  GLDevice_ResetState(); // before the windows: its context lives on one
  VertexBatch_ResetState(); // the device released their GL objects
  Shader_ResetState(); // its records name device programs
  GLProgram_ResetState();
  VertexFormat_ResetState();
  GLState_ResetState();
  RenderState_ResetState();
  Transforms_ResetState();
  Present_ResetState();
  DisplayReset_ResetState();
  GraphicsFrontEnd_ResetState();
  DrawColour_ResetState();
  Shapes_ResetState();
  MessageBox_SetHook(nullptr);
  EventNames_ResetState();
  JobManager_ResetState();
  TextureGroups_ResetState(); // after the jobs: none still reads a request's data
  MainWindow_ResetState();
  WindowOps_ResetState();
  SharedRunnerBlock_ResetState();
  WindowMessage_ResetState();
  Input_ResetState();
  Display_ResetState();
  WindowCoords_ResetState();
  Keyboard_ResetState();
  BuiltinVariables_ResetState();
  KXAL_ResetState(); // the audio library: its tables, device layer and platform slots

  // Errors last: the resets above may have reported.
  Exception_ResetState();
  Error_ResetState();
  Console_ResetState();
  Runtime_InstallPlatformReport();
}
