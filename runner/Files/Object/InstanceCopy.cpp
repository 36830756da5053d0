// Moving an instance's state as a whole: CopyFrom (instance_copy and room code) and
// the game-save record (Serialise / Deserialise). The flags that say which runner
// lists the instance sits in (on a layer, in the collision tree, held in the
// deactivated list) describe this instance's own ties, not saved state: they are kept
// whatever the source or record says, so the lists and the flags never disagree.
#include <cstring>

#include "Buffer/ValueStream.h"
#include "Code/Method.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Variable/VariableAccess.h"

namespace {

constexpr uint32_t kOwnTieFlags = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_IN_DEACTIVATED_LIST;

uint32_t MergeFlags(uint32_t own, uint32_t taken) { return (taken & ~kOwnTieFlags) | (own & kOwnTieFlags); }

// The path and timeline fields, through the setters (which make the state).
void TakePathState(CInstance* target, const InstancePathState& p) {
  target->SetPathIndex(p.pathIndex);
  target->SetPathPosition(p.pathPosition);
  target->SetPathPositionPrevious(p.pathPositionPrevious);
  target->SetPathSpeed(p.pathSpeed);
  target->SetPathScale(p.pathScale);
  target->SetPathOrientation(p.pathOrientation);
  target->SetPathEndAction(p.pathEndAction);
  target->SetPathOriginX(p.originX);
  target->SetPathOriginY(p.originY);
  target->SetTimelineIndex(p.timelineIndex);
  target->SetTimelinePrevPosition(p.timelinePrevious);
  target->SetTimelinePosition(p.timelinePosition);
  target->SetTimelineSpeed(p.timelineSpeed);
}

// The motion block x .. vspeed, in record order.
float* MotionField(CInstance* instance, int32_t i) {
  float* fields[] = {&instance->m_x,         &instance->m_y,         &instance->m_xstart,
                     &instance->m_ystart,    &instance->m_xprevious, &instance->m_yprevious,
                     &instance->m_direction, &instance->m_speed,     &instance->m_friction,
                     &instance->m_gravityDirection, &instance->m_gravity, &instance->m_hspeed,
                     &instance->m_vspeed};
  return fields[i];
}
constexpr int32_t kMotionFieldCount = 13;

// A method bound to the source in the target's slot becomes a copy bound to the
// target.
void RebindCopiedMethod(KXObjectBase* target, RValue* slot, KXObjectBase* source) {
  CScriptRef* method = slot ? Method_FromValue(slot) : nullptr;
  if (!method || method->m_boundSelf.Kind() != VALUE_OBJECT || method->m_boundSelf.obj != source) return;
  RValue rebound;
  Method_CopyBoundTo(&rebound, method, target);
  rebound.flags = slot->flags;
  Object_StoreValue(target, slot, &rebound);
}

} // namespace

void Object_CopyVariables(KXObjectBase* target, KXObjectBase* source) {
  target->FreeVarsDeferred(false, nullptr);
  if (!source->m_varMap) return;
  for (const auto& entry : *source->m_varMap)
    if (entry.value)
      RebindCopiedMethod(target, target->AddRValueById(entry.key, entry.value, entry.value->flags), source);
}

void Struct_RebindMethods(KXObjectBase* target, KXObjectBase* source) {
  if (!source || !source->m_varMap) return;
  for (const auto& entry : *source->m_varMap) {
    if (entry.value && Object_SetVariable(target, entry.key, ARRAY_INDEX_WHOLE, entry.value))
      RebindCopiedMethod(target, target->FindVar(entry.key), source);
  }
}

void CInstance::CopyFrom(CInstance* source, bool joinObjectLists) {
  LeaveObjectLists();
  m_lastFrameCount = -1.0f;
  m_id = source->m_id;
  m_spriteIndex = source->m_spriteIndex;
  m_sequenceHeadPosition = source->m_sequenceHeadPosition;
  m_sequenceHeadPrevious = source->m_sequenceHeadPrevious;
  m_sequenceHeadDirection = source->m_sequenceHeadDirection;
  m_imageIndex = source->m_imageIndex;
  m_imageSpeed = source->m_imageSpeed;
  m_pendingFrameWrap = source->m_pendingFrameWrap;
  m_imageXScale = source->m_imageXScale;
  m_imageYScale = source->m_imageYScale;
  m_imageAngle = source->m_imageAngle;
  m_imageAlpha = source->m_imageAlpha;
  m_imageBlend = source->m_imageBlend;
  m_maskIndex = source->m_maskIndex;
  m_depth = source->m_depth;
  for (int32_t i = 0; i < kMotionFieldCount; ++i)
    *MotionField(this, i) = *MotionField(source, i);
  if (source->m_instanceFlags & INSTANCE_BBOX_DIRTY) {
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    LinkToCollisionLists();
  } else {
    m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  }
  m_bbox = source->m_bbox;
  m_objectIndex = source->m_objectIndex;
  m_object = source->m_object;
  if (joinObjectLists) JoinObjectLists();
  std::memcpy(m_alarm, source->m_alarm, sizeof(m_alarm));
  if (source->m_varMap) Object_CopyVariables(this, source);
  m_instanceFlags = MergeFlags(m_instanceFlags, source->m_instanceFlags);
  if (source->m_pathState) TakePathState(this, *source->m_pathState);
  m_creationCode = source->m_creationCode;
  m_preCreateCode = source->m_preCreateCode;
  m_layer = source->m_layer;
}

