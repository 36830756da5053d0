// Named mutex registry. A fixed table, so that lookups never allocate: the memory
// manager itself takes "MemoryManagerMutex" from here.
#include "Platform/Mutex.h"

#include <cstring>
#include <new>

namespace {

constexpr int kMaxNamed = 64;

struct NamedEntry {
  const char* name;
  alignas(CMutex) unsigned char storage[sizeof(CMutex)];
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
NamedEntry g_named[kMaxNamed];
int g_namedCount = 0;

CMutex* FindLocked(const char* name) {
  for (int i = 0; i < g_namedCount; ++i) {
    if (std::strcmp(g_named[i].name, name) == 0)
      return reinterpret_cast<CMutex*>(g_named[i].storage);
  }
  return nullptr;
}

} // namespace

void Mutex_Create(CMutex** out, const char* name) { *out = new CMutex(name); }
CMutex** Mutex_Init(CMutex** out, const char* name) {
  Mutex_Create(out, name);
  return out;
}
void Mutex_Destroy(CMutex** slot) { delete *slot; }

CMutex* Mutex_Named(const char* name) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  if (CMutex* m = FindLocked(name)) return m;
  if (g_namedCount == kMaxNamed) return nullptr; // our own bug: too many named locks
  NamedEntry& e = g_named[g_namedCount++];
  e.name = name;
  return new (e.storage) CMutex(name);
}

CMutex* Mutex_FindNamed(const char* name) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  return FindLocked(name);
}
