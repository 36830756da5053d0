// The collector: store-container stack, write barrier and remembered sets, the
// incremental mark, sweep, dispose, free, promotion and compaction, the choice of
// the next generation, and the "GC Thread" that frees what it is handed. No step
// does work in proportion to a remembered set's size except walking its buckets:
// sets move whole and are merged, grown and shrunk a little each step.
// Hand-over protocol: the main thread fills the hand-over list, then requested + 1
// (release); the thread frees the batch into its deferred lists, then done + 1
// (release). The main thread touches those lists only while done >= requested.
#include "Object/GC.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "Base/GameClock.h"
#include "Base/Timing.h"
#include "Code/Method.h"
#include "Debug/Console.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Variable/VariableRegistry.h"

bool g_GCEnabled = true;
KXObjectBase* g_GlobalObject = nullptr;

namespace {

// Fixed tuning of the collector.
constexpr int64_t kFrameMargin = 2000;
constexpr int32_t kClockCheckInterval = 32;
constexpr double kGrowthWeight = 3.0;
constexpr double kGrowthSmoothing = 0.02;
constexpr int32_t kCheapTouched = 200;
constexpr int64_t kCheapTime = 500;
constexpr double kGrowthLimit = 2.0;
constexpr double kRatioLimit = 4.0;
constexpr double kRatioDrop = 0.5;
constexpr double kRatioFactor = 1.1;
constexpr double kTimeRatioLimit = 2.0;
constexpr float kDefaultRatio = 4096.0f;
constexpr double kSleepShare = 0.7;
constexpr double kSleepStep = 0.02;
constexpr int64_t kThreadSliceCap = 40000;
constexpr int32_t kRememberedInitial = 16;
// Work of the per-step merge of handed-over remembered sets: each bucket passed costs
// 1 and each entry moved kMergeEntryCost, so a step moves at most 256 entries (each a
// likely cache miss in a large set) or passes 16384 empty buckets. The merge only has
// to outpace promotion's hand-overs; entries of objects that die leave on their own.
constexpr int32_t kMergeWork = 16384;
constexpr int32_t kMergeEntryCost = 64;
// From this capacity on a remembered set is never rebuilt in one go: a set that must
// grow or shrink is handed over whole to be merged into a new one of the new size.
constexpr int32_t kRebuildInPlaceLimit = 4096;

// Elements of an array queued per mark entry: a huge array is walked in chunks, each
// its own entry, so the step's budget can end the walk between them. The clock is read
// every 32 entries, so a chunk's elements (each a likely cache miss) bound how far a
// step can run past its budget: 32 x 32 elements is a few hundred microseconds.
constexpr int32_t kArrayMarkChunk = 32;

// A mark entry's kind byte: an object queued by GC_QueueMark (it owns the object's
// queued flag), or one of the cycle's roots entered from the remembered set without
// reading the object (no flag: the object is looked at when its turn comes).
constexpr uint8_t kQueuedEntry = 0;
constexpr uint8_t kRootEntry = 1;

// The cycle's states: between cycles, marking, abandoned (dispose methods ran),
// freeing: the window is swept and the dead it finds freed a budgeted part each step,
// and compacting: the table is walked upwards a budgeted part each step, survivors
// promoted and moved down. No new cycle starts before both end. The dead
// (unreachable by scripts) count as gone to weak references and address lookups from
// the sweep on (GC_AwaitsFree); while compacting, an object above the walk counts as
// already promoted (GenerationOf), as the remembered sets moved up at its start.
constexpr int32_t kStateIdle = 0;
constexpr int32_t kStateMarking = 1;
constexpr int32_t kStateAbandoned = 2;
constexpr int32_t kStateFreeing = 3;
constexpr int32_t kStateCompacting = 4;
// Freeing and compaction each end within about this many steps, whatever the budget:
// no cycle starts before they end, so garbage piles up while they wait.
constexpr int32_t kSpreadSteps = 32;
// Slots swept at a time between frees.
constexpr int32_t kSweepChunk = 1024;
// Table slots walked per compaction step whatever the budget.
constexpr int32_t kCompactMinimum = 4096;
// Dead objects freed per freeing step whatever the budget, so freeing outpaces what a
// game can make dead in a frame.
constexpr int32_t kFreeMinimum = 4096;

struct MarkEntry {
  KXObjectBase* object;
  uint8_t valueEntry;
  uint8_t force;
  int32_t nextElement; // above 0: an array holder's walk, resumed at this element
};

// Counted as it is linked: walking a long list of freed records to count them would
// cost the main thread a cache miss per record.
struct RecycledList {
  KXObjectBase* head = nullptr;
  KXObjectBase* tail = nullptr;
  int32_t count = 0;
};

struct GCState {
  int32_t state = 0;
  uint32_t cycle = 1;
  int32_t collecting = 0;
  int32_t markFilter = 5;
  bool forceNext = false;

  MarkEntry* markList = nullptr;
  int32_t markCount = 0;
  int32_t markCapacity = 0;
  int32_t resumeIndex = 0;
  KXObjectBase* continued = nullptr; // the holder whose walk the last entry resumes
  int32_t touched = 0;
  int32_t ageMax = 0;

  uint32_t* markBitmap = nullptr;
  int32_t markWords = 0;
  int32_t windowLow = 0;
  int32_t windowHigh = 0;
  int32_t liveBefore = -1;
  float growthEstimate = 0.0f;

  KXObjectBase** dead = nullptr;
  int32_t deadCount = 0;
  int32_t deadCapacity = 0;
  int32_t firstDeadSlot = -1;
  int32_t survivors = 0;
  int32_t sweepSlot = 0;   // where the sweep of the window goes on
  int32_t freeCursor = 0; // dead[0..freeCursor) are still to be freed
  int32_t freeMinimum = 0; // dead objects freed per step whatever the budget
  // The compaction walk: the next slot, the last slot filled below it, the end.
  int32_t compactSlot = 0;
  int32_t compactPlace = -1;
  int32_t compactHighest = -1;
  int32_t compactMinimum = 0;

  // Shared with the thread under the hand-over protocol.
  KXObjectBase** handOver = nullptr;
  int32_t handOverCount = 0;
  int32_t handOverCapacity = 0;
  int32_t batchSize = 0;
  std::atomic<uint32_t> requested{0};
  std::atomic<uint32_t> done{0};
  GCDeferredList deferred;
  RecycledList recycled[kObjectKindCount];
  std::atomic<int64_t> threadWorkTime{0};
  std::atomic<double> gameSpeed{60.0};
  CThread* thread = nullptr;

  int32_t next = 0;
  int32_t releasedHint = -1;
  int32_t collectorFrame = 0;
  int32_t lastCollected = 0;
  bool collectedThisFrame = false;
  bool collectionRequest = false;
  int64_t lastStepOffset = 0;
  int64_t lastStepDuration = 0;
  int64_t lastCycleTime = 0;

  bool automatic = true;
  bool fullAtShutdown = true;
  bool headless = false;
  bool multithreadSetting = true;
  bool multithreadActive = true;
  bool releasedHintOn = true;
  int64_t targetStepTime = 100;

  int32_t disposeId = -1;
  int32_t allocGeneration = 0;
  KXObjectBase* runnerHeld[kGCRunnerHeldCount] = {};

