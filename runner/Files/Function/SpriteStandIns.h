// Named stand-ins for the sprite module's run-time editing and loading, which land with
// the sprite module's own work: the built-ins call these, and each is replaced there by
// the real operation of the same name (Sprite_Add, Sprite_AddExt, Sprite_Replace,
// Sprite_Duplicate, Sprite_Assign and the CSprite editing members).
// Until then the loading and copying ones answer failure and change nothing.
#pragma once

#include <cstdint>

class CSprite;
class CBitmap32;

// Box editing: the manual box is stored (manual mode only), a mode 0..2 other than the
// present one is taken and the box recomputed where that needs no pixels (full image);
// a sprite with collision masks keeps its box (reported) until masks can be rebuilt.
void StandIn_SetBoundingBox(CSprite* sprite, float left, float top, float right, float bottom);
void StandIn_SetBoundingBoxMode(CSprite* sprite, int32_t mode);
void StandIn_ComputeBoundingBox(CSprite* sprite);

// Loading and copying: failure (-1, 0 or false) and nothing made.
int32_t StandIn_Sprite_Add(const char* file, int32_t frames, bool removeBackground, bool smooth, int32_t xorigin,
                           int32_t yorigin);
int32_t StandIn_Sprite_AddExt(const char* file, int32_t frames, int32_t xorigin, int32_t yorigin, bool prefetch);
int32_t StandIn_Sprite_Replace(int32_t index, const char* file, int32_t frames, bool removeBackground, bool smooth,
                               int32_t xorigin, int32_t yorigin);
int32_t StandIn_Sprite_Duplicate(int32_t index);
bool StandIn_Sprite_Assign(int32_t destination, int32_t source);
void StandIn_Merge(CSprite* destination, CSprite* source);
void StandIn_SetAlphaFromSprite(CSprite* destination, CSprite* source);
void StandIn_SetFromBitmap(CSprite* sprite, const CBitmap32* bitmap, bool removeBackground, bool smooth,
                           int32_t xorigin, int32_t yorigin);
void StandIn_AddFrameFromBitmap(CSprite* sprite, const CBitmap32* bitmap, bool removeBackground, bool smooth);
