// Instances: construction from an object, motion derived both ways, the sprite and
// image setters, bounding boxes with and without collision compatibility, alarms,
// path and layer state, object changes and activation, the id map, the collision
// lists, and collector ownership (rooms release, the collector frees, nothing twice).
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Code/Exception.h"
#include "Sequence/Sequence.h"

#include "ObjectFixture.h"

namespace objtest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Instances : public ObjectFixture {
protected:
  // 0 a plain object; 1 solid, persistent, invisible, managed, depth 7, mask 3, sprite 2;
  // 2 a child of 0 with collision events.
  void SetUp() override {
    ObjectFixture::SetUp();
    ObjectDef solid = Obj("obj_solid");
    solid.solid = true;
    solid.persistent = true;
    solid.visible = false;
    solid.managed = true;
    solid.depth = 7;
    solid.maskIndex = 3;
    solid.spriteIndex = 2;
    ASSERT_TRUE(Load({Obj("obj_plain"), solid, Obj("obj_hits", 0, {Ev(EVENT_COLLISION, 0, 1)})}));
    Object_Find(2)->m_flags |= OBJECT_COLLISION_EVENTS;
  }
};

TEST_F(Instances, TakeTheirObjectsSettings) {
  CInstance* plain = Make(0, 5.0f, 6.0f);
  EXPECT_GE(plain->m_id, kInstanceIdBase);
  EXPECT_EQ(plain->m_kind, OBJECT_KIND_INSTANCE);
  EXPECT_EQ(plain->m_x, 5.0f);
  EXPECT_EQ(plain->m_xstart, 5.0f);
  EXPECT_EQ(plain->m_yprevious, 6.0f);
  EXPECT_EQ(plain->m_instanceFlags & ~uint32_t(INSTANCE_CREATED | INSTANCE_BBOX_DIRTY),
            uint32_t(INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE | INSTANCE_ON_LAYER))
      << "a made instance goes onto the managed layer of its depth";
  ASSERT_NE(plain->m_prototype, nullptr);
  EXPECT_STREQ(plain->m_prototype->m_className, "[[Instance]]");
  EXPECT_EQ(Make(0)->m_prototype, plain->m_prototype) << "one shared prototype";
  for (int32_t i = 0; i < kAlarmCount; ++i)
    EXPECT_EQ(plain->GetAlarm(i), -1);

  // Made directly: the room's creation would set the depth it is given.
  CInstance* solid = new CInstance(1.0f, 2.0f, Room_NextInstanceId(), 1, true);
  m_room->AddInstance(solid);
  EXPECT_EQ(solid->m_object, Object_Find(1));
  EXPECT_TRUE(solid->InObjectLists());
  EXPECT_EQ(solid->m_depth, 7.0f);
  EXPECT_EQ(solid->m_maskIndex, 3);
  EXPECT_EQ(solid->m_spriteIndex, 2);
  uint32_t expected = INSTANCE_SOLID | INSTANCE_PERSISTENT | INSTANCE_MANAGED;
  EXPECT_EQ(solid->m_instanceFlags & (expected | INSTANCE_VISIBLE), expected);

  // -1 is stored as 0; an index that names no object leaves the instance without one.
  CInstance loose(100);
  loose.SetObjectIndex(-1, false);
  EXPECT_EQ(loose.m_objectIndex, 0);
  EXPECT_EQ(loose.m_object, Object_Find(0));
  EXPECT_FALSE(loose.InObjectLists());
  loose.SetObjectIndex(55, false);
  EXPECT_EQ(loose.m_object, nullptr);
}