  KXObjectBase** storeStack = nullptr;
  int storeCount = 0;
  int storeCapacity = 0;
};
GCState g_gc;
CGCGeneration g_generations[kGCGenerations];

// An object's generation as the remembered sets see it (see the states above).
int32_t GenerationOf(const KXObjectBase* object) {
  const GCState& s = g_gc;
  int32_t g = object->m_generation;
  if (s.state == kStateCompacting && object->m_slot >= s.compactSlot && object->m_slot <= s.compactHighest &&
      g < s.collecting - 1)
    ++g;
  return g;
}

template <typename T> void GrowDoubling(T*& items, int32_t& capacity) {
  int32_t grown = capacity == 0 ? 1 : capacity * 2;
  MemoryManager::ReAllocVar(items, uint64_t(grown) * sizeof(T), __FILE__, __LINE__);
  capacity = grown;
}

ObjectMap* RememberedSet(int32_t generation) {
  CGCGeneration& g = g_generations[generation];
  if (!g.m_remembered) g.m_remembered = new ObjectMap(kRememberedInitial);
  return g.m_remembered;
}

bool ThreadRunning() { return g_gc.thread && g_gc.thread->IsRunning(); }

// The count of sets holding an object lets a removal stop once it has found them all
// instead of probing every set of every generation it may be in.
int32_t SetCount(const KXObjectBase* object) {
  return (object->m_flags & OBJECT_FLAG_SET_COUNT_MASK) >> OBJECT_FLAG_SET_COUNT_SHIFT;
}

void AdjustSetCount(KXObjectBase* object, int32_t delta) {
  int32_t count = SetCount(object);
  if (count == 255) return; // too many to count: every set is probed from now on
  count = std::clamp(count + delta, 0, 255);
  object->m_flags = (object->m_flags & ~OBJECT_FLAG_SET_COUNT_MASK) | (count << OBJECT_FLAG_SET_COUNT_SHIFT);
}

void InsertCounted(ObjectMap* set, KXObjectBase* object) {
  int32_t before = set->Count();
  set->Insert(object, object);
  if (set->Count() != before) AdjustSetCount(object, 1);
}

void RemoveCounted(ObjectMap* set, KXObjectBase* object) {
  if (set->Remove(object)) AdjustSetCount(object, -1);
}

// The passes over every dead or surviving object touch one record after another, each
// a likely cache miss: the record some way ahead is fetched while this one is worked on.
constexpr int32_t kPrefetchAhead = 8;
void Prefetch(const KXObjectBase* object) {
  if (object) __builtin_prefetch(object, 1);
}

void SetBit(uint32_t* bitmap, int32_t bitCount, int32_t slot) {
  if (slot >= 0 && slot < bitCount) bitmap[slot >> 5] |= 1u << (slot & 31);
}

} // namespace

// ---------------------------------------------------------------------------
// Generations

CGCGeneration::CGCGeneration() = default;
CGCGeneration::~CGCGeneration() = default; // process exit: the sets go with the process

CGCGeneration* GC_GetGeneration(int32_t generation) { return &g_generations[generation]; }

void CGCGeneration::AddRemembered(KXObjectBase* object) {
  if (!m_remembered) m_remembered = new ObjectMap(kRememberedInitial);
  if (m_remembered->NeedsGrowth() && m_remembered->Capacity() >= kRebuildInPlaceLimit &&
      !m_remembered->Contains(object))
    Resize(m_remembered->Capacity() * 2);
  InsertCounted(m_remembered, object);
}

void CGCGeneration::Resize(int32_t capacity) {
  if (m_remembered->Capacity() < kRebuildInPlaceLimit) {
    m_remembered->Rehash(capacity);
    return;
  }
  AddIncoming(m_remembered, 0);
  m_remembered = new ObjectMap(capacity);
}

void CGCGeneration::RemoveRemembered(KXObjectBase* object) {
  if (!object) return;
  if (m_remembered && SetCount(object) > 0) RemoveCounted(m_remembered, object);
  // Newest handed-over sets first: a dying object was most likely remembered lately.
  for (int32_t i = m_incomingCount - 1; i >= 0 && SetCount(object) > 0; --i)
    RemoveCounted(m_incoming[i].set, object);
}

bool CGCGeneration::IsRemembered(KXObjectBase* object) const {
  if (m_remembered && m_remembered->Contains(object)) return true;
  for (int32_t i = 0; i < m_incomingCount; ++i)
    if (m_incoming[i].set->Contains(object)) return true;
  return false;
}

int32_t CGCGeneration::RememberedCount() const {
  int32_t count = m_remembered ? m_remembered->Count() : 0;
  for (int32_t i = 0; i < m_incomingCount; ++i)
    count += m_incoming[i].set->Count();
  return count;
}

void CGCGeneration::AddIncoming(ObjectMap* set, int32_t cursor) {
  if (!set) return;
  if (set->Count() == 0) {
    delete set;
    return;
  }
  if (m_incomingCount == m_incomingCapacity) GrowDoubling(m_incoming, m_incomingCapacity);
  m_incoming[m_incomingCount++] = Incoming{set, cursor};
}

// Works on the first handed-over set: adding to m_remembered may hand m_remembered
// over too (appended at the end), which then waits its turn.
int32_t CGCGeneration::MergeIncoming(int32_t work) {
  // Sets whose objects all died are dropped first, wherever they wait in the list.
  int32_t kept = 0;
  for (int32_t i = 0; i < m_incomingCount; ++i) {
    if (m_incoming[i].set->Count() == 0)
      delete m_incoming[i].set;
    else
      m_incoming[kept++] = m_incoming[i];
  }
  m_incomingCount = kept;
  while (m_incomingCount > 0 && work > 0) {
    ObjectMap* set = m_incoming[0].set;
    while (set->Count() > 0 && work > 0) {
      int32_t& cursor = m_incoming[0].cursor; // the list may grow: read it anew
      const ObjectMap::Entry entry = set->EntryAt(cursor);
      if (entry.hash == 0) {
        ++cursor;
        --work;
        continue;
      }
      set->RemoveAt(cursor);
      AdjustSetCount(entry.value, -1);
      AddRemembered(entry.value);
      work -= kMergeEntryCost;
    }
    if (set->Count() > 0) break;
    delete set;
    --m_incomingCount;
    std::memmove(m_incoming, m_incoming + 1, size_t(m_incomingCount) * sizeof(Incoming));
  }
  return work;
}

void CGCGeneration::RememberPermanently(KXObjectBase* object) {
  object->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
  AddRemembered(object);
}

void CGCGeneration::ResetRememberedSet() {
  if (m_remembered) m_remembered->Clear(false);
  DropIncoming();
}

void CGCGeneration::DropIncoming() {
  for (int32_t i = 0; i < m_incomingCount; ++i)
    delete m_incoming[i].set;
  m_incomingCount = 0;
}

void CGCGeneration::ExtendSlotRange(int32_t slot) {
  m_lowestSlot = std::min(m_lowestSlot, slot);
  m_highestSlot = std::max(m_highestSlot, slot);
}

void CGCGeneration::Reset() {
  if (m_remembered) m_remembered->Clear(true);
  delete m_remembered;
  m_remembered = new ObjectMap(kRememberedInitial);
  DropIncoming();
  m_rootCount = 0;
  m_lowestSlot = INT32_MAX;
  m_highestSlot = -1;
  m_snapshotTouched = m_firstCollected = m_touched = m_collected = 0;
  m_ratio = kDefaultRatio;
  m_snapshotAge = m_age = m_snapshotGeneration = 0;
}

