// The sprite record's queries and the sprite table.
#include "Sprite/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

struct SpriteTable {
  CSprite** sprites = nullptr;
  char** names = nullptr;
  int32_t count = 0;
};
SpriteTable g_sprites;

char* CopyText(const char* text) {
  size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(MEM_ALLOC(length));
  std::memcpy(copy, text, length);
  return copy;
}

bool InRange(int32_t index) { return index >= 0 && index < g_sprites.count; }

} // namespace

CSprite::~CSprite() { delete m_nineSlice; }

SpriteRect CSprite::GetNineSliceRect(float xscale, float yscale) const {
  float x1 = -float(m_originX) * xscale;
  float x2 = float(m_width - m_originX) * xscale;
  float y1 = -float(m_originY) * yscale;
  float y2 = float(m_height - m_originY) * yscale;
  return SpriteRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void Sprite_Init() { Sprite_Free(); }

int32_t Sprite_AddEmpty(const char* name) {
  SpriteTable& t = g_sprites;
  int32_t index = t.count;
  MemoryManager::ReAllocVar(t.sprites, uint64_t(index + 1) * sizeof(CSprite*), __FILE__, __LINE__);
  MemoryManager::ReAllocVar(t.names, uint64_t(index + 1) * sizeof(char*), __FILE__, __LINE__);
  t.count = index + 1;
  char generated[32];
  if (!name) {
    std::snprintf(generated, sizeof generated, "__newsprite%d", index);
    name = generated;
  }
  t.names[index] = CopyText(name);
  CSprite* sprite = new CSprite();
  sprite->m_index = index;
  sprite->m_name = t.names[index];
  t.sprites[index] = sprite;
  return index;
}

CSprite* Sprite_Get(int32_t index) { return InRange(index) ? g_sprites.sprites[index] : nullptr; }

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

const char* Sprite_GetName(int32_t index) {
  return Sprite_Exists(index) ? g_sprites.names[index] : "<undefined>";
}

bool Sprite_Delete(int32_t index) {
  if (!Sprite_Exists(index)) return false;
  delete g_sprites.sprites[index];
  g_sprites.sprites[index] = nullptr;
  MEM_FREE(g_sprites.names[index]);
  g_sprites.names[index] = nullptr;
  return true;
}

int32_t Sprite_Count() { return g_sprites.count; }

void Sprite_Free() {
  SpriteTable& t = g_sprites;
  for (int32_t i = 0; i < t.count; ++i) {
    delete t.sprites[i];
    MEM_FREE(t.names[i]);
  }
  MEM_FREE(t.sprites);
  MEM_FREE(t.names);
  t = SpriteTable{};
}
