// A run-time sprite for the sprite tests: in a new slot of the sprite table, keeping
// one black bitmap per frame whose pixels take their alpha from alpha(frame, x, y).
#pragma once

#include <cstdint>
#include <functional>

#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"

namespace spritetest {

using Alpha = std::function<uint32_t(int32_t frame, int32_t x, int32_t y)>;

inline CSprite* BitmapSprite(int32_t w, int32_t h, int32_t frames, const Alpha& alpha) {
  CSprite* s = Sprite_Get(Sprite_AddEmpty(nullptr));
  s->m_width = w;
  s->m_height = h;
  s->m_frameCount = frames;
  s->m_bitmaps = static_cast<CBitmap32**>(MEM_ALLOC(sizeof(CBitmap32*) * size_t(frames)));
  s->m_bitmapCount = frames;
  for (int32_t f = 0; f < frames; ++f) {
    s->m_bitmaps[f] = new CBitmap32(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        s->m_bitmaps[f]->pixels[y * w + x] = alpha(f, x, y) << 24;
  }
  return s;
}

} // namespace spritetest