void CGCGeneration::AddRoot(KXObjectBase* object) {
  if (m_rootCount == m_rootCapacity) GrowDoubling(m_roots, m_rootCapacity);
  m_roots[m_rootCount++] = object;
}

void GC_ExtendSlotRange(int32_t generation, int32_t slot) { g_generations[generation].ExtendSlotRange(slot); }

// ---------------------------------------------------------------------------
// Store-container stack

void StoreContainer_Push(KXObjectBase* object) {
  if (!g_GCEnabled) return;
  if (g_gc.storeCount == g_gc.storeCapacity) GrowDoubling(g_gc.storeStack, g_gc.storeCapacity);
  g_gc.storeStack[g_gc.storeCount++] = object;
}

void StoreContainer_Pop(int n) { g_gc.storeCount = std::max(0, g_gc.storeCount - n); }

KXObjectBase* StoreContainer_Top() {
  return g_gc.storeCount > 0 ? g_gc.storeStack[g_gc.storeCount - 1] : nullptr;
}

int StoreContainer_Depth() { return g_gc.storeCount; }

// ---------------------------------------------------------------------------
// Write barrier, remembered sets, released hint

namespace {
// Whether the cycle in progress may still need to find X: not new in this cycle, not
// yet marked, and in the generations being collected.
bool ShouldQueue(const KXObjectBase* x) {
  return x->m_creationCycle != g_gc.cycle && x->m_markCycle != g_gc.cycle &&
         x->m_generation <= g_gc.collecting;
}
} // namespace

void GC_WriteBarrier(KXObjectBase* container, KXObjectBase* child) {
  if (!g_GCEnabled) return;
  Thread_CheckMain("You are copying a struct/array to another struct/array or a data structure on a thread");
  if (!container || !child) return;
  bool marking = g_gc.state == 1;
  bool queued = false;
  if (marking && ShouldQueue(child) &&
      (container->m_markCycle == g_gc.cycle || container->m_creationCycle == g_gc.cycle)) {
    GC_QueueMark(child, false);
    queued = true;
  }
  int32_t containerGeneration = GenerationOf(container), childGeneration = GenerationOf(child);
  if (containerGeneration <= childGeneration) return;
  child->m_flags |= OBJECT_FLAG_REMEMBERED;
  g_generations[childGeneration].AddRemembered(child);
  if (marking && !queued && ShouldQueue(child)) GC_QueueMark(child, false);
  for (int32_t g = childGeneration + 1; g < containerGeneration; ++g) {
    container->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
    g_generations[g].AddRemembered(container);
  }
}

void GC_NoteReleasedObject(KXObjectBase* object) {
  if (object) g_gc.releasedHint = std::max(g_gc.releasedHint, object->m_generation);
}

int32_t GC_ReleasedHint() { return g_gc.releasedHint; }
void GC_ResetReleasedHint() { g_gc.releasedHint = -1; }

// An object is only ever in the sets of generations 0 up to its own: the barrier adds
// a child to its own generation's set and a container to younger ones, and promotion
// moves each set up together with the objects of its generation. A child alone (no
// bit 6) is in its own generation's set only.
void GC_RemoveFromRememberedSets(KXObjectBase* object) {
  int32_t own = std::clamp(GenerationOf(object), 0, kGCGenerations - 1);
  if (object->m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY)) {
    // Its own generation first: an object remembered as a child is only there.
    g_generations[own].RemoveRemembered(object);
    if (object->m_flags & OBJECT_FLAG_REMEMBERED_MANY)
      for (int32_t g = 0; g < own && SetCount(object) > 0; ++g)
        g_generations[g].RemoveRemembered(object);
  }
#ifndef NDEBUG
  for (const CGCGeneration& g : g_generations)
    assert(!g.IsRemembered(object) && "remembered outside the sets its flags and generation name");
#endif
  object->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY | OBJECT_FLAG_SET_COUNT_MASK);
}

void GC_ForgetObject(KXObjectBase* object) {
  // A remembered object may also wait on the mark list as a root of the cycle.
  bool listed = (object->m_flags & OBJECT_FLAG_QUEUED) ||
                (g_gc.resumeIndex < g_gc.markCount &&
                 (object->m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY)));
  GC_RemoveFromRememberedSets(object);
  if (listed)
    for (int32_t i = 0; i < g_gc.markCount; ++i)
      if (g_gc.markList[i].object == object) g_gc.markList[i].object = nullptr;
  object->m_flags &= ~OBJECT_FLAG_QUEUED;
  for (KXObjectBase*& held : g_gc.runnerHeld)
    if (held == object) held = nullptr;
  if (GC_AwaitsFree(object))
    for (int32_t i = 0; i < g_gc.freeCursor; ++i)
      if (g_gc.dead[i] == object) g_gc.dead[i] = nullptr;
}

bool GC_AwaitsFree(const KXObjectBase* object) {
  // The slot first: the thread deletes records only after the main thread took them
  // out of the table, so it never reads the collector's state here.
  if (!object || object->m_slot < 0) return false;
  const GCState& s = g_gc;
  int32_t slot = object->m_slot;
  if (s.state != kStateFreeing || slot < s.windowLow || slot >= s.windowHigh || slot >= s.markWords * 32) return false;
  if (object->m_creationCycle == s.cycle || object->m_generation > s.collecting) return false;
  return ((s.markBitmap[slot >> 5] >> (slot & 31)) & 1u) == 0;
}

// ---------------------------------------------------------------------------
// Marking

void GC_QueueMark(KXObjectBase* object, bool force) {
  if (!object || (object->m_flags & OBJECT_FLAG_QUEUED) || object->m_markCycle == g_gc.cycle) return;
  if (!force && object->m_generation > g_gc.markFilter) return;
  object->m_flags |= OBJECT_FLAG_QUEUED;
  if (g_gc.markCount == g_gc.markCapacity) GrowDoubling(g_gc.markList, g_gc.markCapacity);
  g_gc.markList[g_gc.markCount++] = MarkEntry{object, kQueuedEntry, uint8_t(force ? 1 : 0), 0};
}

namespace {

// Queues one chunk of an array's elements from first; what is left goes back on the
// mark list as a continuation entry. The length is read anew each time: elements
// written behind the walk pass the write barrier (the holder is marked), elements
// ahead of it are queued when the walk gets there.
void QueueArrayChunk(GCArrayThing* holder, int32_t first) {
  ValueArray* a = holder->Array();
  int32_t end = int32_t(std::min<int64_t>(a->length, int64_t(first) + kArrayMarkChunk));
  for (int32_t i = first; i < end; ++i)
    Value_GCMark(&a->items[i]);
  if (end >= a->length) return;
  if (g_gc.markCount == g_gc.markCapacity) GrowDoubling(g_gc.markList, g_gc.markCapacity);
  g_gc.markList[g_gc.markCount++] = MarkEntry{holder, kQueuedEntry, 0, end};
  holder->m_flags |= OBJECT_FLAG_QUEUED; // the walk may have started from a root entry
  g_gc.continued = holder;
}

} // namespace

void Value_GCMark(const RValue* value) {
  switch (value->kind & KIND_MASK) {
  case VALUE_ARRAY:
    if (value->arr) GC_QueueMark(Array_Holder(value->arr), false);
    break;
  case VALUE_OBJECT:
  case VALUE_ACCESSOR:
    if (value->obj) GC_QueueMark(value->obj, false);
    break;
  default:
    break;
  }
}