void CInstance::Serialise(IBuffer* buffer) {
  GetBoundingBox();
  buffer->WriteS32(m_id);
  buffer->WriteU32(m_instanceFlags);
  buffer->WriteS32(m_objectIndex);
  buffer->WriteS32(m_spriteIndex);
  for (float v : {m_imageIndex, m_imageSpeed, m_imageXScale, m_imageYScale, m_imageAngle, m_imageAlpha})
    buffer->WriteF32(v);
  buffer->WriteU32(m_imageBlend);
  buffer->WriteS32(m_maskIndex);
  buffer->WriteF32(m_depth);
  for (int32_t i = 0; i < kMotionFieldCount; ++i)
    buffer->WriteF32(*MotionField(this, i));
  for (float v : {m_bbox.left, m_bbox.right, m_bbox.top, m_bbox.bottom})
    buffer->WriteF32(v);
  buffer->WriteS32((m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  buffer->WriteS32((m_instanceFlags & INSTANCE_VISIBLE) ? 1 : 0);
  for (int32_t alarm : m_alarm)
    buffer->WriteS32(alarm);
  buffer->WriteS32(m_pathState ? 1 : 0);
  if (const InstancePathState* p = m_pathState) {
    buffer->WriteS32(p->pathIndex);
    for (float v : {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
      buffer->WriteF32(v);
    buffer->WriteS32(p->pathEndAction);
    buffer->WriteF32(p->originX);
    buffer->WriteF32(p->originY);
    buffer->WriteS32(p->timelineIndex);
    for (float v : {p->timelinePrevious, p->timelinePosition, p->timelineSpeed})
      buffer->WriteF32(v);
  }
  buffer->WriteS32(m_layer);
  int32_t count = 0;
  if (m_varMap)
    for (const auto& entry : *m_varMap)
      count += entry.value != nullptr;
  buffer->WriteS32(count);
  if (!m_varMap) return;
  for (const auto& entry : *m_varMap) {
    if (!entry.value) continue;
    buffer->WriteS32(entry.key);
    Value_WriteToBuffer(entry.value, buffer);
  }
}

void CInstance::Deserialise(IBuffer* buffer, bool addToLists) {
  m_id = buffer->ReadS32();
  uint32_t flags = MergeFlags(m_instanceFlags, buffer->ReadU32());
  m_instanceFlags = flags;
  SetObjectIndex(buffer->ReadS32(), addToLists && !(flags & INSTANCE_DEACTIVATED));
  m_lastFrameCount = -1.0f;
  m_spriteIndex = buffer->ReadS32();
  for (float* field : {&m_imageIndex, &m_imageSpeed, &m_imageXScale, &m_imageYScale, &m_imageAngle, &m_imageAlpha})
    *field = buffer->ReadF32();
  m_imageBlend = buffer->ReadU32();
  m_maskIndex = buffer->ReadS32();
  m_depth = buffer->ReadF32();
  for (int32_t i = 0; i < kMotionFieldCount; ++i)
    *MotionField(this, i) = buffer->ReadF32();
  for (float* field : {&m_bbox.left, &m_bbox.right, &m_bbox.top, &m_bbox.bottom})
    *field = buffer->ReadF32();
  // The object's settings were applied above; the record's own flags are the truth.
  m_instanceFlags = MergeFlags(m_instanceFlags, flags);
  if (buffer->ReadS32())
    m_instanceFlags |= INSTANCE_PERSISTENT;
  else
    m_instanceFlags &= ~uint32_t(INSTANCE_PERSISTENT);
  if (buffer->ReadS32())
    m_instanceFlags |= INSTANCE_VISIBLE;
  else
    m_instanceFlags &= ~uint32_t(INSTANCE_VISIBLE);
  for (int32_t& alarm : m_alarm)
    alarm = buffer->ReadS32();
  if (buffer->ReadS32()) {
    InstancePathState p;
    p.pathIndex = buffer->ReadS32();
    for (float* field : {&p.pathPosition, &p.pathPositionPrevious, &p.pathSpeed, &p.pathScale, &p.pathOrientation})
      *field = buffer->ReadF32();
    p.pathEndAction = buffer->ReadS32();
    p.originX = buffer->ReadF32();
    p.originY = buffer->ReadF32();
    p.timelineIndex = buffer->ReadS32();
    for (float* field : {&p.timelinePrevious, &p.timelinePosition, &p.timelineSpeed})
      *field = buffer->ReadF32();
    TakePathState(this, p);
  }
  m_layer = buffer->ReadS32();
  int32_t count = buffer->ReadS32();
  // A corrupt count stops at the end of the record instead of reading zeros forever.
  for (int32_t i = 0; i < count && !buffer->Overrun(); ++i) {
    int32_t id = buffer->ReadS32();
    RValue value;
    Value_ReadFromBuffer(&value, buffer);
    // Objects are not saved, only their kind: a null object would crash its first
    // use, so such a variable comes back undefined.
    if (value.Kind() == VALUE_OBJECT || value.Kind() == VALUE_ACCESSOR ||
        (value.Kind() > VALUE_REF && !value.IsUnset())) {
      value.kind = VALUE_UNDEFINED;
      value.v64 = 0;
    }
    AddRValueById(id, &value, value.flags);
  }
}
