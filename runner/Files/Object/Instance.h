// CInstance: one live instance of a game object (position, sprite and image state,
// motion, alarms, path and timeline state, bounding box, layer, list links). Setters
// keep derived state right and mark the box dirty; readers recompute it. Instances are
// collector objects that rooms never delete: ClearWeakReferrers undoes every tie to the
// runner on the main thread, so the destructor (maybe on the collector's thread) has none left.
#pragma once

#include <cstdint>

#include "Object/CollisionTree.h"
#include "Object/ObjectBase.h"

class CObject;
class CInstance;
class CCode;
class CSkeletonInstance;
class CPhysicsObject;
struct OrientedBox;
class IBuffer;

// Instance flag bits.
enum InstanceFlag : uint32_t {
  INSTANCE_DESTROYED = 0x1,
  INSTANCE_DEACTIVATED = 0x2,
  INSTANCE_CREATED = 0x4,
  INSTANCE_BBOX_DIRTY = 0x8,
  INSTANCE_VISIBLE = 0x10,
  INSTANCE_SOLID = 0x20,
  INSTANCE_PERSISTENT = 0x40,
  INSTANCE_DESTROY_DONE = 0x80,
  INSTANCE_CARRIED_OVER = 0x100,
  INSTANCE_PRECISE_BBOX = 0x200,
  INSTANCE_ON_LAYER = 0x400,
  INSTANCE_TIMELINE_RUNNING = 0x800,
  INSTANCE_TIMELINE_LOOP = 0x1000,
  INSTANCE_SIMPLE_DRAW = 0x4000,
  INSTANCE_IN_COLLISION_TREE = 0x8000,
  INSTANCE_SEQUENCE_CREATED = 0x10000,
  INSTANCE_IN_SEQUENCE = 0x20000,
  INSTANCE_OBJECT_CHANGED = 0x40000,
  INSTANCE_IN_DEACTIVATED_LIST = 0x80000,
  INSTANCE_DESTROY_DEFERRED = 0x100000,
  INSTANCE_MANAGED = 0x200000,
  INSTANCE_DEFERRED_DESTROY_EVENT = 0x400000,
  INSTANCE_SEQUENCE_HELD = 0x800000,
  INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000,
  INSTANCE_SPACE_UI = 0x2000000,
  INSTANCE_SPACE_2 = 0x4000000,
  // Out of collision tests: destroyed or waiting for a deferred destroy.
  INSTANCE_NOT_LIVE = 0x100001,
  // Out of queries and walks: also deactivated.
  INSTANCE_NOT_ACTIVE = 0x100003,
};

constexpr int32_t kInstanceIdBase = 100000;
constexpr int32_t kAlarmCount = 12;

// The collision-compatibility option of the game (integer-edged bounding boxes and
// inclusive touching); set from the game's options.
extern bool g_CollisionCompatibility;

// A rectangle in room coordinates.
struct BBox {
  float left, top, right, bottom;
};

// An intrusive list of instances: {head, tail}. A detached link has no owner.
struct InstanceLinkList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
};
struct InstanceLink {
  CInstance* next = nullptr;
  CInstance* prev = nullptr;
  InstanceLinkList* owner = nullptr;
};
using InstanceLinkField = InstanceLink CInstance::*;
// Puts the instance at the head of the list through that link (detaching it from
// whatever list it was in first).
void InstanceLinkList_Attach(InstanceLinkList* list, CInstance* instance, InstanceLinkField link);
void InstanceLinkList_Detach(CInstance* instance, InstanceLinkField link);

// Path and timeline state, made by the first write of any of its fields.
struct InstancePathState {
  int32_t pathIndex;
  float pathPosition;
  float pathPositionPrevious;
  float pathSpeed;
  float pathScale;
  float pathOrientation;
  int32_t pathEndAction; // 0 stop, 1 restart, 2 continue, 3 reverse
  float originX;         // room position of the path's first point
  float originY;
  int32_t timelineIndex;
  float timelinePrevious;
  float timelinePosition;
  float timelineSpeed;
};
// What the variables read while an instance has no path state.
extern const InstancePathState kPathStateAbsent;

class CInstance : public KXObjectBase {
public:
  // A bare record: the defaults, no object, not in ObjectTable (native code and
  // tests register it themselves when they need to).
  explicit CInstance(int32_t id);
  // An instance of an object at (x, y): the defaults, then the object's settings
  // (joining its instance lists when asked), entered into ObjectTable in the
  // collector's allocation generation, with the shared "[[Instance]]" prototype.
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
  ~CInstance() override;

  // Collector hooks. ClearWeakReferrers detaches the instance from the runner
  // (pending lists, collision lists, object lists, the id map) before the weak
  // references are cleared; it always runs on the main thread.
  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;
  void ClearWeakReferrers() override;

  // The per-room ties alone: pending lists, collision lists, object lists. Room code
  // calls it before it drops or moves an instance; calling it again does nothing.
  void ReleaseResources();

