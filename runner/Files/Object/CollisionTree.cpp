// The R-tree of instance boxes, the three per-space trees, the lazy flush of the moved
// list, rebuilds, and the preparation of a tree before a query. Nodes come from a pool
// of blocks recycled through a free list; blocks go only with the tree.
#include "Object/CollisionTree.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "Networking/Rollback.h"
#include "Object/CollisionLists.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Object/RoomInstances.h"
#include "Sprite/Sprite.h"

namespace {

constexpr int32_t kTreeCount = 3;
constexpr int32_t kBlockSize = 1024;
constexpr uint32_t kBaseExcludeMask = 0x108003;

RTree* g_trees[kTreeCount] = {};
uint64_t g_lastTreeSerial = 0;

float Area(const RTreeRect& r) { return (r.maxX - r.minX) * (r.maxY - r.minY); }

RTreeRect Union(const RTreeRect& a, const RTreeRect& b) {
  return RTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                   std::max(a.maxY, b.maxY)};
}

// Evaluated whole, without short cuts: which test fails is unpredictable, a branch
// per test costs more than the four compares.
bool Overlaps(const RTreeRect& a, const RTreeRect& b) {
  return !((a.minX > b.maxX) | (a.maxX < b.minX) | (a.minY > b.maxY) | (a.maxY < b.minY));
}

// a where the mask is all ones, else b, by bits (a compiler turns a float ?: into a branch).
float Select(uint32_t mask, float a, float b) {
  return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// Bit i set when branch i meets the rectangle.
uint32_t OverlapMask(const RTree::Node* node, const RTreeRect& rect) {
  uint32_t mask = 0;
  for (int32_t i = 0; i < node->count; ++i)
    mask |= uint32_t(Overlaps(rect, node->branches[i].rect)) << i;
  return mask;
}

RTreeRect NodeCover(const RTree::Node* node) {
  RTreeRect cover = node->branches[0].rect;
  for (int32_t i = 1; i < node->count; ++i)
    cover = Union(cover, node->branches[i].rect);
  return cover;
}

RTreeRect Normalised(const BBox& box) {
  return RTreeRect{std::min(box.left, box.right), std::min(box.top, box.bottom),
                   std::max(box.left, box.right), std::max(box.top, box.bottom)};
}

RTreeRect Everywhere() {
  float inf = INFINITY;
  return RTreeRect{-inf, -inf, inf, inf};
}

} // namespace

uint32_t g_CollisionExcludeMask = kBaseExcludeMask;

// ---------------------------------------------------------------------------
// Line test