bool KXObjectBase::MarkBase(uint32_t* bitmap, int32_t bitCount) {
  if (!g_gc.forceNext && m_generation > g_gc.markFilter) return false;
  g_gc.forceNext = false;
  if (m_markCycle == g_gc.cycle) return false;
  m_markCycle = g_gc.cycle;
  ++g_gc.touched;
  m_flags &= ~OBJECT_FLAG_DISPOSED;
  SetBit(bitmap, bitCount, m_slot);
  if (m_prototype) GC_QueueMark(m_prototype, false);
  if (m_varMap)
    for (const auto& entry : *m_varMap)
      Value_GCMark(entry.value);
  for (uint32_t i = 0; i < m_weakReferrerCount; ++i)
    if (m_weakReferrers[i]) GC_QueueMark(m_weakReferrers[i], false);
  return true;
}

bool KXObjectBase::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) { return MarkBase(bitmap, bitCount); }

bool KXObjectBase::MarkSelf(uint32_t* bitmap, int32_t bitCount) {
  if (m_markCycle == g_gc.cycle) return false;
  m_markCycle = g_gc.cycle;
  SetBit(bitmap, bitCount, m_slot);
  return true;
}

void KXObjectBase::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  if (m_prototype) m_prototype->MarkSelf(bitmap, bitCount);
  if (!m_varMap) return;
  for (const auto& entry : *m_varMap) {
    uint32_t k = entry.value->kind & KIND_MASK;
    if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && entry.value->obj)
      entry.value->obj->MarkSelf(bitmap, bitCount);
  }
}

bool GCArrayThing::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!MarkBase(bitmap, bitCount)) return false;
  QueueArrayChunk(this, 0);
  return true;
}

bool GCObjectContainer::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!MarkBase(bitmap, bitCount)) return false;
  for (const auto& entry : *m_map)
    GC_QueueMark(entry.value, false);
  return true;
}

// ---------------------------------------------------------------------------
// Settings and state

int32_t GC_GetAllocGeneration() { return g_gc.allocGeneration; }
void GC_SetAllocGeneration(int32_t generation) { g_gc.allocGeneration = generation; }
uint32_t GC_GetCycle() { return g_gc.cycle; }

int32_t GC_DisposeVarId() {
  if (g_gc.disposeId < 0) g_gc.disposeId = Variable_FindUser("@@Dispose@@");
  return g_gc.disposeId;
}

void GC_SetRunnerHeldObject(int32_t index, KXObjectBase* object) {
  if (index >= 0 && index < kGCRunnerHeldCount) g_gc.runnerHeld[index] = object;
}

void GC_SetAutomatic(bool on) { g_gc.automatic = on; }
bool GC_IsAutomatic() { return g_gc.automatic; }
void GC_RequestCollection() {
  g_gc.collectionRequest = true;
  g_gc.next = 3;
}
void GC_SetMultithreaded(bool on) { g_gc.multithreadSetting = on; }
bool GC_IsMultithreadedActive() { return g_gc.multithreadActive; }
void GC_SetTargetStepTime(int64_t microseconds) { g_gc.targetStepTime = microseconds; }
int64_t GC_GetTargetStepTime() { return g_gc.targetStepTime; }
void GC_SetHeadless(bool headless) {
  g_gc.headless = headless;
  if (headless) {
    g_gc.automatic = false;
    g_gc.fullAtShutdown = false;
  }
}

bool GC_FullCollectionAtShutdown() { return g_gc.fullAtShutdown; }

int32_t GC_GetState() { return g_gc.state; }
int32_t GC_GetNext() { return g_gc.next; }
int32_t GC_GetCollectorFrame() { return g_gc.collectorFrame; }
int32_t GC_GetLastCollected() { return g_gc.lastCollected; }

void GC_GetStats(GCStats* out) {
  const CGCGeneration& r = g_generations[std::clamp(g_gc.lastCollected, 0, kGCGenerations - 1)];
  out->objectsTouched = g_gc.collectedThisFrame ? r.m_touched : 0;
  out->objectsCollected = g_gc.collectedThisFrame ? r.m_collected : 0;
  out->traversalTime = r.m_traversalTime;
  out->collectionTime = g_gc.threadWorkTime.load(std::memory_order_relaxed);
  out->gcFrame = g_gc.collectorFrame;
  out->generationCollected = g_gc.lastCollected;
  out->numGenerations = kGCGenerations;
  std::fill(std::begin(out->objectsInGeneration), std::end(out->objectsInGeneration), 0);
  for (int32_t i = 0; i < g_ObjectTable.capacity; ++i)
    if (KXObjectBase* o = g_ObjectTable.entries[i]; o && !GC_AwaitsFree(o))
      ++out->objectsInGeneration[std::clamp(o->m_generation, 0, 4)];
}

// ---------------------------------------------------------------------------
// The thread and the decref lists

bool GC_ThreadIdle() {
  return g_gc.done.load(std::memory_order_acquire) >= g_gc.requested.load(std::memory_order_acquire);
}

void GC_WaitForThread() {
  while (!GC_ThreadIdle()) {
    if (!ThreadRunning()) break; // nothing will ever finish it (stopped at exit)
    std::this_thread::yield();
  }
}

void GC_ProcessDecRefLists() {
  GCState& s = g_gc;
  for (int32_t kind = 0; kind < kObjectKindCount; ++kind) {
    RecycledList& list = s.recycled[kind];
    if (!list.head) continue;
    KXObjectBase::FreeListSplice(kind, list.head, list.tail, list.count);
    list = RecycledList{};
  }
  GCDeferredList& d = s.deferred;
  for (int32_t i = d.valueCount - 1; i >= 0; --i) {
    RValue* value = d.values[i];
    switch (value->kind & KIND_MASK) {
    case VALUE_ARRAY:
      if (g_ArrayCopyOnWrite && value->arr) --value->arr->refCount;
      break;
    case VALUE_STRING:
      String_Release(value->str);
      break;
    default:
      DebugConsole->Output("Invalid rval found in decref list\n");
      break;
    }
    Value_InitUnset(value);
    if (d.valueReturnsSlot[i]) VarSlot_Free(value, &d);
  }
  VarSlot_SpliceFreeList(d.slotHead, d.slotTail, d.slotCount);
  d.slotHead = d.slotTail = nullptr;
  d.slotCount = 0;
  d.valueCount = 0;
  s.handOverCount = 0;
}

