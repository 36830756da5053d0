// The collector: survival through remembered sets, the released hint, promotion and
// compaction, dispose methods, the hand-over to the "GC Thread" (only detached
// objects, strings and arrays released on the main thread), cycles spanning steps,
// the write barrier's container, thread-safety checks and the thread wrapper.
// Tests are deterministic: forced collections, or per-frame steps with an unlimited
// budget after the thread has gone idle.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Platform/Thread.h"
#include "Runtime/Runtime.h"
#include "Variable/VariableRegistry.h"

namespace {

// Every test runs from the runtime's start state with the global object made and an
// unlimited step budget; afterwards the runtime is reset and everything collected.
class GCCollector : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    GC_SetAutomatic(true);
    GC_SetMultithreaded(true);
    GC_SetTargetStepTime(int64_t(1) << 40);
    GC_CollectAll();
    GC_CollectAll(); // the second sweep makes the thread mode active again
    GC_ResetReleasedHint();
  }
  void TearDown() override { Runtime_Reset(); }

  void SetGlobal(const std::string& name, KXObjectBase* object) {
    m_globals.push_back(name);
    g_GlobalObject->AddObject(name.c_str(), object, 0);
  }
  void ClearGlobal(const std::string& name) {
    RValue undefined;
    Value_InitUndefined(&undefined);
    g_GlobalObject->AddRValue(name.c_str(), &undefined, 0);
  }
  // A weak reference kept alive by the global object: its target turns null once the
  // watched object has been freed (or handed to the thread).
  CWeakRef* Watch(KXObjectBase* object) {
    CWeakRef* weak = new CWeakRef();
    weak->SetTarget(object);
    object->AddWeakRef(weak);
    SetGlobal("gc_watch_" + std::to_string(m_watchCount++), weak);
    return weak;
  }
  // One per-frame step after the thread has finished its last batch.
  void FrameStep() {
    GC_WaitForThread();
    GC_Step(-1);
  }

  std::vector<std::string> m_globals;
  int m_watchCount = 0;
};

TEST_F(GCCollector, GlobalStructSurvivesYoungCyclesUntilReleased) {
  KXObjectBase* s = Struct_Create();
  CWeakRef* weak = Watch(s);
  SetGlobal("gc_global_struct", s);
  EXPECT_TRUE(s->m_flags & OBJECT_FLAG_REMEMBERED);
  for (int i = 0; i < 3; ++i) {
    GC_Step(0);
    ASSERT_EQ(weak->m_target, s) << "generation-0 cycle " << i;
  }
  ClearGlobal("gc_global_struct");
  EXPECT_EQ(GC_ReleasedHint(), 0);
  GC_Step(0); // still in generation 0's remembered set; an explicit step keeps the hint
  EXPECT_EQ(weak->m_target, s);
  FrameStep();
  EXPECT_GE(GC_GetLastCollected(), 1);
  EXPECT_EQ(weak->m_target, nullptr);
}

TEST_F(GCCollector, UnreachableStructFreedAndRecycledEitherWay) {
  for (bool threaded : {false, true}) {
    GC_SetMultithreaded(threaded);
    GC_CollectAll(); // the mode takes effect at a sweep
    ASSERT_EQ(GC_IsMultithreadedActive(), threaded);
    KXObjectBase* s = Struct_Create();
    RValue text("kept by the test");
    s->AddRValue("gc_text", &text, 0);
    ASSERT_EQ(text.str->refCount, 2);
    CWeakRef* weak = Watch(s);
    FrameStep();
    EXPECT_EQ(weak->m_target, nullptr) << threaded;
    EXPECT_EQ(s->m_slot, -1);
    GC_WaitForThread();
    // Strings lose their reference on the main thread only, when the decref lists run.
    EXPECT_EQ(text.str->refCount, threaded ? 2 : 1) << threaded;
    GC_ProcessDecRefLists();
    EXPECT_EQ(text.str->refCount, 1);
    EXPECT_EQ(KXObjectBase::FreeListHead(OBJECT_KIND_STRUCT), s) << threaded;
    EXPECT_EQ(s->VariableCount(), 0);
  }
}