bool Collision_LineHitsRect(const RTreeLine& line, const RTreeRect& rect) {
  float right = rect.maxX + 1.0f, bottom = rect.maxY + 1.0f;
  float x0 = line.x0, y0 = line.y0, dx = line.dx, dy = line.dy;
  if (x0 >= right || x0 + dx < rect.minX) return false;
  if (std::min(y0, y0 + dy) >= bottom || rect.minY > std::max(y0, y0 + dy)) return false;
  float yStart = x0 < rect.minX ? y0 + (rect.minX - x0) * dy / dx : y0;
  float yEnd = y0 + dy;
  float span = (x0 + dx) - std::max(x0, rect.minX);
  // A vertical line has no slope to follow: its end stays where it is.
  if (x0 + dx > rect.maxX && span > 0.0f) yEnd += (rect.maxX - (x0 + dx)) * (yEnd - yStart) / span;
  if (yStart < rect.minY && yEnd < rect.minY) return false;
  if (yStart >= bottom && yEnd >= bottom) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Pool and construction

RTreeEntryRef* RTree::InstanceEntry(CInstance* instance) { return &instance->m_treeEntry; }

RTree::RTree(int32_t blockSize, EntryLocator locator)
    : m_blockSize(blockSize), m_locate(locator), m_serial(++g_lastTreeSerial) {
  m_blocks.push_back(new Node[size_t(m_blockSize)]);
  m_root = AllocNode();
  m_root->level = 0;
}

RTree::~RTree() {
  assert(m_busy == 0);
  for (Node* block : m_blocks)
    delete[] block;
}

void RTree::Retire() {
  if (m_busy > 0)
    m_retired = true;
  else
    delete this;
}

RTree::Node* RTree::AllocNode() {
  Node* node;
  if (m_freeList) {
    node = m_freeList;
    m_freeList = *reinterpret_cast<Node**>(node);
  } else {
    if (m_usedInNewest == m_blockSize) {
      m_blocks.push_back(new Node[size_t(m_blockSize)]);
      m_usedInNewest = 0;
    }
    node = &m_blocks.back()[m_usedInNewest++];
  }
  node->count = 0;
  node->level = -1;
  node->parent = nullptr;
  node->slot = 0;
  return node;
}

void RTree::FreeNode(Node* node) {
  *reinterpret_cast<Node**>(node) = m_freeList;
  m_freeList = node;
}

RTreeRect RTree::Cover() const { return m_root->count ? NodeCover(m_root) : RTreeRect{0, 0, 0, 0}; }

namespace {

int32_t CountRec(const RTree::Node* node) {
  int32_t n = 0;
  for (int32_t i = 0; i < node->count; ++i)
    n += node->level > 0 ? CountRec(node->branches[i].child) : (node->branches[i].data ? 1 : 0);
  return n;
}

} // namespace

int32_t RTree::Count() const { return CountRec(m_root); }

// ---------------------------------------------------------------------------
// Insertion

void RTree::InsertBox(const float min[2], const float max[2], CInstance* instance) {
  assert(!Busy());
  assert(instance && m_locate(instance)->tree != m_serial && "an instance is held once");
  Branch branch{RTreeRect{min[0], min[1], max[0], max[1]}, nullptr, instance};
  InsertRect(branch, &m_root, 0);
}

bool RTree::InsertRect(const Branch& branch, Node** root, int32_t level) {
  Node* newNode = nullptr;
  if (!InsertRec(branch, *root, &newNode, level)) return false;
  Node* newRoot = AllocNode();
  newRoot->level = (*root)->level + 1;
  Node* halves[2] = {*root, newNode};
  for (Node* half : halves)
    AddBranch(Branch{NodeCover(half), half, nullptr}, newRoot, nullptr);
  *root = newRoot;
  return true;
}

bool RTree::InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level) {
  if (node->level > level) {
    // The least growth, ties to the smaller area, the first of equals; chosen by
    // selects, not branches, as which branch wins is unpredictable.
    int32_t best = 0;
    float bestArea = Area(node->branches[0].rect);
    float bestGrowth = Area(Union(branch.rect, node->branches[0].rect)) - bestArea;
    for (int32_t i = 1; i < node->count; ++i) {
      const RTreeRect& r = node->branches[i].rect;
      float area = Area(r);
      float growth = Area(Union(branch.rect, r)) - area;
      uint32_t take = 0u - uint32_t((growth < bestGrowth) | ((growth == bestGrowth) & (area < bestArea)));
      best = int32_t((uint32_t(i) & take) | (uint32_t(best) & ~take));
      bestGrowth = Select(take, growth, bestGrowth);
      bestArea = Select(take, area, bestArea);
    }
    Node* other = nullptr;
    Branch& chosen = node->branches[best];
    if (!InsertRec(branch, chosen.child, &other, level)) {
      chosen.rect = Union(branch.rect, chosen.rect);
      return false;
    }
    chosen.rect = NodeCover(chosen.child);
    return AddBranch(Branch{NodeCover(other), other, nullptr}, node, newNode);
  }
  return AddBranch(branch, node, newNode);
}

void RTree::Place(const Branch& branch, Node* node) {
  int32_t slot = node->count++;
  node->branches[slot] = branch;
  if (branch.child) {
    branch.child->parent = node;
    branch.child->slot = slot;
  } else if (branch.data && !m_retired) {
    // A retired tree's reinsertions leave the note alone: the instance may already sit
    // in the tree that replaced it.
    *m_locate(branch.data) = RTreeEntryRef{m_serial, node};
  }
}

// Branch i leaves the node; the last branch takes its slot.
void RTree::DropBranch(Node* node, int32_t i) {
  Branch& b = node->branches[i];
  b = node->branches[--node->count];
  if (b.child && i < node->count) b.child->slot = i;
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** newNode) {
  if (node->count < kMaxBranches) {
    Place(branch, node);
    return false;
  }
  assert(newNode);
  SplitNode(node, branch, newNode);
  return true;
}

