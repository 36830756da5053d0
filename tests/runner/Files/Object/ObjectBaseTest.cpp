// Script objects: variable map growth and slot stability, prototype lookup,
// property slots, typed setters, ObjectTable growth and slot reuse, per-kind free
// lists, weak references, the keep-alive container and the struct helpers.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Exception.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/Property.h"
#include "Variable/VariableRegistry.h"

namespace {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KXRILException& e) {
    return e.Message();
  }
  return "<no error>";
}

// Objects made by a test are freed with the collector's direct path at the end.
class ScriptObject : public ::testing::Test {
protected:
  KXObjectBase* Make(uint32_t defaultKind = VALUE_UNSET) {
    KXObjectBase* o = KXObjectBase::Alloc(2, defaultKind, OBJECT_KIND_STRUCT);
    m_made.push_back(o);
    return o;
  }
  void TearDown() override {
    for (KXObjectBase* o : m_made)
      if (o->m_slot >= 0) o->FreeObject(true);
  }
  std::vector<KXObjectBase*> m_made;
};

TEST_F(ScriptObject, VarMapStartsAt8AndDoublesAtTheSixthVariable) {
  KXObjectBase fresh; // pooled records keep a small empty map; a new one has none
  KXObjectBase* o = &fresh;
  EXPECT_EQ(o->m_varMap, nullptr);
  struct Step {
    int vars;
    int capacity;
  };
  std::vector<RValue*> slots;
  for (Step s : {Step{1, 8}, Step{5, 8}, Step{6, 16}, Step{10, 16}, Step{11, 32}}) {
    while (int(slots.size()) < s.vars) {
      slots.push_back(o->GetOwnVarSlot(100000 + int(slots.size())));
      Value_AssignReal(slots.back(), double(slots.size()));
    }
    EXPECT_EQ(o->m_varMap->Capacity(), s.capacity) << s.vars << " variables";
  }
  // Slots keep their address through every growth.
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(o->FindVar(100000 + int(i)), slots[i]);
    EXPECT_EQ(slots[i]->real, double(i + 1));
  }
}

TEST_F(ScriptObject, GetVarSlotFindsPrototypeSlotOrMakesOwnOfDefaultKind) {
  KXObjectBase* proto = Make();
  KXObjectBase* a = Make(VALUE_UNDEFINED);
  KXObjectBase* b = Make();
  a->m_prototype = proto;
  b->m_prototype = proto;
  RValue* shared = proto->GetOwnVarSlot(100001);
  Value_AssignReal(shared, 1.0);

  EXPECT_EQ(a->GetVarSlot(100001), shared); // the prototype's own slot, not a copy
  Value_AssignReal(a->GetVarSlot(100001), 7.0);
  EXPECT_EQ(b->GetVarSlot(100001)->real, 7.0);
  EXPECT_EQ(a->FindVar(100001), nullptr);

  RValue* made = a->GetVarSlot(100002);
  EXPECT_EQ(a->FindVar(100002), made);
  EXPECT_EQ(made->kind, VALUE_UNDEFINED);
  EXPECT_EQ(b->GetVarSlot(100002)->kind, VALUE_UNSET);
}

int g_getterCalls;
KXObjectBase* g_getterSelf;
int64_t g_getterIndex;
RValue* CountingGetter(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue** args) {
  ++g_getterCalls;
  g_getterSelf = self;
  g_getterIndex = args[0]->v64;
  Value_AssignReal(result, 42.0);
  return result;
}

TEST_F(ScriptObject, PropertySlotReadsThroughItsGetter) {
  KXObjectBase* o = Make();
  KXObjectBase* store = Make();
  struct Case {
    KXObjectBase* store;
    KXObjectBase* expectedSelf;
  };
  for (Case c : {Case{nullptr, o}, Case{store, store}}) {
    g_getterCalls = 0;
    KXObjectBase* property = Property_New(c.store, CountingGetter, nullptr);
    m_made.push_back(property);
    o->AddObjectById(100010, property, 0);
    RValue* read = o->GetVarSlot(100010);
    EXPECT_NE(read, o->FindVar(100010));
    EXPECT_EQ(read->kind, VALUE_REAL);
    EXPECT_EQ(read->real, 42.0);
    EXPECT_EQ(g_getterCalls, 1);
    EXPECT_EQ(g_getterSelf, c.expectedSelf);
    EXPECT_EQ(int32_t(g_getterIndex), ARRAY_INDEX_WHOLE);
  }
}