TEST_F(GCCollector, PromotionAndCompactionFollowTheGeneration) {
  std::vector<KXObjectBase*> made;
  for (int i = 0; i < 20; ++i)
    made.push_back(Struct_Create());
  KXObjectBase* first = made.front();
  KXObjectBase* last = made.back();
  SetGlobal("gc_first", first);
  SetGlobal("gc_last", last);
  int32_t lastSlotBefore = last->m_slot;
  GC_Step(0); // 18 of 20 young slots died: the sparse window is packed, nothing promoted
  EXPECT_EQ(first->m_generation, 0);
  EXPECT_EQ(last->m_generation, 0);
  EXPECT_LT(last->m_slot, lastSlotBefore);
  for (int32_t slot = std::min(first->m_slot, last->m_slot); slot < std::max(first->m_slot, last->m_slot);
       ++slot)
    EXPECT_TRUE(ObjectTable_IsOccupied(slot)) << slot;

  struct Case {
    int generation;
    int expected;
  };
  // Survivors below generation G - 1 move up one; promotion stops at 3.
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{3, 2}, Case{4, 3}, Case{4, 3}}) {
    GC_Step(c.generation);
    EXPECT_EQ(last->m_generation, c.expected) << "after a generation-" << c.generation << " cycle";
  }
}

int g_disposeCalls;
KXObjectBase* g_disposeSelf;
RValue* CountDispose(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  ++g_disposeCalls;
  g_disposeSelf = self;
  return result;
}

TEST_F(GCCollector, DisposeRunsOnceThenTheNextCycleFrees) {
  Variable_FindOrAdd("@@Dispose@@");
  KXObjectBase* s = Struct_Create();
  CScriptRef* method = new CScriptRef();
  method->m_scriptFn = CountDispose;
  s->AddObject("@@Dispose@@", method, 0);
  CWeakRef* weak = Watch(s);
  g_disposeCalls = 0;

  GC_Step(0);
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(g_disposeSelf, s);
  EXPECT_EQ(weak->m_target, s); // the cycle was abandoned
  EXPECT_EQ(GC_GetState(), 0);

  SetGlobal("gc_disposable", s); // marked again: its next death calls the method again
  GC_Step(0);
  ClearGlobal("gc_disposable");
  GC_Step(1);
  EXPECT_EQ(g_disposeCalls, 2);
  EXPECT_EQ(weak->m_target, s);
  GC_Step(1);
  EXPECT_EQ(g_disposeCalls, 2);
  EXPECT_EQ(weak->m_target, nullptr);
}

RValue* ThrowingDispose(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  ++g_disposeCalls;
  Error_Report("dispose failed");
  return result;
}

// A dispose method that throws: the error reaches the caller once, the cycle starts
// over, and the object is freed by the next cycle without another call.
TEST_F(GCCollector, ThrowingDisposeIsNotRetriedEveryFrame) {
  Variable_FindOrAdd("@@Dispose@@");
  KXObjectBase* s = Struct_Create();
  CScriptRef* method = new CScriptRef();
  method->m_scriptFn = ThrowingDispose;
  s->AddObject("@@Dispose@@", method, 0);
  CWeakRef* weak = Watch(s);
  g_disposeCalls = 0;
  EXPECT_THROW(GC_Step(0), KXRILException);
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(weak->m_target, s);
  EXPECT_NO_THROW(FrameStep());
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(weak->m_target, nullptr);
  EXPECT_EQ(GC_GetState(), 0);
}

// An instance whose freeing on the thread can be held until the test lets it go, and
// that records where it was detached and in what state the thread found it.
struct HeldInstance : CInstance {
  static inline std::atomic<bool> release{false};
  static inline std::atomic<int> detachCalls{0};
  static inline std::atomic<bool> detachedOnMain{false};
  static inline std::atomic<bool> threadSawDetached{false};
  static inline std::atomic<bool> threadRan{false};
  static inline std::atomic<bool> freeing{false};

