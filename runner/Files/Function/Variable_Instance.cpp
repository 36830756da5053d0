// The instance built-in variables: fields of self (always an instance here), of its
// sprite, its path-and-timeline state and its physics body. Sprite, mask, timeline
// and layer values are stored unchecked; their readers check existence and no table
// is indexed with them here. No instance has a physics body yet, so the physics
// getters answer undefined and the setters report.
#include <cassert>
#include <cmath>

#include "Code/Arguments.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Object/DeferredChanges.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Sprite/Sprite.h"
#include "Variable/Variable_BuiltIn.h"

// The global values registered among the instance variables (Variable_Global.cpp).
bool GV_AsyncLoad(CInstance*, int32_t, RValue* out);
bool GV_EventData(CInstance*, int32_t, RValue* out);
bool GV_IapData(CInstance*, int32_t, RValue* out);
bool GV_DisplayAa(CInstance*, int32_t, RValue* out);
bool GV_DeltaTime(CInstance*, int32_t, RValue* out);
bool GV_WebglEnabled(CInstance*, int32_t, RValue* out);

namespace {

constexpr uint32_t kLayerKindUi = 2, kLayerKindUiSpace2 = 4;

bool Real(RValue* out, double d) {
  Value_AssignReal(out, d);
  return true;
}
bool Ref(RValue* out, int32_t type, int32_t index) {
  *out = Value_MakeRef(type, index);
  return true;
}
bool Undefined(RValue* out) {
  Value_AssignUndefined(out);
  return true;
}
float Float(const RValue* value) { return float(BuiltinValue_Real(value)); }
// The single-precision value, rounded (the flag and small-integer fields).
int32_t RoundFloat(const RValue* value) { return Real_RoundToInt32(double(Float(value))); }

// ---- plain float fields

template <float CInstance::*Field> bool GV_Field(CInstance* self, int32_t, RValue* out) {
  return Real(out, self->*Field);
}
template <float CInstance::*Field> bool SV_Field(CInstance* self, int32_t, RValue* value) {
  self->*Field = Float(value);
  return true;
}
// Fields with a setter of the instance's own (derived state follows).
template <void (CInstance::*Set)(float)> bool SV_Through(CInstance* self, int32_t, RValue* value) {
  (self->*Set)(Float(value));
  return true;
}
// hspeed, vspeed and speed recompute the others only when the value changes.
template <float CInstance::*Field, void (CInstance::*Set)(float)>
bool SV_Changed(CInstance* self, int32_t, RValue* value) {
  float v = Float(value);
  if (v != self->*Field) (self->*Set)(v);
  return true;
}
bool SV_X(CInstance* self, int32_t, RValue* value) {
  self->SetPosition(Float(value), self->m_y);
  return true;
}
bool SV_Y(CInstance* self, int32_t, RValue* value) {
  self->SetPosition(self->m_x, Float(value));
  return true;
}
bool SV_Direction(CInstance* self, int32_t, RValue* value) {
  float d = std::fmod(Float(value), 360.0f);
  if (d < 0) d += 360.0f;
  self->SetDirection(d);
  return true;
}

// ---- alarms: element 0-11, anything else alarm 0

int32_t AlarmIndex(int32_t index) { return index >= 0 && index < kAlarmCount ? index : 0; }
bool GV_Alarm(CInstance* self, int32_t index, RValue* out) { return Real(out, self->GetAlarm(AlarmIndex(index))); }
bool SV_Alarm(CInstance* self, int32_t index, RValue* value) {
  double d = std::trunc(BuiltinValue_Real(value));
  self->SetAlarm(AlarmIndex(index), Real_RoundToInt32(d));
  return true;
}

// ---- flags

template <uint32_t Flag> bool GV_Flag(CInstance* self, int32_t, RValue* out) {
  return Real(out, (self->m_instanceFlags & Flag) ? 1 : 0);
}
// visible and persistent: the single-precision value, rounded, non-zero sets.
template <uint32_t Flag> bool SV_FlagNonZero(CInstance* self, int32_t, RValue* value) {
  if (RoundFloat(value) != 0)
    self->m_instanceFlags |= Flag;
  else
    self->m_instanceFlags &= ~Flag;
  return true;
}
// timeline_running, timeline_loop and drawn_by_sequence: set as a flag.
template <uint32_t Flag> bool SV_FlagBool(CInstance* self, int32_t, RValue* value) {
  if (Arg_GetBool(value, 0))
    self->m_instanceFlags |= Flag;
  else
    self->m_instanceFlags &= ~Flag;
  return true;
}
bool SV_Solid(CInstance* self, int32_t, RValue* value) {
  if (RoundFloat(value) != 0) {
    self->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    self->LinkToCollisionLists();
    return true;
  }
  self->m_instanceFlags &= ~INSTANCE_SOLID;
  uint32_t objectFlags = self->m_object ? self->m_object->m_flags : 0;
  if (!(objectFlags & (OBJECT_COLLISION_EVENTS | OBJECT_SOLID))) self->RemoveFromCollision();
  return true;
}

bool GV_ObjectIndex(CInstance* self, int32_t, RValue* out) { return Ref(out, REFTYPE_OBJECT, self->m_objectIndex); }
bool GV_Id(CInstance* self, int32_t, RValue* out) { return Ref(out, REFTYPE_INSTANCE, self->m_id); }
bool GV_CollisionSpace(CInstance* self, int32_t, RValue* out) {
  uint32_t f = self->m_instanceFlags;
  return Real(out, (f & INSTANCE_SPACE_2) ? 2 : (f & INSTANCE_SPACE_UI) ? 1 : 0);
}

// ---- depth and layer

bool SV_Depth(CInstance* self, int32_t, RValue* value) {
  if (self->m_instanceFlags & INSTANCE_SPACE_UI) {
    Error_Report("Can't set depth on instance on ui layers");
    return false;
  }
  float depth = Float(value);
  if (depth == self->m_depth) return true;
  self->m_depth = depth;
  g_LayerChangeList.Add(self); // once: the set refuses a second entry
  return true;
}
CLayer* LayerOf(const CInstance* self) {
  return Run_Room && self->m_layer >= 0 ? Layer_GetFromId(Run_Room, self->m_layer) : nullptr;
}
bool GV_Layer(CInstance* self, int32_t, RValue* out) {
  CLayer* layer = LayerOf(self);
  return Ref(out, REFTYPE_LAYER, layer && !layer->m_dynamic ? self->m_layer : -1);
}
bool SV_Layer(CInstance* self, int32_t, RValue* value) {
  int32_t id = Arg_GetRefChecked(value, 0, REFTYPE_LAYER, nullptr, true, false);
  if (Run_Room) Run_Room->RemoveInstanceFromLayer(self);
  self->m_layer = id;
  if (CLayer* layer = LayerOf(self)) Layer_AddInstance(Run_Room, layer, self, -1);
  return true;
}
bool GV_OnUiLayer(CInstance* self, int32_t, RValue* out) {
  CLayer* layer = LayerOf(self);
  uint32_t kind = layer ? uint32_t(layer->m_layerType) : 0;
  return Real(out, kind == kLayerKindUi || kind == kLayerKindUiSpace2 ? 1 : 0);
}
bool GV_SequenceInstance(CInstance* self, int32_t, RValue* out) {
  if (!self->m_sequenceInstance) return Undefined(out);
  Value_AssignObject(out, self->m_sequenceInstance);
  return true;
}

// ---- bounding box

template <float BBox::*Edge> bool GV_BBox(CInstance* self, int32_t, RValue* out) {
  return Real(out, std::round(self->GetBoundingBox().*Edge));
}

// ---- sprite and image

bool GV_SpriteIndex(CInstance* self, int32_t, RValue* out) { return Ref(out, REFTYPE_SPRITE, self->m_spriteIndex); }
bool SV_SpriteIndex(CInstance* self, int32_t, RValue* value) {
  self->SetSpriteIndex(Arg_GetRefChecked(value, 0, REFTYPE_SPRITE, nullptr, true, false));
  return true;
}
bool GV_MaskIndex(CInstance* self, int32_t, RValue* out) { return Ref(out, REFTYPE_SPRITE, self->m_maskIndex); }
bool SV_MaskIndex(CInstance* self, int32_t, RValue* value) {
  self->SetMaskIndex(Arg_GetRefChecked(value, 0, REFTYPE_SPRITE, nullptr, true, false));
  return true;
}
bool GV_ImageIndex(CInstance* self, int32_t, RValue* out) { return Real(out, self->GetImageIndex()); }
bool GV_ImageSingle(CInstance* self, int32_t, RValue* out) {
  return Real(out, self->m_imageSpeed != 0 ? -1.0 : double(self->GetImageIndex()));
}
bool GV_ImageNumber(CInstance* self, int32_t, RValue* out) { return Real(out, self->GetImageNumber()); }
bool SV_ImageBlend(CInstance* self, int32_t, RValue* value) {
  self->SetImageBlend(Arg_GetUint32(value, 0));
  return true;
}
bool GV_ImageBlend(CInstance* self, int32_t, RValue* out) { return Real(out, self->m_imageBlend); }
// sprite_width and the others: the sprite's size or origin times a scale; 0 without
// a sprite (the index is checked against the sprite table first).
template <int32_t CSprite::*Size, float CInstance::*Scale> bool GV_SpriteSize(CInstance* self, int32_t, RValue* out) {
  CSprite* sprite = Sprite_Get(self->m_spriteIndex);
  return Real(out, sprite ? double(sprite->*Size) * double(self->*Scale) : 0.0);
}

// ---- path and timeline

template <typename T, T InstancePathState::*Field> bool GV_Path(CInstance* self, int32_t, RValue* out) {
  return Real(out, double(self->PathState().*Field));
}
bool GV_PathIndex(CInstance* self, int32_t, RValue* out) {
  return Ref(out, REFTYPE_PATH, self->PathState().pathIndex);
}
bool GV_TimelineIndex(CInstance* self, int32_t, RValue* out) {
  return Ref(out, REFTYPE_TIMELINE, self->PathState().timelineIndex);
}
template <void (CInstance::*Set)(int32_t)> bool SV_PathInt(CInstance* self, int32_t, RValue* value) {
  (self->*Set)(RoundFloat(value));
  return true;
}

// ---- physics (no instance has a body yet)

bool GV_NoBody(CInstance*, int32_t, RValue* out) { return Undefined(out); }
bool ReportNoBody(CInstance* self) {
  Error_Report("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
               self->m_object && self->m_object->m_name ? self->m_object->m_name : "<undefined>");
  return false;
}
// Position and velocity setters check the room and its world first.
bool SV_PhysicsInRoom(CInstance* self, int32_t, RValue*) {
  if (!Run_Room) return true;
  if (!Run_Room->m_physicsWorld) {
    Error_Report("Can not set any physics properties as physics has not been in this room.");
    return false;
  }
  return ReportNoBody(self);
}
bool SV_PhysicsBody(CInstance* self, int32_t, RValue*) { return ReportNoBody(self); }
// Contact getters: a negative index is an error naming the variable; otherwise no
// contact gives no value.
template <const char* Name> bool GV_Contact(CInstance*, int32_t index, RValue*) {
  if (index < 0) {
    Error_Report("Invalid index passed to %s %d", Name, index);
    return false;
  }
  return true;
}
constexpr char kPhyCollisionX[] = "phy_collision_x";
constexpr char kPhyCollisionY[] = "phy_collision_y";
constexpr char kPhyColNormalX[] = "phy_col_normal_x";
constexpr char kPhyColNormalY[] = "phy_col_normal_y";

#define FIELD_ROW(name, field) {name, GV_Field<&CInstance::field>, SV_Field<&CInstance::field>}
#define PHYSICS_ROW(name, setter) {name, GV_NoBody, setter}

const BuiltinVariableRow kInstanceRows[] = {
    {"x", GV_Field<&CInstance::m_x>, SV_X},
    {"y", GV_Field<&CInstance::m_y>, SV_Y},
    FIELD_ROW("xprevious", m_xprevious),
    FIELD_ROW("yprevious", m_yprevious),
    FIELD_ROW("xstart", m_xstart),
    FIELD_ROW("ystart", m_ystart),
    {"hspeed", GV_Field<&CInstance::m_hspeed>, SV_Changed<&CInstance::m_hspeed, &CInstance::SetHSpeed>},
    {"vspeed", GV_Field<&CInstance::m_vspeed>, SV_Changed<&CInstance::m_vspeed, &CInstance::SetVSpeed>},
    {"direction", GV_Field<&CInstance::m_direction>, SV_Direction},
    {"speed", GV_Field<&CInstance::m_speed>, SV_Changed<&CInstance::m_speed, &CInstance::SetSpeed>},
    FIELD_ROW("friction", m_friction),
    FIELD_ROW("gravity", m_gravity),
    FIELD_ROW("gravity_direction", m_gravityDirection),
    {"in_collision_tree", GV_Flag<INSTANCE_IN_COLLISION_TREE>, nullptr},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", GV_Flag<INSTANCE_SOLID>, SV_Solid},
    {"visible", GV_Flag<INSTANCE_VISIBLE>, SV_FlagNonZero<INSTANCE_VISIBLE>},
    {"managed", GV_Flag<INSTANCE_MANAGED>, nullptr},
    {"collision_space", GV_CollisionSpace, nullptr},
    {"persistent", GV_Flag<INSTANCE_PERSISTENT>, SV_FlagNonZero<INSTANCE_PERSISTENT>},
    {"depth", GV_Field<&CInstance::m_depth>, SV_Depth},
    {"bbox_left", GV_BBox<&BBox::left>, nullptr},
    {"bbox_right", GV_BBox<&BBox::right>, nullptr},
    {"bbox_top", GV_BBox<&BBox::top>, nullptr},
    {"bbox_bottom", GV_BBox<&BBox::bottom>, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_Through<&CInstance::SetImageIndex>},
    {"image_single", GV_ImageSingle, SV_Through<&CInstance::SetImageSingle>},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteSize<&CSprite::m_width, &CInstance::m_imageXScale>, nullptr},
    {"sprite_height", GV_SpriteSize<&CSprite::m_height, &CInstance::m_imageYScale>, nullptr},
    {"sprite_xoffset", GV_SpriteSize<&CSprite::m_originX, &CInstance::m_imageXScale>, nullptr},
    {"sprite_yoffset", GV_SpriteSize<&CSprite::m_originY, &CInstance::m_imageYScale>, nullptr},
    {"image_xscale", GV_Field<&CInstance::m_imageXScale>, SV_Through<&CInstance::SetImageXScale>},
    {"image_yscale", GV_Field<&CInstance::m_imageYScale>, SV_Through<&CInstance::SetImageYScale>},
    {"image_angle", GV_Field<&CInstance::m_imageAngle>, SV_Through<&CInstance::SetImageAngle>},
    {"image_alpha", GV_Field<&CInstance::m_imageAlpha>, SV_Through<&CInstance::SetImageAlpha>},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    FIELD_ROW("image_speed", m_imageSpeed),
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GV_PathIndex, nullptr},
    {"path_position", GV_Path<float, &InstancePathState::pathPosition>, SV_Through<&CInstance::SetPathPosition>},
    {"path_positionprevious", GV_Path<float, &InstancePathState::pathPositionPrevious>,
     SV_Through<&CInstance::SetPathPositionPrevious>},
    {"path_speed", GV_Path<float, &InstancePathState::pathSpeed>, SV_Through<&CInstance::SetPathSpeed>},
    {"path_scale", GV_Path<float, &InstancePathState::pathScale>, SV_Through<&CInstance::SetPathScale>},
    {"path_orientation", GV_Path<float, &InstancePathState::pathOrientation>,
     SV_Through<&CInstance::SetPathOrientation>},
    {"path_endaction", GV_Path<int32_t, &InstancePathState::pathEndAction>, SV_PathInt<&CInstance::SetPathEndAction>},
    {"timeline_index", GV_TimelineIndex, SV_PathInt<&CInstance::SetTimelineIndex>},
    {"timeline_position", GV_Path<float, &InstancePathState::timelinePosition>,
     SV_Through<&CInstance::SetTimelinePosition>},
    {"timeline_speed", GV_Path<float, &InstancePathState::timelineSpeed>, SV_Through<&CInstance::SetTimelineSpeed>},
    {"timeline_running", GV_Flag<INSTANCE_TIMELINE_RUNNING>, SV_FlagBool<INSTANCE_TIMELINE_RUNNING>},
    {"timeline_loop", GV_Flag<INSTANCE_TIMELINE_LOOP>, SV_FlagBool<INSTANCE_TIMELINE_LOOP>},
    {"async_load", GV_AsyncLoad, nullptr},
    {"event_data", GV_EventData, nullptr},
    {"iap_data", GV_IapData, nullptr},
    PHYSICS_ROW("phy_rotation", SV_PhysicsBody),
    PHYSICS_ROW("phy_position_x", SV_PhysicsInRoom),
    PHYSICS_ROW("phy_position_y", SV_PhysicsInRoom),
    PHYSICS_ROW("phy_angular_velocity", SV_PhysicsBody),
    PHYSICS_ROW("phy_linear_velocity_x", SV_PhysicsInRoom),
    PHYSICS_ROW("phy_linear_velocity_y", SV_PhysicsInRoom),
    PHYSICS_ROW("phy_speed_x", SV_PhysicsInRoom),
    PHYSICS_ROW("phy_speed_y", SV_PhysicsInRoom),
    PHYSICS_ROW("phy_angular_damping", SV_PhysicsBody),
    PHYSICS_ROW("phy_linear_damping", SV_PhysicsBody),
    PHYSICS_ROW("phy_bullet", SV_PhysicsBody),
    PHYSICS_ROW("phy_fixed_rotation", SV_PhysicsBody),
    PHYSICS_ROW("phy_active", SV_PhysicsBody),
    PHYSICS_ROW("phy_mass", nullptr),
    PHYSICS_ROW("phy_inertia", nullptr),
    PHYSICS_ROW("phy_com_x", nullptr),
    PHYSICS_ROW("phy_com_y", nullptr),
    PHYSICS_ROW("phy_speed", nullptr),
    PHYSICS_ROW("phy_dynamic", nullptr),
    PHYSICS_ROW("phy_kinematic", nullptr),
    PHYSICS_ROW("phy_sleeping", nullptr),
    PHYSICS_ROW("phy_position_xprevious", nullptr),
    PHYSICS_ROW("phy_position_yprevious", nullptr),
    PHYSICS_ROW("phy_collision_points", nullptr),
    {"phy_collision_x", GV_Contact<kPhyCollisionX>, nullptr},
    {"phy_collision_y", GV_Contact<kPhyCollisionY>, nullptr},
    {"phy_col_normal_x", GV_Contact<kPhyColNormalX>, nullptr},
    {"phy_col_normal_y", GV_Contact<kPhyColNormalY>, nullptr},
    {"display_aa", GV_DisplayAa, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_WebglEnabled, nullptr},
    {"layer", GV_Layer, SV_Layer},
    {"on_ui_layer", GV_OnUiLayer, nullptr},
    {"in_sequence", GV_Flag<INSTANCE_IN_SEQUENCE>, nullptr},
    {"sequence_instance", GV_SequenceInstance, nullptr},
    {"drawn_by_sequence", GV_Flag<INSTANCE_DRAWN_BY_SEQUENCE>, SV_FlagBool<INSTANCE_DRAWN_BY_SEQUENCE>},
};
static_assert(sizeof kInstanceRows / sizeof kInstanceRows[0] == 93, "93 instance variables");

} // namespace

void Variable_BuiltIn_RegisterInstance() { Variable_BuiltIn_AddRows(kInstanceRows); }