TEST_F(ScriptObject, TypedSettersStoreKindPayloadAndFlags) {
  KXObjectBase* o = Make();
  KXObjectBase* child = Make();
  int marker = 0;
  struct Case {
    const char* name;
    std::function<RValue*(const char*)> set;
    uint32_t kind;
    std::function<bool(const RValue*)> check;
  };
  std::vector<Case> cases = {
      {"i", [&](const char* n) { return o->AddInt(n, 3, 5); }, VALUE_REAL,
       [](auto v) { return v->real == 3.0; }},
      {"r", [&](const char* n) { return o->AddReal(n, 2.5, 5); }, VALUE_REAL,
       [](auto v) { return v->real == 2.5; }},
      {"b", [&](const char* n) { return o->AddBool(n, 0x101, 5); }, VALUE_BOOL,
       [](auto v) { return v->real == 1.0; }},
      {"s", [&](const char* n) { return o->AddString(n, "txt", 5); }, VALUE_STRING,
       [](auto v) { return std::string(v->str->text) == "txt" && v->str->refCount == 1; }},
      {"o", [&](const char* n) { return o->AddObject(n, child, 5); }, VALUE_OBJECT,
       [&](auto v) { return v->obj == child; }},
      {"f", [&](const char* n) { return o->AddRef(n, 0x4000001, 5); }, VALUE_REF,
       [](auto v) { return v->v64 == 0x4000001; }},
      {"l", [&](const char* n) { return o->AddInt64(n, int64_t(1) << 40, 5); }, VALUE_INT64,
       [](auto v) { return v->v64 == int64_t(1) << 40; }},
      {"p", [&](const char* n) { return o->AddPtr(n, &marker, 5); }, VALUE_PTR,
       [&](auto v) { return v->ptr == &marker; }},
  };
  for (const Case& c : cases) {
    std::string name = std::string("typed_") + c.name;
    o->AddString(name.c_str(), "old", 0); // the old value is released by every setter
    SharedString* old = o->FindVarByName(name.c_str())->str;
    ++old->refCount;
    RValue* slot = c.set(name.c_str());
    ASSERT_NE(slot, nullptr) << c.name;
    EXPECT_EQ(slot, o->FindVarByName(name.c_str()));
    EXPECT_EQ(slot->Kind(), c.kind) << c.name;
    EXPECT_EQ(slot->flags, 5u) << c.name;
    EXPECT_TRUE(c.check(slot)) << c.name;
    EXPECT_EQ(old->refCount, 1) << c.name;
    String_Release(old);
  }
  o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  for (const Case& c : cases)
    EXPECT_EQ(c.set("typed_never"), nullptr) << c.name;
  EXPECT_FALSE(o->HasVar("typed_never"));
}

TEST_F(ScriptObject, UndefinedStoredOverObjectNotesItsGeneration) {
  KXObjectBase* o = Make();
  KXObjectBase* child = Make();
  child->m_generation = 2;
  o->AddObjectById(100020, child, 0);
  GC_ResetReleasedHint();
  RValue undefined;
  Value_InitUndefined(&undefined);
  o->AddRValueById(100020, &undefined, 0);
  EXPECT_EQ(GC_ReleasedHint(), 2);
  GC_ResetReleasedHint();
  child->m_generation = 0;
}

TEST_F(ScriptObject, FreedStructIsReusedFromItsKindsFreeList) {
  KXObjectBase* o = Make();
  o->AddString("pooled", "x", 0);
  o->m_className = "Thing";
  o->FreeObject(true);
  EXPECT_EQ(o->m_slot, -1);
  EXPECT_EQ(KXObjectBase::FreeListHead(OBJECT_KIND_STRUCT), o);
  EXPECT_EQ(o->VariableCount(), 0);
  EXPECT_EQ(o->m_className, nullptr);
  KXObjectBase* again = KXObjectBase::Alloc(9, VALUE_UNSET, OBJECT_KIND_STRUCT);
  m_made.push_back(again);
  EXPECT_EQ(again, o);
  EXPECT_GE(again->m_slot, 0);
  EXPECT_EQ(again->m_capacityHint, 9u);
  EXPECT_EQ(again->m_largestCapacityHint, 9u);
  EXPECT_EQ(again->m_flags, OBJECT_FLAG_EXTENSIBLE);
}

// Runs a test against an empty ObjectTable of its own.
class ObjectTableFresh : public ::testing::Test {
protected:
  void SetUp() override {
    m_saved = g_ObjectTable;
    g_ObjectTable = ObjectTable{};
  }
  void TearDown() override {
    for (KXObjectBase* o : m_objects)
      delete o;
    MemoryManager::Free(g_ObjectTable.entries);
    MemoryManager::Free(g_ObjectTable.bitmap);
    MemoryManager::Free(g_ObjectTable.freeStack);
    g_ObjectTable = m_saved;
  }
  KXObjectBase* Insert() {
    KXObjectBase* o = new KXObjectBase();
    o->m_slot = ObjectTable_Insert(o);
    m_objects.push_back(o);
    return o;
  }
  ObjectTable m_saved;
  std::vector<KXObjectBase*> m_objects;
};

