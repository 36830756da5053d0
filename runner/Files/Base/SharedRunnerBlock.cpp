// The process's own shared runner block, with the defaults a fresh runner starts from.
#include "Base/SharedRunnerBlock.h"

namespace {

constexpr SharedRunnerBlock kDefaults = {.clientWidth = 640,
                                         .clientHeight = 480,
                                         .windowWidth = 640,
                                         .windowHeight = 480,
                                         .windowX = 0,
                                         .windowY = 0,
                                         .savedClientWidth = -1,
                                         .savedClientHeight = -1,
                                         .createStyle = 0,
                                         .currentStyle = 0,
                                         .borderlessStyle = 0,
                                         .borderedStyle = 0,
                                         .minClientWidth = -1,
                                         .maxClientWidth = -1,
                                         .minClientHeight = -1,
                                         .maxClientHeight = -1,
                                         .hasFocus = 1,
                                         .fullscreenWanted = 0,
                                         .exclusiveFullscreen = 0,
                                         .borderlessFullscreen = 0,
                                         .unused68 = {},
                                         .mainWindow = 0,
                                         .startedThreadId = 0,
                                         .unused84 = {},
                                         .presentedFrames = 0,
                                         .windowPlacement = {}};

SharedRunnerBlock s_ownBlock = kDefaults;

} // namespace

SharedRunnerBlock* g_SharedRunnerBlock = &s_ownBlock;
bool g_SharedRunnerBlockInherited = false;

void SharedRunnerBlock_ResetState() {
  s_ownBlock = kDefaults;
  g_SharedRunnerBlock = &s_ownBlock;
  g_SharedRunnerBlockInherited = false;
}
