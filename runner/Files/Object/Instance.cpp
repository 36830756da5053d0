// The instance record: construction and detachment, object binding, activation, the
// setters and their derived state, the bounding box, layers, and the instance-id map.
#include "Object/Instance.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <utility>

#include "Code/Exception.h"
#include "Object/CollisionLists.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/ObjectResource.h"
#include "Platform/ChainedHash.h"
#include "Platform/Thread.h"
#include "Sequence/Sequence.h"
#include "Sprite/Sprite.h"

bool g_CollisionCompatibility = false;

const InstancePathState kPathStateAbsent = {
    -1, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0.0f, 0.0f, -1, 0.0f, -1.0f, -1.0f,
};

namespace {

// A state made by its first write. The path scale starts at 1, as an instance
// without state reads it: at 0 a path started later without a scale of its own would
// make every step along it divide by zero.
const InstancePathState kPathStateNew = {
    -1, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0.0f, 0.0f, -1, 0.0f, 0.0f, 1.0f,
};

constexpr float kPi = 3.1415927f;
constexpr double kSnapDistance = 1e-4;
constexpr int32_t kIdMapBuckets = 512;

KXObjectBase* g_prototype = nullptr;
GCObjectContainer* g_prototypeContainer = nullptr;

ChainedHash<CInstance*>* IdMap() {
  static ChainedHash<CInstance*>* map = new ChainedHash<CInstance*>(kIdMapBuckets);
  return map;
}

// Equality as floats: a NaN always counts as a change.
bool Differs(float a, float b) { return !(a == b); }

// The nearest integer when within 1e-4 of it (ties to even); a zero comes out
// positive.
float Snap(double value) {
  double nearest = std::nearbyint(value);
  if (std::fabs(value - nearest) < kSnapDistance) value = nearest;
  return float(value) + 0.0f;
}

float Round(float value) { return std::nearbyint(value); }

} // namespace

// ---------------------------------------------------------------------------
// Intrusive lists

void InstanceLinkList_Attach(InstanceLinkList* list, CInstance* instance, InstanceLinkField link) {
  InstanceLinkList_Detach(instance, link);
  InstanceLink& l = instance->*link;
  l.prev = nullptr;
  l.next = list->head;
  if (list->head)
    (list->head->*link).prev = instance;
  else
    list->tail = instance;
  list->head = instance;
  l.owner = list;
}

void InstanceLinkList_Detach(CInstance* instance, InstanceLinkField link) {
  InstanceLink& l = instance->*link;
  if (!l.owner) return;
  if (l.prev)
    (l.prev->*link).next = l.next;
  else
    l.owner->head = l.next;
  if (l.next)
    (l.next->*link).prev = l.prev;
  else
    l.owner->tail = l.prev;
  l = InstanceLink{};
}

// ---------------------------------------------------------------------------
// Construction and lifetime

CInstance::CInstance(int32_t id) : KXObjectBase(0, VALUE_UNSET), m_id(id) {
  m_kind = OBJECT_KIND_INSTANCE;
  std::fill(std::begin(m_alarm), std::end(m_alarm), -1);
}

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists)
    : CInstance(id) {
  m_creationSerial = g_EventStamp;
  SetObjectIndex(objectIndex, addToObjectLists);
  m_x = m_xstart = m_xprevious = x;
  m_y = m_ystart = m_yprevious = y;
  Register();
  m_kind = OBJECT_KIND_INSTANCE;
  m_prototype = Instance_GetPrototype();
}

CInstance::~CInstance() {
  // After ClearWeakReferrers there is nothing left to undo; this may then run on the
  // collector's thread and touches only what the instance owns.
  assert(m_detached || IsMainThread());
  DetachFromRunner();
  delete m_pathState;
  m_pathState = nullptr;
  m_sequenceInstance = nullptr;
}

void CInstance::ReleaseResources() {
  Instance_RemoveFromPendingLists(this);
  RemoveFromCollision();
  LeaveObjectLists();
}

void CInstance::DetachFromRunner() {
  if (m_detached) return;
  m_detached = true;
  ReleaseResources();
  // A dying instance must not stay findable by id.
  InstanceMap_Remove(this);
}

bool CInstance::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!KXObjectBase::MarkAndTraverse(bitmap, bitCount)) return false;
  if (m_sequenceInstance) GC_QueueMark(m_sequenceInstance, false);
  return true;
}

void CInstance::ClearWeakReferrers() {
  DetachFromRunner();
  KXObjectBase::ClearWeakReferrers();
}

