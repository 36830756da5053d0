// The graphics benchmarks' process: a hidden OpenGL window on SDL's offscreen driver,
// made on a reset runtime, the scene the benchmark opens on it, the run, and the
// window's release. Returns the process's exit code.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "BenchSetup.h"
#include "Runtime/Runtime.h"
#include "platform/window/Window.h"

inline int Bench_RunOnGLWindow(int argc, char** argv, const char* name, bool (*openScene)(WindowHandle window)) {
  if (!Bench_Start(&argc, argv)) return 1;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Runtime_Reset();
  PlatformWindowDesc desc;
  desc.title = name;
  desc.width = 64;
  desc.height = 48;
  desc.opengl = true;
  WindowHandle window = Window_SdlBackend()->create(desc);
  int code = 0;
  if (!window || !openScene(window)) {
    fprintf(stderr, "%s: no OpenGL device on the offscreen driver\n", name);
    code = 1;
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  Runtime_Reset();
  if (window) Window_SdlBackend()->destroy(window);
  Window_SdlBackend()->release();
  benchmark::Shutdown();
  return code;
}
