// The runner executable: marks the main thread, turns the memory pools on and hands
// the process to the runner's entry loop.
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Runner/RunnerEntry.h"

int main(int argc, char** argv) {
  Thread_MarkMain();
  MemoryManager::EnablePools();
  RunnerLoopHooks hooks;
  hooks.startRunner = [] { OutputConsole->Output("No game data loader yet: nothing to run.\n"); };
  Runner_SetLoopHooks(hooks);
  return Runner_Main(argc, argv);
}
