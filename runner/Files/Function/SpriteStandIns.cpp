// Stand-ins for the sprite module's run-time editing and loading (see the header):
// everything that needs frame pixels, files or copies answers failure until the
// sprite module's own operations replace these.
#include "Function/SpriteStandIns.h"

#include "Sprite/Sprite.h"

int32_t StandIn_Sprite_Add(const char*, int32_t, bool, bool, int32_t, int32_t) { return -1; }
int32_t StandIn_Sprite_AddExt(const char*, int32_t, int32_t, int32_t, bool) { return -1; }
int32_t StandIn_Sprite_Replace(int32_t, const char*, int32_t, bool, bool, int32_t, int32_t) { return 0; }
void StandIn_SetFromBitmap(CSprite*, const CBitmap32*, bool, bool, int32_t, int32_t) {}
void StandIn_AddFrameFromBitmap(CSprite*, const CBitmap32*, bool, bool) {}
