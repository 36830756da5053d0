// The rollback layer's state that the rest of the runner reads: whether a rollback
// game is running and the managed-object lock (a counter; while above 0, managed
// objects may not be created, changed or destroyed) with its reason text. First
// form: the globals only; the rollback session itself comes with networking.
#pragma once

#include <cstdint>

constexpr int32_t kManagedLockReasonSize = 256;

// Raised before the game has started and around the draw events.
extern int32_t g_ManagedLock;
// Why the lock is held, reported with a refused store ("No error" at start).
extern char g_ManagedLockReason[kManagedLockReasonSize];
// Set while a rollback game runs.
extern bool g_RollbackActive;
// The seed lock: set while rollback play fixes the random sequence; seeding is then
// refused.
extern bool g_RandomSeedLocked;

// The session's frame counters: the frame being run, the last frame every player
// confirmed, and whether frames are being run again.
int64_t Rollback_GetCurrentFrame();
void Rollback_SetCurrentFrame(int64_t frame);
int64_t Rollback_GetConfirmedFrame();
void Rollback_SetConfirmedFrame(int64_t frame);
int32_t Rollback_GetResimulating();
void Rollback_SetResimulating(int32_t resimulating);

// No rollback game, the seed unlocked, the lock released and its reason back to "No error", the frame
// counters at 0.
void Rollback_ResetState();
