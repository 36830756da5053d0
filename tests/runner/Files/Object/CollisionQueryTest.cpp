// Collision queries: target matching (all, id, object with descendants), result lists,
// collision-space filtering, place tests putting self back, solidity for place_free,
// the self-is-not-an-instance error, and a query nested inside a running tree walk.
#include <set>
#include <vector>

#include "Code/Exception.h"
#include "Object/CollisionQuery.h"
#include "Object/CollisionTree.h"
#include "ObjectFixture.h"

namespace {

using objtest::Obj;

class CollisionQueryTest : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    CollisionTree_Clear();
    g_CollisionAllInstances = false;
    ASSERT_TRUE(Load({Obj("parent"), Obj("plain"), Obj("child", 0), Obj("lonely")}));
    ASSERT_TRUE(Object_ResolveHierarchy());
    m_sprite = MakeSprite(16, 16, 0, 0);
  }
  void TearDown() override {
    ObjectFixture::TearDown();
    CollisionTree_Clear();
    g_CollisionAllInstances = false;
  }
  CInstance* At(int32_t object, float x, float y) { return MakeWithSprite(object, x, y, m_sprite); }
  static std::vector<CInstance*> Instances(const CollisionResultList& list) {
    std::vector<CInstance*> out;
    for (const RValue& v : list) {
      EXPECT_EQ(v.Kind(), uint32_t(VALUE_PTR));
      EXPECT_EQ(v.flags, 0u);
      out.push_back(CollisionResult_Instance(v));
    }
    return out;
  }
  int32_t m_sprite = -1;
};

TEST_F(CollisionQueryTest, TargetsAndResultLists) {
  CInstance* parent = At(0, 0, 0);
  CInstance* plain = At(1, 4, 4);
  CInstance* child = At(2, 8, 8);
  At(0, 500, 500); // far away
  struct Case {
    int32_t target;
    std::vector<CInstance*> expected;
  };
  const std::vector<Case> cases = {
      {-3, {parent, plain, child}},
      {0, {parent, child}},
      {2, {child}},
      {plain->m_id, {plain}},
      {3, {}},
      {-7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CInstance* first = Collision_Rectangle(nullptr, 0, 0, 30, 30, 0, c.target, false, false, nullptr);
    EXPECT_EQ(first != nullptr, !c.expected.empty());
    CollisionResultList list;
    EXPECT_EQ(Collision_Rectangle(nullptr, 30, 30, 0, 0, 0, c.target, false, false, &list), nullptr);
    std::vector<CInstance*> got = Instances(list);
    EXPECT_EQ(std::multiset<CInstance*>(got.begin(), got.end()),
              std::multiset<CInstance*>(c.expected.begin(), c.expected.end()));
    // The scans give list order.
    CollisionResultList scanned;
    EXPECT_EQ(Collision_Point(nullptr, 10, 10, c.target, false, false, &scanned), nullptr);
    EXPECT_EQ(Instances(scanned), c.expected);
  }
  // notme drops self, by a scan and by a tree search.
  EXPECT_EQ(Collision_Point(plain, 5, 5, plain->m_id, false, true, nullptr), nullptr);
  CollisionResultList list;
  Collision_Line(plain, 0, 30, 30, 0, 0, -3, false, true, &list);
  for (CInstance* found : Instances(list))
    EXPECT_NE(found, plain);
  EXPECT_FALSE(list.empty());
}

TEST_F(CollisionQueryTest, OnlyPointAndEllipseCrossCollisionSpaces) {
  CInstance* ui = At(1, 0, 0);
  ui->PlaceOnLayer(7, 2);
  ASSERT_EQ(ui->GetCollisionSpace(), 1);
  EXPECT_EQ(Collision_Point(nullptr, 5, 5, -3, false, false, nullptr), ui);
  EXPECT_EQ(Collision_Ellipse(nullptr, 0, 0, 10, 10, -3, false, false, nullptr), ui);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, 10, 10, 0, -3, false, false, nullptr), nullptr);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, 10, 10, 1, -3, false, false, nullptr), ui);
  EXPECT_EQ(Instance_Position(5, 5, 0, -3, nullptr), nullptr);
  EXPECT_EQ(Instance_Position(5, 5, 1, 1, nullptr), ui);
}

TEST_F(CollisionQueryTest, PlaceTests) {
  CInstance* self = At(1, 100, 100);
  CInstance* other = At(1, 0, 0);
  // An instance never meets itself.
  EXPECT_FALSE(Instance_PlaceMeeting(self, self->m_id, 100, 100));
  EXPECT_FALSE(Instance_PlaceMeeting(self, 1, 100, 100));
  EXPECT_TRUE(Instance_PlaceMeeting(self, 1, 8, 8));
  EXPECT_EQ(Instance_InstancePlace(self, 8, 8, -3, nullptr), other);
  EXPECT_FALSE(Instance_PlaceEmpty(self, 8, 8, -3));
  EXPECT_TRUE(Instance_PlaceEmpty(self, 50, 50, -3));
  EXPECT_TRUE(Instance_PlaceEmpty(self, 8, 8, 3)); // an object without instances
  // place_free sees solid instances only.
  EXPECT_TRUE(Instance_PlaceFree(self, 8, 8));
  other->m_instanceFlags |= INSTANCE_SOLID;
  EXPECT_FALSE(Instance_PlaceFree(self, 8, 8));
  // Self is back exactly where it stood, its box dirty.
  EXPECT_EQ(self->m_x, 100.0f);
  EXPECT_EQ(self->m_y, 100.0f);
  EXPECT_TRUE(self->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(self->GetBoundingBox().left, 100.0f);
  // A self that is no instance is a script error.
  EXPECT_THROW(Instance_PlaceMeeting(nullptr, -3, 0, 0), KXRILException);
}

// A query started while another walk holds the tree (a script run from a callback)
// gets its own answer, and the outer walk goes on with its own state.
TEST_F(CollisionQueryTest, NestedQueryInsideATreeWalk) {
  CInstance* a = At(0, 0, 0);
  CInstance* b = At(1, 4, 4);
  At(1, 300, 300);
  Collision_Rectangle(nullptr, 0, 0, 1, 1, 0, -3, false, false, nullptr); // every instance into the trees
  struct Outer {
    CInstance* a;
    CInstance* b;
    int visits = 0;
    std::vector<CInstance*> nestedFound;
  } outer{a, b};
  float min[2] = {0, 0}, max[2] = {30, 30};
  CollisionTree_Get(0)->Search(
      min, max,
      [](CInstance* instance, void* context) {
        auto* o = static_cast<Outer*>(context);
        ++o->visits;
        o->nestedFound.push_back(Collision_Rectangle(instance, 0, 0, 30, 30, 0, -3, false, true, nullptr));
        EXPECT_TRUE(Instance_PlaceMeeting(o->a, 1, 2, 2));
        return true;
      },
      &outer);
  EXPECT_EQ(outer.visits, 2);
  ASSERT_EQ(outer.nestedFound.size(), 2u);
  for (CInstance* found : outer.nestedFound)
    EXPECT_TRUE(found == a || found == b);
  EXPECT_NE(outer.nestedFound[0], outer.nestedFound[1]);
}

} // namespace
