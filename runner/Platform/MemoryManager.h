// The allocator under every runner allocation: fixed-size pools for small blocks
// (up to 512 bytes and exactly 16384), the system heap behind a 32-byte header for
// the rest, usage counters, and exhaustion reported as a run-time error.
// File and line tags are accepted and not stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CBucketBase;

namespace MemoryManager {

void* Alloc(uint64_t size, const char* file, uint32_t line, bool zeroFill);
void* AllocBlock(uint64_t size, const char* file, uint32_t line, bool zeroFill);
void* PoolAlloc(uint64_t size, bool zeroFill);
void EnablePools();
bool PoolsEnabled();
void Free(void* address, bool skipStripe = false);
void* ReAlloc(void* address, uint64_t size, const char* file, uint32_t line, bool zeroFill);
template <typename T>
inline void ReAllocVar(T*& variable, uint64_t size, const char* file, uint32_t line) {
  variable = static_cast<T*>(ReAlloc(variable, size, file, line, true));
}
void* AllocAligned(uint64_t size, uint32_t alignment, const char* file, uint32_t line);
bool IsAllocated(void* address);
uint64_t GetPooledBytes();
// Total used, free and peak bytes (the heap walk is estimated from our own counters).
void GetUsage(uint64_t* totalUsed, uint64_t* freeBytes, uint64_t* peak);
using DumpCallback = int (*)(void* userData, const char* name, uint64_t value);
int DumpMemory(DumpCallback callback, void* userData, bool quiet);

// Counters for tests and the debug views.
uint64_t CurrentBytes();
uint64_t PeakBytes();

} // namespace MemoryManager

// The bucket that holds a pooled block (null for any other address).
CBucketBase* PageTable_FindBucket(const void* address);

// "MemoryManagerMutex": serialises the reference counts of string records.
void MemoryManagerMutex_Enter();
void MemoryManagerMutex_Leave();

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