TEST_F(Instances, DirectionAndSpeedFollowEachOther) {
  struct Case {
    const char* name;
    std::function<void(CInstance&)> apply;
    float direction, speed, hspeed, vspeed;
  };
  const Case cases[] = {
      {"h 3, v -4",
       [](CInstance& i) {
         i.SetHSpeed(3);
         i.SetVSpeed(-4);
       },
       53.130102f, 5.0f, 3.0f, -4.0f},
      {"direction 90, speed 2",
       [](CInstance& i) {
         i.SetSpeed(2);
         i.SetDirection(90);
       },
       90.0f, 2.0f, 0.0f, -2.0f},
      {"h -2", [](CInstance& i) { i.SetHSpeed(-2); }, 180.0f, 2.0f, -2.0f, 0.0f},
      {"v 3", [](CInstance& i) { i.SetVSpeed(3); }, 270.0f, 3.0f, 0.0f, 3.0f},
      {"v -3", [](CInstance& i) { i.SetVSpeed(-3); }, 90.0f, 3.0f, 0.0f, -3.0f},
      {"h 0, v 0 keep the direction",
       [](CInstance& i) {
         i.SetDirection(45);
         i.UpdateDirectionSpeed();
       },
       45.0f, 0.0f, 0.0f, 0.0f},
      {"direction -90",
       [](CInstance& i) {
         i.SetSpeed(1);
         i.SetDirection(-90);
       },
       270.0f, 1.0f, 0.0f, 1.0f},
      {"direction 450",
       [](CInstance& i) {
         i.SetSpeed(1);
         i.SetDirection(450);
       },
       90.0f, 1.0f, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* instance = Make(0);
    c.apply(*instance);
    EXPECT_NEAR(instance->m_direction, c.direction, 1e-4);
    EXPECT_EQ(instance->m_speed, c.speed) << "exact";
    EXPECT_EQ(instance->m_hspeed, c.hspeed) << "snapped";
    EXPECT_EQ(instance->m_vspeed, c.vspeed) << "snapped";
    EXPECT_FALSE(std::signbit(instance->m_hspeed) && instance->m_hspeed == 0.0f) << "no negative zero";
  }
}

TEST_F(Instances, OnlyRealChangesDirtyTheBoundingBox) {
  CInstance* instance = Make(0, 10.0f, 10.0f);
  instance->ComputeBoundingBox(true);
  instance->SetPosition(10.0f, 10.0f);
  EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  instance->SetImageXScale(1.0f);
  instance->SetMaskIndex(instance->m_maskIndex);
  EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  instance->SetPosition(kNaN, 10.0f);
  EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  instance->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  instance->SetPosition(kNaN, 10.0f);
  EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) << "NaN never equals itself";
}

TEST_F(Instances, ImageSettersKeepFramesAndThePlainDrawingFlag) {
  int32_t five = MakeSprite(8, 8, 0, 0, 5);
  int32_t two = MakeSprite(8, 8, 0, 0, 2);
  int32_t ten = MakeSprite(8, 8, 0, 0, 10);
  CInstance* instance = Make(0);
  instance->SetSpriteIndex(five);
  instance->SetImageIndex(3.5f);
  instance->SetSpriteIndex(ten);
  EXPECT_EQ(instance->m_imageIndex, 3.5f) << "more frames keep the index";
  EXPECT_EQ(instance->GetImageNumber(), 10);
  instance->SetSpriteIndex(two);
  EXPECT_EQ(instance->m_imageIndex, 0.0f) << "fewer frames reset it";
  instance->SetSpriteIndex(-1);
  EXPECT_EQ(instance->GetImageNumber(), 0);

  // A sprite timed by its own sequence puts the play-head at its first frame key.
  CSequence sequence;
  auto* track = new CSequenceBaseTrack(TRACK_TYPE_SPRITE_FRAMES);
  track->m_keyframeStore->AddKeyframe(4.0f, 2.0f);
  track->m_keyframeStore->AddKeyframe(6.0f, 2.0f);
  sequence.AddTrack(track);
  int32_t timed = MakeSprite(8, 8, 0, 0, 2);
  Sprite_Get(timed)->m_sequence = &sequence;
  instance->SetImageIndex(7.0f);
  instance->SetSpriteIndex(timed);
  EXPECT_EQ(instance->m_sequenceHeadPosition, 4.0f);
  EXPECT_EQ(instance->m_imageIndex, 0.0f);
  Sprite_Get(timed)->m_sequence = nullptr;

  // A linked track uses the keys at the end of its link chain; a chain that runs
  // back into itself still ends.
  CSequenceBaseTrack linked(TRACK_TYPE_SPRITE_FRAMES);
  linked.m_linkedTrack = track;
  EXPECT_EQ(CSequenceBaseTrack::GetKeyframeCount(&linked), 2);
  CSequenceBaseTrack loopA(TRACK_TYPE_SPRITE_FRAMES), loopB(TRACK_TYPE_SPRITE_FRAMES);
  loopA.m_linkedTrack = &loopB;
  loopB.m_linkedTrack = &loopA;
  EXPECT_EQ(CSequenceBaseTrack::GetKeyframeCount(&loopA), 0);
  EXPECT_EQ(CSequenceBaseTrack::GetKeyframeCount(nullptr), 0);

  instance->SetImageSingle(2.0f);
  EXPECT_EQ(instance->m_imageIndex, 2.0f);
  EXPECT_EQ(instance->m_imageSpeed, 0.0f);
  instance->SetImageSingle(-1.0f);
  EXPECT_EQ(instance->m_imageSpeed, 1.0f);

  instance->UpdateSimpleDrawFlag();
  EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
  instance->SetImageAlpha(0.5f);
  EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
  instance->SetImageAlpha(1.0f);
  instance->SetImageAngle(30.0f);
  EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
  try {
    instance->SetImageAngle(kNaN);
    ADD_FAILURE() << "a NaN angle is reported";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "Attempting to set image angle to NaN");
  }
}