  HeldInstance() : CInstance(100000) { Register(); }
  void ClearWeakReferrers() override {
    ++detachCalls;
    detachedOnMain = IsMainThread();
    CInstance::ClearWeakReferrers();
  }
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override {
    threadRan = !IsMainThread();
    threadSawDetached = m_slot == -1 && m_weakReferrerCount == 0 &&
                        !(m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY));
    freeing = true;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!release && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    CInstance::FreeDeferred(keepSmallMap, deferred);
  }
};

TEST_F(GCCollector, ThreadFreesOnlyDetachedObjectsAndCyclesSpanItsWork) {
  HeldInstance::release = false;
  HeldInstance::detachCalls = 0;
  KXObjectBase* container = Struct_Create();
  SetGlobal("gc_container", container);
  KXObjectBase* orphan = Struct_Create(); // reachable for now
  CWeakRef* weakOrphan = Watch(orphan);
  SetGlobal("gc_orphan", orphan);
  GC_Step(0);

  // The instance dies and is handed over; the thread holds on to it.
  HeldInstance* held = new HeldInstance();
  CWeakRef* weakHeld = Watch(held);
  FrameStep();
  EXPECT_EQ(weakHeld->m_target, nullptr);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HeldInstance::freeing && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  ASSERT_TRUE(HeldInstance::freeing);
  EXPECT_FALSE(GC_ThreadIdle());

  // The next cycle marks, then waits for the busy thread: it stays open.
  ClearGlobal("gc_orphan"); // unreachable now; the hint makes the cycle cover it
  GC_Step(-1);
  ASSERT_EQ(GC_GetState(), 1);
  // Meanwhile: a new unreachable struct, and the orphan stored into a marked container.
  KXObjectBase* born = Struct_Create();
  CWeakRef* weakBorn = Watch(born);
  container->AddObject("gc_adopted", orphan, 0);

  HeldInstance::release = true;
  GC_WaitForThread();
  GC_Step(-1);
  EXPECT_EQ(GC_GetState(), 0);
  EXPECT_EQ(weakBorn->m_target, born) << "made during the cycle, not freed by it";
  EXPECT_EQ(weakOrphan->m_target, orphan) << "stored into a marked container while marking";
  EXPECT_EQ(HeldInstance::detachCalls, 1);
  EXPECT_TRUE(HeldInstance::detachedOnMain);
  EXPECT_TRUE(HeldInstance::threadRan);
  EXPECT_TRUE(HeldInstance::threadSawDetached);

  GC_Step(0); // the next cycle finds the new struct unreachable
  EXPECT_EQ(weakBorn->m_target, nullptr);
}

TEST_F(GCCollector, ArrayCountsDropOnlyOnTheMainThread) {
  struct CopyOnWrite {
    CopyOnWrite() { g_ArrayCopyOnWrite = true; }
    ~CopyOnWrite() { g_ArrayCopyOnWrite = false; }
  } cow;
  RValue array;
  Value_MakeArray(&array);
  KXObjectBase* s = Struct_Create();
  s->AddRValue("gc_array", &array, 0);
  ValueArray* record = array.arr;
  ASSERT_EQ(record->refCount, 2);
  CWeakRef* weak = Watch(s);
  SetGlobal("gc_array_holder_keep", Array_Holder(record)); // the array itself stays alive
  FrameStep();
  EXPECT_EQ(weak->m_target, nullptr);
  GC_WaitForThread();
  EXPECT_EQ(record->refCount, 2);
  GC_ProcessDecRefLists();
  EXPECT_EQ(record->refCount, 1);
}

