// The spatial index: R-tree splits, removal under a stale box, root collapse and a
// randomised check against brute force; the line test; lazy entry updates through the
// moved list; query preparation; and searches whose callbacks move, remove, nest or
// drop the trees under the walk.
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "Object/CollisionTree.h"
#include "ObjectFixture.h"

namespace {

// Stand-ins for instances: the tree compares data pointers and keeps its leaf notes in
// them.
CInstance* Fake(int32_t i) {
  static RTreeEntryRef storage[4096];
  return reinterpret_cast<CInstance*>(&storage[i]);
}
RTreeEntryRef* FakeEntry(CInstance* instance) { return reinterpret_cast<RTreeEntryRef*>(instance); }

void Insert(RTree* tree, float x1, float y1, float x2, float y2, CInstance* data) {
  float min[2] = {x1, y1}, max[2] = {x2, y2};
  tree->InsertBox(min, max, data);
}

std::vector<CInstance*> Find(RTree* tree, float x1, float y1, float x2, float y2) {
  std::vector<CInstance*> found;
  float min[2] = {x1, y1}, max[2] = {x2, y2};
  tree->Search(
      min, max,
      [](CInstance* i, void* c) {
        static_cast<std::vector<CInstance*>*>(c)->push_back(i);
        return true;
      },
      &found);
  return found;
}

TEST(RTreeTest, SeventhEntrySplitsRootIntoTwoLegalHalves) {
  RTree tree(1024, FakeEntry);
  for (int32_t i = 0; i < 7; ++i)
    Insert(&tree, i * 10.0f, 0, i * 10.0f + 5, 5, Fake(i));
  const RTree::Node* root = tree.Root();
  ASSERT_EQ(root->level, 1);
  ASSERT_EQ(root->count, 2);
  std::multiset<int32_t> sizes{root->branches[0].child->count, root->branches[1].child->count};
  EXPECT_TRUE(sizes == std::multiset<int32_t>({5, 2}) || sizes == std::multiset<int32_t>({4, 3}));
  EXPECT_EQ(tree.Count(), 7);
}

TEST(RTreeTest, RemovalFallsBackToWholeTreeAndRootCollapses) {
  RTree tree(4, FakeEntry);
  for (int32_t i = 0; i < 7; ++i)
    Insert(&tree, i * 10.0f, 0, i * 10.0f + 5, 5, Fake(i));
  // Searched under a box it no longer has, the entry is not found...
  EXPECT_TRUE(tree.RemoveRect(RTreeRect{500, 500, 505, 505}, Fake(3)));
  // ...but the fallback to the tree's cover finds it.
  EXPECT_TRUE(tree.RemoveWithFallback(RTreeRect{500, 500, 505, 505}, Fake(3)));
  EXPECT_FALSE(tree.RemoveWithFallback(RTreeRect{0, 0, 100, 100}, Fake(3)));
  for (int32_t i : {0, 1, 2, 4})
    EXPECT_TRUE(tree.RemoveWithFallback(RTreeRect{0, 0, 100, 100}, Fake(i)));
  EXPECT_EQ(tree.Root()->level, 0) << "one child left: it becomes the root";
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_EQ(Find(&tree, -1000, -1000, 1000, 1000).size(), 2u);
}

TEST(RTreeTest, RandomInsertsAndRemovalsMatchBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 1000), size(0, 40);
  RTree tree(16, FakeEntry); // small blocks: the pool grows and recycles
  std::vector<RTreeRect> rects(600);
  std::vector<bool> present(rects.size(), false);
  for (size_t i = 0; i < rects.size(); ++i) {
    float x = pos(rng), y = pos(rng);
    rects[i] = RTreeRect{x, y, x + size(rng), y + size(rng)};
    Insert(&tree, rects[i].minX, rects[i].minY, rects[i].maxX, rects[i].maxY, Fake(int32_t(i)));
    present[i] = true;
  }
  for (size_t i = 0; i < rects.size(); i += 2) {
    ASSERT_FALSE(tree.RemoveRect(rects[i], Fake(int32_t(i))));
    present[i] = false;
  }
  for (int32_t q = 0; q < 50; ++q) {
    float x = pos(rng), y = pos(rng), w = size(rng) * 3;
    std::vector<CInstance*> found = Find(&tree, x, y, x + w, y + w);
    std::set<CInstance*> got(found.begin(), found.end()), expected;
    for (size_t i = 0; i < rects.size(); ++i)
      if (present[i] &&
          !(x > rects[i].maxX || x + w < rects[i].minX || y > rects[i].maxY || y + w < rects[i].minY))
        expected.insert(Fake(int32_t(i)));
    ASSERT_EQ(got, expected);
    ASSERT_EQ(found.size(), got.size()) << "each entry met once";
  }
  EXPECT_EQ(tree.Count(), int32_t(rects.size() / 2));
}

