// Test entry: the test thread is the runner's main thread, the pools are on as in
// the runner, and console output stays quiet unless RUNNER_TEST_VERBOSE is set.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Function/Function_Resource.h"
#include "Runtime/Runtime.h"

int main(int argc, char** argv) {
  // Tests never open a window on the machine's display.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  Thread_MarkMain();
  Runtime_InstallPlatformReport();
  Function_Resource_InstallLookup();
  g_ThreadSafetyAbort = true;
  MemoryManager::EnablePools();
  if (!std::getenv("RUNNER_TEST_VERBOSE")) Console_SetStdout(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
