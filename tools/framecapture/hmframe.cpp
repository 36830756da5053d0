// hmframe: runs a game data file on SDL's offscreen video driver (no display needed) for
// N frames and writes the last one as a PNG. A development tool for looking at what the
// runner draws, not a runner feature: usage "hmframe data.win frames out.png".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Function/Function_Resource.h"
#include "Graphics/GLDevice.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Run/MessagePump.h"
#include "Runner/RunnerEntry.h"
#include "Runner/StartRunner.h"
#include "Runtime/Runtime.h"
#include "Base/RunnerSettings.h"
#include "framecapture/FrameCapture.h"
#include "platform/files/Files.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s data.win frames out.png\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  long frames = std::strtol(argv[2], &end, 10);
  if (!end || *end || frames < 1 || frames > 100000) {
    std::fprintf(stderr, "hmframe: frames must be a number from 1 to 100000\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Thread_MarkMain();
  Runtime_InstallPlatformReport();
  Function_Resource_InstallLookup();
  MemoryManager::EnablePools();
  StartRunner_InstallLoopHooks();
  g_RunnerSettings.gamePath = Files_FullPath(argv[1]);

  int status = 0;
  const RunnerLoopHooks& hooks = Runner_GetLoopHooks();
  if (!Runner_InitSystems()) return 1;
  StartRunner();
  if (!g_Running) {
    std::fprintf(stderr, "hmframe: the game did not start\n");
    status = 1;
  } else if (!GR_D3D_State().deviceExists) {
    std::fprintf(stderr, "hmframe: no graphics device on the offscreen driver\n");
    status = 1;
  } else {
    long ran = 0;
    for (; ran < frames && g_Running; ++ran) hooks.mainLoopTick();
    const GRDeviceState& device = GR_D3D_State();
    framecapture::Frame frame = framecapture::ReadWindow(device.swapWidth, device.swapHeight);
    std::string error;
    if (!framecapture::WritePng(argv[3], frame, &error)) {
      std::fprintf(stderr, "hmframe: %s\n", error.c_str());
      status = 1;
    } else {
      std::printf("hmframe: frame %ld (%d x %d) written to %s\n", ran, frame.width, frame.height, argv[3]);
    }
  }
  g_Running = false;
  if (hooks.endGame) hooks.endGame();
  Runner_Shutdown();
  return status;
}
