// The generational, incremental garbage collector of script objects. Five
// generations (0 youngest .. 4 loading-time objects); each cycle covers generations
// 0..G, marks from G's remembered set under a per-frame time budget, sweeps the
// ObjectTable slot window of those generations, runs dispose methods, frees (on the
// "GC Thread" when multithreaded freeing is on), then promotes and compacts.
// Everything runs on the main thread except the freeing the thread is handed;
// strings and arrays are only ever released on the main thread.
#pragma once

#include <cstdint>

#include "Object/ObjectBase.h"

struct RValue;

constexpr int32_t kGCGenerations = 5;

// Whether the collector is on (it is unless the runner runs without one).
extern bool g_GCEnabled;

// The global object (null until the game data makes it).
extern KXObjectBase* g_GlobalObject;

// Per-generation record: the remembered set (objects a collection of this
// generation starts marking from), the slot range of its objects and the statistics
// the choice of the next generation reads.
// The set is m_remembered, where the write barrier adds, together with the sets that
// promotion handed over from younger generations and that are still being merged into
// it a little each step (m_incoming): every operation on the set covers all of them,
// so a merge can stop half done without losing or keeping an entry it must not.
class CGCGeneration {
public:
  CGCGeneration();
  ~CGCGeneration();

  void AddRemembered(KXObjectBase* object);
  void RemoveRemembered(KXObjectBase* object);
  bool IsRemembered(KXObjectBase* object) const;
  int32_t RememberedCount() const;
  template <typename F> void ForEachRemembered(F&& f) const {
    if (m_remembered)
      for (const auto& entry : *m_remembered)
        f(entry.value);
    for (int32_t i = 0; i < m_incomingCount; ++i)
      for (const auto& entry : *m_incoming[i].set)
        f(entry.value);
  }
  // Hands a set over to be merged into this one (it becomes part of it at once); the
  // cursor is how far an earlier merge of it had come. An empty set is deleted.
  void AddIncoming(ObjectMap* set, int32_t cursor);
  // Deletes the handed-over sets (their entries leave the set).
  void DropIncoming();
  // Gives m_remembered a new capacity: small sets are rebuilt at once, large ones are
  // handed over and merged into a new empty set step by step.
  void Resize(int32_t capacity);
  // Merges handed-over entries into m_remembered until the work count is spent (an
  // entry moved costs more than an empty bucket passed); returns what is left of it.
  int32_t MergeIncoming(int32_t work);
  // Entered for good (flags 0x20 and 0x40 set): the global object in generation 4.
  void RememberPermanently(KXObjectBase* object);
  // Empties the set at its present capacity.
  void ResetRememberedSet();
  void ExtendSlotRange(int32_t slot);
  // Empty set of 16, no roots, empty range, statistics cleared (last frame and times kept).
  void Reset();
  void AddRoot(KXObjectBase* object);

  ObjectMap* m_remembered = nullptr;
  // A handed-over set and how far its merge has come: the buckets before the cursor
  // are empty (each entry leaves as it is merged).
  struct Incoming {
    ObjectMap* set;
    int32_t cursor;
  };
  Incoming* m_incoming = nullptr;
  int32_t m_incomingCount = 0;
  int32_t m_incomingCapacity = 0;
  KXObjectBase** m_roots = nullptr;
  int32_t m_rootCount = 0;
  int32_t m_rootCapacity = 0;
  int32_t m_rootGeneration = 0;
  int32_t m_lowestSlot = INT32_MAX;
  int32_t m_highestSlot = -1;
  int32_t m_lastFrame = -1;
  int32_t m_snapshotTouched = 0;
  int32_t m_firstCollected = 0;
  int32_t m_touched = 0;
  int32_t m_collected = 0;
  float m_ratio = 4096.0f;
  int32_t m_snapshotAge = 0;
  int32_t m_age = 0;
  int32_t m_snapshotGeneration = 0;
  int64_t m_traversalTime = -1;
  int64_t m_prevTraversalTime = -1;
  int64_t m_reserved[2] = {0, 0};
};

CGCGeneration* GC_GetGeneration(int32_t generation);

// The store-container stack: the object into which values are being stored. Copies
// of object and array values pass the write barrier against its top.
void StoreContainer_Push(KXObjectBase* object);
void StoreContainer_Pop(int n);
KXObjectBase* StoreContainer_Top();
int StoreContainer_Depth();