  // Object binding.
  void SetObjectIndex(int32_t objectIndex, bool addToLists);
  // The object change of instance_change: lists are relinked at the end of the
  // event group (RelinkObjectLists).
  void ReplaceObject(int32_t objectIndex);
  void RelinkObjectLists();
  // Whether the instance sits in an object's instance lists (its own object's, or
  // the previous object's while a relink is pending).
  bool InObjectLists() const { return m_inObjectLists; }
  // Joins the object's lists unless it is in them already; Leave takes it out of the
  // lists it is in (the previous object's while a relink is pending).
  void JoinObjectLists();
  void LeaveObjectLists();
  // The object went away (object table shutdown): forget it without touching it.
  void ForgetObject(const CObject* object);

  // Activation.
  void Deactivate();
  void Activate();
  void SetDeactivated(bool on);

  // Setters (each compares first; NaN always counts as a change).
  void SetPosition(float x, float y);
  void SetHSpeed(float v);
  void SetVSpeed(float v);
  void SetSpeed(float v);
  void SetDirection(float v);
  void SetImageXScale(float v);
  void SetImageYScale(float v);
  void SetImageAngle(float v);
  void SetImageAlpha(float v);
  void SetImageBlend(uint32_t v);
  void SetSpriteIndex(int32_t index);
  void SetMaskIndex(int32_t index);
  void SetImageIndex(float v);
  void SetImageSingle(float v);
  int32_t GetAlarm(int32_t index) const;
  void SetAlarm(int32_t index, int32_t value);

  // Path and timeline state: reads give kPathStateAbsent's values while none exists;
  // each write makes the state first.
  const InstancePathState& PathState() const { return m_pathState ? *m_pathState : kPathStateAbsent; }
  void SetPathIndex(int32_t v) { MakePathState()->pathIndex = v; }
  void SetPathPosition(float v);
  void SetPathPositionPrevious(float v);
  void SetPathSpeed(float v) { MakePathState()->pathSpeed = v; }
  void SetPathScale(float v) { MakePathState()->pathScale = v; }
  void SetPathOrientation(float v) { MakePathState()->pathOrientation = v; }
  void SetPathEndAction(int32_t v) { MakePathState()->pathEndAction = v; }
  void SetPathOriginX(float v) { MakePathState()->originX = v; }
  void SetPathOriginY(float v) { MakePathState()->originY = v; }
  void SetTimelineIndex(int32_t v) { MakePathState()->timelineIndex = v; }
  void SetTimelinePosition(float v) { MakePathState()->timelinePosition = v; }
  void SetTimelinePrevPosition(float v) { MakePathState()->timelinePrevious = v; }
  void SetTimelineSpeed(float v) { MakePathState()->timelineSpeed = v; }
  bool HasPathState() const { return m_pathState != nullptr; }

  // The image index (frame-count changes of skeletal animation applied first).
  float GetImageIndex();
  // The number of frames of the sprite; 0 without a sprite.
  int32_t GetImageNumber() const;

  // Derived state.
  void UpdateDirectionSpeed();
  void UpdateHVSpeed();
  void UpdateSimpleDrawFlag();
  // Recomputes the bounding box from the mask sprite (or sprite), origin, scales and
  // angle; with updateTree the collision tree entry follows.
  void ComputeBoundingBox(bool updateTree);
  // The box, recomputed first when it is dirty.
  const BBox& GetBoundingBox();

  // Collision space 0 (room layers), 1 (UI layers) or 2.
  int32_t GetCollisionSpace() const;
  // Layer placement: the layer id and the collision space of its kind (1 an
  // ordinary room layer, 4 the third space, any other a UI layer).
  void PlaceOnLayer(int32_t layerId, int32_t layerKind);
  void LeaveLayer();

  // Collision lists (CollisionLists.cpp).
  void LinkToCollisionLists();
  void LinkToCollisionEventList();
  void RemoveFromCollision();
  void UpdateTreeEntry(const BBox& oldBox);
  void UpdateBoundingBox();