// With copy-on-write on, arrays inside arrays and structs that all die together are
// freed in whatever order the sweep finds them, with no read of a freed array (the
// sanitizer build sees one), directly and through the thread alike.
TEST_F(GCCollector, NestedArraysDyingTogetherAreFreedInAnyOrder) {
  struct CopyOnWrite {
    CopyOnWrite() { g_ArrayCopyOnWrite = true; }
    ~CopyOnWrite() { g_ArrayCopyOnWrite = false; }
  } cow;
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "through the thread" : "directly");
    std::vector<CWeakRef*> watched;
    {
      RValue older, outer, inner; // older made before the array holding it, inner after
      Value_MakeArray(&older);
      Value_MakeArray(&outer);
      Value_MakeArray(&inner);
      Array_SetElement(&outer, &inner, 0);
      Array_SetElement(&outer, &older, 1);
      Array_SetElement(&inner, &outer, 0); // a cycle through both
      for (const RValue* array : {&outer, &inner}) {
        KXObjectBase* holder = Struct_Create();
        holder->AddRValue("gc_nested", array, 0);
        watched.push_back(Watch(holder));
      }
    }
    if (threaded) {
      FrameStep();
      GC_WaitForThread();
      GC_ProcessDecRefLists();
    } else {
      GC_CollectAll();
    }
    for (CWeakRef* weak : watched)
      EXPECT_EQ(weak->m_target, nullptr);
  }
}

// A huge array is walked a chunk at a time, so a small budget ends steps inside it;
// its elements, and an object stored into it while the walk is under way, survive.
TEST_F(GCCollector, HugeArrayIsMarkedAcrossStepsWithoutLosingElements) {
  constexpr int32_t kCount = 20000;
  RValue array;
  Value_MakeArray(&array);
  SetGlobal("gc_huge", Array_Holder(array.arr));
  std::vector<CWeakRef*> watched;
  for (int32_t i = 0; i < kCount; ++i) {
    RValue element(Struct_Create());
    Array_SetElement(&array, &element, i);
    if (i % 4999 == 1) watched.push_back(Watch(element.obj));
  }
  KXObjectBase* orphan = Struct_Create();
  CWeakRef* weakOrphan = Watch(orphan);
  SetGlobal("gc_huge_orphan", orphan);

  GC_SetTargetStepTime(0);
  FrameStep();
  ASSERT_EQ(GC_GetState(), 1) << "the walk did not fit one step";
  ClearGlobal("gc_huge_orphan");
  RValue moved(orphan);
  Array_SetElement(&array, &moved, 0);
  int32_t steps = 1;
  while (GC_GetState() != 0 && steps < 1000000) { // marking, then freeing and compaction
    FrameStep();
    ++steps;
  }
  EXPECT_EQ(GC_GetState(), 0);
  EXPECT_GT(steps, 2);
  for (CWeakRef* weak : watched)
    EXPECT_NE(weak->m_target, nullptr);
  EXPECT_EQ(weakOrphan->m_target, orphan);
}

// A cycle with many dead frees them a part per step: until freed they are gone to weak
// references, and a forced collection or a reset finishes the freeing first.
TEST_F(GCCollector, DeadAwaitingFreeAreGoneAndForcedCollectionsFinishThem) {
  for (bool threaded : {false, true}) {
    GC_SetMultithreaded(threaded);
    GC_CollectAll();
    std::vector<std::pair<KXObjectBase*, CWeakRef*>> dying;
    for (int32_t i = 0; i < 30000; ++i) {
      KXObjectBase* made = Struct_Create();
      if (i % 1500 == 0) dying.emplace_back(made, Watch(made));
    }
    GC_SetTargetStepTime(0);
    for (int32_t step = 0; step < 1000 && GC_GetState() != 3; ++step)
      FrameStep();
    ASSERT_EQ(GC_GetState(), 3) << threaded;
    int32_t waiting = 0;
    for (auto [object, weak] : dying) {
      EXPECT_EQ(weak->Target(), nullptr);
      RValue ref;
      CWeakRef_GetRef(weak, nullptr, &ref, 0, nullptr);
      EXPECT_EQ(ref.Kind(), VALUE_UNDEFINED);
      if (object->m_slot < 0) continue; // freed already
      ++waiting;
      EXPECT_TRUE(GC_AwaitsFree(object));
    }
    EXPECT_GT(waiting, 0) << "all freed in the first step";
    KXObjectBase* born = Struct_Create(); // made while freeing: alive
    SetGlobal("gc_born", born);
    EXPECT_FALSE(GC_AwaitsFree(born));
    FrameStep();
    EXPECT_EQ(GC_GetState(), 3) << "freeing spans steps";
    GC_SetTargetStepTime(int64_t(1) << 40);
    GC_CollectAll();
    EXPECT_EQ(GC_GetState(), 0);
    for (auto [object, weak] : dying)
      EXPECT_EQ(weak->m_target, nullptr);
    EXPECT_GE(born->m_slot, 0);
  }
}

