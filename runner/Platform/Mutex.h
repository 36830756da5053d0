// Recursive, named locks of the runner and the registry of named mutexes that
// are made on first use ("MemoryManagerMutex", "NurseryMutex", "DsMutex").
// The name is a label only; looking a name up twice gives the same lock.
#pragma once

#include <mutex>

class CMutex {
public:
  explicit CMutex(const char* name) : m_name(name) {}
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  void Enter() { m_lock.lock(); }
  void Leave() { m_lock.unlock(); }
  bool TryEnter() { return m_lock.try_lock(); }
  const char* Name() const { return m_name; }

private:
  const char* m_name;
  std::recursive_mutex m_lock;
};

// Makes a lock into *out; the name is kept as a label. Init also gives the slot back
// (locks an object owns, such as "TextureLoadMutex", are made so and go with
// Mutex_Destroy, which frees the lock and leaves the slot as it is).
void Mutex_Create(CMutex** out, const char* name);
CMutex** Mutex_Init(CMutex** out, const char* name);
void Mutex_Destroy(CMutex** slot);
// Entering blocks until the lock is had, so it always answers true.
inline bool Mutex_Enter(CMutex* m) {
  m->Enter();
  return true;
}
inline void Mutex_Leave(CMutex* m) { m->Leave(); }

// The named mutex with this name, made on first use (thread-safe). Never null.
CMutex* Mutex_Named(const char* name);
// The named mutex with this name when it has been made, else null.
CMutex* Mutex_FindNamed(const char* name);

// Scope guard for a CMutex.
class CMutexLock {
public:
  explicit CMutexLock(CMutex* m) : m_m(m) { m_m->Enter(); }
  ~CMutexLock() { m_m->Leave(); }
  CMutexLock(const CMutexLock&) = delete;
  CMutexLock& operator=(const CMutexLock&) = delete;

private:
  CMutex* m_m;
};
