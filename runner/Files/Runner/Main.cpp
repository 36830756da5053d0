// The runner executable: marks the main thread, turns the memory pools on, wires the
// runner's loop stages to the start-up sequence and the frame driver, and hands the
// process to the runner's entry loop.
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Runner/RunnerEntry.h"
#include "Runner/StartRunner.h"
#include "Function/Function_Resource.h"
#include "Runtime/Runtime.h"

int main(int argc, char** argv) {
  Thread_MarkMain();
  Runtime_InstallPlatformReport();
  Function_Resource_InstallLookup();
  MemoryManager::EnablePools();
  StartRunner_InstallLoopHooks();
  return Runner_Main(argc, argv);
}
