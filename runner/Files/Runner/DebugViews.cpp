// Debugger payloads of values and instances. The instance payload follows the order
// the debugger client reads; the physics block is written as zeros while the
// instance has no physics body.
#include "Runner/DebugViews.h"

#include <climits>
#include <cstring>

#include "Buffer/ValueStream.h"
#include "Code/Conversions.h"
#include "Code/RValue.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Sprite/Sprite.h"
#include "Variable/VariableRegistry.h"

namespace {

constexpr int32_t kPageSize = 50;
constexpr int32_t kPhysicsWordCount = 18;

void WriteFloats(IBuffer* buffer, std::initializer_list<float> values) {
  for (float v : values)
    buffer->WriteF32(v);
}

// Ids the registry names are known to the client; others travel with their name.
bool ClientKnowsId(int32_t id) {
  return id >= 0 && int64_t(id) < int64_t(kFirstUserVariableId) + Variable_UserCount();
}

void WriteVariables(IBuffer* buffer, KXObjectBase* object, int32_t limit) {
  size_t countAt = buffer->Position();
  buffer->WriteU32(0);
  uint32_t count = 0;
  if (object && object->m_varMap)
    for (const auto& entry : *object->m_varMap) {
      if (int64_t(count) >= limit) break;
      const RValue* value = entry.value;
      if (!value || value->IsUnset()) continue;
      if (ClientKnowsId(entry.key)) {
        buffer->WriteS32(entry.key);
      } else {
        buffer->WriteS32(-1);
        Debug_WriteString(buffer, Variable_GetName(entry.key));
      }
      Debug_WriteRValue(value, buffer);
      ++count;
    }
  size_t end = buffer->Position();
  buffer->Seek(eBuffer_SeekStart, int32_t(countAt));
  buffer->WriteU32(count);
  buffer->Seek(eBuffer_SeekStart, int32_t(end));
}

} // namespace

void Debug_WriteString(IBuffer* buffer, const char* text) {
  if (!text) text = "<null>";
  uint32_t length = uint32_t(std::strlen(text));
  buffer->WriteU32(length + 1);
  buffer->AppendBytes(text, length + 1);
}

void Debug_WriteRValue(const RValue* value, IBuffer* buffer) {
  buffer->WriteU32(value->kind);
  switch (value->kind & 0xFFFFFFF) {
  case VALUE_REAL:
  case VALUE_BOOL:
    buffer->WriteF64(value->real);
    break;
  case VALUE_STRING: {
    // Kind bits 24-27 set make it no string the client can trust.
    const char* text = (value->kind & KIND_MASK) == VALUE_STRING && value->str ? value->str->text : nullptr;
    Debug_WriteString(buffer, text);
    break;
  }
  case VALUE_ARRAY:
  case VALUE_PTR:
  case VALUE_INT64:
  case VALUE_REF:
    buffer->WriteU64(uint64_t(value->v64));
    break;
  case VALUE_OBJECT:
    buffer->WriteU64(uint64_t(reinterpret_cast<uintptr_t>(value->obj)));
    buffer->WriteS32(value->obj ? value->obj->m_kind : 0);
    break;
  case VALUE_INT32:
    buffer->WriteS32(value->v32);
    break;
  default:
    break;
  }
}

int32_t Debug_WritePagedCount(IBuffer* buffer, int32_t total, int32_t* start) {
  int32_t count;
  if (*start < 0) {
    *start = 0;
    count = total <= kPageSize ? total : 0;
  } else {
    int64_t left = int64_t(total) - *start;
    count = left <= kPageSize ? int32_t(left) : kPageSize;
  }
  buffer->WriteU32(uint32_t(total));
  buffer->WriteU32(uint32_t(count));
  return count;
}

void Debug_WriteInstanceVariables(IBuffer* buffer, CInstance* instance) {
  WriteVariables(buffer, instance, INT32_MAX);
}

void Debug_WriteStructVariables(IBuffer* buffer, KXObjectBase* object, int32_t limit) {
  WriteVariables(buffer, object, limit);
}

