// Errors shown on other threads: recorded and printed at once, never boxed or ended
// there; the main thread shows their boxes and ends the game for them, in order, when
// it drains them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Platform/Thread.h"
#include "Runtime/Runtime.h"

namespace {

std::string g_log;
struct Box {
  std::string text;
  bool canIgnore;
  bool onMain;
};
std::vector<Box> g_boxes;
std::vector<bool> g_fatalOnMain;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

class ErrorOffMainThread : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    g_log.clear();
    g_boxes.clear();
    g_fatalOnMain.clear();
    Console_SetHook([](const char* text) { g_log += text; });
    m_box = Error_SetBoxHook([](const char* text, bool canIgnore) {
      g_boxes.push_back(Box{text, canIgnore, IsMainThread()});
      return false;
    });
    m_fatal = Error_SetFatalHook([] { g_fatalOnMain.push_back(IsMainThread()); });
  }
  void TearDown() override {
    Error_SetBoxHook(m_box);
    Error_SetFatalHook(m_fatal);
    Console_SetHook(nullptr);
    Error_ClearState();
  }
  ErrorBoxHook m_box = nullptr;
  ErrorFatalHook m_fatal = nullptr;
};

TEST_F(ErrorOffMainThread, WorkersPrintAndTheMainThreadShowsInOrder) {
  std::thread([] {
    Error_Handle("worker one", false, false); // would throw on the main thread
    Error_Show("worker two", true);
    Error_ShowPending(); // not the main thread: nothing happens here
  }).join();
  EXPECT_TRUE(g_boxes.empty()) << "no box on a worker";
  EXPECT_TRUE(g_fatalOnMain.empty()) << "the game is not ended from a worker";
  EXPECT_TRUE(Error_Occurred());
  EXPECT_STREQ(Error_LastText(), "worker two");
  EXPECT_NE(g_log.find("ERROR!!! :: ERROR in action number 1\nof <Unknown Event> for object "
                       "<undefined>:\nworker one\n\n"),
            std::string::npos);
  EXPECT_NE(g_log.find("ERROR!!! :: worker two\n"), std::string::npos);

  Error_ShowPending();
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_TRUE(g_boxes[0].onMain && g_boxes[1].onMain);
  EXPECT_TRUE(g_boxes[0].canIgnore);
  EXPECT_FALSE(g_boxes[1].canIgnore) << "a fatal error offers no Ignore";
  EXPECT_EQ(g_fatalOnMain, std::vector<bool>{true});
  EXPECT_EQ(Count(g_log, "ERROR!!! :: "), 2u) << "handed-over errors are not printed twice";

  // After the fatal error nothing more is printed, queued or shown, from any thread.
  std::thread([] { Error_Show("after the end", false); }).join();
  Error_ShowPending();
  EXPECT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_log.find("after the end"), std::string::npos);
  EXPECT_STREQ(Error_LastText(), "worker two");
}

TEST_F(ErrorOffMainThread, TheMainThreadsOwnErrorComesAfterEarlierHandedOverOnes) {
  std::thread([] { Error_Show("from the worker", false); }).join();
  Error_Show("from the main thread", false);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].text, "from the worker");
  EXPECT_EQ(g_boxes[1].text, "from the main thread");
  EXPECT_STREQ(Error_LastText(), "from the main thread");
}

// "Abort" on a handed-over error ends the game; what was handed over after it shows
// no box.
TEST_F(ErrorOffMainThread, AbortOnAHandedOverErrorEndsTheGame) {
  Error_SetBoxHook([](const char* text, bool canIgnore) {
    g_boxes.push_back(Box{text, canIgnore, IsMainThread()});
    return true;
  });
  std::thread([] {
    Error_Show("first", false);
    Error_Show("second", false);
  }).join();
  Error_ShowPending();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "first");
  EXPECT_EQ(g_fatalOnMain, std::vector<bool>{true});
}

TEST_F(ErrorOffMainThread, ClearingTheStateDropsWhatWasHandedOver) {
  std::thread([] { Error_Show("stale", true); }).join();
  Error_ClearState();
  Error_ShowPending();
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(Error_Occurred());
}

} // namespace