TEST(RTreeTest, LineHitsRect) {
  const RTreeRect r{10, 10, 20, 20}; // counts to 21 at right and bottom
  struct Case {
    RTreeLine line;
    bool hit;
  } cases[] = {
      {{20, 0, 0, 30}, true},    // vertical on the right edge
      {{21, 0, 0, 30}, false},   // one unit further
      {{20.5f, 0, 0, 30}, true}, // vertical inside the extra unit: no slope to divide by
      {{0, 15, 30, 0}, true},    // horizontal through
      {{0, 5, 30, 0}, false},    // horizontal above
      {{0, 0, 30, 30}, true},    // diagonal through
      {{0, 12, 5, 0}, false},    // ends short of the box
      {{0, 0, 8, 30}, false},    // steep line passing left
      {{25, 0, 10, 30}, false},  // starts past the box
  };
  for (const Case& c : cases)
    EXPECT_EQ(Collision_LineHitsRect(c.line, r), c.hit)
        << c.line.x0 << "," << c.line.y0 << " +" << c.line.dx << "," << c.line.dy;
}

TEST(RTreeTest, SearchLineCountsAndStops) {
  RTree tree(1024, FakeEntry);
  for (int32_t i = 0; i < 10; ++i)
    Insert(&tree, i * 10.0f, 0, i * 10.0f + 5, 5, Fake(i));
  int32_t counter = 0, calls = 0;
  EXPECT_TRUE(tree.SearchLine(
      RTreeLine{0, 2, 100, 0}, &counter,
      [](CInstance*, void* c) {
        ++*static_cast<int32_t*>(c);
        return true;
      },
      &calls));
  EXPECT_EQ(counter, 10);
  EXPECT_EQ(calls, 10);
  counter = 0;
  EXPECT_FALSE(tree.SearchLine(
      RTreeLine{0, 2, 100, 0}, &counter, [](CInstance*, void*) { return false; }, nullptr));
  EXPECT_EQ(counter, 1);
}

// A removal made from a search callback must not restructure the tree the walk is
// on: the entry is blanked (never reported again) and goes when the walk ends.
TEST(RTreeTest, RemovalAndNestedSearchDuringWalk) {
  RTree tree(1024, FakeEntry);
  for (int32_t i = 0; i < 40; ++i)
    Insert(&tree, i * 10.0f, 0, i * 10.0f + 5, 5, Fake(i));
  struct Ctx {
    RTree* tree;
    std::vector<CInstance*> seen;
    int32_t nestedMet = 0;
  } ctx{&tree, {}, 0};
  float min[2] = {-1, -1}, max[2] = {1000, 10};
  tree.Search(
      min, max,
      [](CInstance* i, void* c) {
        Ctx* ctx = static_cast<Ctx*>(c);
        ctx->seen.push_back(i);
        if (ctx->seen.size() == 1) {
          for (int32_t k = 0; k < 40; ++k) {
            if (Fake(k) != i) {
              EXPECT_FALSE(ctx->tree->RemoveRect(RTreeRect{-1, -1, 1000, 10}, Fake(k)));
            }
          }
          float nmin[2] = {-1, -1}, nmax[2] = {1000, 10};
          ctx->nestedMet = ctx->tree->Search(
              nmin, nmax, [](CInstance*, void*) { return true; }, nullptr);
          EXPECT_TRUE(ctx->tree->Busy()) << "the outer walk still runs";
        }
        return true;
      },
      &ctx);
  EXPECT_EQ(ctx.seen.size(), 1u) << "removed entries are not reported";
  EXPECT_EQ(ctx.nestedMet, 1);
  EXPECT_FALSE(tree.Busy());
  EXPECT_EQ(tree.Count(), 1);
  EXPECT_EQ(tree.Root()->level, 0) << "the removals were applied once the walk ended";
}

// ---------------------------------------------------------------------------
// The trees and instances

using objtest::Obj;