  // Collision tests (Collision.cpp): whether this instance's collision shape meets
  // the other instance or the shape. precise asks for the per-pixel refinement of
  // precise masks (instance against instance always uses it).
  bool CollisionInstance(CInstance* other, bool refreshBoxes);
  bool CollisionPoint(float px, float py, bool precise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
  // The ellipse inscribed in the rectangle (x1, y1)-(x2, y2).
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
  // Brings the bounding box up to date before a test.
  void RefreshCollisionBounds(bool updateTree);
  OrientedBox GetOrientedBox() const;
  // Whether the instance collides through a skeleton's attachments. No skeleton
  // runtime exists yet, so none does.
  bool UsesSkeletonCollision() const { return false; }

  // Whole-state moves (InstanceCopy.cpp). CopyFrom copies another instance's state
  // (id included: instance_copy puts its own id back) and joins the object's lists
  // when asked. Serialise writes the game-save record; Deserialise reads one into an
  // instance made by room code. Both keep the target's own list-membership flags (on
  // a layer, in the collision tree, held in the deactivated list).
  void CopyFrom(CInstance* source, bool joinObjectLists);
  void Serialise(IBuffer* buffer);
  void Deserialise(IBuffer* buffer, bool addToLists);

  // Fields.
  int64_t m_creationSerial = 0;
  CObject* m_object = nullptr;
  CPhysicsObject* m_physicsObject = nullptr;     // owned
  CSkeletonInstance* m_spriteSkeleton = nullptr; // owned
  CSkeletonInstance* m_maskSkeleton = nullptr;   // owned
  KXObjectBase* m_sequenceInstance = nullptr;
  uint32_t m_instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
  int32_t m_id = 0;
  int32_t m_objectIndex = 0;
  int32_t m_spriteIndex = -1;
  float m_sequenceHeadPosition = 0.0f;
  float m_sequenceHeadPrevious = 0.0f;
  float m_sequenceHeadDirection = 1.0f;
  float m_imageIndex = 0.0f;
  float m_pendingFrameWrap = 0.0f;
  float m_imageSpeed = 1.0f;
  float m_imageXScale = 1.0f;
  float m_imageYScale = 1.0f;
  float m_imageAngle = 0.0f;
  float m_imageAlpha = 1.0f;
  uint32_t m_imageBlend = 0xFFFFFF;
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_xstart = 0.0f;
  float m_ystart = 0.0f;
  float m_xprevious = 0.0f;
  float m_yprevious = 0.0f;
  float m_direction = 0.0f;
  float m_speed = 0.0f;
  float m_friction = 0.0f;
  float m_gravityDirection = 270.0f;
  float m_gravity = 0.0f;
  float m_hspeed = 0.0f;
  float m_vspeed = 0.0f;
  BBox m_bbox{0.0f, 0.0f, 0.0f, 0.0f};
  int32_t m_alarm[kAlarmCount];
  int64_t m_deferredDestroyFrame = -1;
  InstancePathState* m_pathState = nullptr; // owned
  CCode* m_creationCode = nullptr;
  CCode* m_preCreateCode = nullptr;
  CObject* m_previousObject = nullptr;
  int32_t m_layer = -1;
  int32_t m_maskIndex = -1;
  CInstance* m_roomNext = nullptr;
  CInstance* m_roomPrevious = nullptr;
  InstanceLink m_collisionEventLink;
  InstanceLink m_movedLink;
  RTreeEntryRef m_treeEntry; // the leaf of its collision-tree entry
  InstanceLink m_withLink;
  float m_depth = 0.0f;
  float m_lastFrameCount = -1.0f;
  int32_t m_collisionPassStamp = -1;
  // The mouse-over state of the enter and leave events: bits 0-1 now (1 inside, 2
  // outside), bits 2-3 the previous state xor now; and the mouse pass that last tested it.
  uint16_t m_mouseOverState = 2;
  int64_t m_mousePassStamp = -1;

private:
  InstancePathState* MakePathState();
  // Solid from the object: linked for collisions when solid, else out of collision
  // unless the object is collision-relevant or every instance is kept in the trees.
  void TakeSolidity(const CObject* object);
  // Undoes every tie to the runner once (ClearWeakReferrers, destructor).
  void DetachFromRunner();

  bool m_inObjectLists = false;
  bool m_detached = false;
};

// The instance behind an object pointer, or null when the object is no instance.
inline CInstance* Object_AsInstance(KXObjectBase* object) {
  return object && object->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}
// The instance behind self for an operation that needs one; otherwise reports the
// caller's own error text (a printf format) and gives null when the report returns.
CInstance* Object_RequireInstance(KXObjectBase* self, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Moving variables from one object to another (InstanceCopy.cpp). In both, a variable
// that holds a method bound to the source becomes, on the target, a copy of that
// method bound to the target; the source's own method is left as it was.
// Object_CopyVariables gives the target a new variable map holding copies of the
// source's variables (instance copies). Struct_RebindMethods sets each variable of the
// struct on the target as a script write would, built-in variables of an instance
// through their setters (a struct of initial variables).
void Object_CopyVariables(KXObjectBase* target, KXObjectBase* source);
void Struct_RebindMethods(KXObjectBase* target, KXObjectBase* source);

// The prototype all instances share, made on first use while the keep-alive
// container exists (null without one), and remade when the container was replaced.
KXObjectBase* Instance_GetPrototype();
// Forgets the shared prototype (with the other globals the collector lets go).
void Instance_ForgetPrototype();

// The instance-id map: 512 chained buckets (id & 511), entries appended at the tail.
// Room code adds an instance when it enters the room and removes it when it leaves.
void InstanceMap_Add(CInstance* instance);
// Removes the first entry of the instance's id; false when there is none.
bool InstanceMap_Remove(CInstance* instance);
int32_t InstanceMap_Count();
// The instance with that id; null for a negative id or when none is mapped.
CInstance* Instance_FindById(int32_t id);
// Empties the id map, handing each instance to removed once it is out of the map.
void InstanceMap_RemoveAll(void (*removed)(CInstance* instance));