void CInstance::Free(bool keepSmallMap) {
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

void CInstance::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}

CInstance* Object_RequireInstance(KXObjectBase* self, const char* format, ...) {
  if (CInstance* instance = Object_AsInstance(self)) return instance;
  va_list args;
  va_start(args, format);
  Error_ReportV(format, args);
  va_end(args);
  return nullptr;
}

KXObjectBase* Instance_GetPrototype() {
  if (!g_ObjectContainer) return nullptr;
  if (!g_prototype || g_prototypeContainer != g_ObjectContainer) {
    g_prototype = KXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    g_prototype->m_className = "[[Instance]]";
    ObjectContainer_Add(g_prototype);
    g_prototypeContainer = g_ObjectContainer;
  }
  return g_prototype;
}

void Instance_ForgetPrototype() {
  g_prototype = nullptr;
  g_prototypeContainer = nullptr;
}

// ---------------------------------------------------------------------------
// Object binding

void CInstance::JoinObjectLists() {
  if (m_inObjectLists || !m_object) return;
  m_object->AddInstance(this);
  m_inObjectLists = true;
  m_previousObject = nullptr; // listed under its current object: no relink left to do
}

void CInstance::LeaveObjectLists() {
  CObject* listed = m_previousObject ? m_previousObject : m_object;
  if (m_inObjectLists && listed) listed->RemoveInstance(this);
  m_inObjectLists = false;
  m_previousObject = nullptr;
}

void CInstance::ForgetObject(const CObject* object) {
  CObject* listed = m_previousObject ? m_previousObject : m_object;
  if (listed == object) m_inObjectLists = false;
  if (m_previousObject == object) m_previousObject = nullptr;
  if (m_object == object) m_object = nullptr;
}

void CInstance::TakeSolidity(const CObject* object) {
  if (object->m_flags & OBJECT_SOLID) {
    m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    LinkToCollisionLists();
    return;
  }
  m_instanceFlags &= ~uint32_t(INSTANCE_SOLID);
  if (!g_CollisionAllInstances && !(object->m_flags & OBJECT_COLLISION_RELEVANT)) RemoveFromCollision();
}

namespace {

void SetFlag(uint32_t* flags, uint32_t bit, bool on) {
  if (on)
    *flags |= bit;
  else
    *flags &= ~bit;
}

} // namespace

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToLists) {
  m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
  LeaveObjectLists();
  CObject* object = Object_Find(m_objectIndex);
  m_object = object;
  if (!object) return;
  if (addToLists) JoinObjectLists();
  m_maskIndex = object->m_maskIndex;
  m_depth = float(object->m_depth);
  TakeSolidity(object);
  SetFlag(&m_instanceFlags, INSTANCE_VISIBLE, object->m_flags & OBJECT_VISIBLE);
  SetFlag(&m_instanceFlags, INSTANCE_PERSISTENT, object->m_flags & OBJECT_PERSISTENT);
  SetSpriteIndex(object->m_spriteIndex);
  SetFlag(&m_instanceFlags, INSTANCE_MANAGED, object->m_flags & OBJECT_MANAGED);
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  LinkToCollisionLists();
}

void CInstance::ReplaceObject(int32_t objectIndex) {
  g_RelinkList.Add(this);
  m_instanceFlags |= INSTANCE_OBJECT_CHANGED;
  // The instance stays in the lists of the object it had until the relink (an
  // instance in no lists, a deactivated one, has nothing to leave).
  if (!m_previousObject && m_inObjectLists) m_previousObject = m_object;
  m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
  CObject* object = Object_Find(m_objectIndex);
  m_object = object;
  if (object) {
    m_maskIndex = object->m_maskIndex;
    TakeSolidity(object);
    SetFlag(&m_instanceFlags, INSTANCE_VISIBLE, object->m_flags & OBJECT_VISIBLE);
    SetFlag(&m_instanceFlags, INSTANCE_PERSISTENT, object->m_flags & OBJECT_PERSISTENT);
    SetSpriteIndex(object->m_spriteIndex);
  }
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  LinkToCollisionLists();
}

void CInstance::RelinkObjectLists() {
  bool wasListed = m_inObjectLists;
  LeaveObjectLists();
  // An instance held in the deactivated list is in no object list; it rejoins when
  // it is activated (joining now would list it twice then). One that was in no list
  // (an instance the room has let go of) stays out too.
  if (wasListed && !(m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST)) JoinObjectLists();
}