class CollisionTreeTest : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    CollisionTree_Clear();
    g_CollisionAllInstances = false;
    ASSERT_TRUE(Load({Obj("events"), Obj("plain"), Obj("child", 0)}));
    ASSERT_TRUE(Object_ResolveHierarchy());
    Object_Find(0)->m_flags |= OBJECT_COLLISION_EVENTS;
    m_sprite = MakeSprite(16, 16, 0, 0);
  }
  void TearDown() override {
    ObjectFixture::TearDown();
    CollisionTree_Clear();
    g_CollisionAllInstances = false;
  }
  CInstance* MakeWithSprite(int32_t object, float x, float y) {
    return ObjectFixture::MakeWithSprite(object, x, y, m_sprite);
  }
  static std::vector<CInstance*> At(int32_t space, float x, float y) {
    return Find(CollisionTree_Get(space), x, y, x, y);
  }
  int32_t m_sprite = -1;
};

TEST_F(CollisionTreeTest, MovesReachTheTreeAtTheNextFlush) {
  CInstance* a = MakeWithSprite(0, 0, 0);
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_EQ(At(0, 8, 8), std::vector<CInstance*>{a});
  a->SetPosition(100, 100);
  EXPECT_EQ(a->m_movedLink.owner, &g_MovedList);
  EXPECT_EQ(At(0, 108, 108).size(), 0u) << "a move costs a relink, not a tree update";
  Collision_FlushMoved();
  EXPECT_EQ(g_MovedList.head, nullptr);
  EXPECT_EQ(At(0, 108, 108), std::vector<CInstance*>{a});
  EXPECT_EQ(At(0, 8, 8).size(), 0u);
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 1);
}

TEST_F(CollisionTreeTest, RemovalAfterBoxChangeAndLayerChange) {
  CInstance* a = MakeWithSprite(0, 0, 0);
  a->m_x = 500; // box changed behind the tree's back
  a->ComputeBoundingBox(false);
  a->RemoveFromCollision();
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 0);
  EXPECT_FALSE(a->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);

  // An instance moved to a UI layer after entering the room's tree leaves that tree.
  CInstance* b = MakeWithSprite(0, 0, 0);
  b->PlaceOnLayer(7, 2);
  b->RemoveFromCollision();
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 0);
}

TEST_F(CollisionTreeTest, PrepareObjectTree) {
  CInstance* plain = MakeWithSprite(1, 0, 0);
  EXPECT_FALSE(plain->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) << "untracked objects stay out";
  CObject* out = nullptr;
  EXPECT_EQ(Collision_PrepareObjectTree(2, &out), -1) << "no instances";
  EXPECT_EQ(out, Object_Find(2));
  EXPECT_EQ(Collision_PrepareObjectTree(99, &out), -1);
  EXPECT_EQ(Collision_PrepareObjectTree(plain->m_id, &out), 2);

  EXPECT_EQ(Collision_PrepareObjectTree(-3, nullptr), 1);
  EXPECT_TRUE(g_CollisionAllInstances);
  EXPECT_TRUE(Object_Find(1)->m_flags & OBJECT_COLLISION_TRACKED);
  EXPECT_EQ(At(0, 8, 8), std::vector<CInstance*>{plain});
  EXPECT_EQ(Collision_PrepareObjectTree(-3, nullptr), 1);
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 1) << "inserted once";
  plain->SetPosition(50, 50);
  EXPECT_EQ(plain->m_movedLink.owner, &g_MovedList) << "later moves go through the moved list";
  Collision_FlushMoved();
  EXPECT_EQ(At(0, 58, 58), std::vector<CInstance*>{plain});

  // A rebuild with forced tracking cleared forgets the on-demand objects.
  g_CollisionAllInstances = false;
  CollisionTree_Rebuild(true);
  EXPECT_FALSE(Object_Find(1)->m_flags & OBJECT_COLLISION_TRACKED);
  Collision_FlushMoved();
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 0);

  // An object target tracks it and its descendants.
  MakeWithSprite(2, 200, 200);
  EXPECT_EQ(Collision_PrepareObjectTree(1, &out), 1);
  EXPECT_TRUE(Object_Find(2)->m_flags & OBJECT_COLLISION_TRACKED);
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 2);
}

// A solid instance of an untracked object is in the tree already when a query first
// tracks its object: it must not get a second entry, which would outlive it.
TEST_F(CollisionTreeTest, PreparingAnObjectKeepsItsSolidInstancesOnce) {
  CInstance* solid = MakeWithSprite(1, 0, 0);
  solid->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
  solid->LinkToCollisionLists();
  Collision_FlushMoved();
  ASSERT_EQ(CollisionTree_Get(0)->Count(), 1);
  EXPECT_EQ(Collision_PrepareObjectTree(1, nullptr), 1);
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 1);
  EXPECT_EQ(At(0, 8, 8), std::vector<CInstance*>{solid});
  solid->RemoveFromCollision();
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 0) << "no entry left behind";
}

