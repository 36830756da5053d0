// The per-event object lists: inherited handlers listed for the child too, alarms
// listed without code, subtypes past each type's bound left out, no collision lists;
// the collision flags always and the pairs only when asked for, one key per pair.
#include "Object/ObjectLists.h"

#include <vector>

#include "ObjectFixture.h"

namespace {

using namespace objtest;

class ObjectLists : public ObjectFixture {
protected:
  void TearDown() override {
    ObjectLists_Free();
    ObjectFixture::TearDown();
  }
  static std::vector<int32_t> List(int32_t type, int32_t subtype) {
    const int32_t* objects = ObjectLists_Get(type, subtype);
    return std::vector<int32_t>(objects, objects + ObjectLists_Count(type, subtype));
  }
};

TEST_F(ObjectLists, ListsFollowTheEventTables) {
  ASSERT_TRUE(Load({Obj("obj_parent", -1,
                        {Ev(EVENT_ALARM, 3), Ev(EVENT_STEP, 0, 1), Ev(EVENT_DRAW, 78, 2),
                         Ev(EVENT_DRAW, 77, 2), Ev(EVENT_KEYBOARD, 129, 3), Ev(EVENT_CREATE, 0, -1)}),
                    Obj("obj_child", 0), Obj("obj_a", -1, {Ev(EVENT_COLLISION, 3, 4)}),
                    Obj("obj_b", -1, {Ev(EVENT_COLLISION, 2, 5)})}));
  ObjectLists_Init(false);
  EXPECT_EQ(List(EVENT_ALARM, 3), (std::vector<int32_t>{0, 1})); // no code, still listed
  EXPECT_EQ(List(EVENT_STEP, 0), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(List(EVENT_DRAW, 77), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(ObjectLists_Count(EVENT_DRAW, 78), 0);
  EXPECT_EQ(ObjectLists_Count(EVENT_KEYBOARD, 129), 0);
  EXPECT_EQ(ObjectLists_Count(EVENT_CREATE, 0), 0); // a create handler without code
  EXPECT_EQ(ObjectLists_Count(EVENT_COLLISION, 3), 0);
  EXPECT_EQ(ObjectLists_Count(99, 0), 0);
  EXPECT_EQ(ObjectLists_Get(-1, 0), nullptr);

  EXPECT_TRUE(Object_Find(2)->m_flags & OBJECT_COLLISION_EVENTS);
  EXPECT_TRUE(Object_Find(3)->m_flags & OBJECT_COLLISION_EVENTS);
  EXPECT_FALSE(Object_Find(0)->m_flags & OBJECT_COLLISION_EVENTS);
  EXPECT_TRUE(ObjectLists_CollisionPairs().empty());

  // Asked for, the two handlers naming each other give one key.
  ObjectLists_Init(true);
  EXPECT_EQ(ObjectLists_CollisionPairs(), (std::vector<uint64_t>{(uint64_t(3) << 32) | 2}));
}

} // namespace
