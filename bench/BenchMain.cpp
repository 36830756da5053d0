// Entry point of the benchmark executable: the calling thread is the runner's main
// thread and the pools are on, as in the runner; console output stays quiet.
#include <benchmark/benchmark.h>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

int main(int argc, char** argv) {
  Thread_MarkMain();
  MemoryManager::EnablePools();
  Console_SetStdout(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
