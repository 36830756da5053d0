// Rollback state globals (see Rollback.h).
#include "Networking/Rollback.h"

#include <cstring>

int32_t g_ManagedLock = 0;
char g_ManagedLockReason[kManagedLockReasonSize] = "No error";
bool g_RollbackActive = false;
bool g_RandomSeedLocked = false;

namespace {
int64_t g_rollbackCurrentFrame = 0;
int64_t g_rollbackConfirmedFrame = 0;
int32_t g_rollbackResimulating = 0;
} // namespace

int64_t Rollback_GetCurrentFrame() { return g_rollbackCurrentFrame; }
void Rollback_SetCurrentFrame(int64_t frame) { g_rollbackCurrentFrame = frame; }
int64_t Rollback_GetConfirmedFrame() { return g_rollbackConfirmedFrame; }
void Rollback_SetConfirmedFrame(int64_t frame) { g_rollbackConfirmedFrame = frame; }
int32_t Rollback_GetResimulating() { return g_rollbackResimulating; }
void Rollback_SetResimulating(int32_t resimulating) { g_rollbackResimulating = resimulating; }

void Rollback_ResetState() {
  g_ManagedLock = 0;
  std::strcpy(g_ManagedLockReason, "No error");
  g_RollbackActive = false;
  g_RandomSeedLocked = false;
  g_rollbackCurrentFrame = 0;
  g_rollbackConfirmedFrame = 0;
  g_rollbackResimulating = 0;
}
