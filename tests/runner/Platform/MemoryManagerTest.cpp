// Memory manager: pool limits, fresh pages, reallocation, aligned blocks, counters,
// usage reports, exhaustion, the global operators and a multi-thread stress run.
// The test main has already enabled the pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Platform/MemoryManager.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MM_SANITIZED 1
#endif
#endif

namespace {

using namespace MemoryManager;

std::string g_console;
void Capture(const char* text) { g_console += text; }

// Captures console lines for one test and keeps the pools on whatever it does.
class MemoryManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_console.clear();
    Console_SetHook(Capture);
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    SetPoolsEnabledForTesting(true);
  }
};

void* AllocRaw(uint64_t size) { return Alloc(size, __FILE__, __LINE__, false); }

bool AllBytes(const void* p, size_t from, size_t to, unsigned char value) {
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

void Fill(void* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(i * 7 + 1);
}

bool Filled(const void* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
  }
  return true;
}

// The recorded size of a block: its pool's block size, or the request.
uint64_t Recorded(uint64_t size) {
  CBucketBase* pool = MemoryManager_PoolFor(size);
  return pool ? pool->GetBlockSize() : size;
}

TEST_F(MemoryManagerTest, RequestsOnEachSideOfThePoolLimits) {
  EXPECT_EQ(Alloc(0, __FILE__, __LINE__, true), nullptr);
  Free(nullptr);
  EXPECT_FALSE(IsAllocated(nullptr));

  struct Case {
    uint64_t size;
    uint32_t block; // the pool's block size, 0 for a header block
  };
  const Case cases[] = {{1, 8},     {8, 8},   {9, 16},    {16, 16},       {17, 32},
                        {512, 512}, {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
  for (bool pools : {true, false}) {
    SetPoolsEnabledForTesting(pools);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "size " << c.size << (pools ? " pooled" : " before pools"));
      void* p = Alloc(c.size, __FILE__, __LINE__, true);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(AllBytes(p, 0, c.size, 0));
      CBucketBase* bucket = PageTable_FindBucket(p);
      uint32_t expected = pools ? c.block : 0;
      EXPECT_EQ(bucket ? bucket->GetBlockSize() : 0u, expected);
      EXPECT_EQ(IsAllocated(p), expected == 0);
      Free(p);
    }
  }
}

TEST_F(MemoryManagerTest, FreshPageIsFilledCarvedAndAligned) {
  struct Case {
    uint32_t size;
    uint32_t pageBytes;
  };
  const Case cases[] = {{8, 131072},   {16, 262144},   {32, 262144},   {64, 524288},
                        {128, 524288}, {256, 1048576}, {512, 2097152}, {16384, 262144}};
  std::vector<void*> held;
  held.reserve(16384);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CBucketBase* bucket = MemoryManager_PoolFor(c.size);
    ASSERT_NE(bucket, nullptr);
    held.clear();
    while (bucket->FreeCount() > 0)
      held.push_back(PoolAlloc(c.size, false));
    char* fresh = static_cast<char*>(PoolAlloc(c.size, false));
    char* next = static_cast<char*>(PoolAlloc(c.size, false));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % c.size, 0u);
    EXPECT_TRUE(AllBytes(fresh, 8, c.size, 0x78));
    EXPECT_EQ(next, fresh - c.size); // the highest block goes out first
    EXPECT_EQ(bucket->FreeCount(), c.pageBytes / c.size - 1 - 2);
    EXPECT_EQ(PageTable_FindBucket(fresh), bucket);
    EXPECT_EQ(PageTable_FindBucket(fresh + c.size - 1), bucket);
    held.push_back(fresh);
    held.push_back(next);
    for (void* p : held)
      Free(p);
    bucket->CheckFreeList();
  }
}