TEST_F(Instances, BoundingBoxesFromSpriteOriginScaleAndAngle) {
  int32_t sprite = MakeSprite(32, 32, 16, 16);
  struct Case {
    const char* name;
    bool compatibility;
    float xscale, angle;
    BBox expected;
  };
  const Case cases[] = {
      {"plain", false, 1.0f, 0.0f, {84, 34, 116, 66}},
      {"plain, compatibility", true, 1.0f, 0.0f, {84, 34, 115, 65}},
      {"mirrored", false, -1.0f, 0.0f, {84, 34, 116, 66}},
      {"mirrored, compatibility", true, -1.0f, 0.0f, {84, 34, 115, 65}},
      {"doubled", false, 2.0f, 0.0f, {68, 34, 132, 66}},
      {"turned 90", false, 1.0f, 90.0f, {84, 34, 116, 66}},
      {"turned 90, compatibility", true, 1.0f, 90.0f, {84, 34, 115, 65}},
      {"doubled, turned 90", false, 2.0f, 90.0f, {84, 18, 116, 82}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_CollisionCompatibility = c.compatibility;
    CInstance* instance = Make(0, 100.0f, 50.0f);
    instance->SetSpriteIndex(sprite);
    instance->SetImageXScale(c.xscale);
    instance->SetImageAngle(c.angle);
    const BBox& box = instance->GetBoundingBox();
    EXPECT_NEAR(box.left, c.expected.left, 1e-3);
    EXPECT_NEAR(box.top, c.expected.top, 1e-3);
    EXPECT_NEAR(box.right, c.expected.right, 1e-3);
    EXPECT_NEAR(box.bottom, c.expected.bottom, 1e-3);
    EXPECT_LE(box.left, box.right);
    EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  }
  g_CollisionCompatibility = false;

  // The mask sprite wins over the sprite; a precise mask marks the box precise.
  int32_t mask = MakeSprite(4, 4, 0, 0);
  Sprite_Get(mask)->m_collisionKind = SPRITE_COLLISION_PRECISE;
  CInstance* masked = Make(0, 10.0f, 20.0f);
  masked->SetSpriteIndex(sprite);
  masked->SetMaskIndex(mask);
  masked->ComputeBoundingBox(true);
  EXPECT_EQ(masked->m_bbox.right, 14.0f);
  EXPECT_TRUE(masked->m_instanceFlags & INSTANCE_PRECISE_BBOX);

  // No sprite and no mask: a degenerate box at the position.
  CInstance* bare = Make(0, 3.0f, 4.0f);
  bare->ComputeBoundingBox(true);
  EXPECT_EQ(bare->m_bbox.left, 3.0f);
  EXPECT_EQ(bare->m_bbox.bottom, 4.0f);
  EXPECT_FALSE(bare->m_instanceFlags & INSTANCE_PRECISE_BBOX);

  // Nine-slice sprites cover their whole stretched frame.
  int32_t sliced = MakeSprite(32, 16, 0, 0);
  Sprite_Get(sliced)->m_nineSlice = new CNineSliceData();
  Sprite_Get(sliced)->m_nineSlice->m_enabled = true;
  CInstance* panel = Make(0, 10.0f, 10.0f);
  panel->SetSpriteIndex(sliced);
  panel->SetImageXScale(2.0f);
  panel->ComputeBoundingBox(true);
  EXPECT_EQ(panel->m_bbox.right, 74.0f);
  EXPECT_EQ(panel->m_bbox.bottom, 26.0f);
  // Turned, with collision compatibility its far edges take one pixel more before the
  // box's usual rounding: (10, -54)-(26, 10) becomes (10, -55)-(26, 9), not (10, -54)-(25, 9).
  panel->SetImageAngle(90.0f);
  for (bool compatibility : {false, true}) {
    SCOPED_TRACE(compatibility ? "turned nine-slice, compatibility" : "turned nine-slice");
    g_CollisionCompatibility = compatibility;
    panel->ComputeBoundingBox(true);
    const BBox expected = compatibility ? BBox{10, -55, 26, 9} : BBox{10, -54, 26, 10};
    EXPECT_NEAR(panel->m_bbox.left, expected.left, 1e-3);
    EXPECT_NEAR(panel->m_bbox.top, expected.top, 1e-3);
    EXPECT_NEAR(panel->m_bbox.right, expected.right, 1e-3);
    EXPECT_NEAR(panel->m_bbox.bottom, expected.bottom, 1e-3);
  }
  g_CollisionCompatibility = false;
}

TEST_F(Instances, AnInvalidBoundIsReportedWithTheObjectWhenThereIsOne) {
  int32_t sprite = MakeSprite(8, 8, 0, 0);
  CInstance* instance = Make(0);
  instance->SetSpriteIndex(sprite);
  instance->SetPosition(kNaN, 0.0f);
  try {
    instance->ComputeBoundingBox(true);
    ADD_FAILURE() << "reported";
  } catch (const KXRILException& e) {
    std::string expected = "Attempting to set Instance id " + std::to_string(instance->m_id) +
                           " with Object Index 0 (obj_plain) with invalid bound top 0.000000";
    EXPECT_EQ(std::string(e.Message()).substr(0, expected.size()), expected) << e.Message();
  }
  EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);

  CInstance loose(100);
  loose.m_spriteIndex = sprite;
  loose.m_y = std::numeric_limits<float>::infinity();
  try {
    loose.ComputeBoundingBox(true);
    ADD_FAILURE() << "reported";
  } catch (const KXRILException& e) {
    EXPECT_EQ(std::string(e.Message())
                  .rfind("Attempting to set Instance id 100 with Object Index 0 with invalid", 0),
              0u)
        << e.Message();
  }
}