// ---------------------------------------------------------------------------
// Activation

namespace {

void MarkCachedListsStale() {
  g_ActiveInstanceListStale = true;
  g_DeactivatedInstanceListStale = true;
}

} // namespace

void CInstance::Deactivate() {
  uint32_t before = m_instanceFlags;
  if (!(before & INSTANCE_IN_DEACTIVATED_LIST)) g_ActivationChangeSet.Add(this);
  m_instanceFlags |= INSTANCE_DEACTIVATED;
  if (m_instanceFlags != before) MarkCachedListsStale();
}

void CInstance::Activate() {
  uint32_t before = m_instanceFlags;
  if (before & INSTANCE_IN_DEACTIVATED_LIST) g_ActivationChangeSet.Add(this);
  if (before & INSTANCE_DEACTIVATED) LinkToCollisionLists();
  m_instanceFlags &= ~uint32_t(INSTANCE_DEACTIVATED);
  if (m_instanceFlags != before) MarkCachedListsStale();
}

void CInstance::SetDeactivated(bool on) {
  uint32_t before = m_instanceFlags;
  if (!on && (before & INSTANCE_DEACTIVATED)) LinkToCollisionLists();
  SetFlag(&m_instanceFlags, INSTANCE_DEACTIVATED, on);
  if (m_instanceFlags != before) MarkCachedListsStale();
}

// ---------------------------------------------------------------------------
// Setters

void CInstance::SetPosition(float x, float y) {
  CSprite* sprite = Sprite_Get(m_spriteIndex);
  bool skeletal = sprite && sprite->m_kind == SPRITE_KIND_SKELETAL;
  if (!skeletal && !Differs(x, m_x) && !Differs(y, m_y)) return;
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  m_x = x;
  m_y = y;
  LinkToCollisionLists();
}

void CInstance::SetHSpeed(float v) {
  if (!Differs(v, m_hspeed)) return;
  m_hspeed = v;
  UpdateDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
  if (!Differs(v, m_vspeed)) return;
  m_vspeed = v;
  UpdateDirectionSpeed();
}

void CInstance::SetSpeed(float v) {
  if (!Differs(v, m_speed)) return;
  m_speed = v;
  UpdateHVSpeed();
}

void CInstance::SetDirection(float v) {
  float direction = std::fmod(v, 360.0f);
  if (direction < 0.0f) direction += 360.0f;
  m_direction = direction;
  UpdateHVSpeed();
}

void CInstance::UpdateDirectionSpeed() {
  double h = m_hspeed, v = m_vspeed;
  double direction = m_direction;
  if (h != 0.0) {
    double a = std::atan2(v, h) * 180.0 / M_PI;
    direction = a <= 0.0 ? -a : 360.0 - a;
  } else if (v > 0.0) {
    direction = 270.0;
  } else if (v < 0.0) {
    direction = 90.0;
  }
  m_direction = std::fmod(Snap(direction), 360.0f) + 0.0f;
  m_speed = Snap(std::sqrt(h * h + v * v));
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  LinkToCollisionLists();
}

void CInstance::UpdateHVSpeed() {
  double r = double(m_direction * kPi / 180.0f);
  m_hspeed = Snap(std::cos(r) * m_speed);
  m_vspeed = Snap(-std::sin(r) * m_speed);
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  LinkToCollisionLists();
}

void CInstance::UpdateSimpleDrawFlag() {
  bool plain = m_imageXScale == 1.0f && m_imageYScale == 1.0f && m_imageAngle == 0.0f &&
               m_imageBlend == 0xFFFFFF && m_imageAlpha == 1.0f;
  SetFlag(&m_instanceFlags, INSTANCE_SIMPLE_DRAW, plain);
}

namespace {

// The one body of the scale and angle setters: store, plain-drawing flag, dirty box.
void SetShapeValue(CInstance* instance, float* field, float v) {
  *field = v;
  instance->UpdateSimpleDrawFlag();
  instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  instance->LinkToCollisionLists();
}

} // namespace

void CInstance::SetImageXScale(float v) {
  if (Differs(v, m_imageXScale)) SetShapeValue(this, &m_imageXScale, v);
}

void CInstance::SetImageYScale(float v) {
  if (Differs(v, m_imageYScale)) SetShapeValue(this, &m_imageYScale, v);
}

void CInstance::SetImageAngle(float v) {
  if (!Differs(v, m_imageAngle)) return;
  if (std::isnan(v)) Error_Report("Attempting to set image angle to NaN");
  SetShapeValue(this, &m_imageAngle, v);
}

