// The collision event pass: resting overlaps fire both events every pass, each pair
// once; a partner destroyed by an earlier pair's event is skipped; solid pairs are back
// at their previous positions when their events run; objects without a collision
// event for each other get none; the pair array's growth.
#include <algorithm>

#include "FrameFixture.h"
#include "Networking/Rollback.h"
#include "Object/CollisionLists.h"
#include "Object/CollisionTree.h"
#include "Run/CollisionEvents.h"

namespace {
bool g_destroyOther = false;

void NoteHit(KXObjectBase* self, KXObjectBase* other, const char* what) {
  CInstance* s = Object_AsInstance(self);
  CInstance* o = Object_AsInstance(other);
  frametest::Note(std::to_string(s->m_id) + ":" + what + " " + std::to_string(o ? o->m_id : -1) + " at " +
                  std::to_string(int(s->m_x)));
  if (g_destroyOther && o) o->m_instanceFlags |= INSTANCE_DESTROYED;
}
} // namespace

RIL_EVENT(obj_ce_a, Collision, 1) { NoteHit(self, other, "a hit"); }
RIL_EVENT(obj_ce_b, Collision, 0) { NoteHit(self, other, "b hit"); }

namespace {

using namespace frametest;

class CollisionEvents : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    g_destroyOther = false;
    CollisionTree_Clear();
    Load({Obj("obj_ce_a", {Ev(EVENT_COLLISION, 1, "ril_Object_obj_ce_a_Collision_1")}),
          Obj("obj_ce_b", {Ev(EVENT_COLLISION, 0, "ril_Object_obj_ce_b_Collision_0")}), Obj("obj_ce_c", {})});
    m_sprite = Sprite_AddEmpty(nullptr);
    CSprite* sprite = Sprite_Get(m_sprite);
    sprite->m_width = sprite->m_height = 16;
    sprite->m_bboxRight = sprite->m_bboxBottom = 15.0f;
    sprite->m_frameCount = 1;
  }
  void TearDown() override {
    g_RollbackActive = false;
    FrameFixture::TearDown();
  }

public:
  // Enters a room with instances of the objects at the positions (also their previous ones).
  std::vector<CInstance*> Place(const std::vector<std::pair<int32_t, float>>& objectsAtX) {
    std::vector<int32_t> objects;
    for (const auto& [object, x] : objectsAtX)
      objects.push_back(object);
    Enter({RoomOf(objects)});
    std::vector<CInstance*> out;
    CInstance* instance = Run_Room->m_active.head;
    for (const auto& [object, x] : objectsAtX) {
      instance->SetSpriteIndex(m_sprite);
      instance->SetPosition(x, 0);
      instance->m_xprevious = x;
      instance->m_yprevious = 0;
      out.push_back(instance);
      instance = instance->m_roomNext;
    }
    CollisionTree_Rebuild(false);
    Log().clear();
    return out;
  }
  int32_t m_sprite = -1;
};
std::string Id(CInstance* i) { return std::to_string(i->m_id); }

TEST_F(CollisionEvents, RestingOverlapFiresBothEventsEveryPassOnce) {
  auto in = Place({{0, 0}, {1, 4}, {2, 2}});
  for (int pass = 0; pass < 3; ++pass) {
    Log().clear();
    Collision_ProcessEvents();
    std::vector<std::string> log = Log();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{Id(in[0]) + ":a hit " + Id(in[1]) + " at 0",
                                             Id(in[1]) + ":b hit " + Id(in[0]) + " at 4"}))
        << "pass " << pass;
  }
  // Apart, nothing fires; the pass is driven from the step's collisions group.
  in[1]->SetPosition(100, 0);
  Log().clear();
  CollisionEvents_InstallHook();
  Run_Update();
  EXPECT_TRUE(Log().empty());
  in[1]->SetPosition(4, 0);
  Run_Update();
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(CollisionEvents, PartnerDestroyedEarlierInThePassIsSkipped) {
  auto in = Place({{0, 0}, {0, 2}, {1, 4}});
  g_destroyOther = true;
  Collision_ProcessEvents();
  int aHits = 0;
  for (const std::string& line : Log())
    aHits += line.find(":a hit") != std::string::npos;
  EXPECT_EQ(aHits, 1);
}

TEST_F(CollisionEvents, SolidPairIsMovedBackBeforeItsEvents) {
  auto in = Place({{0, 0}, {1, 40}});
  in[1]->m_instanceFlags |= INSTANCE_SOLID;
  // Both moved this step: a by 20, b by -30 into each other.
  in[0]->SetPosition(20, 0);
  in[1]->SetPosition(10, 0);
  Collision_ProcessEvents();
  std::vector<std::string> log = Log();
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{Id(in[0]) + ":a hit " + Id(in[1]) + " at 0",
                                           Id(in[1]) + ":b hit " + Id(in[0]) + " at 40"}));
  EXPECT_EQ(in[0]->m_x, 0.0f);
  EXPECT_EQ(in[1]->m_x, 40.0f);
}

// In a rollback game a managed instance stays out of the trees; its pairs are tested
// object pair by object pair, and each touching pair still fires once per pass.
// managedFirst: the managed instance is the first of the collision-event list to search.
void ExpectManagedPairFiresOnce(CollisionEvents& t, bool managedFirst) {
  Object_Find(0)->m_flags |= OBJECT_MANAGED;
  ObjectLists_Init(true);
  auto in = managedFirst ? t.Place({{1, 4}, {0, 0}, {1, 100}}) : t.Place({{0, 0}, {1, 4}, {1, 100}});
  CInstance* a = managedFirst ? in[1] : in[0];
  CInstance* b = managedFirst ? in[0] : in[1];
  a->m_instanceFlags |= INSTANCE_MANAGED;
  g_RollbackActive = true;
  CollisionTree_ExcludeManaged();
  for (int pass = 0; pass < 2; ++pass) {
    Log().clear();
    Collision_ProcessEvents();
    std::vector<std::string> log = Log();
    std::sort(log.begin(), log.end());
    std::vector<std::string> expected = {Id(a) + ":a hit " + Id(b) + " at 0",
                                         Id(b) + ":b hit " + Id(a) + " at 4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(log, expected) << "pass " << pass;
  }
}
TEST_F(CollisionEvents, ManagedPairFiresOnceWhenManagedSearchesLast) {
  ExpectManagedPairFiresOnce(*this, false);
}
TEST_F(CollisionEvents, ManagedPairFiresOnceWhenManagedSearchesFirst) {
  ExpectManagedPairFiresOnce(*this, true);
}

TEST_F(CollisionEvents, PairArrayGrowsByDoubling) {
  std::vector<std::pair<int32_t, float>> many = {{0, 0}};
  for (int i = 0; i < 1000; ++i)
    many.push_back({1, float(i % 8)});
  Place(many);
  Collision_ProcessEvents();
  EXPECT_EQ(Log().size(), 2000u);
  EXPECT_EQ(Collision_PairCapacity(), 1024);
}

} // namespace
