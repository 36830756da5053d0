// The main thread's message queue. Messages posted from any thread come first, in
// the order posted; then what the system reports (keys, mouse, focus, size, close),
// already translated into window messages. Taking and waiting for messages, the
// one-shot queue timer and dispatching belong to the main thread.
#pragma once

#include <cstdint>

struct PlatformWindow;
using WindowHandle = PlatformWindow*;

struct WindowMessage {
  WindowHandle window = nullptr; // null: a thread message
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

// Starts and stops the system's event source (keyboard, mouse, window and quit
// events). Without it the queue still carries posted messages.
bool Events_Init();
void Events_Shutdown();
bool Events_IsRunning();

// Any thread: queues a message for the window (null: a thread message). Never fails
// short of memory running out.
void Message_Post(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

// Main thread: takes the next message; false when none is queued.
bool Message_Peek(WindowMessage* out);
// Main thread: waits until a message is queued or the timeout passes (negative: no
// limit). A queue timer that falls due meanwhile runs its routine here, and the wait
// then ends. True when a message is queued.
bool Message_Wait(int64_t timeoutMicroseconds);

// The queue timer: once dueInMicroseconds have passed, the next Message_Wait runs
// routine(context) on the main thread. Setting it again replaces the previous one.
using QueueTimerRoutine = void (*)(void* context);
void Message_SetTimer(int64_t dueInMicroseconds, QueueTimerRoutine routine, void* context);
void Message_CancelTimer();

// A window's procedure: gets each message dispatched to the window.
using WindowProcedure = int64_t (*)(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// Sets (or with null removes) the procedure of a window.
void Message_SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
// Hands the message to its window's procedure; 0 when the window has none.
int64_t Message_Dispatch(const WindowMessage& message);
