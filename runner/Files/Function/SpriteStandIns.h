// Named stand-ins for the sprite module's run-time editing and loading, which land with
// the sprite module's own work: the built-ins call these, and each is replaced there by
// the real operation of the same name (Sprite_Add, Sprite_AddExt, Sprite_Replace and
// the CSprite members that fill a sprite from a bitmap).
// Until then they answer failure and change nothing.
#pragma once

#include <cstdint>

class CSprite;
class CBitmap32;

// Loading: failure (-1 or 0) and nothing made.
int32_t StandIn_Sprite_Add(const char* file, int32_t frames, bool removeBackground, bool smooth, int32_t xorigin,
                           int32_t yorigin);
int32_t StandIn_Sprite_AddExt(const char* file, int32_t frames, int32_t xorigin, int32_t yorigin, bool prefetch);
int32_t StandIn_Sprite_Replace(int32_t index, const char* file, int32_t frames, bool removeBackground, bool smooth,
                               int32_t xorigin, int32_t yorigin);
void StandIn_SetFromBitmap(CSprite* sprite, const CBitmap32* bitmap, bool removeBackground, bool smooth,
                           int32_t xorigin, int32_t yorigin);
void StandIn_AddFrameFromBitmap(CSprite* sprite, const CBitmap32* bitmap, bool removeBackground, bool smooth);
