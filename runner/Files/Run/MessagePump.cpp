// The pump between frames. The system's text input already arrives as character
// messages, so messages need no translation step before dispatch.
#include "Run/MessagePump.h"

#include "Platform/Thread.h"
#include "Run/WindowMessage.h"
#include "platform/window/MessageIds.h"

bool g_Running = false;
bool g_QuitRequested = false;
bool g_FrameTimerDrivesFrames = false;

namespace {
DialogMessageFilter s_dialogFilter = nullptr;
}

void MessagePump_SetDialogFilter(DialogMessageFilter filter) { s_dialogFilter = filter; }

void ProcessMessages() {
  if (!IsMainThread()) return;
  WindowMessage message;
  while (Message_Peek(&message)) {
    if (s_dialogFilter && s_dialogFilter(message)) continue;
    if (message.message == WM_QUIT) {
      g_Running = false;
      g_QuitRequested = true;
      break;
    }
    if (message.window)
      Message_Dispatch(message);
    else
      ProcessWindowMessage(message.message, message.wParam, message.lParam);
  }
}

void Runner_MainLoop(MainLoopTick runFrame) {
  while (g_Running) {
    if (g_FrameTimerDrivesFrames)
      Message_Wait(kFrameTimerWaitMicroseconds);
    else
      runFrame();
    ProcessMessages();
  }
}

void Runner_PostQuit() { Message_Post(nullptr, WM_QUIT, 0, 0); }

void MessagePump_ResetState() {
  g_Running = false;
  g_QuitRequested = false;
  g_FrameTimerDrivesFrames = false;
  s_dialogFilter = nullptr;
}