void Debug_WriteInstance(IBuffer* buffer, CInstance* instance) {
  CInstance& in = *instance;
  const InstancePathState& path = in.PathState();
  const uint32_t flags = in.m_instanceFlags;
  auto flag = [flags](uint32_t bit) { return uint32_t((flags & bit) != 0); };

  buffer->WriteU32(uint32_t(in.m_id));
  buffer->WriteU32(uint32_t(in.m_objectIndex));
  WriteFloats(buffer, {in.m_x, in.m_y});
  WriteFloats(buffer, {in.m_direction, in.m_friction, in.m_gravity, in.m_gravityDirection, in.m_hspeed,
                       in.m_vspeed, in.m_speed});
  WriteFloats(buffer, {in.m_xprevious, in.m_yprevious});
  buffer->WriteU32(uint32_t(in.m_spriteIndex));
  WriteFloats(buffer, {in.m_imageAlpha, in.m_imageAngle});
  buffer->WriteU32(in.m_imageBlend);
  buffer->WriteF32(in.GetImageIndex());
  buffer->WriteU32(uint32_t(in.GetImageNumber()));
  WriteFloats(buffer, {in.m_imageSpeed, in.m_imageXScale, in.m_imageYScale});
  for (int32_t i = 0; i < kAlarmCount; ++i)
    buffer->WriteU32(uint32_t(in.GetAlarm(i)));
  buffer->WriteU32(uint32_t(path.pathIndex));
  WriteFloats(buffer, {path.pathPosition, path.pathPositionPrevious});
  buffer->WriteU32(uint32_t(path.pathEndAction));
  WriteFloats(buffer, {path.pathScale, path.pathSpeed, path.pathOrientation});
  WriteFloats(buffer, {in.m_xstart, in.m_ystart});
  buffer->WriteU32(flag(INSTANCE_PERSISTENT));
  buffer->WriteF32(in.m_depth);
  buffer->WriteU32(flag(INSTANCE_VISIBLE));
  buffer->WriteS32(in.m_maskIndex);
  buffer->WriteU32(flag(INSTANCE_SOLID));
  in.RefreshCollisionBounds(true);
  const BBox& box = in.m_bbox;
  WriteFloats(buffer, {box.top, box.bottom, box.left, box.right});
  if (const CSprite* sprite = Sprite_Get(in.m_spriteIndex))
    WriteFloats(buffer,
                {float(sprite->m_width) * in.m_imageXScale, float(sprite->m_height) * in.m_imageYScale,
                 float(sprite->m_originX) * in.m_imageXScale, float(sprite->m_originY) * in.m_imageYScale});
  else
    WriteFloats(buffer, {0.0f, 0.0f, 0.0f, 0.0f});
  // No physics body can be read yet: the block the client expects is all zeros.
  for (int32_t i = 0; i < kPhysicsWordCount; ++i)
    buffer->WriteU32(0);
  buffer->WriteU32(uint32_t(path.timelineIndex));
  buffer->WriteU32(flag(INSTANCE_TIMELINE_RUNNING));
  WriteFloats(buffer, {path.timelineSpeed, path.timelinePosition});
  buffer->WriteU32(flag(INSTANCE_TIMELINE_LOOP));
  RValue layer;
  Value_InitRef(&layer, REFTYPE_LAYER, (flags & INSTANCE_ON_LAYER) ? in.m_layer : -1);
  Debug_WriteRValue(&layer, buffer);
  RValue sequence;
  if (in.m_sequenceInstance)
    Value_InitObject(&sequence, in.m_sequenceInstance);
  else
    Value_InitUndefined(&sequence);
  Debug_WriteRValue(&sequence, buffer);
  buffer->WriteU32(flag(INSTANCE_SPACE_UI));
  buffer->WriteU32(uint32_t(in.GetCollisionSpace()));
  Debug_WriteInstanceVariables(buffer, instance);
}
