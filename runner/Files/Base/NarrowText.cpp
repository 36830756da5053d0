// The low byte of every unit, then the terminating zero.
#include "Base/NarrowText.h"

#include <cstddef>

#include "Platform/MemoryManager.h"

char* Text_NarrowCopy(const char16_t* wideText) {
  if (!wideText) return nullptr;
  size_t length = 0;
  while (wideText[length])
    ++length;
  char* narrow = static_cast<char*>(MEM_ALLOC(length + 1));
  for (size_t i = 0; i < length; ++i)
    narrow[i] = char(wideText[i] & 0xFF);
  narrow[length] = 0;
  return narrow;
}
