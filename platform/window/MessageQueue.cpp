// Posted messages live in a locked queue any thread may add to; system events are
// translated on the main thread into a second queue that is read after the posted
// one. A post also wakes a wait in progress, through the system source when it runs
// and through the posted queue's condition otherwise.
#include "platform/window/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/time/Clock.h"
#include "platform/window/InputEvent.h"
#include "platform/window/SdlEventSource.h"

namespace {

std::mutex s_postLock;
std::condition_variable s_posted;
std::deque<WindowMessage> s_postedQueue; // under s_postLock
std::atomic<bool> s_eventsRunning{false};

// Main thread only.
std::deque<WindowMessage> s_inputQueue;
std::vector<std::pair<WindowHandle, WindowProcedure>> s_procedures;
struct QueueTimer {
  bool armed = false;
  int64_t due = 0; // Now() microseconds
  QueueTimerRoutine routine = nullptr;
  void* context = nullptr;
} s_timer;

int64_t Now() { return Clock_Microseconds(); }

bool TakePosted(WindowMessage* out) {
  std::lock_guard<std::mutex> guard(s_postLock);
  if (s_postedQueue.empty()) return false;
  *out = s_postedQueue.front();
  s_postedQueue.pop_front();
  return true;
}

bool HasPosted() {
  std::lock_guard<std::mutex> guard(s_postLock);
  return !s_postedQueue.empty();
}

// Translates system events until one gives messages.
bool FillInput() {
  if (!s_eventsRunning.load(std::memory_order_acquire)) return false;
  InputEvent event;
  WindowMessage messages[kInputEventMaxMessages];
  while (SdlEvents_Poll(&event)) {
    int count = Input_TranslateEvent(event, messages);
    s_inputQueue.insert(s_inputQueue.end(), messages, messages + count);
    if (count > 0) return true;
  }
  return false;
}

bool HasMessage() { return HasPosted() || !s_inputQueue.empty() || FillInput(); }

// Sleeps until something is posted (or a system event arrives) or the time passes.
void Sleep(int64_t microseconds) {
  if (s_eventsRunning.load(std::memory_order_acquire)) {
    SdlEvents_Wait(microseconds < 0 ? -1
                                    : int32_t(std::min<int64_t>((microseconds + 999) / 1000, INT32_MAX)));
    return;
  }
  std::unique_lock<std::mutex> lock(s_postLock);
  auto posted = [] { return !s_postedQueue.empty(); };
  if (microseconds < 0)
    s_posted.wait(lock, posted);
  else
    s_posted.wait_for(lock, std::chrono::microseconds(microseconds), posted);
}

} // namespace

bool Events_Init() {
  if (s_eventsRunning.load(std::memory_order_acquire)) return true;
  if (!SdlEvents_Init()) return false;
  s_eventsRunning.store(true, std::memory_order_release);
  return true;
}

void Events_Shutdown() {
  if (!s_eventsRunning.exchange(false, std::memory_order_acq_rel)) return;
  SdlEvents_Shutdown();
}

bool Events_IsRunning() { return s_eventsRunning.load(std::memory_order_acquire); }

void Message_Post(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  {
    std::lock_guard<std::mutex> guard(s_postLock);
    s_postedQueue.push_back(WindowMessage{window, message, wParam, lParam});
  }
  s_posted.notify_all();
  if (s_eventsRunning.load(std::memory_order_acquire)) SdlEvents_Wake();
}

bool Message_Peek(WindowMessage* out) {
  if (TakePosted(out)) return true;
  if (s_inputQueue.empty() && !FillInput()) return false;
  *out = s_inputQueue.front();
  s_inputQueue.pop_front();
  return true;
}

bool Message_Wait(int64_t timeoutMicroseconds) {
  int64_t deadline = timeoutMicroseconds < 0 ? -1 : Now() + timeoutMicroseconds;
  for (;;) {
    if (HasMessage()) return true;
    int64_t now = Now();
    if (s_timer.armed && now >= s_timer.due) {
      s_timer.armed = false; // the routine may set it again
      s_timer.routine(s_timer.context);
      return HasMessage();
    }
    if (deadline >= 0 && now >= deadline) return false;
    int64_t sleep = deadline < 0 ? -1 : deadline - now;
    if (s_timer.armed) sleep = sleep < 0 ? s_timer.due - now : std::min(sleep, s_timer.due - now);
    Sleep(sleep);
  }
}

void Message_SetTimer(int64_t dueInMicroseconds, QueueTimerRoutine routine, void* context) {
  s_timer = QueueTimer{routine != nullptr, Now() + std::max<int64_t>(dueInMicroseconds, 0), routine, context};
}

void Message_CancelTimer() { s_timer.armed = false; }

void Message_SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  auto it = std::find_if(s_procedures.begin(), s_procedures.end(),
                         [window](const auto& entry) { return entry.first == window; });
  if (it != s_procedures.end()) {
    if (procedure)
      it->second = procedure;
    else
      s_procedures.erase(it);
  } else if (procedure) {
    s_procedures.emplace_back(window, procedure);
  }
}

int64_t Message_Dispatch(const WindowMessage& message) {
  for (const auto& [window, procedure] : s_procedures)
    if (window == message.window)
      return procedure(message.window, message.message, message.wParam, message.lParam);
  return 0;
}