TEST_F(Instances, AlarmsPathAndTimelineState) {
  CInstance* instance = Make(0);
  instance->SetAlarm(11, 5);
  instance->SetAlarm(12, 9);
  instance->SetAlarm(-1, 9);
  EXPECT_EQ(instance->GetAlarm(11), 5);
  EXPECT_EQ(instance->GetAlarm(12), -1);
  EXPECT_EQ(instance->GetAlarm(-1), -1);

  // Without a state the reads are fixed; the first write makes one.
  const InstancePathState& none = instance->PathState();
  EXPECT_FALSE(instance->HasPathState());
  EXPECT_EQ(none.pathIndex, -1);
  EXPECT_EQ(none.pathScale, 1.0f);
  EXPECT_EQ(none.timelineIndex, -1);
  EXPECT_EQ(none.timelinePosition, -1.0f);
  EXPECT_EQ(none.timelineSpeed, -1.0f);
  instance->SetTimelineSpeed(2.0f);
  ASSERT_TRUE(instance->HasPathState());
  EXPECT_EQ(instance->PathState().timelinePosition, 0.0f);
  EXPECT_EQ(instance->PathState().timelineSpeed, 2.0f);
  // The scale a made state starts with matches what was read before it existed, so
  // that a path later followed without a scale of its own never divides by zero.
  EXPECT_EQ(instance->PathState().pathScale, 1.0f);
  EXPECT_EQ(instance->PathState().pathIndex, -1);

  instance->SetPathPosition(1.5f);
  EXPECT_EQ(instance->PathState().pathPosition, 1.0f);
  instance->SetPathPositionPrevious(-0.5f);
  EXPECT_EQ(instance->PathState().pathPositionPrevious, 0.0f);
}