TEST_F(MemoryManagerTest, ReAllocKeepsBytesAndFollowsItsRules) {
  // Same recorded size: the same block.
  void* header = AllocRaw(1000);
  EXPECT_EQ(ReAlloc(header, 1000, __FILE__, __LINE__, true), header);
  void* pooled = AllocRaw(10);
  EXPECT_EQ(ReAlloc(pooled, 16, __FILE__, __LINE__, true), pooled);

  // Size 0 frees; null allocates.
  uint64_t before = CurrentBytes();
  EXPECT_EQ(ReAlloc(header, 0, __FILE__, __LINE__, true), nullptr);
  EXPECT_EQ(CurrentBytes(), before - 1000);
  Free(pooled);
  void* fromNull = ReAlloc(nullptr, 40, __FILE__, __LINE__, true);
  ASSERT_NE(fromNull, nullptr);
  EXPECT_TRUE(AllBytes(fromNull, 0, 40, 0));
  Free(fromNull);

  // A move keeps min(old, new) bytes and clears the growth.
  struct Case {
    uint64_t from, to;
  };
  const Case cases[] = {{10, 12}, {12, 10}, {1000, 3000}, {3000, 100}, {16384, 20000}, {600, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    char* p = static_cast<char*>(AllocRaw(c.from));
    Fill(p, c.from);
    char* q = static_cast<char*>(ReAlloc(p, c.to, __FILE__, __LINE__, true));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_TRUE(Filled(q, std::min(c.from, c.to)));
    if (c.to > Recorded(c.from)) {
      EXPECT_TRUE(AllBytes(q, Recorded(c.from), c.to, 0));
    }
    Free(q);
  }

  // An address the manager never made: a message, null, nothing else.
  alignas(16) char foreign[64] = {};
  EXPECT_EQ(ReAlloc(foreign + 32, 100, __FILE__, __LINE__, true), nullptr);
  EXPECT_EQ(g_console, "Why are we reallocing a block that we didn't alloc?!\n");
}

TEST_F(MemoryManagerTest, AlignedBlocksFreeAndReallocThroughTheAlignedAddress) {
  uint64_t before = CurrentBytes();
  std::vector<char*> blocks;
  for (int i = 0; i < 8; ++i) {
    // 600 + 127 bytes: a header block, moved by the alignment most of the time.
    char* a = static_cast<char*>(AllocAligned(600, 128, __FILE__, __LINE__));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 128, 0u);
    EXPECT_TRUE(IsAllocated(a));
    Fill(a, 600);
    blocks.push_back(a);
  }
  EXPECT_EQ(CurrentBytes(), before + 8 * 727);
  char* grown = static_cast<char*>(ReAlloc(blocks.back(), 2000, __FILE__, __LINE__, true));
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(Filled(grown, 600));
  blocks.back() = grown;
  for (char* a : blocks)
    Free(a);
  EXPECT_EQ(CurrentBytes(), before);

  // A small aligned request is a pooled block that is aligned already.
  CBucketBase* pool = MemoryManager_PoolFor(128);
  uint32_t inUse = pool->InUseCount();
  void* small = AllocAligned(1, 128, __FILE__, __LINE__);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 128, 0u);
  EXPECT_EQ(PageTable_FindBucket(small), pool);
  EXPECT_FALSE(IsAllocated(small));
  Free(small);
  EXPECT_EQ(pool->InUseCount(), inUse);
  EXPECT_EQ(AllocAligned(0, 128, __FILE__, __LINE__), nullptr);
}

TEST_F(MemoryManagerTest, CountersFollowHeaderBlocksOnly) {
  Free(AllocRaw(24)); // the 32-byte pool has a free block now
  uint64_t before = CurrentBytes();
  void* pooled = AllocRaw(24);
  void* header = AllocRaw(1000);
  EXPECT_EQ(CurrentBytes(), before + 1000);
  EXPECT_GE(PeakBytes(), CurrentBytes());
  Free(header);
  Free(pooled);
  EXPECT_EQ(CurrentBytes(), before);

  // Sizes past 32 bits are recorded whole (the memory is reserved, never touched).
  const uint64_t huge = (1ull << 32) + 16;
  void* big = AllocBlock(huge, __FILE__, __LINE__, false);
  if (!big) GTEST_SKIP() << "no 4 GiB of address space here";
  EXPECT_EQ(CurrentBytes(), before + huge);
  Free(big);
  EXPECT_EQ(CurrentBytes(), before);
}

struct UsageLabel {
  const char* name;
  const char* printed;
};
constexpr UsageLabel kUsageLabels[] = {
    {"totalUsed", "Total memory used"}, {"free", "Free memory"}, {"peakUsage", "Peak memory used"}};

int Collect(void* userData, const char* name, uint64_t value) {
  auto* seen = static_cast<std::vector<std::pair<std::string, uint64_t>>*>(userData);
  seen->emplace_back(name, value);
  return int(seen->size()) * 10;
}

