// POSIX threads. A priority level becomes a niceness offset from the creator's,
// applied by the new thread to itself before its entry runs (Linux schedules each
// thread by its own niceness). Raising it may be refused; the thread then keeps the
// niceness it inherited.
#include "platform/thread/OSThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

struct StartRecord {
  OSThreadEntry entry;
  void* argument;
  char name[16];
  int32_t priority;
};

// Niceness offsets of the levels 0 (below normal), 1 (normal) and 2 (time critical).
constexpr int kNiceOffset[3] = {5, 0, -10};

void ApplyPriority(int32_t priority) {
  if (priority < 0 || priority > 2 || kNiceOffset[priority] == 0) return;
  pid_t self = gettid();
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, id_t(self));
  if (errno != 0) return;
  nice += kNiceOffset[priority];
  nice = nice < -20 ? -20 : nice > 19 ? 19 : nice;
  setpriority(PRIO_PROCESS, id_t(self), nice); // refused without the right: keep the default
}

void* Trampoline(void* raw) {
  StartRecord record = *static_cast<StartRecord*>(raw);
  delete static_cast<StartRecord*>(raw);
  if (record.name[0]) pthread_setname_np(pthread_self(), record.name);
  ApplyPriority(record.priority);
  record.entry(record.argument);
  return nullptr;
}

pthread_t HandleOf(const OSThread& thread) {
  pthread_t handle;
  std::memcpy(&handle, &thread.handle, sizeof handle);
  return handle;
}

} // namespace

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "a thread handle fits the record");

int32_t OSThread_Create(OSThread* out, OSThreadEntry entry, void* argument, const char* name,
                        int32_t priority) {
  out->handle = 0;
  out->joinable = false;
  StartRecord* record = new (std::nothrow) StartRecord{entry, argument, {}, priority};
  if (!record) return ENOMEM;
  if (name) std::strncpy(record->name, name, sizeof record->name - 1);
  pthread_t handle;
  int error = pthread_create(&handle, nullptr, Trampoline, record);
  if (error != 0) {
    delete record;
    return error;
  }
  std::memcpy(&out->handle, &handle, sizeof handle);
  out->joinable = true;
  return 0;
}

void OSThread_Join(OSThread* thread) {
  if (!thread->joinable) return;
  pthread_join(HandleOf(*thread), nullptr);
  thread->joinable = false;
}

void OSThread_Detach(OSThread* thread) {
  if (!thread->joinable) return;
  pthread_detach(HandleOf(*thread));
  thread->joinable = false;
}

bool OSThread_IsCurrent(const OSThread& thread) {
  return thread.joinable && pthread_equal(HandleOf(thread), pthread_self());
}

int32_t OSThread_CurrentNiceness() {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
  return errno == 0 ? nice : 0;
}

int32_t OSThread_HardwareConcurrency() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : int32_t(count);
}
