// The spatial index's algorithm as first written, kept plainly as the reference the
// differential test holds the runner's tree to: 6 branches at most, 2 at least,
// least-enlargement descent, quadratic split, removal that finds its entry by walking
// every branch overlapping the box and reinserts underfull nodes, and entries blanked
// while a search walks the tree. Nodes are plain heap nodes; speed is no concern here.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "Object/CollisionTree.h"

namespace reftree {

class Tree {
public:
  static constexpr int32_t kMax = RTree::kMaxBranches;
  static constexpr int32_t kMin = RTree::kMinBranches;
  using Callback = RTree::Callback;

  struct Node;
  struct Branch {
    RTreeRect rect;
    Node* child;
    CInstance* data;
  };
  struct Node {
    int32_t count = 0;
    int32_t level = -1;
    Branch branches[kMax];
  };

  Tree() {
    m_root = NewNode();
    m_root->level = 0;
  }
  ~Tree() {
    for (Node* n : m_all)
      delete n;
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const Node* Root() const { return m_root; }
  bool Busy() const { return m_busy > 0; }

  void Insert(const RTreeRect& rect, CInstance* data) { InsertRect(Branch{rect, nullptr, data}, &m_root, 0); }

  // True when the instance was NOT found (as the runner's tree answers).
  bool RemoveRect(const RTreeRect& rect, CInstance* instance) {
    if (Busy()) {
      if (!BlankEntry(rect, instance, m_root)) return true;
      ++m_blanked;
      return false;
    }
    return !RemoveNow(rect, instance);
  }
  bool RemoveWithFallback(const RTreeRect& rect, CInstance* instance) {
    if (!RemoveRect(rect, instance)) return true;
    return !RemoveRect(Everywhere(), instance);
  }

  int32_t Search(const RTreeRect& rect, Callback callback, void* context) {
    ++m_busy;
    bool stop = false;
    int32_t met = SearchRec(m_root, rect, callback, context, &stop);
    EndSearch();
    return met;
  }
  bool SearchLine(const RTreeLine& line, int32_t* counter, Callback callback, void* context) {
    ++m_busy;
    bool finished = SearchLineRec(m_root, line, counter, callback, context);
    EndSearch();
    return finished;
  }

private:
  static float Area(const RTreeRect& r) { return (r.maxX - r.minX) * (r.maxY - r.minY); }
  static RTreeRect Union(const RTreeRect& a, const RTreeRect& b) {
    return RTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                     std::max(a.maxY, b.maxY)};
  }
  static bool Overlaps(const RTreeRect& a, const RTreeRect& b) {
    return !(a.minX > b.maxX || a.maxX < b.minX || a.minY > b.maxY || a.maxY < b.minY);
  }
  static RTreeRect Cover(const Node* node) {
    RTreeRect cover = node->branches[0].rect;
    for (int32_t i = 1; i < node->count; ++i)
      cover = Union(cover, node->branches[i].rect);
    return cover;
  }
  static RTreeRect Everywhere() { return RTreeRect{-INFINITY, -INFINITY, INFINITY, INFINITY}; }

  Node* NewNode() {
    m_all.push_back(new Node);
    return m_all.back();
  }

  bool InsertRect(const Branch& branch, Node** root, int32_t level) {
    Node* newNode = nullptr;
    if (!InsertRec(branch, *root, &newNode, level)) return false;
    Node* newRoot = NewNode();
    newRoot->level = (*root)->level + 1;
    Node* halves[2] = {*root, newNode};
    for (Node* half : halves)
      AddBranch(Branch{Cover(half), half, nullptr}, newRoot, nullptr);
    *root = newRoot;
    return true;
  }

