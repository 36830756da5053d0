// The room record: a fresh room's defaults, the copy that makes a live room from a
// template (instances from the records, carried ids skipped, the first room's
// creation order), the end-of-step removal on both sides of the mass-removal
// threshold, activation moves, the room's destruction (Clean Up exactly once, carried
// instances handed over), and the small per-room id lists.
#include <gtest/gtest.h>

#include <set>

#include "Object/CollisionTree.h"
#include "runner/Files/Run/FrameFixture.h"

RIL_EVENT(obj_room_rec, CleanUp, 0) { frametest::NoteSelf(self, "cleanup"); }

namespace {

using namespace frametest;

class RoomRecord : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Load({Obj("obj_room_rec", {Ev(EVENT_CLEANUP, 0, "ril_Object_obj_room_rec_CleanUp_0")})});
  }
  void TearDown() override {
    if (Run_Room == &m_live) Room_SetCurrent(nullptr);
    m_live.Reset(); // its instances go before the objects do
    FrameFixture::TearDown();
  }

  // A template of n instance records of object 0 (ids 100001 upwards), first room of
  // a one-room order, made the way room_add and room_instance_add make one.
  CRoom* Template(int32_t n) {
    int32_t index = Room_Add();
    Room_LoadOrder({index});
    CRoom* room = Room_GetFromIndex(index);
    for (int32_t i = 0; i < n; ++i)
      room->AddInstanceRecord(float(10 * i), 0.0f, 0);
    return room;
  }

  static std::vector<int32_t> Ids(const RoomInstanceList& list) {
    std::vector<int32_t> ids;
    for (CInstance* i = list.head; i; i = i->m_roomNext)
      ids.push_back(i->m_id);
    return ids;
  }

  CRoom m_live;
};

TEST_F(RoomRecord, FreshRoomHasTheDefaults) {
  CRoom room;
  EXPECT_EQ(room.m_width, 640);
  EXPECT_EQ(room.m_height, 480);
  EXPECT_EQ(room.m_speed, 30);
  EXPECT_FALSE(room.m_persistent);
  EXPECT_FALSE(room.m_enableViews);
  EXPECT_FALSE(room.m_physicsWorldEnabled);
  EXPECT_EQ(room.m_caption, nullptr);
  EXPECT_EQ(room.m_entry, nullptr);
  EXPECT_EQ(room.m_records, nullptr);
  EXPECT_EQ(room.m_active.count, 0);
  EXPECT_EQ(room.m_layerCount, 0);
  for (CView* view : room.m_views) {
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->visible);
    EXPECT_EQ(view->viewW, 640.0f);
    EXPECT_EQ(view->viewH, 480.0f);
    EXPECT_EQ(view->portW, 640);
    EXPECT_EQ(view->portH, 480);
    EXPECT_EQ(view->hborder, 32);
    EXPECT_EQ(view->vborder, 32);
    EXPECT_EQ(view->hspeed, -1);
    EXPECT_EQ(view->vspeed, -1);
    EXPECT_EQ(view->objectFollowed, -1);
    EXPECT_EQ(view->cameraId, -1);
  }
}

TEST_F(RoomRecord, CopyMakesTheRecordsInstancesAndListsThemForCreation) {
  CRoom* source = Template(3);
  RoomInstanceRecord& styled = (*source->m_records)[1];
  styled.xscale = 2.0f;
  styled.angle = 45.0f;
  styled.imageIndex = 2;
  styled.colour = 0x40123456u;
  source->m_records->push_back(RoomInstanceRecord{}); // object -1: makes nothing
  source->m_width = 800;
  source->m_persistent = true;
  source->m_views[3]->visible = true;
  source->m_views[3]->reserved = 77;

  m_live.CopyFrom(source, true, true);
  EXPECT_EQ(m_live.m_width, 800);
  EXPECT_TRUE(m_live.m_persistent);
  EXPECT_TRUE(m_live.m_views[3]->visible);
  EXPECT_EQ(m_live.m_views[3]->reserved, -1) << "the reserved view value is never copied";
  EXPECT_EQ(m_live.m_records, source->m_records) << "a live copy shares the template's records";
  EXPECT_EQ(Ids(m_live.m_active), (std::vector<int32_t>{100000, 100001, 100002}));
  EXPECT_EQ(m_live.m_creationOrder, (std::vector<int32_t>{100000, 100001, 100002}));
  EXPECT_TRUE(g_FirstRoomEntered) << "copying the first room enters it";

  CInstance* second = Instance_FindById(100001);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->m_x, 10.0f);
  EXPECT_FLOAT_EQ(second->m_imageXScale, 2.0f);
  EXPECT_FLOAT_EQ(second->m_imageAngle, 45.0f);
  EXPECT_FLOAT_EQ(second->m_imageIndex, 2.0f);
  EXPECT_EQ(second->m_imageBlend, 0x123456u);
  EXPECT_NEAR(second->m_imageAlpha, 64.0f / 255.0f, 1e-6);
  EXPECT_EQ(second->m_creationCode, nullptr);
}

// Before the first room is entered its data's creation order leads; an instance the
// order leaves out is listed after it rather than never created.
TEST_F(RoomRecord, FirstRoomTakesTheDataOrderAndKeepsUnlistedInstances) {
  CRoom* source = Template(3);
  source->m_creationOrder = {100002, 100000};
  m_live.CopyFrom(source, true, true);
  EXPECT_EQ(m_live.m_creationOrder, (std::vector<int32_t>{100002, 100000, 100001}));
}