TEST_F(Instances, LayersSetTheCollisionSpace) {
  CInstance* instance = Make(0);
  struct Case {
    int32_t kind, space;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{4, 2}, Case{1, 0}}) {
    instance->PlaceOnLayer(40 + c.kind, c.kind);
    EXPECT_EQ(instance->m_layer, 40 + c.kind);
    EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(instance->GetCollisionSpace(), c.space) << "kind " << c.kind;
  }
  instance->PlaceOnLayer(9, 4);
  instance->LeaveLayer();
  EXPECT_FALSE(instance->m_instanceFlags & (INSTANCE_ON_LAYER | INSTANCE_SPACE_UI | INSTANCE_SPACE_2));
  EXPECT_EQ(instance->GetCollisionSpace(), 0);
}

TEST_F(Instances, ObjectChangesRelinkAtTheEndOfTheGroup) {
  CInstance* instance = Make(0);
  instance->m_depth = 3.0f;
  instance->ReplaceObject(1);
  EXPECT_EQ(instance->m_object, Object_Find(1));
  EXPECT_EQ(instance->m_objectIndex, 1);
  EXPECT_TRUE(instance->m_instanceFlags & (INSTANCE_OBJECT_CHANGED | INSTANCE_SOLID));
  EXPECT_EQ(instance->m_spriteIndex, 2);
  EXPECT_EQ(instance->m_depth, 3.0f) << "depth stays";
  EXPECT_TRUE(g_RelinkList.Contains(instance));
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 1) << "still listed under its old object";
  EXPECT_EQ(Object_Find(1)->m_instances.Count(), 0);

  instance->ReplaceObject(2); // a second change before the relink keeps the first list
  EXPECT_EQ(instance->m_previousObject, Object_Find(0));
  instance->RelinkObjectLists();
  EXPECT_EQ(instance->m_previousObject, nullptr);
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 0);
  EXPECT_EQ(Object_Find(2)->m_instances.First()->value, instance);
  EXPECT_EQ(Object_Find(0)->m_allInstances.Count(), 1) << "the new object is a child of 0";
}

TEST_F(Instances, DeactivationMovesInstancesBetweenTheRoomsLists) {
  CInstance* first = Make(0);
  CInstance* second = Make(0);
  CInstance* third = Make(0);
  g_ActiveInstanceListStale = false;
  first->Deactivate();
  EXPECT_TRUE(g_ActiveInstanceListStale);
  EXPECT_TRUE(g_ActivationChangeSet.Contains(first));
  first->Deactivate(); // a repeat changes nothing
  EXPECT_EQ(g_ActivationChangeSet.Count(), 1);
  m_room->ApplyActivationChanges();
  g_ActivationChangeSet.Clear();
  EXPECT_EQ(m_room->m_active.head, second);
  EXPECT_EQ(m_room->m_deactivated.head, first);
  EXPECT_TRUE(first->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
  EXPECT_FALSE(first->InObjectLists());
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 2);

  // An object change of a deactivated instance must not list it: it rejoins when
  // it comes back, once.
  first->ReplaceObject(0);
  first->RelinkObjectLists();
  EXPECT_FALSE(first->InObjectLists());

  first->Activate();
  EXPECT_TRUE(g_ActivationChangeSet.Contains(first));
  m_room->ApplyActivationChanges();
  g_ActivationChangeSet.Clear();
  EXPECT_EQ(m_room->m_active.tail, first) << "back at the tail: after those that stayed";
  EXPECT_EQ(m_room->m_active.head->m_roomNext, third);
  EXPECT_EQ(m_room->m_deactivated.count, 0);
  EXPECT_FALSE(first->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVATED_LIST));
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 3);

  // Changed and activated in the same group: activation lists it under its new
  // object, and the relink that follows must not list it a second time.
  second->Deactivate();
  m_room->ApplyActivationChanges();
  g_ActivationChangeSet.Clear();
  second->ReplaceObject(2);
  second->Activate();
  m_room->ApplyActivationChanges();
  second->RelinkObjectLists();
  EXPECT_EQ(Object_Find(2)->m_instances.Count(), 1);
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 2);
  EXPECT_EQ(Object_Find(0)->m_allInstances.Count(), 3) << "2 is a child of 0";
}