void RTree::SplitNode(Node* node, const Branch& branch, Node** newNode) {
  constexpr int32_t kTotal = kMaxBranches + 1;
  constexpr int32_t kGroupLimit = kTotal - kMinBranches;
  Branch buffer[kTotal];
  for (int32_t i = 0; i < kMaxBranches; ++i)
    buffer[i] = node->branches[i];
  buffer[kMaxBranches] = branch;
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

  Node* other = AllocNode();
  other->level = level;
  node->level = level;
  for (int32_t i = 0; i < kTotal; ++i)
    AddBranch(buffer[i], group[i] == 0 ? node : other, nullptr);
  *newNode = other;
}

// ---------------------------------------------------------------------------
// Removal

bool RTree::RemoveRect(const RTreeRect& rect, CInstance* instance) {
  if (!instance) return true;
  // The tree must keep its shape under a running walk: blank the entry instead.
  if (Busy()) {
    int32_t slot;
    Node* leaf = FindEntry(rect, instance, &slot);
    if (!leaf) return true;
    leaf->branches[slot].data = nullptr;
    Forget(instance);
    ++m_blanked;
    return false;
  }
  return !RemoveNow(rect, instance);
}

bool RTree::RemoveWithFallback(const RTreeRect& rect, CInstance* instance) {
  if (!RemoveRect(rect, instance)) return true;
  return !RemoveRect(Everywhere(), instance);
}

RTree::Node* RTree::FindEntry(const RTreeRect& rect, CInstance* instance, int32_t* slot) {
  const RTreeEntryRef& held = *m_locate(instance);
  if (held.tree != m_serial || !held.leaf) return nullptr;
  Node* leaf = held.leaf;
  for (Node* node = leaf; node->parent; node = node->parent)
    if (!Overlaps(rect, node->parent->branches[node->slot].rect)) return nullptr;
  for (int32_t i = 0; i < leaf->count; ++i)
    if (leaf->branches[i].data == instance) {
      *slot = i;
      return leaf;
    }
  assert(false && "the leaf index names a leaf without the entry");
  return nullptr;
}

void RTree::Forget(CInstance* instance) {
  RTreeEntryRef* held = m_locate(instance);
  if (held->tree == m_serial) *held = RTreeEntryRef{};
}

// From the leaf that lost an entry up to the root: a node still full enough gets its
// branch box recomputed, an underfull one leaves its parent to be reinserted. Every
// branch box is its child's cover, so once a box comes out unchanged no box above it
// can change: the walk stops there.
void RTree::Condense(Node* leaf) {
  for (Node* node = leaf; node->parent;) {
    Node* parent = node->parent;
    if (node->count >= kMinBranches) {
      RTreeRect& box = parent->branches[node->slot].rect;
      RTreeRect cover = NodeCover(node);
      if (cover.minX == box.minX && cover.minY == box.minY && cover.maxX == box.maxX && cover.maxY == box.maxY)
        return;
      box = cover;
    } else {
      m_reinsert.push_back(node);
      DropBranch(parent, node->slot);
    }
    node = parent;
  }
}

bool RTree::RemoveNow(const RTreeRect& rect, CInstance* instance) {
  assert(m_reinsert.empty());
  if (instance) {
    int32_t slot;
    Node* leaf = FindEntry(rect, instance, &slot);
    if (!leaf) return false;
    leaf->branches[slot] = leaf->branches[--leaf->count];
    Forget(instance);
    Condense(leaf);
  } else if (!RemoveBlank(m_root, &m_reinsert)) {
    return false;
  }
  // The deepest underfull node went in first; the highest is reinserted first.
  while (!m_reinsert.empty()) {
    Node* node = m_reinsert.back();
    m_reinsert.pop_back();
    for (int32_t i = 0; i < node->count; ++i)
      InsertRect(node->branches[i], &m_root, node->level);
    FreeNode(node);
  }
  if (m_root->count == 1 && m_root->level > 0) {
    Node* old = m_root;
    m_root = old->branches[0].child;
    m_root->parent = nullptr;
    FreeNode(old);
  }
  return true;
}

