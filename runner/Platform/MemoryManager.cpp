// Placeholder until the pooled allocator lands.
#include "Platform/MemoryManager.h"
#include <cstdlib>
#include "Platform/Mutex.h"
namespace MemoryManager {
void* Alloc(uint64_t size, const char*, uint32_t, bool zeroFill) { if (!size) return nullptr; return zeroFill ? calloc(1, size) : malloc(size); }
void* AllocBlock(uint64_t size, const char* f, uint32_t l, bool z) { return Alloc(size, f, l, z); }
void* PoolAlloc(uint64_t, bool) { return nullptr; }
void EnablePools() {}
bool PoolsEnabled() { return false; }
void Free(void* a, bool) { free(a); }
void* ReAlloc(void* a, uint64_t size, const char*, uint32_t, bool) { if (!size) { free(a); return nullptr; } return realloc(a, size); }
void* AllocAligned(uint64_t size, uint32_t, const char*, uint32_t) { return malloc(size); }
bool IsAllocated(void*) { return false; }
uint64_t GetPooledBytes() { return 0; }
void GetUsage(uint64_t* a, uint64_t* b, uint64_t* c) { *a = *b = *c = 0; }
int DumpMemory(DumpCallback, void*, bool) { return 0; }
uint64_t CurrentBytes() { return 0; }
uint64_t PeakBytes() { return 0; }
}
CBucketBase* PageTable_FindBucket(const void*) { return nullptr; }
void MemoryManagerMutex_Enter() { Mutex_Named("MemoryManagerMutex")->Enter(); }
void MemoryManagerMutex_Leave() { Mutex_Named("MemoryManagerMutex")->Leave(); }
