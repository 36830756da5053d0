// The global allocation operators, routed to the memory manager and zero-filling.
// Compiled into each executable (not into the library, where the linker might skip
// a replacement operator) and left out of sanitizer builds. A throwing new never
// returns null, and a zero-byte request still gets a distinct address.
#include <new>

#include "Platform/MemoryManager.h"

namespace {

void* NewBlock(std::size_t size) {
  // Alloc gives null for 0 bytes; new-expressions need a unique non-null address.
  void* block = MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, true);
  if (!block) throw std::bad_alloc(); // off the main thread the report returns
  return block;
}

void* NewBlockNoThrow(std::size_t size) noexcept {
  try {
    return MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, true);
  } catch (...) {
    return nullptr; // the exhaustion report throws on the main thread
  }
}

} // namespace

void* operator new(std::size_t size) { return NewBlock(size); }
void* operator new[](std::size_t size) { return NewBlock(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewBlockNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewBlockNoThrow(size); }

void operator delete(void* block) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block) noexcept { MemoryManager::Free(block, false); }
void operator delete(void* block, std::size_t) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block, std::size_t) noexcept { MemoryManager::Free(block, false); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemoryManager::Free(block, false); }
