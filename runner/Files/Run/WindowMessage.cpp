// Window messages that change runner state. A close request (the close box, or the
// process being asked to end) marks the game's end on the console and queues the
// quit message, so the frame in progress finishes before the main loop stops.
#include "Run/WindowMessage.h"

#include "Debug/Console.h"
#include "Run/MessagePump.h"
#include "platform/window/MessageIds.h"

namespace {
constexpr int32_t kGameEndClosed = 254;
}

void ProcessWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
  case WM_CLOSE:
    DebugConsole->Output("###game_end###%d\n", kGameEndClosed);
    Runner_PostQuit();
    break;
  default:
    break;
  }
}
