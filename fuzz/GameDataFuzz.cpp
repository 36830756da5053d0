// libFuzzer target of the game data loader: both passes over the input as start-up
// runs them, then the state reset that lets the next input load from scratch. A
// malformed file must end in a report and a false result; a crash, a sanitizer
// finding or a script exception escaping the loader is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/GameClock.h"
#include "Code/CodeRecord.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Object/GC.h"
#include "Object/ObjectResource.h"
#include "Path/Path.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Runner/GameData.h"
#include "Runner/Options.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "Variable/VariableRegistry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Thread_MarkMain();
  Runtime_InstallPlatformReport();
  MemoryManager::EnablePools();
  Console_SetStdout(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  // The passes fix references up in place: they get their own writable copy.
  std::vector<uint8_t> image(data, data + size);
  {
    // Names registered from one input never reach the next.
    VariableRegistryTestScope registry;
    LoadGameDataHeader(image.data(), uint32_t(image.size()));
    ProcessGameDataChunks(image.data(), uint32_t(image.size()));
  }
  GameData_Free();
  Room_Free(); // the templates and their layers
  Path_FreeAll();
  Object_Free();
  Code_FreeTable(); // the records went with their objects; only the slots remain
  Script_Init();
  Sprite_Free();
  Options_Reset();
  g_InstanceCounter = 99999;
  g_GameClock.SetFixedSpeed(0.0);
  Error_ClearState();
  // Reports made error structs, and loaders made objects: the collector frees them, so
  // memory stays flat over any number of inputs.
  GC_CollectAll();
  return 0;
}