namespace {

// State only the collector's thread touches.
struct ThreadRoundState {
  bool firstRound = true;
  int64_t framePeriod = 1000000 / 60;
  int64_t previousRoundStart = 0;
  int64_t previousSleep = 0;
  bool slept = false;
};

void DeletePendingHolders(GCDeferredList& d) {
  for (int32_t i = d.holderCount - 1; i >= 0; --i) {
    GCArrayThing* holder = d.holders[i];
    if (!holder) {
      DebugConsole->Output("NULL array found in free list\n");
      continue;
    }
    if (holder->Array()->holder != holder) DebugConsole->Output("Array in free list is malformed\n");
    delete holder;
  }
  d.holderCount = 0;
}

void GCThread_Round(CThread* thread) {
  static ThreadRoundState t; // the one collector thread's own
  GCState& s = g_gc;
  int64_t roundStart = Timing_Time();
  if (!t.firstRound) {
    double speed = s.gameSpeed.load(std::memory_order_relaxed);
    if (speed < 2.0) speed = 1.0;
    t.framePeriod = int64_t(1000000.0 / speed);
  }
  bool hasWork = s.done.load(std::memory_order_acquire) < s.requested.load(std::memory_order_acquire);
  int64_t slice = hasWork && !t.firstRound ? roundStart - t.previousRoundStart : t.framePeriod;
  slice = std::min({slice, t.framePeriod, kThreadSliceCap});
  int64_t deadline = roundStart + slice;
  t.previousRoundStart = roundStart;
  t.firstRound = false;

  if (hasWork) {
    DeletePendingHolders(s.deferred);
    for (int32_t i = 0; i < s.batchSize; ++i) {
      KXObjectBase* object = s.handOver[i];
      int32_t kind = object->m_kind;
      bool deleteRecord = Object_IsUnpooledPlainRecord(object);
      object->FreeDeferred(true, &s.deferred); // deletes the object unless its kind is pooled
      if (deleteRecord) delete object;
      if (!Object_IsPooledKind(kind)) continue;
      RecycledList& list = s.recycled[kind];
      object->m_prev = nullptr;
      object->m_next = list.head;
      list.head = object;
      if (!list.tail) list.tail = object;
      ++list.count;
    }
    s.done.fetch_add(1, std::memory_order_release);
    s.threadWorkTime.store(Timing_Time() - roundStart, std::memory_order_relaxed);
  }

  // The sleep starts at 0 and creeps towards 70 % of what is left of the slice.
  int64_t now = Timing_Time();
  int64_t sleep = 0;
  if (t.slept) {
    double x = double(deadline - now) * kSleepShare;
    if (double(t.previousSleep) <= x)
      sleep = t.previousSleep + int64_t(double(deadline - now - t.previousSleep) * kSleepStep);
    else
      sleep = int64_t(x);
    if (sleep < 0) sleep = 0;
  }
  t.slept = true;
  t.previousSleep = sleep;
  thread->WaitFor(sleep);
}

} // namespace

void GC_StartThread() {
  if (g_gc.thread) return;
  g_gc.thread = new CThread("TermMutex");
  g_gc.thread->Start(GCThread_Round, &g_gc, "GC Thread", 1);
  std::atexit(GC_StopThread);
}

void GC_StopThread() {
  if (g_gc.thread) g_gc.thread->Stop();
}

// ---------------------------------------------------------------------------
// A cycle

