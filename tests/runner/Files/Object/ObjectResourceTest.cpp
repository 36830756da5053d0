// Object resources: the OBJT loader (records, empty slots, the internal object,
// physics fields by format version, handler records), event inheritance, the widening
// of collision events to child objects, descendant tests, the instance lists, the
// target walk of CInstanceIterator and `with` through the instance source.
#include <cstring>
#include <string>
#include <vector>

#include "Code/AssetNames.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Object/InstanceIterator.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

#include "ObjectFixture.h"

namespace objtest {
namespace {

class ObjectResources : public ObjectFixture {};

TEST_F(ObjectResources, LoadsRecordsEmptySlotsAndTheInternalObject) {
  ObjectDef a = Obj("obj_a");
  a.spriteIndex = -1;
  a.solid = true;
  a.persistent = true;
  a.depth = -10;
  a.maskIndex = 2;
  ObjectDef b = Obj("obj_b");
  b.spriteIndex = int32_t(0x80000003u);
  b.visible = false;
  b.managed = true;
  ObjectDef c = Obj("obj_c");
  c.spriteIndex = int32_t(0x90000001u); // bit 28 set: kept whole
  ASSERT_TRUE(Load({a, ObjectDef::Missing(), b, Obj(nullptr), c}));

  EXPECT_FALSE(Object_Exists(1));
  EXPECT_STREQ(Object_GetName(1), "<undefined>");
  EXPECT_EQ(Object_GetName(3), nullptr);
  EXPECT_EQ(Object_Count(), 6);
  EXPECT_EQ(Object_InternalIndex(), 5);
  EXPECT_STREQ(Object_GetName(5), "__KXInternalObject__5");
  std::vector<int32_t> users;
  Object_GetUserIndices(&users);
  EXPECT_EQ(users, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(Object_FindByName("obj_c"), 4);
  EXPECT_EQ(Object_FindByName("OBJ_C"), -1);
  EXPECT_STREQ(Asset_GetName(2, ASSET_OBJECT), "obj_b");

  CObject* objA = Object_Find(0);
  EXPECT_EQ(objA->m_spriteIndex, -1);
  constexpr uint32_t kAlways = OBJECT_COLLISION_CHECKED | OBJECT_COLLISION_PROPAGATED;
  EXPECT_EQ(objA->m_flags, uint32_t(OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT | kAlways));
  EXPECT_EQ(objA->m_depth, -10);
  EXPECT_EQ(objA->m_maskIndex, 2);
  EXPECT_EQ(Object_Find(2)->m_spriteIndex, 3);
  EXPECT_EQ(Object_Find(2)->m_flags, uint32_t(OBJECT_MANAGED | kAlways));
  EXPECT_EQ(Object_Find(4)->m_spriteIndex, int32_t(0x90000001u));
  EXPECT_TRUE(Object_AnyManaged());
}

TEST_F(ObjectResources, PhysicsFieldsFollowTheFormatVersion) {
  struct Case {
    int32_t version;
    bool physics;
    float friction;
    bool awake;
    bool kinematic;
  };
  for (const Case& c : {Case{5, false, 0.0f, false, false}, Case{8, true, 0.2f, true, false},
                        Case{17, true, 0.75f, false, true}}) {
    SCOPED_TRACE(c.version);
    Object_Init();
    ObjectDef def = Obj("obj_body", -1, {Ev(EVENT_STEP, 0, 7)});
    def.physicsEnabled = true;
    def.physicsShape = 1;
    def.density = 2.5f;
    def.friction = 0.75f;
    def.awake = false;
    def.kinematic = true;
    def.shapePoints = {{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 4.0f}};
    ASSERT_TRUE(Load({def}, c.version));
    CObject* object = Object_Find(0);
    EXPECT_EQ(object->m_physicsEnabled, c.physics);
    EXPECT_EQ(object->m_physicsPointCount, c.physics ? 3 : 0);
    if (c.physics) {
      EXPECT_EQ(object->m_physicsShape, 1);
      EXPECT_FLOAT_EQ(object->m_physicsDensity, 2.5f);
      EXPECT_FLOAT_EQ(object->m_physicsFriction, c.friction);
      EXPECT_EQ(object->m_physicsAwake, c.awake);
      EXPECT_EQ(object->m_physicsKinematic, c.kinematic);
      EXPECT_FLOAT_EQ(object->m_physicsPoints[2].x, 8.0f);
      EXPECT_FLOAT_EQ(object->m_physicsPoints[2].y, 4.0f);
    }
    // The event table is found behind whatever the version puts before it.
    CEvent* step = object->GetEvent(EVENT_STEP, 0);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->code, nullptr);
    EXPECT_EQ(step->code->m_index, 7);
  }
}

TEST_F(ObjectResources, HandlerRecordsKeepTheirCodeAndALaterDuplicateWins) {
  ASSERT_TRUE(Load({Obj("obj_a", -1,
                        {Ev(EVENT_CREATE, 0, 4), Ev(EVENT_ALARM, 3), Ev(EVENT_ALARM, 4, -1),
                         Ev(EVENT_STEP, 1, 5), Ev(EVENT_STEP, 1, 6), Ev(EVENT_KEYBOARD, -1, 8)})}));
  CObject* object = Object_Find(0);
  EXPECT_EQ(object->GetEvent(EVENT_CREATE, 0)->code->m_index, 4);
  EXPECT_EQ(object->GetEvent(EVENT_CREATE, 0)->owner, 0);
  ASSERT_TRUE(object->HasEvent(EVENT_ALARM, 3));
  EXPECT_EQ(object->GetEvent(EVENT_ALARM, 3)->code, nullptr) << "no action record";
  EXPECT_EQ(object->GetEvent(EVENT_ALARM, 4)->code, nullptr) << "an action without code";
  EXPECT_EQ(object->GetEvent(EVENT_STEP, 1)->code->m_index, 6);
  EXPECT_EQ(object->m_events->Count(), 5);
  EXPECT_FALSE(object->HasEvent(EVENT_STEP, 0));
  EXPECT_EQ(object->GetEvent(EVENT_KEYBOARD, -1)->code->m_index, 8);
}

// 0 base (create, step, alarm 3 without code); 1 child of 0 with its own step; 2
// child of 1; 3 whose parent (42) does not exist.
TEST_F(ObjectResources, ChildrenInheritTheNearestAncestorsHandlers) {
  ASSERT_TRUE(
      Load({Obj("obj_base", -1, {Ev(EVENT_CREATE, 0, 1), Ev(EVENT_STEP, 0, 2), Ev(EVENT_ALARM, 3)}),
            Obj("obj_child", 0, {Ev(EVENT_STEP, 0, 3)}), Obj("obj_grandchild", 1), Obj("obj_orphan", 42)}));
  CObject* base = Object_Find(0);
  CObject* child = Object_Find(1);
  CObject* grandchild = Object_Find(2);
  CObject* orphan = Object_Find(3);
  EXPECT_EQ(child->m_parent, base);
  EXPECT_EQ(grandchild->m_parent, child);
  EXPECT_TRUE(base->m_children->Contains(1));

  EXPECT_EQ(child->GetEvent(EVENT_STEP, 0)->owner, 1) << "its own handler is kept";
  EXPECT_EQ(child->GetEvent(EVENT_CREATE, 0), base->GetEvent(EVENT_CREATE, 0)) << "shared, not copied";
  EXPECT_EQ(grandchild->GetEvent(EVENT_STEP, 0), child->GetEvent(EVENT_STEP, 0)) << "nearest ancestor";
  EXPECT_EQ(grandchild->GetEvent(EVENT_CREATE, 0)->owner, 0);
  EXPECT_EQ(grandchild->GetEvent(EVENT_ALARM, 3), base->GetEvent(EVENT_ALARM, 3));

  EXPECT_EQ(orphan->m_parent, nullptr);
  EXPECT_EQ(orphan->m_events->Count(), 0);

  struct Case {
    int32_t object, ancestor;
    bool expected;
  };
  for (const Case& c : {Case{2, 0, true}, Case{2, 1, true}, Case{1, 1, false}, Case{0, 0, false},
                        Case{0, 1, false}, Case{3, 0, false}})
    EXPECT_EQ(Object_Find(c.object)->IsDescendantOf(c.ancestor), c.expected)
        << c.object << " of " << c.ancestor;
}

// A (0) collides with B (1); C (2) is B's child and D (3) C's child; E (4) is A's child.
TEST_F(ObjectResources, CollisionHandlersWidenToTheNamedObjectsDescendants) {
  ASSERT_TRUE(Load({Obj("obj_a", -1, {Ev(EVENT_COLLISION, 1, 10)}), Obj("obj_b"), Obj("obj_c", 1),
                    Obj("obj_d", 2), Obj("obj_e", 0)}));
  CObject* a = Object_Find(0);
  CEvent* withB = a->GetEvent(EVENT_COLLISION, 1);
  EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 2), withB);
  EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 3), withB);
  CObject* e = Object_Find(4);
  for (int32_t other : {1, 2, 3})
    EXPECT_EQ(e->GetEvent(EVENT_COLLISION, other), withB) << other;
  for (int32_t index = 0; index < 5; ++index)
    EXPECT_TRUE(Object_Find(index)->m_flags & OBJECT_COLLISION_PROPAGATED);

  // A handler of its own for C stops B's widening at C: D is not reached through it,
  // and gets A's handler for C instead, widened from C.
  Object_Init();
  ASSERT_TRUE(Load({Obj("obj_a", -1, {Ev(EVENT_COLLISION, 1, 10), Ev(EVENT_COLLISION, 2, 11)}), Obj("obj_b"),
                    Obj("obj_c", 1), Obj("obj_d", 2)}));
  a = Object_Find(0);
  EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 2)->code->m_index, 11);
  EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 3), a->GetEvent(EVENT_COLLISION, 2));
}