TEST_F(MemoryManagerTest, UsageAndDumpMemory) {
  uint64_t total = 0, spare = 0, peak = 0;
  GetUsage(&total, &spare, &peak);
#ifndef MM_SANITIZED
  EXPECT_GT(total, 0u); // the heap figure is glibc's, which a sanitizer bypasses
#endif
  EXPECT_GE(spare, GetPooledBytes());
  EXPECT_GE(peak, total);
  EXPECT_GE(PeakBytes(), total); // the peak counter was raised

  // Quiet: nothing printed; only non-zero numbers, in order; the last result back.
  std::vector<std::pair<std::string, uint64_t>> seen;
  seen.reserve(8);
  int result = DumpMemory(Collect, &seen, true);
  EXPECT_EQ(result, int(seen.size()) * 10);
  EXPECT_EQ(g_console, "");
#ifndef MM_SANITIZED
  EXPECT_FALSE(seen.empty()); // under a sanitizer every figure can be 0 in a fresh process
#endif
  size_t label = 0;
  for (const auto& [name, value] : seen) {
    while (label < std::size(kUsageLabels) && name != kUsageLabels[label].name)
      ++label;
    EXPECT_LT(label++, std::size(kUsageLabels)) << name << " out of order";
    EXPECT_NE(value, 0u);
  }

  // Printed: one line per reported number, in the same order.
  seen.clear();
  DumpMemory(Collect, &seen, false);
  std::string expected;
  for (const auto& [name, value] : seen) {
    for (const UsageLabel& l : kUsageLabels) {
      if (name != l.name) continue;
      char line[160];
      std::snprintf(line, sizeof line, "%s = %lld (0x%08llx) bytes %.2fMB\n", l.printed, (long long)value,
                    (unsigned long long)value, double(float(value) * (1.0f / 1024) * (1.0f / 1024)));
      expected += line;
    }
  }
  EXPECT_EQ(g_console, expected);
  EXPECT_EQ(DumpMemory(nullptr, nullptr, true), 0);
}

TEST_F(MemoryManagerTest, ExhaustionRaisesTheErrorText) {
#ifdef MM_SANITIZED
  GTEST_SKIP() << "sanitizer allocators abort on impossible sizes";
#endif
  const uint64_t sizes[] = {1ull << 60, ~0ull};
  for (uint64_t size : sizes) {
    g_console.clear();
    char expected[128];
    std::snprintf(expected, sizeof expected, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  (unsigned long long)size);
    try {
      Alloc(size, __FILE__, __LINE__, false);
      ADD_FAILURE() << "no error for " << size;
    } catch (const KXRILException& e) {
      EXPECT_STREQ(e.Message(), expected);
    }
    EXPECT_EQ(g_console.rfind("Total memory used = ", 0), 0u) << g_console;
  }
  EXPECT_EQ(AllocBlock(1ull << 60, __FILE__, __LINE__, false), nullptr); // no report below Alloc
}

TEST_F(MemoryManagerTest, UnregisteredPoolsServeTheirOwners) {
  CVarSlotBucket& slots = MemoryManager_VarSlotBucket();
  void* slot = slots.AllocBlock(true);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(AllBytes(slot, 0, 16, 0));
  EXPECT_EQ(PageTable_FindBucket(slot), nullptr);
  uint32_t slotsFree = slots.FreeCount();
  EXPECT_TRUE(slots.FreeBlock(slot));
  EXPECT_EQ(slots.FreeCount(), slotsFree + 1);
  void* elsewhere = AllocRaw(1000);
  EXPECT_FALSE(slots.FreeBlock(elsewhere));
  EXPECT_EQ(slots.FreeCount(), slotsFree + 1);
  Free(elsewhere);

  CStackBucket& stacks = MemoryManager_StackBucket();
  void* stack = stacks.AllocBlock(false);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 32768, 0u);
  uint64_t pooled = GetPooledBytes();
  EXPECT_TRUE(stacks.FreeBlock(stack));
  EXPECT_EQ(GetPooledBytes(), pooled + 32768);
  stacks.CheckFreeList();
  slots.CheckFreeList();
}