TEST_F(ObjectTableFresh, CapacitiesGrowByHalfAndFreedSlotsAreReusedFirst) {
  std::vector<int> capacities;
  for (int i = 0; i < 39; ++i) {
    KXObjectBase* o = Insert();
    EXPECT_EQ(o->m_slot, i); // fresh ranges hand out slots in order
    if (capacities.empty() || capacities.back() != g_ObjectTable.capacity)
      capacities.push_back(g_ObjectTable.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 3, 6, 10, 16, 25, 39}));
  EXPECT_EQ(g_ObjectTable.liveCount, 39);

  ObjectTable_Remove(m_objects[7]);
  ObjectTable_Remove(m_objects[20]);
  EXPECT_EQ(m_objects[7]->m_slot, -1);
  EXPECT_FALSE(ObjectTable_IsOccupied(20));
  EXPECT_EQ(Insert()->m_slot, 20); // the last freed range is on top
  EXPECT_EQ(Insert()->m_slot, 7);
  EXPECT_EQ(g_ObjectTable.capacity, 39);
  // Ranges used up: the scan from the hint finds a slot freed behind the stack's back.
  g_ObjectTable.stackLength = 0;
  ObjectTable_Remove(m_objects[30]);
  g_ObjectTable.stackLength = 0;
  EXPECT_EQ(Insert()->m_slot, 30);
}

TEST_F(ScriptObject, WeakRefLosesTargetWhenTargetIsFreed) {
  KXObjectBase* target = Make();
  CWeakRef* weak = new CWeakRef();
  weak->SetTarget(target);
  target->AddWeakRef(weak);
  EXPECT_STREQ(weak->m_className, "WeakRef");

  RValue ref;
  Struct_Get(weak, "ref", &ref);
  ASSERT_TRUE(ref.IsObject());
  EXPECT_EQ(ref.obj, target);
  weak->SetTarget(target); // same target: stays in the referrer array
  EXPECT_EQ(target->m_weakReferrerCount, 1u);

  RValue index{int64_t(2)};
  RValue* args[] = {&index};
  RValue out;
  EXPECT_EQ(ErrorOf([&] { CWeakRef_GetRef(weak, weak, &out, 1, args); }),
            "trying to index a property which is not an array");

  target->FreeObject(true);
  EXPECT_EQ(weak->m_target, nullptr);
  Struct_Get(weak, "ref", &ref);
  EXPECT_TRUE(ref.IsUndefined());
  weak->FreeObject(true);
}

TEST_F(ScriptObject, ContainerShrinksWhenUnderAQuarterFull) {
  GCObjectContainer* saved = g_ObjectContainer;
  GCObjectContainer* container = new GCObjectContainer();
  g_ObjectContainer = container;
  std::vector<KXObjectBase*> held;
  for (int i = 0; i < 40; ++i) {
    held.push_back(Make());
    ObjectContainer_Add(held.back());
  }
  EXPECT_EQ(container->Map()->Count(), 40);
  EXPECT_EQ(container->Map()->Capacity(), 128);
  for (int i = 0; i < 33; ++i)
    ObjectContainer_Remove(held[i]);
  // 7 left: under a quarter of 128 after the 32nd removal (8 left -> 16), then of 16.
  EXPECT_EQ(container->Map()->Count(), 7);
  EXPECT_EQ(container->Map()->Capacity(), 16);
  EXPECT_TRUE(container->Map()->Contains(held[39]));
  g_ObjectContainer = saved;
  container->FreeObject(true);
}

TEST_F(ScriptObject, StructHelpersReadAndWriteByNameAndId) {
  KXObjectBase* s = Struct_Create();
  m_made.push_back(s);
  EXPECT_STREQ(s->m_className, "Object");
  EXPECT_EQ(s->m_prototype, g_StructPrototype);
  RValue text("hello");
  EXPECT_TRUE(Struct_Set(s, "message", &text));
  int32_t id = Variable_FindOrAdd("message");
  RValue out;
  EXPECT_TRUE(Struct_GetById(s, id, &out));
  EXPECT_STREQ(Value_CStringOrEmpty(&out), "hello");
  EXPECT_EQ(text.str->refCount, 3); // text, the member, out
  EXPECT_EQ(s->FindVar(id)->flags, kStructMemberFlags);

  RValue viaProto(3.0);
  g_StructPrototype->AddRValue("struct_helper_shared", &viaProto, 0);
  EXPECT_TRUE(Struct_Get(s, "struct_helper_shared", &out));
  EXPECT_EQ(out.real, 3.0);
  EXPECT_FALSE(Struct_Get(s, "struct_helper_absent", &out));
  EXPECT_TRUE(out.IsUnset());
  s->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  EXPECT_FALSE(Struct_Set(s, "message", &viaProto));
}

TEST(VariableRegistry, UserIdsAreGivenOnceInOrder) {
  int32_t first = Variable_FindOrAdd("registry_probe_a");
  int32_t second = Variable_FindOrAdd("registry_probe_b");
  EXPECT_GE(first, kFirstUserVariableId);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Variable_FindOrAdd("registry_probe_a"), first);
  EXPECT_EQ(Variable_FindUser("registry_probe_b"), second);
  EXPECT_EQ(Variable_FindUser("registry_probe_never"), -1);
  EXPECT_STREQ(Variable_GetName(second), "registry_probe_b");
  EXPECT_STREQ(Variable_GetName(kFirstUserVariableId + 9999999), "<unknown variable>");
}

} // namespace