TEST_F(RoomRecord, CopySkipsTheIdOfACarriedInstance) {
  CRoom* source = Template(2);
  CInstance* carried = new CInstance(0, 0, 100001, 0, false);
  if (g_GCEnabled) ObjectContainer_Add(carried);
  Persistent_Carry(carried);
  m_live.CopyFrom(source, true, true);
  EXPECT_EQ(Ids(m_live.m_active), std::vector<int32_t>{100000});
  EXPECT_EQ(Instance_FindById(100001), nullptr);
  Persistent_FreeAll();
}

// Destroying 250 instances removes them one by one from the trees, 251 drop the trees
// and rebuild them once; either way the survivors stay findable and nothing else does.
TEST_F(RoomRecord, MassRemovalRebuildsTheTreesWithTheSameResult) {
  for (int32_t destroyed : {250, 251}) {
    SCOPED_TRACE(destroyed);
    CRoom* source = Template(destroyed + 5);
    m_live.CopyFrom(source, true, true);
    Room_SetCurrent(&m_live);
    CollisionTree_Rebuild(false);
    int32_t k = 0;
    for (CInstance* i = m_live.m_active.head; i; i = i->m_roomNext)
      if (k++ < destroyed) i->m_instanceFlags |= INSTANCE_DESTROYED;
    g_DestroyedInstanceCount = destroyed;

    m_live.RemoveDestroyedInstances();
    EXPECT_EQ(m_live.m_active.count, 5);
    EXPECT_EQ(g_DestroyedInstanceCount, 0);
    std::set<int32_t> survivors;
    for (CInstance* i = m_live.m_active.head; i; i = i->m_roomNext)
      survivors.insert(i->m_id);
    EXPECT_EQ(survivors.size(), 5u);
    EXPECT_EQ(Instance_FindById(*survivors.begin() - 1), nullptr) << "a destroyed one left the id map";
    EXPECT_EQ(Instance_FindById(*survivors.begin())->m_id, *survivors.begin());

    m_live.Reset();
    Room_SetCurrent(nullptr);
    FreeRooms();
  }
}

TEST_F(RoomRecord, ReactivatedInstanceGoesToTheTail) {
  m_live.CopyFrom(Template(3), true, true);
  CInstance* first = Instance_FindById(100000);
  first->Deactivate();
  m_live.ApplyActivationChanges();
  EXPECT_EQ(Ids(m_live.m_active), (std::vector<int32_t>{100001, 100002}));
  EXPECT_EQ(Ids(m_live.m_deactivated), std::vector<int32_t>{100000});
  EXPECT_TRUE(first->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);

  first->Activate();
  m_live.ApplyActivationChanges();
  EXPECT_EQ(Ids(m_live.m_active), (std::vector<int32_t>{100001, 100002, 100000}));
  EXPECT_EQ(m_live.m_deactivated.count, 0);
  EXPECT_FALSE(first->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
}

// Leaving a non-persistent room: each instance gets Clean Up once (not one whose
// destroy path already ran it); a persistent one gets none; a carried one is handed
// over with its object link, out of the id map.
TEST_F(RoomRecord, DestroyingARoomCleansUpOnceAndHandsOverCarriedInstances) {
  CRoom* live = new CRoom();
  live->CopyFrom(Template(4), true, true);
  for (CInstance* i = live->m_active.head; i; i = i->m_roomNext)
    i->m_instanceFlags |= INSTANCE_CREATED; // Clean Up runs only for created instances
  Instance_FindById(100001)->m_instanceFlags |= INSTANCE_DESTROY_DONE;
  CInstance* persistent = Instance_FindById(100002);
  persistent->m_instanceFlags |= INSTANCE_PERSISTENT;
  Persistent_Carry(persistent);
  Instance_FindById(100003)->Deactivate();
  live->ApplyActivationChanges();

  delete live;
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:cleanup", "100003:cleanup"}));
  EXPECT_EQ(Instance_FindById(100002), nullptr);
  EXPECT_TRUE(persistent->InObjectLists()) << "the carried instance keeps its object";
  EXPECT_EQ(persistent->m_roomNext, nullptr);
  Persistent_FreeAll();
}

TEST_F(RoomRecord, RemoveInstanceListedOnlyLeavesForeignListsAlone) {
  m_live.CopyFrom(Template(2), true, true);
  CInstance* stranger = new CInstance(0, 0, 100050, 0, false);
  m_live.RemoveInstance(stranger, false, true, true); // in no list: nothing is cut
  EXPECT_EQ(m_live.m_active.count, 2);
  CInstance* first = Instance_FindById(100000);
  m_live.RemoveInstance(first, false, true, true);
  EXPECT_EQ(Ids(m_live.m_active), std::vector<int32_t>{100001});
  EXPECT_EQ(Instance_FindById(100000), nullptr);
  m_live.m_active.Append(first); // freed with the rest at the end
}

TEST_F(RoomRecord, EffectLayersHoldNoDuplicatesAndRemoveByMovingTheLast) {
  CRoom room;
  for (int32_t id : {5, 6, 5, 7, 8})
    room.AddEffectLayer(id);
  EXPECT_EQ(room.m_effectLayers, (std::vector<int32_t>{5, 6, 7, 8}));
  room.RemoveEffectLayer(6);
  EXPECT_EQ(room.m_effectLayers, (std::vector<int32_t>{5, 8, 7}));
  room.RemoveEffectLayer(99);
  EXPECT_EQ(room.m_effectLayers.size(), 3u);
  room.ClearEffectLayers();
  EXPECT_TRUE(room.m_effectLayers.empty());
}

} // namespace
