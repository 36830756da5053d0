// The main thread's queue: posted messages in order, waits that end on a post from
// another thread, on the queue timer or on the time-out, dispatch to window
// procedures, and the system source (SDL's dummy video driver, no display needed)
// turning a termination signal into a close request.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/window/MessageIds.h"
#include "platform/window/MessageQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

class MessageQueueTest : public ::testing::Test {
protected:
  void SetUp() override { Drain(); }
  void TearDown() override {
    Drain();
    Message_CancelTimer();
    Events_Shutdown();
  }
  static void Drain() {
    WindowMessage m;
    while (Message_Peek(&m)) {
    }
  }
  static void StartEvents() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(Events_Init());
  }
};

TEST_F(MessageQueueTest, PostedMessagesComeInOrder) {
  WindowHandle window = reinterpret_cast<WindowHandle>(0x10);
  Message_Post(window, WM_USER + 1, 7, -8);
  Message_Post(nullptr, WM_QUIT, 0, 0);
  WindowMessage m;
  ASSERT_TRUE(Message_Peek(&m));
  EXPECT_EQ(m.window, window);
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, -8);
  ASSERT_TRUE(Message_Peek(&m));
  EXPECT_EQ(m.window, nullptr);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_FALSE(Message_Peek(&m));
}

// The same wait behaviour with and without the system source behind the queue.
void ExpectWaitsEndAsTheyShould() {
  auto start = Clock::now();
  EXPECT_FALSE(Message_Wait(3000));
  EXPECT_GE(MicrosecondsSince(start), 3000);

  start = Clock::now();
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Message_Post(nullptr, WM_USER, 0, 0);
  });
  EXPECT_TRUE(Message_Wait(10000000)); // ends on the post, long before the time-out
  poster.join();
  EXPECT_LT(MicrosecondsSince(start), 5000000);
  WindowMessage m;
  ASSERT_TRUE(Message_Peek(&m));
  EXPECT_EQ(m.message, WM_USER);

  static int s_ran = 0;
  s_ran = 0;
  start = Clock::now();
  Message_SetTimer(
      2000, [](void* context) { ++*static_cast<int*>(context); }, &s_ran);
  EXPECT_FALSE(Message_Wait(10000000)); // the routine ran, nothing was queued
  EXPECT_EQ(s_ran, 1);
  EXPECT_GE(MicrosecondsSince(start), 2000);
  EXPECT_LT(MicrosecondsSince(start), 5000000);
  EXPECT_FALSE(Message_Wait(1000)); // one-shot: it does not run again
  EXPECT_EQ(s_ran, 1);
}

TEST_F(MessageQueueTest, WaitsEndOnPostTimerOrTimeOut) { ExpectWaitsEndAsTheyShould(); }

TEST_F(MessageQueueTest, WaitsEndOnPostTimerOrTimeOutWithSystemEvents) {
  StartEvents();
  ExpectWaitsEndAsTheyShould();
}

TEST_F(MessageQueueTest, DispatchReachesTheWindowsProcedure) {
  static WindowMessage s_seen;
  WindowHandle a = reinterpret_cast<WindowHandle>(0x20);
  WindowHandle b = reinterpret_cast<WindowHandle>(0x30);
  Message_SetWindowProcedure(a, [](WindowHandle w, uint32_t id, uint64_t wp, int64_t lp) -> int64_t {
    s_seen = WindowMessage{w, id, wp, lp};
    return 42;
  });
  EXPECT_EQ(Message_Dispatch(WindowMessage{a, WM_SIZE, 1, 2}), 42);
  EXPECT_EQ(s_seen.window, a);
  EXPECT_EQ(s_seen.message, WM_SIZE);
  EXPECT_EQ(Message_Dispatch(WindowMessage{b, WM_SIZE, 1, 2}), 0); // no procedure
  Message_SetWindowProcedure(a, nullptr);
  EXPECT_EQ(Message_Dispatch(WindowMessage{a, WM_SIZE, 1, 2}), 0);
}

TEST_F(MessageQueueTest, TerminationSignalBecomesACloseRequest) {
  StartEvents();
  struct sigaction current = {};
  sigaction(SIGINT, nullptr, &current);
  if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
    GTEST_SKIP() << "the event source keeps no SIGINT handler here";
  raise(SIGINT);
  WindowMessage m;
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    Message_Wait(10000);
    while (!closed && Message_Peek(&m))
      closed = m.message == WM_CLOSE && m.window == nullptr;
  }
  EXPECT_TRUE(closed);
}

} // namespace