  bool InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level) {
    if (node->level > level) {
      int32_t best = 0;
      float bestGrowth = 0.0f, bestArea = 0.0f;
      for (int32_t i = 0; i < node->count; ++i) {
        const RTreeRect& r = node->branches[i].rect;
        float area = Area(r);
        float growth = Area(Union(branch.rect, r)) - area;
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
          best = i;
          bestGrowth = growth;
          bestArea = area;
        }
      }
      Node* other = nullptr;
      Branch& chosen = node->branches[best];
      if (!InsertRec(branch, chosen.child, &other, level)) {
        chosen.rect = Union(branch.rect, chosen.rect);
        return false;
      }
      chosen.rect = Cover(chosen.child);
      return AddBranch(Branch{Cover(other), other, nullptr}, node, newNode);
    }
    return AddBranch(branch, node, newNode);
  }

  bool AddBranch(const Branch& branch, Node* node, Node** newNode) {
    if (node->count < kMax) {
      node->branches[node->count++] = branch;
      return false;
    }
    SplitNode(node, branch, newNode);
    return true;
  }

  void SplitNode(Node* node, const Branch& branch, Node** newNode) {
    constexpr int32_t kTotal = kMax + 1;
    constexpr int32_t kGroupLimit = kTotal - kMin;
    Branch buffer[kTotal];
    for (int32_t i = 0; i < kMax; ++i)
      buffer[i] = node->branches[i];
    buffer[kMax] = branch;
    RTreeRect cover = buffer[0].rect;
    for (int32_t i = 1; i < kTotal; ++i)
      cover = Union(cover, buffer[i].rect);
    float coverArea = Area(cover);
    int32_t level = node->level;
    node->count = 0;
    float areas[kTotal];
    for (int32_t i = 0; i < kTotal; ++i)
      areas[i] = Area(buffer[i].rect);
    int32_t seed0 = 0, seed1 = 1;
    float worst = -coverArea - 1.0f;
    for (int32_t i = 0; i < kTotal - 1; ++i)
      for (int32_t j = i + 1; j < kTotal; ++j) {
        float waste = Area(Union(buffer[i].rect, buffer[j].rect)) - areas[i] - areas[j];
        if (waste > worst) {
          worst = waste;
          seed0 = i;
          seed1 = j;
        }
      }
    int32_t group[kTotal];
    std::fill(std::begin(group), std::end(group), -1);
    int32_t counts[2] = {0, 0};
    RTreeRect covers[2];
    float coverAreas[2];
    auto assign = [&](int32_t index, int32_t g) {
      group[index] = g;
      covers[g] = counts[g] ? Union(covers[g], buffer[index].rect) : buffer[index].rect;
      coverAreas[g] = Area(covers[g]);
      ++counts[g];
    };
    assign(seed0, 0);
    assign(seed1, 1);
    while (counts[0] + counts[1] < kTotal && counts[0] < kGroupLimit && counts[1] < kGroupLimit) {
      float greatest = -1.0f;
      int32_t chosen = -1, chosenGroup = 0;
      for (int32_t i = 0; i < kTotal; ++i) {
        if (group[i] >= 0) continue;
        float growth0 = Area(Union(buffer[i].rect, covers[0])) - coverAreas[0];
        float growth1 = Area(Union(buffer[i].rect, covers[1])) - coverAreas[1];
        float diff = growth1 - growth0;
        int32_t preferred = diff >= 0.0f ? 0 : 1;
        float urgency = std::fabs(diff);
        if (urgency > greatest) {
          greatest = urgency;
          chosen = i;
          chosenGroup = preferred;
        } else if (urgency == greatest && counts[preferred] < counts[chosenGroup]) {
          chosen = i;
          chosenGroup = preferred;
        }
      }
      assign(chosen, chosenGroup);
    }
    if (counts[0] + counts[1] < kTotal) {
      int32_t rest = counts[0] >= kGroupLimit ? 1 : 0;
      for (int32_t i = 0; i < kTotal; ++i)
        if (group[i] < 0) assign(i, rest);
    }
    Node* other = NewNode();
    other->level = level;
    node->level = level;
    for (int32_t i = 0; i < kTotal; ++i)
      AddBranch(buffer[i], group[i] == 0 ? node : other, nullptr);
    *newNode = other;
  }

  bool BlankEntry(const RTreeRect& rect, CInstance* instance, Node* node) {
    for (int32_t i = 0; i < node->count; ++i) {
      Branch& b = node->branches[i];
      if (node->level > 0) {
        if (Overlaps(rect, b.rect) && BlankEntry(rect, instance, b.child)) return true;
      } else if (b.data == instance) {
        b.data = nullptr;
        return true;
      }
    }
    return false;
  }

  bool RemoveNow(const RTreeRect& rect, CInstance* instance) {
    std::vector<Node*> reinsert;
    if (!RemoveRec(rect, instance, m_root, &reinsert)) return false;
    while (!reinsert.empty()) {
      Node* node = reinsert.back();
      reinsert.pop_back();
      for (int32_t i = 0; i < node->count; ++i)
        InsertRect(node->branches[i], &m_root, node->level);
      node->count = 0;
    }
    if (m_root->count == 1 && m_root->level > 0) m_root = m_root->branches[0].child;
    return true;
  }

  bool RemoveRec(const RTreeRect& rect, CInstance* instance, Node* node, std::vector<Node*>* reinsert) {
    if (node->level == 0) {
      for (int32_t i = 0; i < node->count; ++i)
        if (node->branches[i].data == instance) {
          node->branches[i] = node->branches[--node->count];
          return true;
        }
      return false;
    }
    for (int32_t i = 0; i < node->count; ++i) {
      Branch& b = node->branches[i];
      if (!Overlaps(rect, b.rect) || !RemoveRec(rect, instance, b.child, reinsert)) continue;
      if (b.child->count >= kMin) {
        b.rect = Cover(b.child);
      } else {
        reinsert->push_back(b.child);
        node->branches[i] = node->branches[--node->count];
      }
      return true;
    }
    return false;
  }

  void EndSearch() {
    if (--m_busy > 0) return;
    for (; m_blanked > 0; --m_blanked)
      RemoveNow(Everywhere(), nullptr);
  }

  int32_t SearchRec(Node* node, const RTreeRect& rect, Callback callback, void* context, bool* stop) {
    int32_t met = 0;
    for (int32_t i = 0; i < node->count && !*stop; ++i) {
      const Branch& b = node->branches[i];
      if (!Overlaps(rect, b.rect)) continue;
      if (node->level > 0) {
        met += SearchRec(b.child, rect, callback, context, stop);
      } else if (b.data) {
        ++met;
        if (!callback(b.data, context)) *stop = true;
      }
    }
    return met;
  }

  bool SearchLineRec(Node* node, const RTreeLine& line, int32_t* counter, Callback callback, void* context) {
    for (int32_t i = 0; i < node->count; ++i) {
      const Branch& b = node->branches[i];
      if (!Collision_LineHitsRect(line, b.rect)) continue;
      if (node->level > 0) {
        if (!SearchLineRec(b.child, line, counter, callback, context)) return false;
      } else if (b.data) {
        ++*counter;
        if (!callback(b.data, context)) return false;
      }
    }
    return true;
  }

  std::vector<Node*> m_all;
  Node* m_root = nullptr;
  int32_t m_busy = 0;
  int32_t m_blanked = 0;
};

} // namespace reftree