namespace {

void SizeMarkBitmap(bool clearAll) {
  GCState& s = g_gc;
  int32_t words = (g_ObjectTable.capacity + 31) / 32;
  if (words > s.markWords) {
    MemoryManager::ReAllocVar(s.markBitmap, uint64_t(words) * sizeof(uint32_t), __FILE__, __LINE__);
    std::memset(s.markBitmap + s.markWords, 0, size_t(words - s.markWords) * sizeof(uint32_t));
    s.markWords = words;
  }
  if (clearAll && s.markWords > 0) std::memset(s.markBitmap, 0, size_t(s.markWords) * sizeof(uint32_t));
}

void StartCycle(int32_t generation) {
  GCState& s = g_gc;
  ++s.cycle;
  s.collecting = generation;
  CGCGeneration& r = g_generations[generation];
  r.m_prevTraversalTime = r.m_traversalTime;
  r.m_traversalTime = 0;
  r.m_collected = 0;
  int32_t low = INT32_MAX, high = -1;
  for (int32_t g = 0; g <= generation; ++g) {
    low = std::min(low, g_generations[g].m_lowestSlot);
    high = std::max(high, g_generations[g].m_highestSlot);
  }
  s.windowLow = high < 0 ? 0 : low;
  s.windowHigh = high < 0 ? 0 : high + 1;
  for (int32_t i = s.resumeIndex; i < s.markCount; ++i)
    if (s.markList[i].object && s.markList[i].valueEntry == kQueuedEntry)
      s.markList[i].object->m_flags &= ~OBJECT_FLAG_QUEUED;
  s.markCount = s.resumeIndex = 0;
  s.state = 1;
  s.touched = 0;
  s.markFilter = generation;
  s.ageMax = 0;
  // The set's objects go on the list as forced roots without being read, so a cycle
  // start costs a walk of the set's buckets; each object is visited (its age taken,
  // its mark checked) when marking reaches it, within the step's budget.
  g_generations[generation].ForEachRemembered([&s](KXObjectBase* object) {
    if (s.markCount == s.markCapacity) GrowDoubling(s.markList, s.markCapacity);
    s.markList[s.markCount++] = MarkEntry{object, kRootEntry, 1, 0};
  });
}

int64_t StepBudget(int64_t stepStart) {
  GCState& s = g_gc;
  int64_t budget = s.targetStepTime;
  if (budget >= 0) return budget;
  budget = -budget;
  if (!g_GameClock.PacesFrames()) return budget;
  int64_t left = int64_t(1000000.0 / g_GameClock.GetFPS()) - (stepStart - g_GameClock.FrameStart());
  int64_t present = g_GameClock.LastPresentTime();
  if (present >= 0) left -= present - (s.lastStepOffset + s.lastStepDuration);
  left -= kFrameMargin;
  return std::max(budget, left);
}

// Processes the mark list; false when the step must end here (budget spent).
bool MarkEntries(CGCGeneration& r, bool forced, int64_t stepStart, int64_t budget, int32_t* processed) {
  GCState& s = g_gc;
  int32_t live = g_ObjectTable.liveCount;
  int32_t minimum = 0;
  if (s.liveBefore >= 0) {
    double growth = double(std::max(0, live - s.liveBefore)) * kGrowthWeight * kGrowthSmoothing;
    s.growthEstimate = float(growth + (1.0 - kGrowthSmoothing) * s.growthEstimate);
    minimum = int32_t(s.growthEstimate);
  }
  s.liveBefore = live;
  int32_t bitCount = g_ObjectTable.capacity;
  // Work counts an entry and each entry it queued: a chunk of a huge array queues up
  // to 32 objects (each a likely cache miss), so the growth minimum and the clock
  // checks go by work, not by entries.
  int32_t work = 0;
  int32_t nextCheck = kClockCheckInterval;
  while (s.resumeIndex < s.markCount) {
    int32_t queuedBefore = s.markCount;
    MarkEntry entry = s.markList[s.resumeIndex++];
    if (entry.object) {
      bool root = entry.valueEntry == kRootEntry;
      if (root && entry.object->m_generation == s.collecting)
        s.ageMax = std::max(s.ageMax, int32_t(s.cycle - entry.object->m_creationCycle));
      s.forceNext = entry.force != 0;
      if (entry.nextElement > 0)
        QueueArrayChunk(static_cast<GCArrayThing*>(entry.object), entry.nextElement);
      else
        entry.object->MarkAndTraverse(s.markBitmap, bitCount);
      s.forceNext = false;
      // A holder whose walk goes on stays flagged, so deleting it early clears the entry.
      if (!root && s.continued != entry.object) entry.object->m_flags &= ~OBJECT_FLAG_QUEUED;
      s.continued = nullptr;
    }
    ++*processed;
    work += 1 + (s.markCount - queuedBefore);
    if (forced || work < minimum || work < nextCheck) continue;
    nextCheck = work + kClockCheckInterval;
    int64_t elapsed = Timing_Time() - stepStart;
    if (elapsed > budget) {
      r.m_traversalTime += elapsed;
      return false;
    }
  }
  return true;
}

void StartSweep() {
  GCState& s = g_gc;
  s.deadCount = 0;
  s.firstDeadSlot = -1;
  s.survivors = 0;
  s.sweepSlot = s.windowLow;
}

// Sweeps the window on from where the sweep stands, up to `slots` further, appending
// the dead (unmarked objects in the table; those made during the cycle are among them
// and are passed over when freeing).
void SweepSome(int32_t slots) {
  GCState& s = g_gc;
  int32_t to = int32_t(std::min<int64_t>(s.windowHigh, int64_t(s.sweepSlot) + slots));
  for (int32_t slot = s.sweepSlot; slot < to;) {
    int32_t word = slot >> 5;
    int32_t end = std::min(to, (word + 1) * 32);
    uint32_t mask = (end - slot == 32) ? ~0u : (((1u << (end - slot)) - 1u) << (slot & 31));
    uint32_t marked = s.markBitmap[word] & mask;
    s.survivors += std::popcount(marked);
    for (uint32_t deadBits = g_ObjectTable.bitmap[word] & mask & ~marked; deadBits;
         deadBits &= deadBits - 1) {
      KXObjectBase* object = g_ObjectTable.entries[word * 32 + std::countr_zero(deadBits)];
      if (!object) continue;
      if (s.deadCount == s.deadCapacity) GrowDoubling(s.dead, s.deadCapacity);
      s.dead[s.deadCount++] = object;
      if (s.firstDeadSlot < 0) s.firstDeadSlot = object->m_slot;
    }
    slot = end;
  }
  s.sweepSlot = to;
}

// Runs the dispose methods of the dead; true when any ran (the cycle is abandoned,
// so that whatever the methods made reachable survives).
bool RunDisposeMethods(int32_t generation) {
  GCState& s = g_gc;
  if (GC_DisposeVarId() < 0) return false;
  bool ran = false;
  for (int32_t i = 0; i < s.deadCount; ++i) {
    KXObjectBase* object = s.dead[i];
    if (object->m_generation > generation || object->m_creationCycle == s.cycle ||
        (object->m_flags & OBJECT_FLAG_DISPOSED))
      continue;
    RValue* slot = object->GetDisposeMethod();
    if (!slot || slot->IsUnset()) continue;
    // Abandon first: a method that throws leaves the cycle to start over, and its
    // flag is already set, so it is not called again every frame.
    s.state = 2;
    s.windowLow = s.windowHigh = 0;
    ran = true;
    object->m_flags |= OBJECT_FLAG_DISPOSED;
    RValue method; // raw copy: the object holding it stays alive this step
    method.v64 = slot->v64;
    method.flags = slot->flags;
    method.kind = slot->kind;
    RValue result;
    try {
      Method_CallValueAsSelf(object, &result, &method, 0, nullptr);
    } catch (...) {
      method.kind = VALUE_UNSET;
      throw;
    }
    method.kind = VALUE_UNSET;
  }
  return ran;
}

bool FreedThisPass(const GCState& s, const KXObjectBase* object, int32_t generation) {
  return object->m_creationCycle != s.cycle && object->m_generation <= generation;
}

// With copy-on-write on, releasing an array value lowers the count in the array's
// record. When the array dies in the same pass its record may already be freed, so
// values pointing into dying arrays are let go of untouched before anything is freed.
void DropValuesIntoDying(GCState& s, int32_t generation) {
  for (int32_t i = 0; i < s.deadCount; ++i)
    if (FreedThisPass(s, s.dead[i], generation)) s.dead[i]->m_flags |= OBJECT_FLAG_DYING;
  for (int32_t i = 0; i < s.deadCount; ++i)
    if (FreedThisPass(s, s.dead[i], generation)) s.dead[i]->DropValuesIntoDying();
  for (int32_t i = 0; i < s.deadCount; ++i) s.dead[i]->m_flags &= ~OBJECT_FLAG_DYING;
}

// Frees dead objects from the end of the list until the budget is spent (forced: all
// of them); true once none is left.
bool FreeDead(CGCGeneration& r, int32_t generation, bool forced, int64_t stepStart, int64_t budget) {
  GCState& s = g_gc;
  bool direct = !s.multithreadActive || forced;
  int32_t freed = 0;
  for (;;) {
    if (s.freeCursor == 0) {
      if (s.sweepSlot >= s.windowHigh) break;
      s.deadCount = 0;
      SweepSome(kSweepChunk);
      s.freeCursor = s.deadCount;
      continue;
    }
    if (!forced && freed >= s.freeMinimum && freed % kClockCheckInterval == 0 &&
        Timing_Time() - stepStart > budget)
      return false;
    int32_t i = --s.freeCursor;
    ++freed;
    if (i >= kPrefetchAhead) Prefetch(s.dead[i - kPrefetchAhead]);
    KXObjectBase* object = s.dead[i];
    if (!object) continue; // deleted some other way while it waited
    if (!FreedThisPass(s, object, generation)) continue;
    if (object->m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY))
      GC_RemoveFromRememberedSets(object);
    ++r.m_collected;
    if (direct) {
      object->FreeObject(true);
      continue;
    }
    // Detach on the main thread; the thread only frees the variables and the record.
    object->ClearWeakReferrers();
    ObjectTable_Remove(object);
    object->m_generation = 0;
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    if (s.handOverCount == s.handOverCapacity) GrowDoubling(s.handOver, s.handOverCapacity);
    s.handOver[s.handOverCount++] = object;
  }
  s.deadCount = 0;
  return true;
}

// Hands what this step detached to the thread (the thread is idle).
void HandOverToThread(bool forced) {
  GCState& s = g_gc;
  if (!s.multithreadActive || forced) return;
  if (s.handOverCount == 0 && s.deferred.holderCount == 0) {
    s.threadWorkTime.store(0, std::memory_order_relaxed);
    return;
  }
  s.batchSize = s.handOverCount;
  s.requested.fetch_add(1, std::memory_order_release);
  s.thread->Signal();
}

// Waits for the thread's last batch and takes back what it freed; false when the
// thread is still busy and the step should end (never when forced).
bool SyncWithThread(bool forced) {
  GCState& s = g_gc;
  if (s.multithreadActive) {
    if (!forced && !GC_ThreadIdle()) return false;
    GC_WaitForThread();
    GC_ProcessDecRefLists();
  }
  bool wasActive = s.multithreadActive;
  s.multithreadActive = s.multithreadSetting && ThreadRunning();
  if (wasActive && !s.multithreadActive) DeletePendingHolders(s.deferred); // the thread is idle
  return true;
}

// Generation G - 2's set joins G - 1's at once as handed-over sets (merged a little
// each step), the younger sets move up one generation whole, and generation 0 starts
// an empty set. Nothing here depends on the sets' sizes.
void MoveRememberedSets(int32_t generation) {
  if (generation <= 1) return;
  CGCGeneration& former = g_generations[generation - 2];
  CGCGeneration& target = g_generations[generation - 1];
  target.AddIncoming(former.m_remembered, 0);
  for (int32_t i = 0; i < former.m_incomingCount; ++i)
    target.AddIncoming(former.m_incoming[i].set, former.m_incoming[i].cursor);
  former.m_incomingCount = 0;
  for (int32_t g = generation - 3; g >= 0; --g) {
    CGCGeneration& from = g_generations[g];
    CGCGeneration& to = g_generations[g + 1];
    to.m_remembered = from.m_remembered;
    std::swap(to.m_incoming, from.m_incoming); // to's list is empty: it moved up before
    std::swap(to.m_incomingCapacity, from.m_incomingCapacity);
    std::swap(to.m_incomingCount, from.m_incomingCount);
  }
  g_generations[0].m_remembered = new ObjectMap(kRememberedInitial);
}