TEST_F(ObjectResources, RecordOutsideTheGameDataIsReportedAndTheObjectsBeforeItStay) {
  DataWriter::FormWriter file;
  DataWriter::BuildOBJT(file, {Obj("obj_a")}, 17);
  std::vector<uint8_t> image = file.Build();
  // A table of two entries appended to the image: the real record, then one that
  // lies far outside the image.
  uint32_t record;
  std::memcpy(&record, &image[file.Find("OBJT")->offset + 4], 4);
  uint32_t table[] = {2, record, 0x7FFFFFF0u};
  uint32_t at = uint32_t(image.size());
  image.insert(image.end(), reinterpret_cast<uint8_t*>(table),
               reinterpret_cast<uint8_t*>(table) + sizeof table);
  Object_SetFormatVersion(17);
  bool loaded = true;
  try {
    loaded = Object_Load(GameDataChunk{image.data(), uint32_t(image.size()), at, sizeof table, "OBJT"});
  } catch (const KXRILException& e) {
    loaded = false;
    EXPECT_NE(std::string(e.Message()).find("OBJT chunk"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(loaded);
  EXPECT_STREQ(Object_GetName(0), "obj_a");
  EXPECT_FALSE(Object_Exists(1));
  EXPECT_STREQ(Object_GetName(2), "__KXInternalObject__2");
}

TEST_F(ObjectResources, AParentLoopIsRefusedAndReported) {
  bool loaded = true;
  try {
    loaded = Load({Obj("obj_a", 1, {Ev(EVENT_STEP, 0, 1)}), Obj("obj_b", 0)});
  } catch (const KXRILException& e) {
    loaded = false;
    EXPECT_STREQ(e.Message(),
                 "OBJT chunk: the parent chain of object 1 (obj_b) loops back to it; its parent is ignored");
  }
  EXPECT_FALSE(loaded);
  CObject* a = Object_Find(0);
  CObject* b = Object_Find(1);
  EXPECT_EQ(a->m_parent, b);
  EXPECT_EQ(b->m_parent, nullptr);
  EXPECT_EQ(b->m_parentIndex, -1);
  EXPECT_TRUE(a->IsDescendantOf(1));
  EXPECT_FALSE(b->IsDescendantOf(0));
}

TEST_F(ObjectResources, InstanceListsCoverTheObjectAndEveryAncestor) {
  ASSERT_TRUE(Load({Obj("obj_base"), Obj("obj_child", 0), Obj("obj_grandchild", 1)}));
  CInstance* inBase = Make(0);
  CInstance* inGrandchild = Make(2);
  CObject* base = Object_Find(0);
  CObject* child = Object_Find(1);
  CObject* grandchild = Object_Find(2);
  EXPECT_EQ(base->m_instances.Count(), 1);
  EXPECT_EQ(base->m_allInstances.Count(), 2);
  EXPECT_EQ(child->m_instances.Count(), 0);
  EXPECT_EQ(child->m_allInstances.Count(), 1);
  EXPECT_EQ(grandchild->m_instances.First()->value, inGrandchild);

  grandchild->RemoveInstance(inGrandchild);
  EXPECT_EQ(base->m_allInstances.Count(), 1);
  EXPECT_EQ(base->m_allInstances.First()->value, inBase);
  EXPECT_EQ(child->m_allInstances.Count(), 0);
  EXPECT_EQ(grandchild->m_instances.Count(), 0);
  grandchild->AddInstance(inGrandchild); // back, so that the room's release finds it listed
}

// The walk over targets: 0 base, 1 its child, 2 another object.
class InstanceIteration : public ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    ASSERT_TRUE(Load({Obj("obj_base"), Obj("obj_child", 0), Obj("obj_other")}));
    b1 = Make(0);
    c1 = Make(1);
    o1 = Make(2);
    b2 = Make(0);
  }
  static std::vector<KXObjectBase*> Walk(int32_t target, bool includeDeactivated = false,
                                         KXObjectBase* self = nullptr, KXObjectBase* other = nullptr) {
    std::vector<KXObjectBase*> seen;
    CInstanceIterator it;
    it.Init(target, self, other, includeDeactivated);
    for (KXObjectBase* candidate = it.Current(); candidate; candidate = it.Current()) {
      seen.push_back(candidate);
      it.Next();
    }
    return seen;
  }
  using List = std::vector<KXObjectBase*>;

  CInstance *b1, *c1, *o1, *b2;
};

TEST_F(InstanceIteration, TargetsNameTheirInstancesInWalkOrder) {
  EXPECT_EQ(Walk(0), (List{b1, c1, b2}));
  EXPECT_EQ(Walk(1), (List{c1}));
  EXPECT_EQ(Walk(-3), (List{b1, c1, o1, b2}));
  EXPECT_EQ(Walk(c1->m_id), (List{c1}));
  EXPECT_EQ(Walk(c1->m_id + 1000), List{});
  EXPECT_EQ(Walk(-4), List{}) << "noone";
  EXPECT_EQ(Walk(77), List{}) << "no such object";
  EXPECT_EQ(Walk(-1, false, o1, b1), (List{o1}));
  EXPECT_EQ(Walk(-2, false, o1, b1), (List{b1}));
  EXPECT_EQ(Walk(-5), (List{g_GlobalObject}));
  Room_SetCurrent(nullptr);
  EXPECT_EQ(Walk(-3), List{}) << "no current room";
}

TEST_F(InstanceIteration, ObjectWalksCoverPendingChangesActivationsAndOptionallyTheDeactivated) {
  // An object change waits for its relink: the instance is still listed under its
  // old object, and the walk finds it among the pending changes.
  o1->ReplaceObject(0);
  EXPECT_EQ(Walk(0), (List{b1, c1, b2, o1}));
  EXPECT_EQ(Walk(2), (List{o1})) << "listed under its old object until the relink";
  o1->RelinkObjectLists();
  g_RelinkList.Clear();
  EXPECT_EQ(Walk(2), List{});
  EXPECT_EQ(Walk(0), (List{b1, c1, b2, o1}));

  // Deactivated and applied: out of the object lists, found only on request.
  c1->Deactivate();
  m_room->ApplyActivationChanges();
  g_ActivationChangeSet.Clear();
  EXPECT_EQ(Walk(0), (List{b1, b2, o1}));
  EXPECT_EQ(Walk(0, true), (List{b1, b2, o1, c1}));
  // Being activated: found through the activation-change set.
  c1->Activate();
  EXPECT_EQ(Walk(0), (List{b1, b2, o1, c1}));
  EXPECT_EQ(Walk(1), (List{c1}));
}

TEST_F(InstanceIteration, WithVisitsCreatedInstancesThroughTheRoomSource) {
  b2->m_instanceFlags &= ~uint32_t(INSTANCE_CREATED); // its Create event has not run yet
  RValue target(0.0);
  KXObjectBase* self = o1;
  KXObjectBase* other = nullptr;
  WithIterator it{};
  List seen;
  if (With_Begin(&it, &self, &other, &target) >= 1) {
    do {
      seen.push_back(self);
      EXPECT_EQ(other, o1);
    } while (With_Next(&it, &self));
  }
  With_End(&it, &self, &other);
  EXPECT_EQ(seen, (List{c1, b1})) << "the gathered order, last first";
  EXPECT_EQ(self, o1);

  RValue noone(-4.0);
  EXPECT_LT(With_Begin(&it, &self, &other, &noone), 1);
  With_End(&it, &self, &other);

  // Variable access by target reaches the same instances.
  int32_t hp = Variable_FindOrAdd("objtest_hp");
  RValue value(12.0);
  c1->AddRValueById(hp, &value, 0);
  RValue out;
  EXPECT_TRUE(Variable_GetByTarget(1, hp, ARRAY_INDEX_WHOLE, &out, false, false));
  EXPECT_EQ(out.real, 12.0);
}

} // namespace
} // namespace objtest
