// The GL benchmarks' shared frame: a 64 x 48 window on SDL's offscreen driver with the
// OpenGL device and the front end's first state on it (a fresh runtime first), its
// release, and the entry point that opens a scene, runs the benchmarks and closes it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "BenchSetup.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "platform/window/Window.h"

// The window with a device on it; null when the driver gives no OpenGL device.
inline WindowHandle BenchGL_Open(const char* title) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Runtime_Reset();
  PlatformWindowDesc desc;
  desc.title = title;
  desc.width = 64;
  desc.height = 48;
  desc.opengl = true;
  WindowHandle window = Window_SdlBackend()->create(desc);
  if (!window || !GR_D3D_Init(window, 64, 48, 0) || !GR_D3D_State().deviceExists) return nullptr;
  return window;
}

// The device goes with the runtime, before its window.
inline void BenchGL_Close(WindowHandle window) {
  Runtime_Reset();
  if (window) Window_SdlBackend()->destroy(window);
  Window_SdlBackend()->release();
}

inline int BenchGL_Main(int argc, char** argv, const char* name, bool (*open)(), void (*close)()) {
  if (!Bench_Start(&argc, argv)) return 1;
  if (!open()) {
    fprintf(stderr, "%s: no OpenGL device on the offscreen driver, or its scene could not be made\n", name);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  close();
  benchmark::Shutdown();
  return 0;
}