// While compaction walks the table over several steps, an object above the walk
// counts as promoted already: a young object stored into it is remembered, so a
// generation-0 cycle after the promotion keeps it.
TEST_F(GCCollector, CompactionAcrossStepsRemembersStoresIntoObjectsAboveTheWalk) {
  RValue array;
  Value_MakeArray(&array);
  SetGlobal("gc_survivors", Array_Holder(array.arr));
  KXObjectBase* holder = nullptr;
  for (int32_t i = 0; i < 40000; ++i) {
    KXObjectBase* made = Struct_Create();
    if (i % 2 == 0) continue; // every other one dies: the window is worth packing
    RValue element(made);
    Array_SetElement(&array, &element, i / 2);
    holder = made;
  }
  GC_Step(2); // survivors promoted to generation 1
  ASSERT_EQ(holder->m_generation, 1);
  for (int32_t i = 0; i < 40000; ++i)
    Struct_Create(); // garbage in generation 0, and young survivors in it
  std::vector<KXObjectBase*> young;
  for (int32_t i = 0; i < 20000; ++i) {
    young.push_back(Struct_Create());
    RValue element(young.back());
    Array_SetElement(&array, &element, 20000 + i);
  }
  holder = young.back(); // the highest slot: walked last
  GC_NoteReleasedObject(Array_Holder(array.arr)); // the next cycle covers generation 2
  GC_SetTargetStepTime(0);
  for (int32_t step = 0; step < 10000 && GC_GetState() != 4; ++step)
    FrameStep();
  ASSERT_EQ(GC_GetState(), 4);
  ASSERT_EQ(holder->m_generation, 0) << "walked already";
  KXObjectBase* stored = Struct_Create();
  CWeakRef* weak = Watch(stored);
  holder->AddObject("gc_stored", stored, 0);
  for (int32_t step = 0; step < 10000 && GC_GetState() != 0; ++step)
    FrameStep();
  ASSERT_EQ(GC_GetState(), 0);
  EXPECT_EQ(holder->m_generation, 1);
  GC_SetTargetStepTime(int64_t(1) << 40);
  GC_Step(0);
  EXPECT_EQ(weak->m_target, stored) << "young object held by a promoted one was freed";
}

TEST_F(GCCollector, WriteBarrierUsesTheStoreContainerNotTheStackTop) {
  KXObjectBase* old = Struct_Create();
  SetGlobal("gc_old", old);
  GC_Step(2);
  GC_Step(3); // old is generation 2 now
  ASSERT_EQ(old->m_generation, 2);
  KXObjectBase* wrongTop = Struct_Create();
  struct Case {
    const char* name;
    KXObjectBase* top;
  };
  for (Case c : {Case{"gc_under_wrong_top", wrongTop}, Case{"gc_under_empty_top", nullptr}}) {
    KXObjectBase* young = Struct_Create();
    CWeakRef* weak = Watch(young);
    if (c.top) StoreContainer_Push(c.top);
    RValue value(young);
    Struct_Set(old, c.name, &value);
    if (c.top) StoreContainer_Pop(1);
    EXPECT_TRUE(young->m_flags & OBJECT_FLAG_REMEMBERED) << c.name;
    GC_Step(0);
    GC_Step(1);
    EXPECT_EQ(weak->m_target, young) << c.name;
  }
}

TEST_F(GCCollector, RequestsAndAutomaticSwitch) {
  GC_SetAutomatic(false);
  int32_t frame = GC_GetCollectorFrame();
  GC_Step(-1);
  EXPECT_EQ(GC_GetCollectorFrame(), frame); // nothing without automatic collection or a request
  GC_RequestCollection();
  GC_Step(-1);
  EXPECT_EQ(GC_GetCollectorFrame(), frame + 1);
  EXPECT_EQ(GC_GetLastCollected(), 3);
  EXPECT_EQ(GC_GetState(), 0);
  GC_SetAutomatic(true);

  GC_SetMultithreaded(false);
  EXPECT_TRUE(GC_IsMultithreadedActive()); // switched at the next sweep
  GC_Step(0);
  EXPECT_FALSE(GC_IsMultithreadedActive());
}