TEST_F(Instances, TheIdMapFindsInstancesBucketByBucket) {
  g_InstanceCounter = kInstanceIdBase - 1; // as at game start
  CInstance* made = Make(0);
  EXPECT_EQ(made->m_id, 100000);
  EXPECT_EQ(Instance_FindById(made->m_id), made);
  EXPECT_EQ(Instance_FindById(-1), nullptr);
  EXPECT_EQ(Make(0)->m_id, made->m_id + 1) << "ids count up";

  // Same bucket (id & 511), and an id shared by two records: each removal takes its
  // own entry.
  CInstance a(made->m_id + 512), b(made->m_id + 512), c(made->m_id + 1024);
  int32_t before = InstanceMap_Count();
  InstanceMap_Add(&a);
  InstanceMap_Add(&b);
  InstanceMap_Add(&c);
  EXPECT_EQ(Instance_FindById(made->m_id), made);
  EXPECT_EQ(Instance_FindById(a.m_id), &a) << "the oldest of an id";
  EXPECT_EQ(Instance_FindById(c.m_id), &c);
  EXPECT_TRUE(InstanceMap_Remove(&b));
  EXPECT_EQ(Instance_FindById(a.m_id), &a);
  EXPECT_TRUE(InstanceMap_Remove(&a));
  EXPECT_FALSE(InstanceMap_Remove(&a));
  EXPECT_TRUE(InstanceMap_Remove(&c));
  EXPECT_EQ(InstanceMap_Count(), before);
}

TEST_F(Instances, CollisionListsFollowSolidityAndCollisionEvents) {
  CInstance* plain = Make(0);
  CInstance* solid = Make(1);
  CInstance* hits = Make(2);
  EXPECT_EQ(plain->m_movedLink.owner, nullptr) << "neither solid nor collision-relevant";
  EXPECT_EQ(solid->m_movedLink.owner, &g_MovedList);
  EXPECT_EQ(solid->m_collisionEventLink.owner, nullptr);
  EXPECT_EQ(hits->m_collisionEventLink.owner, &g_CollisionEventList);
  EXPECT_EQ(g_MovedList.head, hits) << "the newest move first";

  solid->SetPosition(50.0f, 0.0f);
  EXPECT_EQ(g_MovedList.head, solid);
  EXPECT_EQ(g_MovedList.tail, hits);
  solid->RemoveFromCollision();
  EXPECT_EQ(solid->m_movedLink.owner, nullptr);
  EXPECT_EQ(g_MovedList.head, hits);
  EXPECT_EQ(hits->m_movedLink.prev, nullptr);
}

// Ownership: the room unlinks, the collector frees.
class InstanceOwnership : public ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    ASSERT_TRUE(Load({Obj("obj_plain")}));
  }
  // A weak reference held by the global object: its target turns null once the
  // instance has been freed.
  CWeakRef* Watch(KXObjectBase* object, const char* name) {
    CWeakRef* weak = new CWeakRef();
    weak->SetTarget(object);
    object->AddWeakRef(weak);
    g_GlobalObject->AddObject(name, weak, 0);
    return weak;
  }
  static void Drop(const char* name) {
    RValue undefined;
    Value_InitUndefined(&undefined);
    g_GlobalObject->AddRValue(name, &undefined, 0);
  }
};

