// The spatial index against the plain reference of its algorithm (RTreeReference.h):
// random workloads of creations, moves, destructions (under the current box or a
// stale one), box and line queries, and searches whose callbacks remove entries, run
// through both trees. Every query must meet the same entries in the same order (the
// order collision events fire in), and after every step both trees must have exactly
// the same shape: levels, counts, branch boxes and entries, node by node.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Object/CollisionTree.h"
#include "RTreeReference.h"

namespace {

// Stand-ins for instances, one cache line apart: the trees compare data pointers and
// keep their leaf notes at the head of each.
CInstance* Fake(int32_t i) {
  alignas(64) static char storage[64 * 1024];
  return reinterpret_cast<CInstance*>(&storage[size_t(i) * 64]);
}
RTreeEntryRef* FakeEntry(CInstance* instance) { return reinterpret_cast<RTreeEntryRef*>(instance); }
constexpr int32_t kMaxEntries = 1024;

bool SameShape(const RTree::Node* a, const reftree::Tree::Node* b, std::string* where) {
  if (a->level != b->level || a->count != b->count) {
    *where = "level/count " + std::to_string(a->level) + "/" + std::to_string(a->count) + " vs " +
             std::to_string(b->level) + "/" + std::to_string(b->count);
    return false;
  }
  for (int32_t i = 0; i < a->count; ++i) {
    const RTreeRect &ra = a->branches[i].rect, &rb = b->branches[i].rect;
    if (ra.minX != rb.minX || ra.minY != rb.minY || ra.maxX != rb.maxX || ra.maxY != rb.maxY) {
      *where = "box of branch " + std::to_string(i) + " at level " + std::to_string(a->level);
      return false;
    }
    if (a->level == 0) {
      if (a->branches[i].data != b->branches[i].data) {
        *where = "entry " + std::to_string(i) + " of a leaf";
        return false;
      }
    } else if (!SameShape(a->branches[i].child, b->branches[i].child, where)) {
      return false;
    }
  }
  return true;
}

using Met = std::vector<CInstance*>;
bool Collect(CInstance* instance, void* context) {
  static_cast<Met*>(context)->push_back(instance);
  return true;
}

// A search callback that removes every third entry it meets (blanked while the walk
// runs, taken out when it ends) and runs a nested query on the first.
template <typename T> struct Remover {
  T* tree;
  std::vector<RTreeRect>* boxes;
  Met met;
  Met nested;
  static bool Call(CInstance* instance, void* context) {
    auto* self = static_cast<Remover*>(context);
    self->met.push_back(instance);
    if (self->met.size() == 1) {
      if constexpr (std::is_same_v<T, RTree>) {
        float min[2] = {0, 0}, max[2] = {500, 500};
        self->tree->Search(min, max, Collect, &self->nested);
      } else {
        self->tree->Search(RTreeRect{0, 0, 500, 500}, Collect, &self->nested);
      }
    }
    if (self->met.size() % 3 == 0) {
      int32_t index = int32_t((reinterpret_cast<char*>(instance) - reinterpret_cast<char*>(Fake(0))) / 64);
      self->tree->RemoveWithFallback((*self->boxes)[size_t(index)], instance);
    }
    return self->met.size() < 40;
  }
};

void RunWorkload(uint32_t seed, int32_t steps, float world, float maxSize, int32_t blockSize) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-20.0f, world), size(0.0f, maxSize), unit(0.0f, 1.0f);
  RTree tree(blockSize, FakeEntry);
  reftree::Tree ref;
  std::vector<RTreeRect> boxes(kMaxEntries);
  std::vector<bool> present(kMaxEntries, false);
  std::vector<int32_t> live;
  auto randomBox = [&] {
    float x = pos(rng), y = pos(rng);
    // Whole numbers now and then: equal edges and equal growths take the ties.
    if (unit(rng) < 0.3f) {
      x = std::floor(x);
      y = std::floor(y);
    }
    return RTreeRect{x, y, x + size(rng), y + size(rng)};
  };
  auto insert = [&](int32_t i, const RTreeRect& r) {
    float min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
    tree.InsertBox(min, max, Fake(i));
    ref.Insert(r, Fake(i));
    boxes[size_t(i)] = r;
  };

  for (int32_t step = 0; step < steps; ++step) {
    float op = unit(rng);
    if (live.empty() || (op < 0.15f && int32_t(live.size()) < kMaxEntries)) { // creation
      int32_t i = 0;
      while (present[size_t(i)]) ++i;
      insert(i, randomBox());
      present[size_t(i)] = true;
      live.push_back(i);
    } else if (op < 0.25f) { // destruction, under the box or a stale one
      size_t k = size_t(rng() % live.size());
      int32_t i = live[k];
      RTreeRect box = unit(rng) < 0.2f ? randomBox() : boxes[size_t(i)];
      ASSERT_EQ(tree.RemoveRect(box, Fake(i)), ref.RemoveRect(box, Fake(i))) << "step " << step;
      ASSERT_TRUE(tree.RemoveWithFallback(box, Fake(i)) == ref.RemoveWithFallback(box, Fake(i)));
      present[size_t(i)] = false;
      live[k] = live.back();
      live.pop_back();
    } else if (op < 0.75f) { // a move: out under the old box, in under the new one
      int32_t i = live[size_t(rng() % live.size())];
      RTreeRect old = boxes[size_t(i)];
      ASSERT_EQ(tree.RemoveWithFallback(old, Fake(i)), ref.RemoveWithFallback(old, Fake(i)));
      RTreeRect moved = old;
      float dx = (unit(rng) - 0.5f) * maxSize, dy = (unit(rng) - 0.5f) * maxSize;
      moved = RTreeRect{old.minX + dx, old.minY + dy, old.maxX + dx, old.maxY + dy};
      insert(i, moved);
    } else if (op < 0.9f) { // a box query
      RTreeRect q = randomBox();
      q.maxX += maxSize * 2;
      Met a, b;
      float min[2] = {q.minX, q.minY}, max[2] = {q.maxX, q.maxY};
      ASSERT_EQ(tree.Search(min, max, Collect, &a), ref.Search(q, Collect, &b));
      ASSERT_EQ(a, b) << "step " << step;
    } else if (op < 0.96f) { // a line query
      RTreeLine line{pos(rng), pos(rng), unit(rng) * world, (unit(rng) - 0.5f) * world};
      Met a, b;
      int32_t ca = 0, cb = 0;
      ASSERT_EQ(tree.SearchLine(line, &ca, Collect, &a), ref.SearchLine(line, &cb, Collect, &b));
      ASSERT_EQ(ca, cb);
      ASSERT_EQ(a, b) << "step " << step;
    } else { // a search whose callback removes entries
      Remover<RTree> ra{&tree, &boxes, {}, {}};
      Remover<reftree::Tree> rb{&ref, &boxes, {}, {}};
      float min[2] = {-100, -100}, max[2] = {world, world};
      ASSERT_EQ(tree.Search(min, max, Remover<RTree>::Call, &ra),
                ref.Search(RTreeRect{-100, -100, world, world}, Remover<reftree::Tree>::Call, &rb));
      ASSERT_EQ(ra.met, rb.met);
      ASSERT_EQ(ra.nested, rb.nested);
      for (size_t m = 2; m < ra.met.size(); m += 3) {
        int32_t i = int32_t((reinterpret_cast<char*>(ra.met[m]) - reinterpret_cast<char*>(Fake(0))) / 64);
        present[size_t(i)] = false;
        live.erase(std::find(live.begin(), live.end(), i));
      }
    }
    std::string where;
    ASSERT_TRUE(SameShape(tree.Root(), ref.Root(), &where)) << "step " << step << ": " << where;
  }
  EXPECT_EQ(tree.Count(), int32_t(live.size()));
}

TEST(RTreeDifferential, RandomWorkloadsKeepTheReferenceShapeAndOrder) {
  struct Case {
    float world, maxSize;
    int32_t blockSize;
  };
  // Sparse and crowded worlds; small blocks make the node pool grow and recycle.
  const Case cases[] = {{1000, 20, 1024}, {200, 40, 16}, {50, 10, 4}};
  uint32_t seed = 1;
  for (const Case& c : cases)
    for (int32_t run = 0; run < 4; ++run)
      RunWorkload(seed++, 4000, c.world, c.maxSize, c.blockSize);
}

} // namespace