// Pushes a container for a scope and pops it on every exit, exceptions included, so
// a thrown script error never leaves a stale top behind.
class StoreContainerScope {
public:
  explicit StoreContainerScope(KXObjectBase* object) : m_pushed(g_GCEnabled) {
    if (m_pushed) StoreContainer_Push(object);
  }
  ~StoreContainerScope() {
    if (m_pushed) StoreContainer_Pop(1);
  }
  StoreContainerScope(const StoreContainerScope&) = delete;
  StoreContainerScope& operator=(const StoreContainerScope&) = delete;

private:
  bool m_pushed;
};

// Tells the collector that child is now referenced from container.
void GC_WriteBarrier(KXObjectBase* container, KXObjectBase* child);
// Tells the collector that an object just lost a reference (undefined stored over it).
void GC_NoteReleasedObject(KXObjectBase* object);
int32_t GC_ReleasedHint();
void GC_ResetReleasedHint();

// Marking: queue an object (force: regardless of its generation), or what a value
// holds (an array's holder, an object or accessor).
void GC_QueueMark(KXObjectBase* object, bool force);
void Value_GCMark(const RValue* value);

// The per-frame entry: -1 lets the collector choose the generation; 0..4 forces a
// full, unbudgeted collection of that generation.
void GC_Step(int32_t requestedGeneration);
// One step of a cycle of the generation (above 4: timing only).
void GC_Collect(int32_t generation, int32_t collectorFrame, bool forced);
// A forced full collection, waiting for the thread and its decref lists.
void GC_CollectAll();
// Main thread, thread idle: recycled objects back to their free lists, deferred
// strings and arrays released, deferred slots back to the slot free list.
void GC_ProcessDecRefLists();
// Waits (spinning) until the thread has finished what it was handed.
void GC_WaitForThread();
bool GC_ThreadIdle();

void GC_StartThread();
// Stops and joins the thread (process exit).
void GC_StopThread();
void GC_Reset();
// GC_Reset and every setting, counter and cached id back to its start value (the
// "@@Dispose@@" id is looked up again). Called once nothing is left to collect.
void GC_ResetState();
// Forgets the global object, the keep-alive container and the shared prototypes
// (they become garbage for the next full collection).
void GC_ReleaseGlobals();
void GC_RemoveFromRememberedSets(KXObjectBase* object);
// Drops every reference the collector holds to an object that is being deleted
// outside a collection (mark list, remembered sets, runner-held roots).
void GC_ForgetObject(KXObjectBase* object);
// Whether the last cycle found the object dead and it waits to be freed: it is
// unreachable, and weak references and address lookups treat it as gone.
bool GC_AwaitsFree(const KXObjectBase* object);

// The generation new objects get: 4 while the loader makes the global objects.
int32_t GC_GetAllocGeneration();
void GC_SetAllocGeneration(int32_t generation);
// The loader's first step: makes the global object (with the shared struct
// prototype and "@@ObjectContainer@@") in generation 4, remembers it permanently
// and starts the collector's thread.
void GC_InitGlobalObject();

uint32_t GC_GetCycle();
void GC_ExtendSlotRange(int32_t generation, int32_t slot);
// The variable id of "@@Dispose@@", -1 while no such user variable exists.
int32_t GC_DisposeVarId();

// The runner-held objects no room lists (the dummy instances that run layer
// scripts, camera scripts and debugger expressions): roots of every step.
constexpr int32_t kGCRunnerHeldCount = 3;
void GC_SetRunnerHeldObject(int32_t index, KXObjectBase* object);

// Settings.
void GC_SetAutomatic(bool on);     // gc_enable
bool GC_IsAutomatic();             // gc_is_enabled
void GC_RequestCollection();       // gc_collect: forced generation-3 collection next step
void GC_SetMultithreaded(bool on); // debug_event MultithreadGCOn / MultithreadGCOff
bool GC_IsMultithreadedActive();
void GC_SetTargetStepTime(int64_t microseconds); // gc_target_frame_time
int64_t GC_GetTargetStepTime();
void GC_SetHeadless(bool headless); // "-headless": no automatic collection, no full collection at exit
bool GC_FullCollectionAtShutdown();

// State for the debug views and gc_get_stats.
int32_t GC_GetState();
int32_t GC_GetNext();
int32_t GC_GetCollectorFrame();
int32_t GC_GetLastCollected();
struct GCStats {
  int32_t objectsTouched;
  int32_t objectsCollected;
  int64_t traversalTime;
  int64_t collectionTime;
  int32_t gcFrame;
  int32_t generationCollected;
  int32_t numGenerations;
  int32_t objectsInGeneration[kGCGenerations];
};
void GC_GetStats(GCStats* out);
