// Stand-ins for the sprite module's run-time editing and loading (see the header):
// box settings are kept on the record; everything that needs frame pixels, files or
// copies answers failure until the sprite module's own operations replace these.
#include "Function/SpriteStandIns.h"

#include "Debug/Console.h"
#include "Sprite/Sprite.h"

namespace {

// Collision masks are laid out over the box they were built for; until masks can be
// rebuilt here, moving the box would make the precise tests read past them.
bool MasksPinTheBox(const CSprite* s, const char* what) {
  if (!s->m_fileMasks && s->m_runtimeMaskCount == 0) return false;
  DebugConsole->Output("%s: the box of a sprite with collision masks cannot change yet\n", what);
  return true;
}

} // namespace

void StandIn_SetBoundingBox(CSprite* s, float left, float top, float right, float bottom) {
  if (s->m_bboxMode != 2) return;
  if ((s->m_bboxLeft != left || s->m_bboxTop != top || s->m_bboxRight != right || s->m_bboxBottom != bottom) &&
      MasksPinTheBox(s, "sprite_set_bbox"))
    return;
  s->m_bboxLeft = left;
  s->m_bboxTop = top;
  s->m_bboxRight = right;
  s->m_bboxBottom = bottom;
}

void StandIn_SetBoundingBoxMode(CSprite* s, int32_t mode) {
  if (uint32_t(mode) > 2 || mode == s->m_bboxMode) return;
  s->m_bboxMode = mode;
  StandIn_ComputeBoundingBox(s);
}

void StandIn_ComputeBoundingBox(CSprite* s) {
  if (s->m_bboxMode != 1) return; // automatic needs the frames' pixels; manual stays
  if (MasksPinTheBox(s, "sprite_set_bbox_mode")) return;
  s->m_bboxLeft = 0;
  s->m_bboxTop = 0;
  s->m_bboxRight = float(s->m_width - 1);
  s->m_bboxBottom = float(s->m_height - 1);
}

int32_t StandIn_Sprite_Add(const char*, int32_t, bool, bool, int32_t, int32_t) { return -1; }
int32_t StandIn_Sprite_AddExt(const char*, int32_t, int32_t, int32_t, bool) { return -1; }
int32_t StandIn_Sprite_Replace(int32_t, const char*, int32_t, bool, bool, int32_t, int32_t) { return 0; }
int32_t StandIn_Sprite_Duplicate(int32_t) { return -1; }
bool StandIn_Sprite_Assign(int32_t, int32_t) { return false; }
void StandIn_Merge(CSprite*, CSprite*) {}
void StandIn_SetAlphaFromSprite(CSprite*, CSprite*) {}
void StandIn_SetFromBitmap(CSprite*, const CBitmap32*, bool, bool, int32_t, int32_t) {}
void StandIn_AddFrameFromBitmap(CSprite*, const CBitmap32*, bool, bool) {}
