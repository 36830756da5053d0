// The memory manager: ten static pools, the page table that maps a pooled address
// to its pool, header blocks from the system heap, aligned blocks, usage counters and
// the exhaustion report. Its own bookkeeping uses static storage and the system
// allocator only, never operator new, so the global operators can be built on it.
// Lock order: stripe, then bucket or main; bucket, then page table or main.
#include "Platform/MemoryManager.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <type_traits>

#include "Platform/Mutex.h"
#include "Platform/Report.h"

namespace {

constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kMagic1 = 0xDEADC0DE;
constexpr uint32_t kMagic2 = 0xBAADB00B;
constexpr uint32_t kAlignMarker = 0x1234ABCD;
constexpr uint32_t kAlignFlag = 0x80000000;
constexpr uint32_t kPageHead = 16; // next-page link and owning bucket
constexpr uint8_t kFreshFill = 0x78;

// Sits just before the caller's address of a header block. The size's high half
// lives in the last word so that blocks of 4 GiB and more are counted exactly.
struct BlockHeader {
  uint64_t zero0;
  uint32_t size;
  uint32_t magic1;
  uint32_t magic2;
  uint32_t zero1[2];
  uint32_t sizeHigh;

  uint64_t Size() const { return (uint64_t(sizeHigh) << 32) | size; }
};
static_assert(sizeof(BlockHeader) == kHeaderBytes);

constinit CBucket<8, 131072, 1> g_bucket8;
constinit CBucket<16, 262144, 1> g_bucket16;
constinit CBucket<32, 262144, 1> g_bucket32;
constinit CBucket<64, 524288, 1> g_bucket64;
constinit CBucket<128, 524288, 1> g_bucket128;
constinit CBucket<256, 1048576, 1> g_bucket256;
constinit CBucket<512, 2097152, 1> g_bucket512;
constinit CBucket<16384, 262144, 1> g_bucket16384;
constinit CStackBucket g_stackBucket;
constinit CVarSlotBucket g_varSlotBucket;

CBucketBase* const g_registered[] = {&g_bucket8,   &g_bucket16,  &g_bucket32,  &g_bucket64,
                                     &g_bucket128, &g_bucket256, &g_bucket512, &g_bucket16384};

std::atomic<bool> g_poolsEnabled{false};
std::atomic<uint64_t (*)()> g_varSlotUsage{nullptr};

// The main lock guards the usage counters and header reads.
constinit CSlimLock g_mainLock;
uint64_t g_currentBytes = 0;
uint64_t g_peakBytes = 0;

// Sorted {first byte, last byte} pairs of the block areas of registered pages.
// Insertion holds the page-table lock and makes the sequence odd while it works;
// lookups take no lock: they search and retry when the sequence moved. An array
// outgrown stays allocated (lookups may still be reading it); each is at most two
// thirds of the next, so the kept ones never sum to more than twice the live one.
struct PageBounds {
  std::atomic<uint32_t> count; // never beyond capacity, even in an outgrown array
  uint32_t capacity;
  PageBounds* outgrown;
  // 2 × capacity bounds follow the record in the same allocation.
  std::atomic<uintptr_t>* Bounds() { return reinterpret_cast<std::atomic<uintptr_t>*>(this + 1); }
};
constinit CSlimLock g_pageTableLock;
std::atomic<uint32_t> g_pageSequence{0};
std::atomic<PageBounds*> g_pageTable{nullptr};

// One cache line each, so that threads freeing unrelated blocks do not collide.
struct alignas(64) StripeLock {
  CSlimLock lock;
};
constinit StripeLock g_stripes[32];
static_assert(std::is_trivially_destructible_v<StripeLock>, "locks must survive static exit");

std::atomic<CMutex*> g_memoryManagerMutex{nullptr};

constexpr uintptr_t AlignUp(uintptr_t value, uintptr_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

PageBounds* PageBounds_Make(uint32_t capacity) {
  size_t bytes = sizeof(PageBounds) + size_t(capacity) * 2 * sizeof(std::atomic<uintptr_t>);
  void* storage = std::malloc(bytes);
  if (!storage) return nullptr;
  PageBounds* table = new (storage) PageBounds{};
  table->capacity = capacity;
  std::uninitialized_default_construct_n(table->Bounds(), size_t(capacity) * 2);
  return table;
}

// Enters a page's block area; false when the table cannot grow.
bool PageTable_Insert(uintptr_t first, uintptr_t last) {
  std::lock_guard<CSlimLock> guard(g_pageTableLock);
  PageBounds* table = g_pageTable.load(std::memory_order_relaxed);
  uint32_t count = table ? table->count.load(std::memory_order_relaxed) : 0;
  if (!table || count + 1 >= table->capacity) {
    PageBounds* grown = PageBounds_Make(table ? table->capacity * 3 / 2 : 16);
    if (!grown) return false;
    for (uint32_t i = 0; i < 2 * count; ++i)
      grown->Bounds()[i].store(table->Bounds()[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    grown->count.store(count, std::memory_order_relaxed);
    grown->outgrown = table;
    g_pageTable.store(grown, std::memory_order_release);
    table = grown;
  }
  std::atomic<uintptr_t>* bounds = table->Bounds();
  uint32_t at = 0;
  while (at < count && bounds[2 * at].load(std::memory_order_relaxed) < first)
    ++at;
  g_pageSequence.fetch_add(1, std::memory_order_relaxed); // odd: lookups wait
  std::atomic_thread_fence(std::memory_order_release);
  for (uint32_t i = 2 * count; i > 2 * at; --i)
    bounds[i + 1].store(bounds[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
  bounds[2 * at].store(first, std::memory_order_relaxed);
  bounds[2 * at + 1].store(last, std::memory_order_relaxed);
  table->count.store(count + 1, std::memory_order_relaxed);
  g_pageSequence.fetch_add(1, std::memory_order_release);
  return true;
}

// The header of a header block or of an aligned address inside one (the alignment
// distance goes to *distance); null for any other address.
BlockHeader* HeaderOf(void* address, uint64_t* distance) {
  const uint32_t* words = static_cast<const uint32_t*>(address);
  uintptr_t base = reinterpret_cast<uintptr_t>(address);
  uint64_t moved = 0;
  if ((words[-1] & kAlignFlag) && words[-2] == kAlignMarker) {
    moved = words[-1] & ~kAlignFlag;
    base -= moved;
  }
  BlockHeader* header = reinterpret_cast<BlockHeader*>(base - kHeaderBytes);
  if (header->magic1 != kMagic1 || header->magic2 != kMagic2) return nullptr;
  if (distance) *distance = moved;
  return header;
}

uint64_t VarSlotFreeBytes() {
  if (uint64_t(*usage)() = g_varSlotUsage.load(std::memory_order_acquire)) return usage();
  return uint64_t(g_varSlotBucket.FreeCount()) * g_varSlotBucket.GetBlockSize();
}

// The three usage lines, each printed (and reported) only when not 0.
struct UsageLine {
  const char* name;
  const char* format;
};
constexpr UsageLine kUsageLines[3] = {
    {"totalUsed", "Total memory used = %lld (0x%08llx) bytes %.2fMB\n"},
    {"free", "Free memory = %lld (0x%08llx) bytes %.2fMB\n"},
    {"peakUsage", "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n"},
};

void ReadUsage(uint64_t values[3]) { MemoryManager::GetUsage(&values[0], &values[1], &values[2]); }

void PrintUsage(const uint64_t values[3]) {
  for (int i = 0; i < 3; ++i) {
    if (!values[i]) continue;
    float megabytes = float(values[i]) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
    Platform_Report(PlatformReportKind::Output, kUsageLines[i].format, (long long)values[i],
                    (unsigned long long)values[i], double(megabytes));
  }
}

// Spins briefly, then yields the processor; n counts the attempts so far.
void Backoff(uint32_t n) {
  if (n < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  } else {
    sched_yield();
  }
}

} // namespace

// ---------------------------------------------------------------- locks

void CSlimLock::LockSlow() {
  for (uint32_t n = 0;; ++n) {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    if ((s & ~kWaiting) == 0) {
      // Taking the lock clears the waiting bit; other waiting writers set it again.
      if (m_state.compare_exchange_weak(s, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    if (!(s & kWaiting)) m_state.fetch_or(kWaiting, std::memory_order_relaxed);
    Backoff(n);
  }
}

void CSlimLock::LockSharedSlow() {
  for (uint32_t n = 0;; ++n) {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    if (!(s & (kWriter | kWaiting)) &&
        m_state.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    Backoff(n);
  }
}

// ---------------------------------------------------------------- buckets

bool CBucketBase::AddPage(uint32_t blockSize, uint32_t pageBytes, bool registered) {
  uint64_t bytes = uint64_t(pageBytes) + blockSize + kPageHead;
  // No exhaustion report here: the bucket lock is held and the report allocates.
  char* page = static_cast<char*>(MemoryManager::AllocBlock(bytes, __FILE__, __LINE__, false));
  if (!page) return false;
  std::memset(page + kPageHead, kFreshFill, bytes - kPageHead);
  reinterpret_cast<char**>(page)[0] = m_pages;
  reinterpret_cast<CBucketBase**>(page)[1] = registered ? this : nullptr;
  // Entered only once the owner word is written: lookups read it without a lock.
  uintptr_t area = reinterpret_cast<uintptr_t>(page) + kPageHead;
  if (registered && !PageTable_Insert(area, area + pageBytes - 1)) {
    MemoryManager::Free(page, true);
    return false;
  }
  m_pages = page;
  // Pushed in address order, so the block at the highest address goes out first.
  uintptr_t first = AlignUp(area + 1, blockSize);
  uint32_t count = pageBytes / blockSize - 1;
  for (uint32_t i = 0; i < count; ++i) {
    void** block = reinterpret_cast<void**>(first + uintptr_t(i) * blockSize);
    *block = m_freeList;
    m_freeList = block;
  }
  m_free.store(m_free.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
  return true;
}

void* CBucketBase::PopBlock(uint32_t blockSize, uint32_t pageBytes, bool registered, bool zeroFill) {
  void* block;
  {
    std::lock_guard<CSlimLock> guard(m_lock);
    if (!m_freeList && !AddPage(blockSize, pageBytes, registered)) return nullptr;
    block = m_freeList;
    m_freeList = *static_cast<void**>(block);
    m_free.store(m_free.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    m_inUse.store(m_inUse.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  if (zeroFill) std::memset(block, 0, blockSize);
  return block;
}

bool CBucketBase::PageHolds(const void* block, uint32_t pageBytes) const {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  for (const char* page = m_pages; page; page = *reinterpret_cast<char* const*>(page)) {
    uintptr_t area = reinterpret_cast<uintptr_t>(page) + kPageHead;
    if (address >= area && address - area < pageBytes) return true;
  }
  return false;
}

bool CBucketBase::PushBlock(void* block, uint32_t pageBytes, bool registered) {
  std::lock_guard<CSlimLock> guard(m_lock);
  // A registered bucket was found from the page table and needs no check.
  if (!registered && !PageHolds(block, pageBytes)) return false;
  *static_cast<void**>(block) = m_freeList;
  m_freeList = block;
  m_free.store(m_free.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  m_inUse.store(m_inUse.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  return true;
}

void CBucketBase::CheckBlocks(uint32_t pageBytes) {
  std::shared_lock<CSlimLock> guard(m_lock);
  for (void* block = m_freeList; block; block = *static_cast<void**>(block)) {
    if (!PageHolds(block, pageBytes)) std::abort(); // the free list is corrupt: nothing is safe now
  }
}

CStackBucket& MemoryManager_StackBucket() { return g_stackBucket; }
CVarSlotBucket& MemoryManager_VarSlotBucket() { return g_varSlotBucket; }

CBucketBase* MemoryManager_PoolFor(uint64_t size) {
  if (size == 16384) return &g_bucket16384;
  if (size == 0 || size > 512) return nullptr;
  // 1..8 -> 0, 9..16 -> 1, ..., 257..512 -> 6
  int index = size <= 8 ? 0 : int(std::bit_width(size - 1)) - 3;
  return g_registered[index];
}

void MemoryManager_SetVarSlotUsage(uint64_t (*usage)()) {
  g_varSlotUsage.store(usage, std::memory_order_release);
}

CBucketBase* PageTable_FindBucket(const void* address) {
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  for (uint32_t attempt = 0;; ++attempt) {
    uint32_t sequence = g_pageSequence.load(std::memory_order_acquire);
    if (sequence & 1) {
      Backoff(attempt);
      continue;
    }
    PageBounds* table = g_pageTable.load(std::memory_order_acquire);
    uintptr_t first = 0;
    if (table) {
      // The first bound not below the address: an odd position (or an exact first
      // byte) lies inside that page.
      std::atomic<uintptr_t>* bounds = table->Bounds();
      uint32_t n = 2 * table->count.load(std::memory_order_relaxed);
      uint32_t low = 0, high = n;
      while (low < high) {
        uint32_t mid = (low + high) / 2;
        if (bounds[mid].load(std::memory_order_relaxed) < a)
          low = mid + 1;
        else
          high = mid;
      }
      if (low < n && ((low & 1) || bounds[low].load(std::memory_order_relaxed) == a))
        first = bounds[low & ~1u].load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (g_pageSequence.load(std::memory_order_relaxed) != sequence) continue;
    // Pages are never returned, so the owner word stays valid.
    return first ? reinterpret_cast<CBucketBase* const*>(first - kPageHead)[1] : nullptr;
  }
}

// ---------------------------------------------------------------- manager

namespace MemoryManager {

void EnablePools() { g_poolsEnabled.store(true, std::memory_order_release); }
bool PoolsEnabled() { return g_poolsEnabled.load(std::memory_order_acquire); }
void SetPoolsEnabledForTesting(bool enabled) { g_poolsEnabled.store(enabled, std::memory_order_release); }

void* PoolAlloc(uint64_t size, bool zeroFill) {
  if (!g_poolsEnabled.load(std::memory_order_relaxed)) return nullptr;
  switch (size) {
  case 16384:
    return g_bucket16384.AllocBlock(zeroFill);
  case 0:
    return nullptr;
  default:
    break;
  }
  if (size > 512) return nullptr;
  switch (size <= 8 ? 0 : std::bit_width(size - 1) - 3) {
  case 0:
    return g_bucket8.AllocBlock(zeroFill);
  case 1:
    return g_bucket16.AllocBlock(zeroFill);
  case 2:
    return g_bucket32.AllocBlock(zeroFill);
  case 3:
    return g_bucket64.AllocBlock(zeroFill);
  case 4:
    return g_bucket128.AllocBlock(zeroFill);
  case 5:
    return g_bucket256.AllocBlock(zeroFill);
  default:
    return g_bucket512.AllocBlock(zeroFill);
  }
}

void* AllocBlock(uint64_t size, const char*, uint32_t, bool zeroFill) {
  if (void* block = PoolAlloc(size, zeroFill)) return block;
  if (size > SIZE_MAX - kHeaderBytes) return nullptr; // the header would wrap the size
  // calloc leaves freshly mapped pages untouched where malloc + memset would not.
  void* raw = zeroFill ? std::calloc(1, size + kHeaderBytes) : std::malloc(size + kHeaderBytes);
  if (!raw) return nullptr;
  BlockHeader* header = static_cast<BlockHeader*>(raw);
  header->zero0 = 0;
  header->size = uint32_t(size);
  header->magic1 = kMagic1;
  header->magic2 = kMagic2;
  header->zero1[0] = header->zero1[1] = 0;
  header->sizeHigh = uint32_t(size >> 32);
  {
    std::lock_guard<CSlimLock> guard(g_mainLock);
    g_currentBytes += size;
    if (g_currentBytes > g_peakBytes) g_peakBytes = g_currentBytes;
  }
  return header + 1;
}

void* Alloc(uint64_t size, const char* file, uint32_t line, bool zeroFill) {
  if (!size) return nullptr;
  if (void* block = AllocBlock(size, file, line, zeroFill)) return block;
  ReportExhaustion(size);
  return nullptr;
}

void ReportExhaustion(uint64_t size) {
  uint64_t values[3];
  ReadUsage(values);
  PrintUsage(values);
  Platform_Report(PlatformReportKind::Error, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  (unsigned long long)size);
}

void Free(void* address, bool skipStripe) {
  if (!address) return;
  std::unique_lock<CSlimLock> stripe;
  if (!skipStripe) {
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    stripe = std::unique_lock<CSlimLock>(g_stripes[(uint32_t((a >> 8) ^ a) * 7) & 31].lock);
  }
  if (CBucketBase* bucket = PageTable_FindBucket(address); bucket && bucket->FreeBlock(address)) return;
  void* release = address; // a block the system allocator made directly goes back as it is
  {
    std::lock_guard<CSlimLock> guard(g_mainLock);
    if (BlockHeader* header = HeaderOf(address, nullptr)) {
      g_currentBytes -= header->Size();
      // Cleared so that a second free of the same address is not counted again.
      header->magic1 = header->magic2 = 0;
      release = header;
    }
  }
  std::free(release);
}

void* ReAlloc(void* address, uint64_t size, const char* file, uint32_t line, bool zeroFill) {
  if (!address) return Alloc(size, file, line, zeroFill);
  uint64_t oldSize = 0;
  bool known = false;
  if (CBucketBase* bucket = PageTable_FindBucket(address)) {
    oldSize = bucket->GetBlockSize();
    known = true;
  } else {
    std::shared_lock<CSlimLock> guard(g_mainLock);
    uint64_t distance = 0;
    if (const BlockHeader* header = HeaderOf(address, &distance)) {
      oldSize = header->Size() - distance;
      known = true;
    }
  }
  if (!known) {
    Platform_Report(PlatformReportKind::Debug, "Why are we reallocing a block that we didn't alloc?!\n");
    return nullptr;
  }
  if (size == oldSize) return address;
  if (size == 0) {
    Free(address, true);
    return nullptr;
  }
  char* fresh = static_cast<char*>(Alloc(size, file, line, false));
  if (!fresh) return nullptr;
  std::memcpy(fresh, address, std::min(oldSize, size));
  if (zeroFill && size > oldSize) std::memset(fresh + oldSize, 0, size - oldSize);
  Free(address, true);
  return fresh;
}

void* AllocAligned(uint64_t size, uint32_t alignment, const char* file, uint32_t line) {
  if (!size) return nullptr;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) std::abort(); // our own bug
  if (size > UINT64_MAX - alignment) return nullptr;
  char* block = static_cast<char*>(AllocBlock(size + alignment - 1, file, line, false));
  if (!block) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(block);
  uintptr_t aligned = AlignUp(start, alignment);
  if (aligned != start) {
    // Pooled blocks are aligned to their block size, which is at least the
    // alignment here, so only header blocks move and carry the marker.
    uint32_t* words = reinterpret_cast<uint32_t*>(aligned);
    words[-2] = kAlignMarker;
    words[-1] = kAlignFlag | uint32_t(aligned - start);
  }
  return reinterpret_cast<void*>(aligned);
}

bool IsAllocated(void* address) {
  if (!address || PageTable_FindBucket(address)) return false;
  std::shared_lock<CSlimLock> guard(g_mainLock);
  return HeaderOf(address, nullptr) != nullptr;
}

uint64_t GetPooledBytes() {
  uint64_t bytes = 0;
  for (CBucketBase* bucket : g_registered)
    bytes += uint64_t(bucket->FreeCount()) * bucket->GetBlockSize();
  return bytes + uint64_t(g_stackBucket.FreeCount()) * g_stackBucket.GetBlockSize();
}

void GetUsage(uint64_t* totalUsed, uint64_t* freeBytes, uint64_t* peak) {
  // The pool counts are read without their locks: a thread making a page holds
  // its bucket lock while it takes the main lock.
  struct mallinfo2 heap = mallinfo2();
  uint64_t inUse = uint64_t(heap.uordblks) + uint64_t(heap.hblkhd);
  uint64_t spare = GetPooledBytes() + VarSlotFreeBytes();
  uint64_t used = inUse > spare ? inUse - spare : 0;
  std::lock_guard<CSlimLock> guard(g_mainLock);
  if (used > g_peakBytes) g_peakBytes = used;
  *totalUsed = used;
  *freeBytes = spare;
  *peak = g_peakBytes;
}

int DumpMemory(DumpCallback callback, void* userData, bool quiet) {
  uint64_t values[3];
  ReadUsage(values);
  int result = 0;
  if (callback) {
    for (int i = 0; i < 3; ++i) {
      if (values[i]) result = callback(userData, kUsageLines[i].name, values[i]);
    }
  }
  if (!quiet) PrintUsage(values);
  return result;
}

uint64_t CurrentBytes() {
  std::shared_lock<CSlimLock> guard(g_mainLock);
  return g_currentBytes;
}

uint64_t PeakBytes() {
  std::shared_lock<CSlimLock> guard(g_mainLock);
  return g_peakBytes;
}

} // namespace MemoryManager

static CMutex* MemoryManagerMutex() {
  CMutex* mutex = g_memoryManagerMutex.load(std::memory_order_acquire);
  if (!mutex) {
    // The registry hands every caller the same lock, so a race only stores it twice.
    mutex = Mutex_Named("MemoryManagerMutex");
    g_memoryManagerMutex.store(mutex, std::memory_order_release);
  }
  return mutex;
}

void MemoryManagerMutex_Enter() { MemoryManagerMutex()->Enter(); }
void MemoryManagerMutex_Leave() { MemoryManagerMutex()->Leave(); }

void TextBuffer_ReserveRaw(RawTextBuffer* buffer, uint32_t extra) {
  if (buffer->capacity - buffer->used >= extra) return;
  uint64_t capacity = uint64_t(buffer->capacity ? buffer->capacity : extra) * 3 / 2;
  uint64_t need = uint64_t(buffer->used) + extra;
  if (capacity < need) capacity = need * 3 / 2;
  if (capacity > UINT32_MAX) capacity = need; // the capacity field is 32-bit
  char* bytes = capacity <= UINT32_MAX ? static_cast<char*>(std::malloc(capacity)) : nullptr;
  if (!bytes) {
    MemoryManager::ReportExhaustion(capacity);
    return;
  }
  if (buffer->bytes) std::memcpy(bytes, buffer->bytes, buffer->used);
  std::free(buffer->bytes);
  buffer->bytes = bytes;
  buffer->capacity = uint32_t(capacity);
}
