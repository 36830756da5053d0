// The shared runner block across real processes: a new block's defaults, inherited
// handles that carry no block (the child ends with 1), and the game_change hand-over
// (the child finds the parent's window size; the parent's bounded wait for its first
// frame). Children are this test binary run again on one of the child tests below,
// which do nothing unless the marker variable is set.
#include "Base/SharedRunnerBlock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Run/GameChange.h"
#include "Runtime/Runtime.h"
#include "platform/TempFolder.h"
#include "platform/process/Process.h"

namespace {

constexpr const char* kChildMarker = "HEARTHMILL_TEST_BLOCK_CHILD";
constexpr int kChildLimitMs = 30000;

bool IsChild() { return std::getenv(kChildMarker) != nullptr; }

std::string Hex(int fd) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", unsigned(fd));
  return text;
}

// Runs one child test with the handle text; its exit code (-1 when it would not end).
int RunChild(const char* test, const std::string& handle) {
  int pid = 0;
  std::vector<std::string> args{Process_ExecutablePath(), std::string("--gtest_filter=") + test};
  std::vector<std::string> env{std::string(kChildMarker) + "=1", std::string(kSharedRunnerBlockVariable) + "=" + handle};
  if (Process_Spawn(args[0].c_str(), args, env, &pid) != 0) return -1;
  int code = -1;
  if (Process_Wait(pid, kChildLimitMs, &code) != 0) {
    kill(pid, SIGKILL);
    Process_Wait(pid, -1, &code);
    return -1;
  }
  return code;
}

class SharedBlock : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(SharedBlock, ANewBlockHoldsTheDefaults) {
  testfiles::ScopedEnv none(kSharedRunnerBlockVariable, nullptr);
  SharedRunnerBlock_Init();
  EXPECT_TRUE(SharedRunnerBlock_IsShared());
  EXPECT_FALSE(g_SharedRunnerBlockInherited);
  EXPECT_EQ(g_SharedRunnerBlock->clientWidth, 640);
  EXPECT_EQ(g_SharedRunnerBlock->clientHeight, 480);
  EXPECT_EQ(g_SharedRunnerBlock->savedClientWidth, -1);
  EXPECT_EQ(g_SharedRunnerBlock->hasFocus, 1);
  SharedRunnerBlock_PublishHandle();
  const char* published = std::getenv(kSharedRunnerBlockVariable);
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(std::strtol(published, nullptr, 16) >= 0, true);
  SharedRunnerBlock_ClearHandle();
  EXPECT_EQ(std::getenv(kSharedRunnerBlockVariable), nullptr);
}

TEST_F(SharedBlock, InheritedSizesAndPlacesAreClampedToTheDisplay) {
  SharedRunnerBlock& b = *g_SharedRunnerBlock;
  b.clientWidth = 1 << 30;
  b.clientHeight = -5;
  b.savedClientWidth = -1;
  b.savedClientHeight = 99999;
  b.maxClientWidth = 0;
  b.windowX = INT32_MIN;
  b.windowY = INT32_MAX;
  SharedRunnerBlock_ClampToDisplay(100, 0, 1920, 1080);
  EXPECT_EQ(b.clientWidth, 1920);
  EXPECT_EQ(b.clientHeight, 1);
  EXPECT_EQ(b.savedClientWidth, -1) << "none stays none";
  EXPECT_EQ(b.savedClientHeight, 1080);
  EXPECT_EQ(b.maxClientWidth, 1);
  EXPECT_EQ(b.windowX, 100);
  EXPECT_EQ(b.windowY, 1079);
}

TEST_F(SharedBlock, HandlesThatCarryNoBlockEndTheChildWithOne) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int small = memfd_create("small", 0);
  ASSERT_GE(small, 0);
  ASSERT_EQ(ftruncate(small, 100), 0);
  const std::string handles[] = {"zz", "7FFF", Hex(pipeEnds[0]), Hex(small), ""};
  for (const std::string& handle : handles)
    EXPECT_EQ(RunChild("SharedBlockChild.Inherits", handle), 1) << "handle '" << handle << "'";
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(small);
}

// The parent's side of game_change, with the exit hook kept from exiting.
int g_child = 0;
class GameChangeBlock : public SharedBlock {
protected:
  void SetUp() override {
    SharedBlock::SetUp();
    SharedRunnerBlock_Init();
    ASSERT_TRUE(SharedRunnerBlock_IsShared());
    Game_SetChangeExitHook([](int pid) { g_child = pid; });
  }
  int Change(const char* childTest) {
    testfiles::ScopedEnv marker(kChildMarker, "1");
    g_child = 0;
    std::string params = std::string("--gtest_filter=") + childTest;
    EXPECT_TRUE(Game_Change(nullptr, params.c_str(), ""));
    EXPECT_EQ(std::getenv(kSharedRunnerBlockVariable), nullptr);
    return g_child;
  }
  static void Reap(int pid) {
    int code = 0;
    if (Process_Wait(pid, kChildLimitMs, &code) != 0) kill(pid, SIGKILL), Process_Wait(pid, -1, &code);
  }
};

TEST_F(GameChangeBlock, TheChildFindsTheWindowAndThenTheParentMayGo) {
  g_SharedRunnerBlock->clientWidth = 800;
  g_SharedRunnerBlock->clientHeight = 600;
  int pid = Change("SharedBlockChild.PresentsWhenItFindsTheParentsWindow");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(GameChange_AwaitFirstFrame(pid, kChildLimitMs), 0);
  EXPECT_EQ(g_SharedRunnerBlock->startedThreadId, uint32_t(pid));
  EXPECT_EQ(g_SharedRunnerBlock->windowWidth, 800);
  Reap(pid);
}

TEST_F(GameChangeBlock, AChildThatNeverPresentsDoesNotHoldTheParent) {
  int pid = Change("SharedBlockChild.EndsEarly");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(GameChange_AwaitFirstFrame(pid, kChildLimitMs), 1);
  pid = Change("SharedBlockChild.Stalls");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(GameChange_AwaitFirstFrame(pid, 50), 1);
  kill(pid, SIGKILL);
  Reap(pid);
}

// Child tests: each exits the process itself with the code the parent checks.
TEST(SharedBlockChild, Inherits) {
  if (!IsChild()) GTEST_SKIP() << "runs as a child of SharedBlock tests";
  SharedRunnerBlock_Init(); // a bad handle exits here with 1
  std::_Exit(g_SharedRunnerBlockInherited && !std::getenv(kSharedRunnerBlockVariable) ? 0 : 3);
}

TEST(SharedBlockChild, PresentsWhenItFindsTheParentsWindow) {
  if (!IsChild()) GTEST_SKIP() << "runs as a child of GameChangeBlock tests";
  SharedRunnerBlock_Init();
  SharedRunnerBlock& block = *g_SharedRunnerBlock;
  if (g_SharedRunnerBlockInherited && block.windowWidth == 800 && block.windowHeight == 600)
    __atomic_add_fetch(&block.presentedFrames, 1, __ATOMIC_RELEASE);
  std::_Exit(0);
}

TEST(SharedBlockChild, EndsEarly) {
  if (!IsChild()) GTEST_SKIP() << "runs as a child of GameChangeBlock tests";
  std::_Exit(5);
}

TEST(SharedBlockChild, Stalls) {
  if (!IsChild()) GTEST_SKIP() << "runs as a child of GameChangeBlock tests";
  sleep(20);
  std::_Exit(0);
}

} // namespace
