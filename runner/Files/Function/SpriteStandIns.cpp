// Stand-ins for the sprite module's run-time editing and loading (see the header):
// box settings are kept on the record; everything that needs frame pixels, files or
// copies answers failure until the sprite module's own operations replace these.
#include "Function/SpriteStandIns.h"

#include "Sprite/Sprite.h"

void StandIn_SetBoundingBox(CSprite* s, float left, float top, float right, float bottom) {
  if (s->m_bboxMode != 2) return;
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
  s->m_bboxLeft = 0;
  s->m_bboxTop = 0;
  s->m_bboxRight = float(s->m_width - 1);
  s->m_bboxBottom = float(s->m_height - 1);
}

void StandIn_GenerateMasks(CSprite* s, bool separate, int32_t mode, float left, float top, float right,
                           float bottom, int32_t, uint32_t) {
  s->m_separateMasks = separate;
  if (uint32_t(mode) <= 2) s->m_bboxMode = mode;
  StandIn_SetBoundingBox(s, left, top, right, bottom);
  StandIn_ComputeBoundingBox(s);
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