// Per-frame steps: the container is older than what it keeps, so the object sits in
// generation 0's remembered set, and a generation-0 cycle alone would keep it forever.
TEST_F(GCCollector, KeepAliveContainerHoldsObjectsUntilTheyLeaveIt) {
  KXObjectBase* kept = Struct_Create();
  CWeakRef* weak = Watch(kept);
  ObjectContainer_Add(kept);
  EXPECT_TRUE(kept->m_flags & OBJECT_FLAG_REMEMBERED);
  FrameStep();
  EXPECT_EQ(weak->m_target, kept);
  int32_t generation = kept->m_generation;
  ObjectContainer_Remove(kept);
  EXPECT_EQ(GC_ReleasedHint(), generation) << "leaving the container is a release";
  FrameStep();
  EXPECT_GT(GC_GetLastCollected(), generation);
  EXPECT_EQ(weak->m_target, nullptr);
}

// Promotion hands generation 0's remembered set to generation 1 whole, and each step
// merges part of it. Until the merge is done the handed-over entries must still root
// their objects, a store through the barrier must still be recorded, and an object
// freed meanwhile must leave the half-merged set (a later cycle would read it).
TEST_F(GCCollector, HalfMergedRememberedSetsRootRecordAndForgetAsWholeOnes) {
  GC_SetMultithreaded(false); // freed objects are gone when the step returns
  GC_CollectAll();
  KXObjectBase* holder = Struct_Create();
  SetGlobal("gc_holder", holder);
  GC_Step(2);
  GC_Step(3);
  ASSERT_EQ(holder->m_generation, 2);

  // Young structs held by a young array and remembered through the old holder, enough
  // that their set grows large and is merged over many steps.
  constexpr int32_t kCount = 6000;
  RValue array;
  Value_MakeArray(&array);
  SetGlobal("gc_young_list", Array_Holder(array.arr));
  std::vector<KXObjectBase*> young;
  std::vector<CWeakRef*> watched;
  for (int32_t i = 0; i < kCount; ++i) {
    RValue value(Struct_Create());
    Array_SetElement(&array, &value, i);
    Struct_Set(holder, "gc_last", &value);
    young.push_back(value.obj);
    if (i % 1000 == 0) watched.push_back(Watch(value.obj));
  }
  KXObjectBase* late = Struct_Create();
  RValue lateValue(late);
  Array_SetElement(&array, &lateValue, kCount);
  CWeakRef* weakLate = Watch(late);

  GC_Step(2); // the young survive into generation 1, and so does generation 0's set
  CGCGeneration* g1 = GC_GetGeneration(1);
  ASSERT_EQ(young.front()->m_generation, 1);
  ASSERT_EQ(late->m_generation, 1);
  ASSERT_GT(g1->m_incomingCount, 0);
  EXPECT_TRUE(g1->IsRemembered(young.front()));
  EXPECT_FALSE(g1->m_remembered->Contains(late));

  // From here only the remembered sets hold the young; the late one is stored through
  // the barrier while the merge is under way, then let go.
  ClearGlobal("gc_young_list");
  Struct_Set(holder, "gc_late", &lateValue);
  EXPECT_TRUE(g1->m_remembered->Contains(late));
  RValue undefined;
  Value_InitUndefined(&undefined);
  Struct_Set(holder, "gc_late", &undefined);

  GC_Step(1); // starts from the whole set: what is merged, what is not, what was added
  ASSERT_GT(g1->m_incomingCount, 0) << "the merge must still be half done here";
  for (CWeakRef* weak : watched)
    EXPECT_NE(weak->m_target, nullptr);
  EXPECT_EQ(weakLate->m_target, late);

  // A generation-2 cycle does not start from generation 1's set: the young die and
  // leave every set, the half-merged parts included.
  GC_Step(2);
  for (CWeakRef* weak : watched)
    EXPECT_EQ(weak->m_target, nullptr);
  EXPECT_EQ(weakLate->m_target, nullptr);
  for (KXObjectBase* freed : {young.front(), young[kCount / 2], late})
    for (int32_t g = 0; g < kGCGenerations; ++g)
      EXPECT_FALSE(GC_GetGeneration(g)->IsRemembered(freed)) << "generation " << g;

  // The merge ends with the survivor (the holder still keeps the last one) in the set
  // the barrier adds to, and a cycle reads the set again.
  for (int32_t step = 0; step < 1000 && g1->m_incomingCount > 0; ++step)
    GC_Step(0);
  EXPECT_EQ(g1->m_incomingCount, 0);
  EXPECT_TRUE(g1->m_remembered->Contains(young.back()));
  GC_Step(1);
  EXPECT_EQ(young.back()->m_generation, 1);
  EXPECT_EQ(young.back()->m_markCycle, GC_GetCycle());
}

