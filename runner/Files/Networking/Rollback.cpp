// Rollback state globals (see Rollback.h).
#include "Networking/Rollback.h"

#include <cstring>

int32_t g_ManagedLock = 0;
char g_ManagedLockReason[kManagedLockReasonSize] = "No error";
bool g_RollbackActive = false;
bool g_RandomSeedLocked = false;

void Rollback_ResetState() {
  g_ManagedLock = 0;
  std::strcpy(g_ManagedLockReason, "No error");
  g_RollbackActive = false;
  g_RandomSeedLocked = false;
}
