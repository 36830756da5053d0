// The pump between frames and the main loop: the quit message ends both, window
// messages reach their procedure, thread messages the runner's handler, and a close
// request finishes the frame before the loop stops.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Debug/Console.h"
#include "Run/MessagePump.h"
#include "platform/window/MessageIds.h"

namespace {

std::string g_console;

class MessagePumpTest : public ::testing::Test {
protected:
  void SetUp() override {
    Drain();
    g_console.clear();
    Console_SetHook([](const char* text) { g_console += text; });
    g_Running = true;
    g_QuitRequested = false;
    g_FrameTimerDrivesFrames = false;
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    Drain();
    Message_CancelTimer();
    g_Running = false;
    g_QuitRequested = false;
    g_FrameTimerDrivesFrames = false;
  }
  static void Drain() {
    WindowMessage m;
    while (Message_Peek(&m)) {
    }
  }
};

TEST_F(MessagePumpTest, QuitStopsThePumpAndLeavesLaterMessagesQueued) {
  static int s_dispatched;
  s_dispatched = 0;
  WindowHandle window = reinterpret_cast<WindowHandle>(0x40);
  Message_SetWindowProcedure(window, [](WindowHandle, uint32_t, uint64_t, int64_t) -> int64_t {
    ++s_dispatched;
    return 0;
  });
  Message_Post(window, WM_SIZE, 0, 0);
  Message_Post(nullptr, WM_QUIT, 0, 0);
  Message_Post(window, WM_SIZE, 0, 0);
  ProcessMessages();
  Message_SetWindowProcedure(window, nullptr);
  EXPECT_EQ(s_dispatched, 1);
  EXPECT_FALSE(g_Running);
  EXPECT_TRUE(g_QuitRequested);
  WindowMessage m;
  ASSERT_TRUE(Message_Peek(&m));
  EXPECT_EQ(m.message, WM_SIZE);
}

TEST_F(MessagePumpTest, DialogTakesItsMessagesFirst) {
  MessagePump_SetDialogFilter([](const WindowMessage& m) { return m.message == WM_QUIT; });
  Message_Post(nullptr, WM_QUIT, 0, 0);
  ProcessMessages();
  MessagePump_SetDialogFilter(nullptr);
  EXPECT_TRUE(g_Running);
  EXPECT_FALSE(g_QuitRequested);
}

TEST_F(MessagePumpTest, OnlyTheMainThreadPumps) {
  Message_Post(nullptr, WM_QUIT, 0, 0);
  std::thread([] { ProcessMessages(); }).join();
  EXPECT_TRUE(g_Running);
  ProcessMessages();
  EXPECT_FALSE(g_Running);
}

TEST_F(MessagePumpTest, CloseRequestEndsTheGameAfterTheFrame) {
  static int s_frames;
  s_frames = 0;
  Runner_MainLoop([] {
    if (++s_frames == 3) Message_Post(nullptr, WM_CLOSE, 0, 0); // the close box, or a signal
    ASSERT_LT(s_frames, 10);
  });
  EXPECT_EQ(s_frames, 3);
  EXPECT_FALSE(g_Running);
  EXPECT_TRUE(g_QuitRequested);
  EXPECT_EQ(g_console, "###game_end###254\n");
}

TEST_F(MessagePumpTest, FrameTimerDrivesTheFramesWhileTheLoopWaits) {
  static int s_frames;
  s_frames = 0;
  g_FrameTimerDrivesFrames = true;
  struct Timer {
    static void Frame(void*) {
      if (++s_frames == 3)
        Runner_PostQuit();
      else
        Message_SetTimer(1000, Frame, nullptr);
    }
  };
  Message_SetTimer(1000, Timer::Frame, nullptr);
  Runner_MainLoop([] { FAIL() << "the loop runs no frame itself while the timer drives"; });
  EXPECT_EQ(s_frames, 3);
  EXPECT_TRUE(g_QuitRequested);
}

} // namespace
