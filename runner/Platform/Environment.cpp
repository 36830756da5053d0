// Environment look-ups. The system keeps its strings in UTF-8 here, so the value is
// copied as it stands.
#include "Platform/Environment.h"

#include <cstdlib>

#include "Platform/MemoryManager.h"

char* Env_GetVariable(const char* name) {
  if (!name) return nullptr;
  return MemoryManager_StrDup(std::getenv(name));
}
