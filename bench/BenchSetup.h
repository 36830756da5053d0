// What every benchmark executable does before its first benchmark: the main thread
// marked, platform reports routed, the memory manager's pools on, the console quiet,
// and the benchmark library's own arguments read. False: an argument was not understood.
#pragma once

#include <benchmark/benchmark.h>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Runtime/Runtime.h"

inline bool Bench_Start(int* argc, char** argv) {
  Thread_MarkMain();
  Runtime_InstallPlatformReport();
  MemoryManager::EnablePools();
  Console_SetStdout(false);
  benchmark::Initialize(argc, argv);
  return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}
