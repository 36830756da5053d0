// A window that can carry an OpenGL context, on SDL's offscreen video driver (Mesa's
// software renderer, no display needed; the dummy driver has no GL). The runtime is
// reset around each test, which releases any device made on the window, and the
// console lines and message boxes of the test are collected.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <optional>
#include <string>
#include <vector>

#include "Base/SharedRunnerBlock.h"
#include "Code/MessageBox.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Graphics/GLDevice.h"
#include "Object/GC.h"
#include "Runtime/Runtime.h"
#include "platform/TempFolder.h"
#include "platform/window/Window.h"

namespace headlessgl {

inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

// Mesa loads its driver with each display and unloads it with the last; what the
// driver allocated for the process (its blitter's caches among them) then shows as
// leaks from an unknown module under LeakSanitizer. Holding the driver libraries for
// the life of the test process keeps them mapped, so their process-lifetime
// allocations stay reachable. The software driver sits in "dri/" beside Mesa's EGL.
inline void KeepGLDriversLoaded() {
  static const bool kept = [] {
    const char* libraries[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0"};
    for (const char* library : libraries) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
      link_map* map = nullptr;
      if (handle && library == libraries[0] && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        std::string path = map->l_name;
        path = path.substr(0, path.rfind('/') + 1) + "dri/swrast_dri.so";
        dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
      }
    }
    return true;
  }();
  (void)kept;
}

class HeadlessGL : public ::testing::Test {
protected:
  void SetUp() override {
    KeepGLDriversLoaded();
    Runtime_Reset();
    // The window code keeps the requested client size in the shared block.
    g_SharedRunnerBlock->clientWidth = m_windowWidth;
    g_SharedRunnerBlock->clientHeight = m_windowHeight;
    m_driver.emplace("SDL_VIDEODRIVER", "offscreen");
    PlatformWindowDesc desc;
    desc.title = "HeadlessGL";
    desc.width = m_windowWidth;
    desc.height = m_windowHeight;
    desc.opengl = true;
    m_window = Window_SdlBackend()->create(desc);
    ASSERT_NE(m_window, nullptr) << Window_SdlBackend()->lastError();
    Collect();
  }
  void TearDown() override {
    Runtime_Reset(); // the device goes before its window
    if (m_window) Window_SdlBackend()->destroy(m_window);
    Window_SdlBackend()->release();
    m_driver.reset();
    Lines().clear();
    Boxes().clear();
  }
  // Collects again after a Runtime_Reset inside a test.
  static void Collect() {
    Lines().clear();
    Boxes().clear();
    Console_SetHook([](const char* text) { Lines().push_back(text); });
    MessageBox_SetHook([](const char* text) { Boxes().push_back(text); });
  }
  static bool Printed(const std::string& line) {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }

  static constexpr int kWidth = 64, kHeight = 48;
  // A fixture that needs a window of another size sets these before SetUp.
  int m_windowWidth = kWidth, m_windowHeight = kHeight;
  WindowHandle m_window = nullptr;

private:
  std::optional<testfiles::ScopedEnv> m_driver; // from SetUp until the window is released
};

// A device on the test window with the built-in table registered, for tests that call
// built-ins which draw or read the device.
class HeadlessGLBuiltins : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    Function_Init();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
};

} // namespace headlessgl