// A cycle enters its remembered set's objects on the mark list without reading them.
// One deleted by native code before marking reaches it (a record it made and let go
// of) must leave the list too: marking on would read it after its free.
TEST_F(GCCollector, RememberedObjectDeletedWhileItsRootEntryWaitsIsNotRead) {
  KXObjectBase* old = Struct_Create();
  SetGlobal("gc_old_keeper", old);
  GC_Step(2);
  GC_Step(3);
  ASSERT_EQ(old->m_generation, 2);
  std::vector<CWeakRef*> watched;
  for (int32_t i = 0; i < 2000; ++i) {
    KXObjectBase* young = Struct_Create();
    GC_WriteBarrier(old, young); // remembered, kept by nothing else
    if (i % 500 == 0) watched.push_back(Watch(young));
  }
  auto* record = new KXObjectBase();
  GC_WriteBarrier(old, record);
  ASSERT_TRUE(record->m_flags & OBJECT_FLAG_REMEMBERED);

  GC_SetTargetStepTime(0);
  FrameStep();
  ASSERT_EQ(GC_GetState(), 1) << "marking must stop with root entries left";
  delete record;
  for (int32_t step = 0; step < 100000 && GC_GetState() == 1; ++step)
    FrameStep();
  EXPECT_EQ(GC_GetState(), 0);
  for (CWeakRef* weak : watched)
    EXPECT_NE(weak->m_target, nullptr) << "remembered objects are roots of a young cycle";
}

TEST(GCThreadSafety, MainThreadOnlyOperationsAbortElsewhere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  KXObjectBase a, b;
  b.m_generation = 1;
  struct Case {
    const char* message;
    void (*run)(KXObjectBase*, KXObjectBase*);
  };
  Case cases[] = {
      {"You are copying a struct/array to another struct/array or a data structure on a thread",
       [](KXObjectBase* c, KXObjectBase* x) { GC_WriteBarrier(c, x); }},
      {"You are allocating a struct/array on a thread",
       [](KXObjectBase* c, KXObjectBase*) { ObjectTable_Insert(c); }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          Console_SetHook([](const char* text) { std::fputs(text, stderr); });
          std::thread worker([&] { c.run(&b, &a); });
          worker.join();
        },
        std::string("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n") + c.message);
  }
}

void CountRound(CThread* thread) {
  static_cast<std::atomic<int>*>(thread->Data())->fetch_add(1);
  thread->WaitFor(10000000); // only a signal or the stop ends this wait in time
}

TEST(GCThreadWrapper, RunsRoundsUntilStoppedAndWakesOnSignal) {
  std::atomic<int> rounds{0};
  CThread thread("TestMutex");
  ASSERT_TRUE(thread.Start(CountRound, &rounds, "GC Test Thread", 1));
  EXPECT_FALSE(thread.Start(CountRound, &rounds, "again", 1));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rounds < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  thread.Signal();
  while (rounds < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  EXPECT_GE(rounds, 2);
  thread.Lock(); // recursive
  thread.Lock();
  thread.Unlock();
  thread.Unlock();
  auto before = std::chrono::steady_clock::now();
  thread.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.StopRequested());
}

} // namespace