TEST_F(InstanceOwnership, DestroyedInstancesAreUnlinkedByTheRoomAndFreedByTheCollector) {
  CInstance* kept = Make(0);
  CInstance* doomed = Make(0);
  CInstance* held = Make(0);
  CWeakRef* watchDoomed = Watch(doomed, "objtest_watch_doomed");
  CWeakRef* watchHeld = Watch(held, "objtest_watch_held");
  g_GlobalObject->AddObject("objtest_held", held, 0); // a script still holds it
  int32_t heldId = held->m_id;
  doomed->m_instanceFlags |= INSTANCE_DESTROYED;
  held->m_instanceFlags |= INSTANCE_DESTROYED;
  doomed->Deactivate(); // pending in the activation-change set when it goes

  m_room->RemoveDestroyedInstances();
  EXPECT_EQ(m_room->m_active.count, 1);
  EXPECT_EQ(m_room->m_active.head, kept);
  EXPECT_EQ(Instance_FindById(heldId), nullptr);
  EXPECT_FALSE(g_ActivationChangeSet.Contains(doomed));
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 1);
  EXPECT_FALSE(g_ObjectContainer->Map()->Contains(doomed));

  GC_CollectAll();
  EXPECT_EQ(watchDoomed->m_target, nullptr) << "freed once nothing holds it";
  ASSERT_EQ(watchHeld->m_target, held) << "a script's reference keeps it";
  EXPECT_EQ(held->m_id, heldId);
  EXPECT_EQ(m_room->m_active.head, kept);

  Drop("objtest_held");
  GC_CollectAll();
  EXPECT_EQ(watchHeld->m_target, nullptr);
  Drop("objtest_watch_doomed");
  Drop("objtest_watch_held");
}

TEST_F(InstanceOwnership, TheCollectorsThreadFreesOnlyDetachedInstances) {
  GC_SetMultithreaded(true);
  GC_SetTargetStepTime(int64_t(1) << 40);
  GC_CollectAll();
  GC_CollectAll(); // the second sweep makes the thread mode active again
  EXPECT_TRUE(GC_IsMultithreadedActive());
  CInstance* doomed = Make(0);
  CWeakRef* watch = Watch(doomed, "objtest_watch_thread");
  doomed->m_instanceFlags |= INSTANCE_DESTROYED;
  m_room->RemoveDestroyedInstances();
  // The container put it in generation 0's remembered set, which a generation-0
  // cycle starts from: leaving the container must make the next step reach older.
  EXPECT_EQ(GC_ReleasedHint(), 0);
  GC_WaitForThread();
  GC_Step(-1);
  EXPECT_GE(GC_GetLastCollected(), 1);
  EXPECT_EQ(watch->m_target, nullptr);
  GC_WaitForThread();
  GC_ProcessDecRefLists();
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 0);
  GC_SetTargetStepTime(100);
  Drop("objtest_watch_thread");
}

TEST_F(InstanceOwnership, ShutdownUnlinksEveryInstanceAndOneCollectionFreesThem) {
  CInstance* first = Make(0);
  CInstance* second = Make(0);
  CWeakRef* watchFirst = Watch(first, "objtest_watch_first");
  CWeakRef* watchSecond = Watch(second, "objtest_watch_second");
  Instance_DeleteAll();
  EXPECT_EQ(InstanceMap_Count(), 0);
  EXPECT_EQ(Object_Find(0)->m_instances.Count(), 0);
  EXPECT_FALSE(g_ObjectContainer->Map()->Contains(first));
  // The objects go before the final collection; the instances must not reach back.
  m_room->m_active = RoomInstanceList{};
  Object_Free();
  GC_CollectAll();
  EXPECT_EQ(watchFirst->m_target, nullptr);
  EXPECT_EQ(watchSecond->m_target, nullptr);
  Drop("objtest_watch_first");
  Drop("objtest_watch_second");
}

TEST_F(InstanceOwnership, ObjectsGoingAwayLeaveTheirInstancesWithoutAnObject) {
  CInstance* instance = Make(0);
  Object_Free();
  EXPECT_EQ(instance->m_object, nullptr);
  EXPECT_FALSE(instance->InObjectLists());
  delete m_room; // releases the instance without touching the freed object
  m_room = nullptr;
  GC_CollectAll();
}

} // namespace
} // namespace objtest