void CInstance::SetImageAlpha(float v) {
  m_imageAlpha = v;
  UpdateSimpleDrawFlag();
}

void CInstance::SetImageBlend(uint32_t v) {
  m_imageBlend = v;
  UpdateSimpleDrawFlag();
}

void CInstance::SetSpriteIndex(int32_t index) {
  if (index == m_spriteIndex) return;
  m_lastFrameCount = -1.0f;
  m_spriteIndex = index;
  CSprite* sprite = Sprite_Get(index);
  int32_t frames = sprite ? sprite->m_frameCount : 0;
  if (std::trunc(m_imageIndex) >= float(frames)) {
    // A sprite timed by its own sequence starts that sequence's play-head at its
    // first frame key.
    CSequenceBaseTrack* track = sprite && sprite->m_sequence ? sprite->m_sequence->FirstTrack() : nullptr;
    if (track && track->m_type == TRACK_TYPE_SPRITE_FRAMES && CSequenceBaseTrack::GetKeyframeCount(track) > 0)
      m_sequenceHeadPosition = Track_GetKeyframeStore(track)->m_keyframes[0].key;
    m_imageIndex = 0.0f;
  }
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  m_pendingFrameWrap = 0.0f;
  LinkToCollisionLists();
}

void CInstance::SetMaskIndex(int32_t index) {
  if (index == m_maskIndex) return;
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  m_maskIndex = index;
  LinkToCollisionLists();
}

void CInstance::SetImageIndex(float v) {
  m_imageIndex = v;
  m_pendingFrameWrap = 0.0f;
}

void CInstance::SetImageSingle(float v) {
  if (v < 0.0f) {
    m_imageSpeed = 1.0f;
    return;
  }
  m_imageIndex = v;
  m_pendingFrameWrap = 0.0f;
  m_imageSpeed = 0.0f;
}

int32_t CInstance::GetAlarm(int32_t index) const {
  return index >= 0 && index < kAlarmCount ? m_alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
  if (index >= 0 && index < kAlarmCount) m_alarm[index] = value;
}

InstancePathState* CInstance::MakePathState() {
  if (!m_pathState) m_pathState = new InstancePathState(kPathStateNew);
  return m_pathState;
}

void CInstance::SetPathPosition(float v) { MakePathState()->pathPosition = std::clamp(v, 0.0f, 1.0f); }

void CInstance::SetPathPositionPrevious(float v) {
  MakePathState()->pathPositionPrevious = std::clamp(v, 0.0f, 1.0f);
}

float CInstance::GetImageIndex() { return m_imageIndex; }

int32_t CInstance::GetImageNumber() const {
  CSprite* sprite = Sprite_Get(m_spriteIndex);
  if (!sprite) return 0;
  // A skeletal sprite counts the frames of its animation, which its skeleton state
  // measures; without one there is none to count.
  if (sprite->m_kind == SPRITE_KIND_SKELETAL) return 0;
  return sprite->m_frameCount;
}

// ---------------------------------------------------------------------------
// Bounding box

namespace {

// Left and right (or top and bottom) of an unrotated box on one axis: the sprite's
// box edges lo..hi (inclusive pixels), origin o, scale s, position p.
void AxisEdges(float lo, float hi, int32_t origin, float scale, float position, float* first, float* second) {
  float a = (lo - float(origin)) * scale + position;
  float b = scale * (hi - lo + 1.0f) + a;
  if (g_CollisionCompatibility) {
    a = Round(a);
    b = Round(b);
  }
  if (b < a) std::swap(a, b);
  if (g_CollisionCompatibility) b -= 1.0f;
  *first = a;
  *second = b;
}

} // namespace

