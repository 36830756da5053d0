// The main loop and its message pump. The loop runs frames (or, while the frame
// timer drives them, waits for messages) and pumps the queue between them until the
// quit message arrives or the game ends. Main thread only.
#pragma once

#include "platform/window/MessageQueue.h"

// The game runs frames while set (set when the game starts; cleared by the quit
// message or the end of the game). The quit message also sets g_QuitRequested.
extern bool g_Running;
extern bool g_QuitRequested;
// Set while a timer of the queue runs the frames (wallpaper mode): the main loop then
// waits for messages instead of running frames itself.
extern bool g_FrameTimerDrivesFrames;
// How long the main loop waits for messages at most while the frame timer drives.
constexpr int64_t kFrameTimerWaitMicroseconds = 33000;

// Takes a message for a modeless dialog: true when the dialog took it.
using DialogMessageFilter = bool (*)(const WindowMessage& message);
void MessagePump_SetDialogFilter(DialogMessageFilter filter);
// Not running, no quit asked, frames not timer driven, no dialog filter.
void MessagePump_ResetState();

// Pumps every queued message (only on the main thread; elsewhere nothing happens):
// a dialog's message goes to the dialog, the quit message clears g_Running, sets
// g_QuitRequested and ends the pump (later messages stay queued), a message for a
// window goes to its procedure and a thread message to ProcessWindowMessage.
void ProcessMessages();

// Runs the main loop while g_Running: each pass runs one frame (or waits for
// messages while the frame timer drives the frames), then pumps the messages.
using MainLoopTick = void (*)();
void Runner_MainLoop(MainLoopTick runFrame);

// Asks the main loop to end after the messages queued before it (any thread).
void Runner_PostQuit();