TEST_F(CollisionTreeTest, MassDestructionRebuildsTheTrees) {
  std::vector<CInstance*> all;
  for (int32_t i = 0; i < 260; ++i)
    all.push_back(MakeWithSprite(0, float(i * 20), 0));
  for (int32_t i = 0; i < 255; ++i)
    all[size_t(i)]->m_instanceFlags |= INSTANCE_DESTROYED;
  m_room->RemoveDestroyedInstances();
  Collision_FlushMoved();
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 5);
  EXPECT_EQ(At(0, 259 * 20 + 8, 8), std::vector<CInstance*>{all.back()});
}

// Script code run from a search callback may move instances, query again or end the
// room; the walk over the tree must survive all of it.
TEST_F(CollisionTreeTest, CallbacksMayMoveQueryAndDropTrees) {
  CInstance* a = MakeWithSprite(0, 0, 0);
  CInstance* b = MakeWithSprite(0, 4, 4);
  MakeWithSprite(1, 300, 300); // untracked
  struct Ctx {
    CInstance* a;
    int32_t calls = 0;
    int32_t nestedPrepare = 0;
  } ctx{a};
  float min[2] = {0, 0}, max[2] = {20, 20};
  CollisionTree_Get(0)->Search(
      min, max,
      [](CInstance*, void* c) {
        Ctx* ctx = static_cast<Ctx*>(c);
        if (ctx->calls++ == 0) {
          ctx->a->SetPosition(400, 400);
          Collision_FlushMoved(); // a nested query flushes
          ctx->nestedPrepare = Collision_PrepareObjectTree(-3, nullptr);
        }
        return true;
      },
      &ctx);
  EXPECT_EQ(ctx.calls, 2);
  EXPECT_EQ(ctx.nestedPrepare, 2) << "no insertion into a tree under a walk: scan instead";
  EXPECT_FALSE(g_CollisionAllInstances);
  EXPECT_EQ(At(0, 8, 8).size(), 2u) << "a's entry waits for the next flush";
  EXPECT_EQ(a->m_movedLink.owner, &g_MovedList);
  Collision_FlushMoved();
  EXPECT_EQ(At(0, 408, 408), std::vector<CInstance*>{a});

  // Dropping the trees from a callback: the walk goes on over the old tree, which
  // goes once the walk ends.
  ctx.calls = 0;
  float wideMin[2] = {0, 0}, wideMax[2] = {500, 500};
  CollisionTree_Get(0)->Search(
      wideMin, wideMax,
      [](CInstance*, void* c) {
        if (static_cast<Ctx*>(c)->calls++ == 0) CollisionTree_Clear();
        return true;
      },
      &ctx);
  EXPECT_EQ(ctx.calls, 2) << "both a and b met";
  EXPECT_EQ(CollisionTree_Get(0)->Count(), 0);
  b->RemoveFromCollision(); // its tree is gone: nothing to find, nothing to break
  EXPECT_FALSE(b->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
}

// Entries blanked under a walk and the trees rebuilt from the same callback: when the
// walk ends the old tree takes its blanks out and reinserts what they left underfull,
// while every instance already sits in the new tree. The new tree must still find each
// entry when it moves.
TEST_F(CollisionTreeTest, RetiredTreeLeavesTheNewTreesEntriesFindable) {
  std::vector<CInstance*> row;
  for (int32_t i = 0; i < 30; ++i)
    row.push_back(MakeWithSprite(0, float(i * 10), 0));
  Collision_FlushMoved();
  struct Ctx {
    std::vector<CInstance*>* row;
    int32_t calls = 0;
  } ctx{&row};
  float min[2] = {0, 0}, max[2] = {400, 20};
  CollisionTree_Get(0)->Search(
      min, max,
      [](CInstance*, void* c) {
        Ctx* ctx = static_cast<Ctx*>(c);
        if (ctx->calls++ > 0) return true;
        for (int32_t i = 0; i < 12; ++i)
          if (i % 3 != 0) (*ctx->row)[size_t(i)]->RemoveFromCollision();
        CollisionTree_Rebuild(false);
        return true;
      },
      &ctx);
  for (int32_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    CInstance* instance = row[size_t(i)];
    float x = float(i * 10);
    ASSERT_EQ(At(0, x + 8, 8).back(), instance);
    instance->SetPosition(x, 1000);
    Collision_FlushMoved();
    EXPECT_TRUE(At(0, x + 8, 1008) == std::vector<CInstance*>{instance});
    for (CInstance* met : At(0, x + 8, 8))
      EXPECT_NE(met, instance) << "the old entry stayed behind";
  }
}

} // namespace
