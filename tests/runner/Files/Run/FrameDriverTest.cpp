// The frame driver's tick in process: the frame rate a game without a speed runs at,
// the collector's free lists emptied within the wait's budget, and the frame lock
// held by the main thread through the frame and released after it on every path.
#include <atomic>
#include <thread>
#include <vector>

#include "FrameFixture.h"
#include "Platform/Mutex.h"
#include "Run/MessagePump.h"

namespace {

using namespace frametest;

class FrameDriver : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    FrameDriver_Reset();
    g_Running = true;
  }
  void TearDown() override {
    g_Running = false;
    KXObjectBase::DrainFreeLists();
    FrameFixture::TearDown();
  }

  // Puts count freed objects of the kind on its free list.
  static void Pool(int32_t kind, int32_t count) {
    std::vector<KXObjectBase*> made;
    for (int32_t i = 0; i < count; ++i)
      made.push_back(KXObjectBase::Alloc(0, VALUE_UNSET, kind));
    for (KXObjectBase* object : made)
      object->FreeObject(false);
  }

  // Whether another thread could take the frame lock right now.
  static bool OtherThreadTakesFrameLock() {
    bool taken = false;
    std::thread([&] {
      taken = Frame_GetLock()->TryEnter();
      if (taken) Frame_GetLock()->Leave();
    }).join();
    return taken;
  }
};

TEST_F(FrameDriver, AGameWithoutASpeedRunsUnpacedAtSixty) {
  EXPECT_EQ(Run_MainLoopTick(), 60);
  EXPECT_FALSE(g_FrameTiming.fpsSet);
  EXPECT_EQ(g_FrameTiming.fps, 60.0);
  EXPECT_EQ(g_FrameTiming.sleepBudget, 0) << "no wait before the frame";

  g_GameClock.SetFPS(200.0);
  EXPECT_EQ(Run_MainLoopTick(), 200);
  EXPECT_TRUE(g_FrameTiming.fpsSet);
  EXPECT_GT(g_FrameTiming.sleepBudget, 0);
  EXPECT_LE(g_FrameTiming.sleepBudget, 5000);
}

TEST_F(FrameDriver, FreedObjectsAreDeletedWithinTheBudget) {
  KXObjectBase::DrainFreeLists();
  Pool(OBJECT_KIND_STRUCT, 100);
  Pool(OBJECT_KIND_PROPERTY, 20);
  ASSERT_EQ(KXObjectBase::FreeListCount(OBJECT_KIND_STRUCT), 100);
  int64_t left = FreedObjects_DrainWithin(1000000);
  EXPECT_EQ(KXObjectBase::FreeListCount(OBJECT_KIND_STRUCT), 0);
  EXPECT_EQ(KXObjectBase::FreeListCount(OBJECT_KIND_PROPERTY), 0);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 1000000);

  // A budget too short for the list: the clock is read every 8 objects and the list
  // keeps the rest, its new head without a back link.
  const int32_t kPooled = 20000;
  Pool(OBJECT_KIND_STRUCT, kPooled);
  EXPECT_EQ(FreedObjects_DrainWithin(1), 0);
  int32_t deleted = kPooled - KXObjectBase::FreeListCount(OBJECT_KIND_STRUCT);
  EXPECT_GE(deleted, 8);
  EXPECT_LT(deleted, kPooled);
  EXPECT_EQ(deleted % 8, 0);
  KXObjectBase* head = KXObjectBase::FreeListHead(OBJECT_KIND_STRUCT);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head, KXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT)) << "the rest stays for reuse";
  head->FreeObject(false);
}

TEST_F(FrameDriver, TheFrameRunsUnderTheFrameLock) {
  static std::atomic<int32_t> heldDuringFrame;
  heldDuringFrame = 0;
  FrameHooks hooks;
  hooks.platformUpdate = [] {
    // The lock is recursive: the frame's own code may take it again.
    CMutexLock again(Frame_GetLock());
    if (!OtherThreadTakesFrameLock()) ++heldDuringFrame;
  };
  hooks.endInputFrame = [] {
    if (!OtherThreadTakesFrameLock()) ++heldDuringFrame;
  };
  Frame_SetHooks(hooks);
  Run_MainLoopTick();
  EXPECT_EQ(heldDuringFrame.load(), 2);
  EXPECT_TRUE(OtherThreadTakesFrameLock()) << "released after the frame";

  // The debugger's pause and a room change end the tick early; both let the lock go.
  g_FrameTiming.debuggerPause = true;
  Run_MainLoopTick();
  EXPECT_TRUE(OtherThreadTakesFrameLock());
  g_FrameTiming.debuggerPause = false;
  g_PendingRoomChange = kRoomChangeEndGame;
  EXPECT_EQ(Run_MainLoopTick(), 60);
  EXPECT_FALSE(g_Running);
  EXPECT_TRUE(OtherThreadTakesFrameLock());
}

} // namespace