// Each step merges part of the handed-over sets, the oldest generations first.
void MergeHandedOverSets() {
  int32_t work = kMergeWork;
  for (int32_t g = kGCGenerations - 1; g >= 0 && work > 0; --g)
    work = g_generations[g].MergeIncoming(work);
}

// Sets up the compaction walk; false when there is nothing to walk.
bool StartCompaction(int32_t generation) {
  GCState& s = g_gc;
  int32_t widest = generation >= 2 ? generation - 2 : generation;
  int32_t windowSlots = s.windowHigh - s.windowLow;
  if (generation < 2 && windowSlots <= 2 * s.survivors) return false;
  int32_t lowest = INT32_MAX, highest = -1;
  for (int32_t g = 0; g <= widest; ++g) {
    lowest = std::min(lowest, g_generations[g].m_lowestSlot);
    highest = std::max(highest, g_generations[g].m_highestSlot);
    g_generations[g].m_lowestSlot = INT32_MAX;
    g_generations[g].m_highestSlot = -1;
  }
  int32_t start = lowest;
  if (s.firstDeadSlot >= 0) start = std::min(start, s.firstDeadSlot);
  if (highest < 0 || start > highest) return false;
  s.compactSlot = start;
  s.compactPlace = start - 1;
  s.compactHighest = highest;
  s.compactMinimum = std::max(kCompactMinimum, (highest - start) / kSpreadSteps);
  return true;
}

// Walks the table until the budget is spent (forced: to the end); true once done.
// Objects made while the walk is under way may sit in the gap below it: they are
// stepped over, never overwritten.
bool CompactSome(int32_t generation, bool forced, int64_t stepStart, int64_t budget) {
  GCState& s = g_gc;
  ObjectTable& t = g_ObjectTable;
  int32_t end = std::min(s.compactHighest, t.capacity - 1);
  int32_t place = s.compactPlace;
  int32_t walked = 0;
  int32_t slot = s.compactSlot;
  for (; slot <= end; ++slot, ++walked) {
    if (!forced && walked >= s.compactMinimum && (walked & 255) == 0 && Timing_Time() - stepStart > budget) break;
    if ((slot & 31) == 0 && t.bitmap[slot >> 5] == 0) {
      slot += 31;
      walked += 31;
      continue;
    }
    if (slot + kPrefetchAhead < t.capacity) Prefetch(t.entries[slot + kPrefetchAhead]);
    KXObjectBase* object = t.entries[slot];
    if (!object) continue;
    if (object->m_generation < generation - 1) ++object->m_generation;
    while (place + 1 < slot && t.entries[place + 1])
      ++place;
    if (place + 1 < slot) ObjectTable_Move(object, place + 1);
    place = object->m_slot;
    g_generations[object->m_generation].ExtendSlotRange(place);
  }
  s.compactPlace = place;
  s.compactSlot = slot;
  if (slot <= end) return false;
  ObjectTable_SetFreeRange(std::max(place, 0), t.capacity - 1);
  return true;
}

void RecordStatistics(CGCGeneration& r, int32_t generation) {
  GCState& s = g_gc;
  if (r.m_lastFrame == -1) {
    r.m_firstCollected = r.m_collected;
    r.m_snapshotTouched = s.touched;
    r.m_snapshotGeneration = generation;
  } else if (r.m_lastFrame + 1 < s.collectorFrame) {
    r.m_snapshotGeneration = generation;
    for (int32_t k = generation + 1; k < kGCGenerations; ++k) {
      if (g_generations[k].m_lastFrame <= r.m_lastFrame) continue;
      r.m_snapshotTouched = s.touched;
      r.m_ratio = s.touched < 1 ? kDefaultRatio : float(r.m_collected) / float(s.touched);
      r.m_snapshotAge = r.m_age;
      r.m_snapshotGeneration = k;
    }
  }
  r.m_age = s.ageMax;
  r.m_lastFrame = s.collectorFrame;
  r.m_touched = s.touched;
}

} // namespace

namespace {
void FreeAndFinish(CGCGeneration& r, int32_t generation, bool forced, int64_t stepStart, int64_t budget,
                   bool synced = false);
void CompactAndFinish(CGCGeneration& r, int32_t generation, bool forced, int64_t stepStart, int64_t budget);
void FinishCycle(CGCGeneration& r, int32_t generation, int64_t stepStart);
} // namespace

void GC_Collect(int32_t generation, int32_t /*collectorFrame*/, bool forced) {
  GCState& s = g_gc;
  int64_t stepStart = Timing_Time();
  int64_t budget = StepBudget(stepStart); // reads the previous step's timing
  s.lastStepOffset = stepStart - g_GameClock.FrameStart();
  struct StepTimer {
    int64_t start;
    ~StepTimer() { g_gc.lastStepDuration = Timing_Time() - start; }
  } timer{stepStart};
  if (generation < 0 || generation > 4) return;
  CGCGeneration& r = g_generations[generation];
  // Freeing and compaction finish the cycle of the generation being collected.
  if (s.state == kStateFreeing) {
    FreeAndFinish(g_generations[s.collecting], s.collecting, forced, stepStart, budget);
    return;
  }
  if (s.state == kStateCompacting) {
    CompactAndFinish(g_generations[s.collecting], s.collecting, forced, stepStart, budget);
    return;
  }

  bool cycleStart = s.state != kStateMarking;
  SizeMarkBitmap(cycleStart);
  if (cycleStart) StartCycle(generation);

  r.m_rootCount = 0;
  for (KXObjectBase* held : s.runnerHeld) {
    if (!held) continue;
    r.AddRoot(held);
    GC_QueueMark(held, true);
  }

  int32_t processed = 0;
  if (!MarkEntries(r, forced, stepStart, budget, &processed)) return;
  if (!forced && processed > 0 && r.m_traversalTime > 0 &&
      r.m_prevTraversalTime - r.m_traversalTime > budget) {
    r.m_traversalTime += Timing_Time() - stepStart;
    return;
  }

  if (!SyncWithThread(forced)) return;
  s.markFilter = 5;
  s.markCount = s.resumeIndex = 0;

  // The sweep goes a part at a time between frees, so the dead list stays short, unless
  // dispose methods or copy-on-write arrays need every dead object known first.
  StartSweep();
  if (GC_DisposeVarId() >= 0 || g_ArrayCopyOnWrite) {
    SweepSome(s.windowHigh - s.windowLow);
    if (RunDisposeMethods(generation)) {
      s.deadCount = 0;
      return;
    }
    // Values into dying arrays are let go of before any of the dead is freed.
    if (g_ArrayCopyOnWrite) DropValuesIntoDying(s, generation);
  }
  s.freeCursor = s.deadCount;
  s.freeMinimum = std::max(kFreeMinimum, (s.windowHigh - s.windowLow) / kSpreadSteps);
  s.state = kStateFreeing;
  FreeAndFinish(r, generation, forced, stepStart, budget, /*synced=*/true);
}

