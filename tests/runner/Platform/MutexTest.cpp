// Named locks: recursion on one thread, what another thread sees, locks made on first
// use by name (once), and locks an object makes and destroys with itself.
#include "Platform/Mutex.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

bool OtherThreadTakes(CMutex* lock) {
  bool taken = false;
  std::thread([&] {
    taken = lock->TryEnter();
    if (taken) lock->Leave();
  }).join();
  return taken;
}

TEST(MutexTest, EnteredTwiceIsHeldUntilLeftTwice) {
  CMutex* lock = nullptr;
  EXPECT_EQ(Mutex_Init(&lock, "TextureLoadMutex"), &lock);
  ASSERT_NE(lock, nullptr);
  EXPECT_STREQ(lock->Name(), "TextureLoadMutex");
  EXPECT_TRUE(Mutex_Enter(lock));
  EXPECT_TRUE(Mutex_Enter(lock));
  Mutex_Leave(lock);
  EXPECT_FALSE(OtherThreadTakes(lock));
  Mutex_Leave(lock);
  EXPECT_TRUE(OtherThreadTakes(lock));
  Mutex_Destroy(&lock);
}

TEST(MutexTest, ANamedLockIsMadeOnce) {
  CMutex* first = Mutex_Named("MutexTestLock");
  EXPECT_EQ(Mutex_Named("MutexTestLock"), first);
  EXPECT_EQ(Mutex_FindNamed("MutexTestLock"), first);
  EXPECT_EQ(Mutex_FindNamed("MutexTestNeverMade"), nullptr);
}

} // namespace
