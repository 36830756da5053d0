// Sprite query and setting built-ins of the resource family: sizes, origins, boxes,
// playback speed and collision settings. Every change that can move a sprite's box
// marks the boxes of the instances colliding with it stale, so no instance keeps a box
// of the old sprite. Setters never create a sprite.
#include <algorithm>

#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Debug/Console.h"
#include "Function/ResourceRows.h"
#include "Function/SpriteArgs.h"
#include "Function/SpriteStandIns.h"
#include "Object/SpriteBoxes.h"
#include "Sequence/Sequence.h"
#include "Sprite/Sprite.h"

int32_t SpriteArg_Index(const RValue* args, int32_t i, bool checked) {
  int32_t index = Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), static_cast<const void* const*>(nullptr),
                                  true, false);
  if (checked && !Sprite_Exists(index))
    Error_Report("%s argument %d invalid reference to (%s) - requested %d max is %d",
                 Function_GetName(g_CurrentBuiltin), i + 1, RefType_Name(REFTYPE_SPRITE), index, Sprite_Count());
  return index;
}

namespace {

enum class SpriteField { Number, Width, Height, XOffset, YOffset, BBoxMode, Left, Top, Right, Bottom, Speed, SpeedType };

struct SpriteQuery {
  SpriteField field;
  bool checked;
};

double ReadField(const CSprite* s, SpriteField field) {
  switch (field) {
  case SpriteField::Number: return s->m_frameCount;
  case SpriteField::Width: return s->m_width;
  case SpriteField::Height: return s->m_height;
  case SpriteField::XOffset: return s->m_originX;
  case SpriteField::YOffset: return s->m_originY;
  case SpriteField::BBoxMode: return s->m_bboxMode;
  case SpriteField::Left: return s->m_bboxLeft;
  case SpriteField::Top: return s->m_bboxTop;
  case SpriteField::Right: return s->m_bboxRight;
  case SpriteField::Bottom: return s->m_bboxBottom;
  // A driving sequence's own timing takes precedence.
  case SpriteField::Speed: return s->m_sequence ? s->m_sequence->m_playbackSpeed : s->m_playbackSpeed;
  case SpriteField::SpeedType: return s->m_sequence ? s->m_sequence->m_playbackSpeedType : s->m_playbackSpeedType;
  }
  return -1;
}

template <SpriteQuery Q> double SpriteGet(const BuiltinCall& c) {
  if (c.argc < 1) return -1;
  int32_t index = SpriteArg_Index(c.args, 0, Q.checked);
  const CSprite* s = Sprite_Get(index);
  if (!s) {
    if (Q.field == SpriteField::Speed || Q.field == SpriteField::SpeedType)
      DebugConsole->Output("Sprite id %d not found\n", index);
    return -1;
  }
  return ReadField(s, Q.field);
}

bool SpriteExists(const BuiltinCall& c) {
  if (c.argc < 1) return false;
  return Sprite_Exists(Arg_GetRefIndex(c.args, 0, REFTYPE_SPRITE, Sprite_Count(),
                                       static_cast<const void* const*>(nullptr), true, true));
}

const char* SpriteGetName(const BuiltinCall& c) {
  return c.argc < 1 ? "<undefined>" : Sprite_GetName(SpriteArg_Index(c.args, 0, false));
}

double SpriteGetTpe(const BuiltinCall& c) {
  if (c.argc < 2) return 0;
  SpriteArg_Index(c.args, 0, true);
  uint32_t kind = c.args[1].Kind();
  if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
    Error_Report("%s argument %d should be a Real!", Function_GetName(g_CurrentBuiltin), 1);
  return 0;
}

void SpriteSetOffset(CheckedSprite sprite, int32_t x, int32_t y) {
  CSprite* s = Sprite_Get(sprite.index);
  if (!s) return;
  s->m_originX = x;
  s->m_originY = y;
  s->ComputeBoundingRadius();
  Instance_InvalidateSpriteBBoxes(sprite.index);
}

void SpriteSetBBox(CheckedSprite sprite, double left, double top, double right, double bottom) {
  CSprite* s = Sprite_Get(sprite.index);
  if (!s) return;
  s->SetBoundingBox(float(left), float(top), float(right), float(bottom));
  Instance_InvalidateSpriteBBoxes(sprite.index);
}

void SpriteSetBBoxMode(CheckedSprite sprite, int32_t mode) {
  CSprite* s = Sprite_Get(sprite.index);
  if (!s) return;
  if (s->m_kind == SPRITE_KIND_SKELETAL && mode == 0) {
    Error_Report("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
    return;
  }
  s->SetBoundingBoxMode(mode);
  Instance_InvalidateSpriteBBoxes(sprite.index);
}

void SpriteCollisionMask(const BuiltinCall& c) {
  BuiltinArgsAtLeast<9> padded(c.args, c.argc);
  const RValue* a = padded.Values();
  int32_t sprite = SpriteArg_Index(a, 0, true);
  bool separate = Arg_GetInt32(a, 1) > 0;
  int32_t mode = Arg_GetInt32(a, 2);
  float left = Arg_GetFloat(a, 3), top = Arg_GetFloat(a, 4), right = Arg_GetFloat(a, 5), bottom = Arg_GetFloat(a, 6);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int32_t kind = Arg_GetInt32(a, 7);
  // The tolerance becomes the top byte of the alpha threshold: clamped first, so no
  // value shifts into the sign or past the byte.
  int32_t tolerance = std::clamp(Arg_GetInt32(a, 8), 0, 255);
  CSprite* s = Sprite_Get(sprite);
  if (!s || s->m_frameCount <= 0) return;
  if (s->m_kind == SPRITE_KIND_BITMAP) {
    if (kind == 4) {
      Error_Report("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
      return;
    }
    s->m_collisionKind = kind == 1 ? SPRITE_COLLISION_RECTANGLE : SPRITE_COLLISION_PRECISE;
    s->GenerateMasks(separate, mode, SpriteRect{left, top, right, bottom}, kind, uint32_t(tolerance) << 24);
  } else if (s->m_kind == SPRITE_KIND_SKELETAL) {
    if (mode != 1 && mode != 2) {
      Error_Report("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
      return;
    }
    if (kind != 1 && kind != 4) {
      Error_Report("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
      return;
    }
    s->SetBoundingBoxMode(mode);
    s->SetBoundingBox(left, top, right, bottom);
    s->ComputeBoundingBox();
    s->m_collisionKind = kind == 1 ? SPRITE_COLLISION_RECTANGLE : SPRITE_COLLISION_SKELETON;
  } else {
    Error_Report("sprite_collision_mask: not supported for this sprite type");
    return;
  }
  Instance_InvalidateSpriteBBoxes(sprite);
}

void SpriteSetSpeed(const BuiltinCall& c) {
  if (c.argc < 3) return;
  int32_t index = SpriteArg_Index(c.args, 0, true);
  float speed = Arg_GetFloat(c.args, 1);
  int32_t type = Arg_GetInt32(c.args, 2);
  CSprite* s = Sprite_Get(index);
  if (!s) {
    DebugConsole->Output("Sprite id %d not found\n", index);
    return;
  }
  s->m_playbackSpeed = speed;
  s->m_playbackSpeedType = type;
  if (s->m_sequence) {
    s->m_sequence->m_playbackSpeed = speed;
    s->m_sequence->m_playbackSpeedType = type;
  }
}

} // namespace

// The first sprite block; font_set_cache_size follows it with the fonts.
namespace {
double NoSpriteCache() { return 0; }

const BuiltinReg kSpriteQueryRows[] = {
    {"sprite_exists", 1, Builtin<&SpriteExists>},
    {"sprite_get_name", 1, Builtin<&SpriteGetName>},
    {"sprite_get_number", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Number, false}>>},
    {"sprite_get_width", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Width, false}>>},
    {"sprite_get_height", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Height, true}>>},
    {"sprite_get_xoffset", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::XOffset, true}>>},
    {"sprite_get_yoffset", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::YOffset, true}>>},
    {"sprite_get_bbox_mode", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::BBoxMode, true}>>},
    {"sprite_get_bbox_left", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Left, true}>>},
    {"sprite_get_bbox_right", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Right, true}>>},
    {"sprite_get_bbox_top", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Top, true}>>},
    {"sprite_get_bbox_bottom", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Bottom, true}>>},
    {"sprite_collision_mask", 9, Builtin<&SpriteCollisionMask>},
    // Kept for scripts that still call them: there is no sprite cache to size.
    {"sprite_set_cache_size", 2, Builtin<&NoSpriteCache>},
    {"sprite_set_cache_size_ext", 3, Builtin<&NoSpriteCache>},
};

// The setters of the second block; creation, textures and nine-slice rows join them
// in Function_ResourceSpriteFiles.cpp.
const BuiltinReg kSpriteSetRows[] = {
    {"sprite_get_tpe", 2, Builtin<&SpriteGetTpe>},
    {"sprite_set_offset", 3, Builtin<&SpriteSetOffset>},
    {"sprite_set_bbox_mode", 2, Builtin<&SpriteSetBBoxMode>},
    {"sprite_set_bbox", 5, Builtin<&SpriteSetBBox>},
};

const BuiltinReg kSpriteSpeedRows[] = {
    {"sprite_set_speed", 3, Builtin<&SpriteSetSpeed>},
    {"sprite_get_speed_type", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::SpeedType, true}>>},
    {"sprite_get_speed", 1, Builtin<&SpriteGet<SpriteQuery{SpriteField::Speed, true}>>},
};
} // namespace

const ResourceRows g_ResourceSpriteQueryRows{kSpriteQueryRows};
const ResourceRows g_ResourceSpriteSetRows{kSpriteSetRows};
const ResourceRows g_ResourceSpriteSpeedRows{kSpriteSpeedRows};