namespace {

// A freeing step: frees within the budget, and once the last dead object is freed,
// promotes, compacts and ends the cycle.
void FreeAndFinish(CGCGeneration& r, int32_t generation, bool forced, int64_t stepStart, int64_t budget,
                   bool synced) {
  GCState& s = g_gc;
  if (!synced && !SyncWithThread(forced)) return;
  bool finished = FreeDead(r, generation, forced, stepStart, budget);
  HandOverToThread(forced);
  if (!finished) {
    r.m_traversalTime += Timing_Time() - stepStart;
    return;
  }
  MoveRememberedSets(generation);
  if (!StartCompaction(generation)) {
    FinishCycle(r, generation, stepStart);
    return;
  }
  s.state = kStateCompacting;
  CompactAndFinish(r, generation, forced, stepStart, budget);
}

void CompactAndFinish(CGCGeneration& r, int32_t generation, bool forced, int64_t stepStart, int64_t budget) {
  if (!CompactSome(generation, forced, stepStart, budget)) {
    r.m_traversalTime += Timing_Time() - stepStart;
    return;
  }
  FinishCycle(r, generation, stepStart);
}

void FinishCycle(CGCGeneration& r, int32_t generation, int64_t stepStart) {
  GCState& s = g_gc;
  RecordStatistics(r, generation);
  s.state = kStateIdle;
  r.m_traversalTime += Timing_Time() - stepStart;
  s.lastCycleTime = r.m_traversalTime;
  s.collectedThisFrame = true;
}

} // namespace

void GC_Step(int32_t requestedGeneration) {
  GCState& s = g_gc;
  s.collectedThisFrame = false;
  if (!g_GCEnabled) return;
  if (!s.automatic && !s.collectionRequest) return;
  s.gameSpeed.store(g_GameClock.GetFPS(), std::memory_order_relaxed);
  bool forced = s.collectionRequest || requestedGeneration >= 0;
  // A forced collection first finishes the last cycle's freeing and compaction.
  if (forced && (s.state == kStateFreeing || s.state == kStateCompacting))
    GC_Collect(s.collecting, s.collectorFrame, true);
  if (forced) s.state = kStateIdle;
  s.collectionRequest = false;

  int32_t generation;
  if (s.state == 0) {
    if (requestedGeneration < 0) {
      if (s.releasedHintOn) {
        int32_t hint = std::min(s.releasedHint + 1, 3);
        if (s.next <= hint) s.next = hint;
        s.releasedHint = -1;
      }
      generation = s.next;
    } else {
      generation = s.next = requestedGeneration;
    }
    // Sets of the younger generations that emptied out are rebuilt smaller.
    for (int32_t g = 0; g < generation; ++g) {
      ObjectMap* set = RememberedSet(g);
      if (set->Capacity() <= 16 || set->Count() >= set->Capacity() / 16) continue;
      int32_t wanted = std::max(16, int32_t(double(set->Count()) * 1.6666666));
      int32_t capacity = 16;
      while (capacity < wanted)
        capacity *= 2;
      if (capacity <= set->Capacity()) g_generations[g].Resize(capacity);
    }
  } else {
    generation = s.next;
  }

  GC_Collect(generation, s.collectorFrame, forced);
  MergeHandedOverSets();
  if (s.state == kStateMarking || s.state == kStateFreeing || s.state == kStateCompacting) return;
  if (s.state == kStateAbandoned) {
    s.lastCollected = s.next;
    s.state = 0;
    ++s.collectorFrame;
    return;
  }

  s.lastCollected = generation;
  CGCGeneration& r = g_generations[std::clamp(generation, 0, kGCGenerations - 1)];
  bool escalate = false;
  if (r.m_touched <= kCheapTouched && r.m_traversalTime <= kCheapTime) {
    escalate = false;
  } else {
    double divisor = double(r.m_snapshotTouched - r.m_firstCollected);
    double growth = divisor > 0 ? double(r.m_touched - r.m_collected) / divisor : 0.0;
    if (growth > kGrowthLimit) escalate = true;
    if (!escalate && generation < 3 && r.m_touched > 0) {
      if (r.m_ratio == 0.0f) {
        escalate = true;
      } else if (r.m_ratio > 0.0f) {
        double q = double(r.m_collected) / double(r.m_touched);
        double before = r.m_ratio;
        r.m_ratio = float(r.m_ratio * kRatioFactor);
        if (q < kRatioLimit && q / before < kRatioDrop) escalate = true;
      }
    }
    if (!escalate && (generation == 1 || generation == 2) &&
        g_generations[generation - 1].m_traversalTime > 0)
      escalate =
          double(r.m_traversalTime) / double(g_generations[generation - 1].m_traversalTime) > kTimeRatioLimit;
  }
  if (escalate) {
    s.next = generation + 1;
    if (s.next > 3) {
      s.next = 3;
      g_generations[3].m_snapshotTouched = g_generations[3].m_touched;
    }
  } else {
    s.next = 0;
  }
  ++s.collectorFrame;
}

void GC_CollectAll() {
  GCState& s = g_gc;
  if (!g_GCEnabled || s.headless) return;
  bool automatic = s.automatic;
  s.automatic = true;
  GC_Step(4);
  if (s.multithreadActive) {
    GC_WaitForThread();
    GC_ProcessDecRefLists();
  }
  s.automatic = automatic;
}

void GC_Reset() {
  GCState& s = g_gc;
  if (!g_GCEnabled) return;
  if (s.multithreadActive) {
    GC_WaitForThread();
    GC_ProcessDecRefLists();
  }
  if (s.state == kStateFreeing || s.state == kStateCompacting) GC_Collect(s.collecting, s.collectorFrame, true);
  s.next = 0;
  s.collectorFrame = 0;
  for (CGCGeneration& g : g_generations)
    g.Reset();
}

void GC_ReleaseGlobals() {
  if (!g_GCEnabled) return;
  GC_WaitForThread();
  GC_ProcessDecRefLists();
  if (g_GlobalObject) GC_RemoveFromRememberedSets(g_GlobalObject);
  if (g_StructPrototype) GC_RemoveFromRememberedSets(g_StructPrototype);
  g_GlobalObject = nullptr;
  g_ObjectContainer = nullptr;
  g_StructPrototype = nullptr;
  g_MethodPrototype = nullptr;
}

void GC_InitGlobalObject() {
  int32_t saved = GC_GetAllocGeneration();
  GC_SetAllocGeneration(4);
  if (!g_StructPrototype) Object_CreateStructPrototype();
  g_GlobalObject = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_STRUCT);
  g_GlobalObject->m_prototype = g_StructPrototype;
  g_ObjectContainer = new GCObjectContainer();
  g_GlobalObject->AddObject("@@ObjectContainer@@", g_ObjectContainer, 0);
  g_generations[4].RememberPermanently(g_GlobalObject);
  GC_SetAllocGeneration(saved);
  GC_StartThread();
}

void GC_ResetState() {
  GC_Reset();
  GCState& s = g_gc;
  s.gameSpeed = 60.0;
  s.liveBefore = -1;
  s.growthEstimate = 0.0f;
  s.releasedHint = -1;
  s.lastCollected = 0;
  s.collectedThisFrame = false;
  s.collectionRequest = false;
  s.lastStepOffset = 0;
  s.lastStepDuration = 0;
  s.lastCycleTime = 0;
  s.automatic = true;
  s.fullAtShutdown = true;
  s.headless = false;
  s.multithreadSetting = true;
  s.multithreadActive = true;
  s.releasedHintOn = true;
  s.targetStepTime = 100;
  s.disposeId = -1;
  s.allocGeneration = 0;
  for (KXObjectBase*& held : s.runnerHeld)
    held = nullptr;
}
