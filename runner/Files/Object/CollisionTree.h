// The spatial index of instance bounding boxes: an R-tree (6 branches at most, 2 at
// least, quadratic split) per collision space, brought up to date lazily from the moved
// list just before it is searched. A tree never restructures while a search walks it:
// entry updates made from search callbacks wait on the moved list, and removals only
// blank the entry until the last search over the tree has ended. Each tree holds an
// instance at most once and every node knows its parent; the leaf holding an entry is
// noted on the entry itself (an RTreeEntryRef the tree finds through its locator), so a
// removal goes straight to its entry; the shape is the one the walking removal makes.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CObject;
class KXObjectBase;
struct RTreeNode;

// Where an entry sits: the leaf, valid only while `tree` is the serial of the live tree
// asking (serials are never reused, so a note left by a deleted or replaced tree is
// simply not this tree's). An instance sits in one live tree at a time.
struct RTreeEntryRef {
  uint64_t tree = 0;
  RTreeNode* leaf = nullptr;
};

struct RTreeRect {
  float minX, minY, maxX, maxY;
};

// A line for the line walk: origin and extent (dx >= 0).
struct RTreeLine {
  float x0, y0, dx, dy;
};

// Whether the line meets the rectangle, whose right and bottom edges count one unit
// further.
bool Collision_LineHitsRect(const RTreeLine& line, const RTreeRect& rect);

class RTree {
public:
  static constexpr int32_t kMaxBranches = 6;
  static constexpr int32_t kMinBranches = 2;
  // Returns false to stop the walk.
  using Callback = bool (*)(CInstance* instance, void* context);

  using Node = RTreeNode;
  struct Branch {
    RTreeRect rect;
    Node* child;
    CInstance* data; // null in internal nodes, and for an entry blanked during a search
  };
  // The note of an entry's leaf; the runner's trees keep it on the instance.
  using EntryLocator = RTreeEntryRef* (*)(CInstance* instance);
  static RTreeEntryRef* InstanceEntry(CInstance* instance);

  explicit RTree(int32_t blockSize, EntryLocator locator = &InstanceEntry);
  virtual ~RTree();
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  void InsertBox(const float min[2], const float max[2], CInstance* instance);
  // Inserts the branch into a node of that level; true when the root split.
  bool InsertRect(const Branch& branch, Node** root, int32_t level);
  // Removes the instance's entry when the branches leading to it all overlap the
  // rectangle (where a walk under the rectangle would find it). True when the instance
  // was NOT found. While a search runs the entry is
  // only blanked, and removed once the last search ends.
  bool RemoveRect(const RTreeRect& rect, CInstance* instance);
  // Removes the instance under that rectangle, else anywhere in the tree; false when
  // it is in neither.
  bool RemoveWithFallback(const RTreeRect& rect, CInstance* instance);
  // Calls back for every entry whose rectangle meets the closed query rectangle;
  // returns the number of entries met.
  int32_t Search(const float min[2], const float max[2], Callback callback, void* context);
  // The line walk; false when a callback stopped it. counter counts the entries met.
  bool SearchLine(const RTreeLine& line, int32_t* counter, Callback callback, void* context);

  // The union of every branch of the root (an empty tree gives a zero rectangle).
  RTreeRect Cover() const;
  const Node* Root() const { return m_root; }
  // Deletes the tree, or, while a search walks it, once that search has ended.
  void Retire();
  bool Busy() const { return m_busy > 0; }
  // Entries, blanked ones excluded.
  int32_t Count() const;

private:
  struct SearchScope;
  Node* AllocNode();
  void FreeNode(Node* node);
  bool InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level);
  bool AddBranch(const Branch& branch, Node* node, Node** newNode);
  void SplitNode(Node* node, const Branch& branch, Node** newNode);
  // Puts the branch in a free slot of the node and notes where its child or entry now is.
  void Place(const Branch& branch, Node* node);
  void DropBranch(Node* node, int32_t i);
  bool RemoveBlank(Node* node, std::vector<Node*>* reinsert);
  bool RemoveNow(const RTreeRect& rect, CInstance* instance);
  // The leaf and slot of the instance's entry when a walk under the rectangle reaches it.
  Node* FindEntry(const RTreeRect& rect, CInstance* instance, int32_t* slot);
  // The entry left this tree: its note no longer names a leaf.
  void Forget(CInstance* instance);
  void Condense(Node* leaf);
  int32_t SearchRec(Node* node, const RTreeRect& rect, Callback callback, void* context, bool* stop);
  bool SearchLineRec(Node* node, const RTreeLine& line, int32_t* counter, Callback callback, void* context);
  // Ends one search; true when the tree was retired meanwhile and must now be deleted.
  bool EndSearch();

  int32_t m_blockSize;
  std::vector<Node*> m_blocks;
  int32_t m_usedInNewest = 0;
  Node* m_freeList = nullptr;
  Node* m_root = nullptr;
  int32_t m_busy = 0;     // nested searches running over this tree
  int32_t m_blanked = 0;  // entries blanked while busy, removed when the last search ends
  bool m_retired = false; // deleted by the end of the last search
  EntryLocator m_locate;
  uint64_t m_serial;
  std::vector<Node*> m_reinsert; // underfull nodes of a removal, kept to reuse the block
};

struct RTreeNode {
  int32_t count;
  int32_t level;    // 0 leaf, -1 while just allocated
  RTreeNode* parent; // null for the root (and for a node taken out of the tree)
  int32_t slot;     // the index of this node's branch in its parent
  RTree::Branch branches[RTree::kMaxBranches];
};

// The tree of collision space 0, 1 or 2, made when absent.
RTree* CollisionTree_Get(int32_t space);
// The collision space of the instance; for anything else 0 (no interpreter context
// names another self yet).
int32_t Instance_GetCollisionSpace(KXObjectBase* object);
// True for space 3 (any), else whether the object's space is that one.
bool Instance_InCollisionSpace(KXObjectBase* object, int32_t space);

// Takes the instance's entry out of the tree of its space (under the box, else
// anywhere), else out of any other tree: a layer change may have moved it to another
// space since it was inserted. False when no tree held it.
bool CollisionTree_RemoveInstance(CInstance* instance, const RTreeRect& box);

// Brings every moved instance's tree entry up to date and empties the moved list.
void Collision_FlushMoved();
void CollisionTree_Rebuild(bool clearForcedTracking);
// Three empty trees, both lists emptied (room end, game end).
void CollisionTree_Clear();
// The trees deleted and left absent.
void CollisionTree_Free();
// CollisionTree_Clear, the base exclusion mask, and no all-instances pass pending.
void CollisionTree_ResetState();
void CollisionTree_ExcludeManaged();
void CollisionTree_IncludeManaged();
// How a query on the target proceeds: 1 search the tree, 2 scan directly, -1 nothing
// to find. objectOut receives the target object when the target names one.
int32_t Collision_PrepareObjectTree(int32_t target, CObject** objectOut);

// Instance flags that keep an instance out of the trees.
extern uint32_t g_CollisionExcludeMask;