void CInstance::ComputeBoundingBox(bool updateTree) {
  BBox old = m_bbox;
  CSprite* sprite = Sprite_Get(m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex);
  m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  if (!sprite) {
    // No sprite and no mask: a degenerate box at the position.
    m_bbox = BBox{m_x, m_y, m_x, m_y};
    m_instanceFlags &= ~uint32_t(INSTANCE_PRECISE_BBOX);
    return;
  }
  float xs = m_imageXScale, ys = m_imageYScale;
  BBox box;
  if (m_imageAngle == 0.0f) {
    if (sprite->NineSliceEnabled()) {
      SpriteRect r = sprite->GetNineSliceRect(xs, ys);
      box = BBox{r.left + m_x, r.top + m_y, r.right + m_x, r.bottom + m_y};
    } else {
      AxisEdges(sprite->m_bboxLeft, sprite->m_bboxRight, sprite->m_originX, xs, m_x, &box.left, &box.right);
      AxisEdges(sprite->m_bboxTop, sprite->m_bboxBottom, sprite->m_originY, ys, m_y, &box.top, &box.bottom);
    }
  } else {
    SpriteRect rect = sprite->GetCollisionRect(xs, ys);
    if (sprite->NineSliceEnabled()) {
      // Whole-pixel boxes take the nine-slice rectangle's far edges one further.
      float extra = g_CollisionCompatibility ? 1.0f : 0.0f;
      rect.right += extra;
      rect.bottom += extra;
    }
    float x1 = rect.left, x2 = rect.right, y1 = rect.top, y2 = rect.bottom;
    float r = m_imageAngle * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    box.left = m_x + std::min(c * x1, c * x2) + std::min(s * y1, s * y2);
    box.right = m_x + std::max(c * x1, c * x2) + std::max(s * y1, s * y2);
    box.top = m_y + std::min(c * y1, c * y2) - std::max(s * x1, s * x2);
    box.bottom = m_y + std::max(c * y1, c * y2) - std::min(s * x1, s * x2);
    if (g_CollisionCompatibility) {
      box.left = Round(box.left);
      box.top = Round(box.top);
      box.right = Round(box.right) - 1.0f;
      box.bottom = Round(box.bottom) - 1.0f;
    }
  }
  m_bbox = box;
  SetFlag(&m_instanceFlags, INSTANCE_PRECISE_BBOX, sprite->m_collisionKind == SPRITE_COLLISION_PRECISE);

  if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.right) ||
      !std::isfinite(box.bottom)) {
    if (m_object)
      Error_Report("Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f "
                   "bottom %f left %f right %f\n",
                   m_id, m_objectIndex, m_object->m_name ? m_object->m_name : "(null)", double(box.top),
                   double(box.bottom), double(box.left), double(box.right));
    else
      Error_Report(
          "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f "
          "left %f right %f\n",
          m_id, m_objectIndex, double(box.top), double(box.bottom), double(box.left), double(box.right));
    return;
  }
  if (updateTree) UpdateTreeEntry(old);
}

const BBox& CInstance::GetBoundingBox() {
  if (m_instanceFlags & INSTANCE_BBOX_DIRTY) ComputeBoundingBox(true);
  return m_bbox;
}

// ---------------------------------------------------------------------------
// Layers

int32_t CInstance::GetCollisionSpace() const {
  if (m_instanceFlags & INSTANCE_SPACE_2) return 2;
  return (m_instanceFlags & INSTANCE_SPACE_UI) ? 1 : 0;
}

void CInstance::PlaceOnLayer(int32_t layerId, int32_t layerKind) {
  m_layer = layerId;
  m_instanceFlags |= INSTANCE_ON_LAYER;
  SetFlag(&m_instanceFlags, INSTANCE_SPACE_UI, layerKind != 1);
  SetFlag(&m_instanceFlags, INSTANCE_SPACE_2, layerKind == 4);
}

void CInstance::LeaveLayer() {
  m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER | INSTANCE_SPACE_UI | INSTANCE_SPACE_2);
}

// ---------------------------------------------------------------------------
// The instance-id map

void InstanceMap_Add(CInstance* instance) { IdMap()->Insert(instance->m_id, instance); }

bool InstanceMap_Remove(CInstance* instance) {
  ChainedHash<CInstance*>* map = IdMap();
  // The entry of this instance, not merely the first of its id: should two
  // instances ever share an id, removing one must not unmap the other.
  for (auto* node = map->BucketAt(map->BucketOf(instance->m_id)).first; node; node = node->next) {
    if (node->key == instance->m_id && node->value == instance) {
      map->RemoveNode(node);
      return true;
    }
  }
  return false;
}

int32_t InstanceMap_Count() { return IdMap()->Count(); }

CInstance* Instance_FindById(int32_t id) {
  if (id < 0) return nullptr;
  CInstance** instance = IdMap()->Find(id);
  return instance ? *instance : nullptr;
}

void InstanceMap_RemoveAll(void (*removed)(CInstance* instance)) {
  ChainedHash<CInstance*>* map = IdMap();
  // The iterator has moved on before the node it yields is removed.
  for (auto& node : *map) {
    CInstance* instance = node.value;
    map->RemoveNode(&node);
    removed(instance);
  }
  map->Clear();
}