TEST_F(MemoryManagerTest, CorruptFreeListEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        uint64_t outside[4] = {};
        CBucketBase* bucket = MemoryManager_PoolFor(24);
        bucket->FreeBlock(outside); // registered pools trust the page table
        bucket->CheckFreeList();
      },
      "");
}

TEST_F(MemoryManagerTest, TextBufferReserveRawGrowth) {
  struct Case {
    uint32_t capacity, used, extra, expected;
  };
  const Case cases[] = {{0, 0, 10, 15}, {100, 90, 20, 150}, {10, 10, 100, 165}, {100, 50, 20, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.used << "+" << c.extra);
    RawTextBuffer buffer{nullptr, 0, 0};
    if (c.capacity) {
      buffer.bytes = static_cast<char*>(std::malloc(c.capacity));
      buffer.capacity = c.capacity;
      Fill(buffer.bytes, c.used);
      buffer.used = c.used;
    }
    TextBuffer_ReserveRaw(&buffer, c.extra);
    EXPECT_EQ(buffer.capacity, c.expected);
    EXPECT_TRUE(Filled(buffer.bytes, c.used));
    std::free(buffer.bytes);
  }
}

bool GlobalNewRouted() {
  void* probe = ::operator new(24);
  bool routed = PageTable_FindBucket(probe) != nullptr;
  ::operator delete(probe);
  return routed;
}

TEST_F(MemoryManagerTest, GlobalOperatorsZeroFillAndNeverReturnNull) {
  if (!GlobalNewRouted()) GTEST_SKIP() << "operators are the sanitizer's in this build";
  char* dirty = new char[100];
  std::memset(dirty, 0xFF, 100);
  delete[] dirty;
  char* clean = new char[100]; // the same pooled block again
  EXPECT_TRUE(AllBytes(clean, 0, 100, 0));
  delete[] clean;

  void* a = ::operator new(0);
  void* b = ::operator new(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  ::operator delete(a);
  ::operator delete(b);

  EXPECT_EQ(::operator new(1ull << 60, std::nothrow), nullptr);
  bool badAlloc = false;
  std::thread([&] {
    try {
      ::operator delete(::operator new(1ull << 60));
    } catch (const std::bad_alloc&) {
      badAlloc = true;
    }
  }).join();
  EXPECT_TRUE(badAlloc); // off the main thread the report returns; new still throws
  Error_ClearState();
}

TEST_F(MemoryManagerTest, ThreadsAllocateAndFreeTogether) {
  const uint64_t sizes[] = {8, 24, 100, 512, 600, 16384, 20000};
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::mutex exchangeLock;
  std::vector<std::pair<unsigned char*, uint64_t>> exchange; // blocks freed by another thread
  exchange.reserve(kThreads * kRounds);
  std::atomic<int> corrupt{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  uint32_t inUse[std::size(sizes)] = {};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    if (CBucketBase* pool = MemoryManager_PoolFor(sizes[i])) inUse[i] = pool->InUseCount();
  }
  auto check = [&](unsigned char* p, uint64_t size) {
    if (p[0] != p[size - 1]) ++corrupt;
    Free(p);
  };
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::pair<unsigned char*, uint64_t> live[32] = {};
      for (int i = 0; i < kRounds; ++i) {
        uint64_t size = sizes[(i * 7 + t) % 7];
        auto* p = static_cast<unsigned char*>(Alloc(size, __FILE__, __LINE__, (i & 1) != 0));
        p[0] = p[size - 1] = static_cast<unsigned char>(t + i);
        auto& slot = live[(i * 13) % 32];
        if (slot.first) check(slot.first, slot.second);
        slot = {p, size};
        if (i % 5 == 0) {
          std::lock_guard<std::mutex> guard(exchangeLock);
          if (!exchange.empty()) {
            check(exchange.back().first, exchange.back().second);
            exchange.pop_back();
          }
          exchange.push_back(slot);
          slot = {};
        }
      }
      for (auto& [p, size] : live) {
        if (p) check(p, size);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (auto& [p, size] : exchange)
    check(p, size);
  EXPECT_EQ(corrupt.load(), 0);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    if (CBucketBase* pool = MemoryManager_PoolFor(sizes[i])) {
      pool->CheckFreeList();
      EXPECT_EQ(pool->InUseCount(), inUse[i]) << sizes[i];
    }
  }
}

} // namespace
