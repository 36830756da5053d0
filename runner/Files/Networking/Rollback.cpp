// Rollback state globals (see Rollback.h).
#include "Networking/Rollback.h"

int32_t g_ManagedLock = 0;
char g_ManagedLockReason[kManagedLockReasonSize] = "No error";
bool g_RollbackActive = false;