// The first blanked entry in walk order, taken out as a removal would.
bool RTree::RemoveBlank(Node* node, std::vector<Node*>* reinsert) {
  if (node->level == 0) {
    for (int32_t i = 0; i < node->count; ++i)
      if (!node->branches[i].data) {
        node->branches[i] = node->branches[--node->count];
        return true;
      }
    return false;
  }
  for (int32_t i = 0; i < node->count; ++i) {
    Branch& b = node->branches[i];
    if (!RemoveBlank(b.child, reinsert)) continue;
    if (b.child->count >= kMinBranches) {
      b.rect = NodeCover(b.child);
    } else {
      reinsert->push_back(b.child);
      DropBranch(node, i);
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Searches

bool RTree::EndSearch() {
  if (--m_busy > 0) return false;
  // The walks are over: entries blanked meanwhile can go now.
  for (; m_blanked > 0; --m_blanked)
    RemoveNow(Everywhere(), nullptr);
  return m_retired;
}

int32_t RTree::Search(const float min[2], const float max[2], Callback callback, void* context) {
  ++m_busy;
  bool stop = false;
  int32_t met = SearchRec(m_root, RTreeRect{min[0], min[1], max[0], max[1]}, callback, context, &stop);
  if (EndSearch()) delete this; // retired during the walk; nothing of it is touched after
  return met;
}

int32_t RTree::SearchRec(Node* node, const RTreeRect& rect, Callback callback, void* context, bool* stop) {
  // Boxes and counts hold still under a walk (updates wait, removals blank), so the
  // branches to visit are known before the first callback.
  int32_t met = 0;
  for (uint32_t mask = OverlapMask(node, rect); mask && !*stop; mask &= mask - 1) {
    const Branch& b = node->branches[std::countr_zero(mask)];
    if (node->level > 0) {
      met += SearchRec(b.child, rect, callback, context, stop);
    } else if (b.data) {
      ++met;
      if (!callback(b.data, context)) *stop = true;
    }
  }
  return met;
}

bool RTree::SearchLine(const RTreeLine& line, int32_t* counter, Callback callback, void* context) {
  ++m_busy;
  bool finished = SearchLineRec(m_root, line, counter, callback, context);
  if (EndSearch()) delete this;
  return finished;
}

bool RTree::SearchLineRec(Node* node, const RTreeLine& line, int32_t* counter, Callback callback,
                          void* context) {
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

// ---------------------------------------------------------------------------
// The three trees

namespace {

void ReplaceTrees(bool makeNew) {
  for (RTree*& tree : g_trees) {
    if (tree) tree->Retire();
    tree = makeNew ? new RTree(kBlockSize) : nullptr;
  }
}

void EmptyList(InstanceLinkList* list, InstanceLinkField link) {
  while (list->head)
    InstanceLinkList_Detach(list->head, link);
}

// Inserts an instance found by a query preparation under its normalised, freshly
// computed box (the tree entry is made here, not by the box update). One already in a
// tree is excluded by the mask (flag 0x8000): a second entry would outlive it.
void ForceIntoTree(CInstance* instance, bool needSprite) {
  if (instance->m_instanceFlags & g_CollisionExcludeMask) return;
  if (needSprite &&
      !Sprite_Exists(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex))
    return;
  instance->ComputeBoundingBox(false);
  RTreeRect r = Normalised(instance->m_bbox);
  float min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
  CollisionTree_Get(instance->GetCollisionSpace())->InsertBox(min, max, instance);
  instance->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

bool AnyTreeBusy() {
  for (RTree* tree : g_trees)
    if (tree && tree->Busy()) return true;
  return false;
}

void MarkTrackedWithDescendants(CObject* object) {
  if (!(object->m_flags & OBJECT_COLLISION_RELEVANT)) object->m_flags |= OBJECT_COLLISION_TRACKED;
  for (const auto& child : *object->m_children)
    if (!(child.value->m_flags & OBJECT_COLLISION_RELEVANT)) MarkTrackedWithDescendants(child.value);
}

} // namespace

RTree* CollisionTree_Get(int32_t space) {
  assert(space >= 0 && space < kTreeCount);
  if (!g_trees[space]) g_trees[space] = new RTree(kBlockSize);
  return g_trees[space];
}

int32_t Instance_GetCollisionSpace(KXObjectBase* object) {
  CInstance* instance = Object_AsInstance(object);
  return instance ? instance->GetCollisionSpace() : 0;
}

bool Instance_InCollisionSpace(KXObjectBase* object, int32_t space) {
  return space == 3 || Instance_GetCollisionSpace(object) == space;
}

bool CollisionTree_RemoveInstance(CInstance* instance, const RTreeRect& box) {
  int32_t space = instance->GetCollisionSpace();
  if (CollisionTree_Get(space)->RemoveWithFallback(box, instance)) return true;
  for (int32_t other = 0; other < kTreeCount; ++other)
    if (other != space && g_trees[other] && g_trees[other]->RemoveWithFallback(box, instance)) return true;
  return false;
}

void Collision_FlushMoved() {
  // Each entry is detached before its box is recomputed: one whose tree is under a
  // running search goes back on the list and waits for a later flush.
  for (CInstance* instance = g_MovedList.head; instance;) {
    CInstance* next = instance->m_movedLink.next;
    InstanceLinkList_Detach(instance, &CInstance::m_movedLink);
    if (!(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE)) instance->ComputeBoundingBox(true);
    instance = next;
  }
}

void CollisionTree_Rebuild(bool clearForcedTracking) {
  ReplaceTrees(true);
  RoomInstances* room = g_RoomInstances;
  if (!room) return;
  if (clearForcedTracking)
    Object_ForEach([](CObject* object) { object->m_flags &= ~uint32_t(OBJECT_COLLISION_TRACKED); });
  for (CInstance* instance = room->m_active.head; instance; instance = instance->m_roomNext) {
    instance->m_instanceFlags =
        (instance->m_instanceFlags & ~uint32_t(INSTANCE_IN_COLLISION_TREE)) | INSTANCE_BBOX_DIRTY;
    CObject* object = instance->m_object;
    if (!object) continue;
    if ((object->m_flags & OBJECT_COLLISION_RELEVANT) || (instance->m_instanceFlags & INSTANCE_SOLID)) {
      InstanceLinkList_Attach(&g_MovedList, instance, &CInstance::m_movedLink);
      instance->LinkToCollisionEventList();
    }
    if (!(instance->m_instanceFlags & g_CollisionExcludeMask) && (object->m_flags & OBJECT_COLLISION_CHECKED))
      instance->ComputeBoundingBox(true);
  }
  for (CInstance* instance = room->m_deactivated.head; instance; instance = instance->m_roomNext)
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
}

void CollisionTree_Clear() {
  ReplaceTrees(true);
  EmptyList(&g_MovedList, &CInstance::m_movedLink);
  EmptyList(&g_CollisionEventList, &CInstance::m_collisionEventLink);
}

void CollisionTree_Free() { ReplaceTrees(false); }

void CollisionTree_ExcludeManaged() {
  g_CollisionExcludeMask |= INSTANCE_MANAGED;
  CollisionTree_Rebuild(true);
}

void CollisionTree_IncludeManaged() {
  g_CollisionExcludeMask &= ~uint32_t(INSTANCE_MANAGED);
  CollisionTree_Rebuild(true);
}

int32_t Collision_PrepareObjectTree(int32_t target, CObject** objectOut) {
  if (objectOut) *objectOut = nullptr;
  if (target > 99999) return 2;
  if (g_RollbackActive && target >= 0) {
    CObject* object = Object_Find(target);
    if (object && (object->m_flags & OBJECT_MANAGED)) return 2;
  }
  // Forcing instances in means inserting, which a tree under a running search must not
  // take: a query nested in a search callback scans instead.
  bool canInsert = !AnyTreeBusy();
  if (target == -3) {
    if (g_CollisionAllInstances) return 1;
    if (!canInsert) return 2;
    g_CollisionAllInstances = true;
    Object_ForEach([](CObject* object) {
      if (object->m_flags & OBJECT_COLLISION_RELEVANT) return;
      object->m_flags |= OBJECT_COLLISION_TRACKED;
      for (auto* node = object->m_instances.First(); node; node = node->next)
        ForceIntoTree(node->value, true);
    });
    return 1;
  }
  CObject* object = Object_Find(target);
  if (objectOut) *objectOut = object;
  if (!object || object->m_allInstances.Count() == 0) return -1;
  int32_t count = object->m_allInstances.Count();
  if (count < CollisionTree_Get(0)->Root()->level || count < CollisionTree_Get(1)->Root()->level) return 2;
  if ((object->m_flags & OBJECT_COLLISION_RELEVANT) || g_CollisionAllInstances) return 1;
  if (!canInsert) return 2;
  MarkTrackedWithDescendants(object);
  for (auto* node = object->m_allInstances.First(); node; node = node->next)
    ForceIntoTree(node->value, false);
  return 1;
}

void CollisionTree_ResetState() {
  CollisionTree_Clear();
  g_CollisionExcludeMask = kBaseExcludeMask;
  g_CollisionAllInstances = false;
}
