// The allocator under every runner allocation: fixed-size pools for small blocks
// (up to 512 bytes and exactly 16384), the system heap behind a 32-byte header for
// the rest, usage counters, and exhaustion reported as a run-time error.
// Every lock and pool here exists from constant initialisation, so the global
// operators may run during static start-up and from any thread. File and line tags
// are accepted and not stored.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A slim reader/writer lock usable before any constructor has run and never torn
// down, so allocations during static start-up and exit stay safe. Every hold in the
// manager is a few instructions (page creation aside), so waiters spin and then
// yield rather than sleep. A waiting writer stops new readers from entering. Meets
// the Lockable and SharedLockable requirements (std::lock_guard, std::shared_lock).
class CSlimLock {
public:
  constexpr CSlimLock() = default;
  CSlimLock(const CSlimLock&) = delete;
  CSlimLock& operator=(const CSlimLock&) = delete;

  void lock() {
    uint32_t s = 0;
    if (m_state.compare_exchange_weak(s, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    LockSlow();
  }
  // A plain store: a waiting bit set meanwhile is lost, and its writer sets it again.
  void unlock() { m_state.store(0, std::memory_order_release); }
  void lock_shared() {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    if (!(s & (kWriter | kWaiting)) &&
        m_state.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    LockSharedSlow();
  }
  void unlock_shared() { m_state.fetch_sub(1, std::memory_order_release); }

private:
  static constexpr uint32_t kWriter = 0x80000000u;
  static constexpr uint32_t kWaiting = 0x40000000u; // a writer waits; readers hold back
  void LockSlow();
  void LockSharedSlow();

  std::atomic<uint32_t> m_state{0}; // writer and waiting bits, reader count below
};

// A pool of equal blocks carved from pages. Each page is a header block of
// pageBytes + blockSize + 16 bytes: word 0 links the next page, word 1 names the
// owning bucket (registered buckets only), the rest holds the blocks, each aligned
// to the block size. Free blocks link through their first 8 bytes. Pages are never
// returned. The counts are written under the lock and may be read without it.
class CBucketBase {
public:
  virtual void CheckFreeList() = 0;
  virtual uint32_t GetBlockSize() const = 0;
  // Returns the block to the free list; false (nothing done) when an unregistered
  // bucket does not hold it.
  virtual bool FreeBlock(void* block) = 0;

  uint32_t InUseCount() const { return m_inUse.load(std::memory_order_relaxed); }
  uint32_t FreeCount() const { return m_free.load(std::memory_order_relaxed); }

protected:
  constexpr CBucketBase() = default;
  ~CBucketBase() = default; // static pools are never destroyed through the base

  // The shared body of every bucket, parameterised by its shape.
  void* PopBlock(uint32_t blockSize, uint32_t pageBytes, bool registered, bool zeroFill);
  bool PushBlock(void* block, uint32_t pageBytes, bool registered);
  void CheckBlocks(uint32_t pageBytes);

private:
  bool AddPage(uint32_t blockSize, uint32_t pageBytes, bool registered);
  bool PageHolds(const void* block, uint32_t pageBytes) const;

  char* m_pages = nullptr;
  void* m_freeList = nullptr;
  std::atomic<uint32_t> m_inUse{0};
  std::atomic<uint32_t> m_free{0};
  CSlimLock m_lock;
};

// Registered buckets enter their pages in the page table so that MemoryManager::Free
// finds them from an address; unregistered ones are used directly by their owners.
template <uint32_t BlockSize, uint32_t PageBytes, int Registered> class CBucket final : public CBucketBase {
  static_assert(BlockSize >= 8 && (BlockSize & (BlockSize - 1)) == 0, "block size is a power of two");

public:
  static constexpr uint32_t kBlocksPerPage = PageBytes / BlockSize - 1;

  constexpr CBucket() = default;

  void CheckFreeList() override { CheckBlocks(PageBytes); }
  uint32_t GetBlockSize() const override { return BlockSize; }
  bool FreeBlock(void* block) override { return PushBlock(block, PageBytes, Registered != 0); }

  // A block, cleared when asked; null when no page could be made. An unregistered
  // bucket reports the exhaustion first (its users have no other source).
  void* AllocBlock(bool zeroFill);
};

namespace MemoryManager {

void* Alloc(uint64_t size, const char* file, uint32_t line, bool zeroFill);
void* AllocBlock(uint64_t size, const char* file, uint32_t line, bool zeroFill);
void* PoolAlloc(uint64_t size, bool zeroFill);
void EnablePools();
bool PoolsEnabled();
// Turns the pools off again so tests can see the start-up path (header blocks only).
void SetPoolsEnabledForTesting(bool enabled);
void Free(void* address, bool skipStripe = false);
void* ReAlloc(void* address, uint64_t size, const char* file, uint32_t line, bool zeroFill);
template <typename T> inline void ReAllocVar(T*& variable, uint64_t size, const char* file, uint32_t line) {
  variable = static_cast<T*>(ReAlloc(variable, size, file, line, true));
}
void* AllocAligned(uint64_t size, uint32_t alignment, const char* file, uint32_t line);
bool IsAllocated(void* address);
uint64_t GetPooledBytes();
// Total used (the system heap's in-use bytes less the bytes pools hold free), free
// (those pooled bytes) and peak; raises the peak to the total used.
void GetUsage(uint64_t* totalUsed, uint64_t* freeBytes, uint64_t* peak);
using DumpCallback = int (*)(void* userData, const char* name, uint64_t value);
int DumpMemory(DumpCallback callback, void* userData, bool quiet);
// Prints the usage lines on the output console and reports the failed request as
// a run-time error (throws on the main thread).
void ReportExhaustion(uint64_t size);

// Counters of live header blocks, for tests and the debug views.
uint64_t CurrentBytes();
uint64_t PeakBytes();

} // namespace MemoryManager

// The two pools that are not reached through MemoryManager::Alloc.
using CStackBucket = CBucket<32768, 1048576, 0>; // the interpreter's stack blocks
using CVarSlotBucket = CBucket<16, 1048576, 0>;  // variable value slots
CStackBucket& MemoryManager_StackBucket();
CVarSlotBucket& MemoryManager_VarSlotBucket();
// The registered pool serving a request of this size (null when none does).
CBucketBase* MemoryManager_PoolFor(uint64_t size);
// The free bytes of the variable-slot pool that MemoryManager::GetUsage subtracts.
// By default the slot bucket's free blocks; the slot module may install a function
// that also counts its own free list. It must not take the bucket's lock.
void MemoryManager_SetVarSlotUsage(uint64_t (*usage)());

// The bucket that holds a pooled block (null for any other address).
CBucketBase* PageTable_FindBucket(const void* address);

// "MemoryManagerMutex": serialises the reference counts of string records.
void MemoryManagerMutex_Enter();
void MemoryManagerMutex_Leave();

// A growable text in system-heap storage (the bytecode disassembly is built in one).
struct RawTextBuffer {
  char* bytes;
  uint32_t capacity;
  uint32_t used;
};
// Makes room for extra more bytes: capacity × 3 / 2 (extra × 3 / 2 when empty),
// or (used + extra) × 3 / 2 when that is still short. Nothing when it already fits.
void TextBuffer_ReserveRaw(RawTextBuffer* buffer, uint32_t extra);

template <uint32_t BlockSize, uint32_t PageBytes, int Registered>
void* CBucket<BlockSize, PageBytes, Registered>::AllocBlock(bool zeroFill) {
  void* block = PopBlock(BlockSize, PageBytes, Registered != 0, zeroFill);
  if (!block && !Registered) MemoryManager::ReportExhaustion(uint64_t(PageBytes) + BlockSize + 16);
  return block;
}

// Inline helpers for the rest of the runner.
#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__, true)
#define MEM_FREE(p) MemoryManager::Free((p))

inline char* MemoryManager_StrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
