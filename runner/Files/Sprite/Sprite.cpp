// The sprite record's life and queries, and the sprite table
// with its name map. The map keys a name by its hash and always compares the text, so
// two names of equal hash never answer for each other.
#include "Sprite/Sprite.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"
#include "Sprite/Bitmap.h"

namespace {

using NameMap = OpenHashMap<StringKeyTraits, int32_t>;

struct SpriteTable {
  CSprite** sprites = nullptr;
  CSprite** gameDataSprites = nullptr;
  char** names = nullptr;
  int32_t count = 0;
  int32_t gameDataCount = 0;
  NameMap* nameMap = nullptr; // keys are the names' copies in `names`
};
SpriteTable g_sprites;

constexpr auto CopyText = MemoryManager_StrDup;

bool InRange(int32_t index) { return index >= 0 && index < g_sprites.count; }

NameMap& Names() {
  if (!g_sprites.nameMap) g_sprites.nameMap = new NameMap();
  return *g_sprites.nameMap;
}

// Grows the three slot arrays to count slots; new slots are empty.
void GrowTable(int32_t count) {
  SpriteTable& t = g_sprites;
  uint64_t bytes = uint64_t(count) * sizeof(void*);
  MemoryManager::ReAllocVar(t.sprites, bytes, __FILE__, __LINE__);
  MemoryManager::ReAllocVar(t.gameDataSprites, bytes, __FILE__, __LINE__);
  MemoryManager::ReAllocVar(t.names, bytes, __FILE__, __LINE__);
  for (int32_t i = t.count; i < count; ++i)
    t.sprites[i] = t.gameDataSprites[i] = nullptr, t.names[i] = nullptr;
  t.count = count;
}

// Puts a sprite and a copy of its name into slot index and the name map.
void FillSlot(int32_t index, CSprite* sprite, const char* name) {
  SpriteTable& t = g_sprites;
  MEM_FREE(t.names[index]);
  t.names[index] = CopyText(name);
  Names().Insert(t.names[index], index);
  sprite->m_index = index;
  sprite->m_name = t.names[index];
  t.sprites[index] = sprite;
}

std::string g_skeletalError;

// A bitmap's pixels (blue, green, red, alpha) as an RGBA texture.
int32_t TextureFromBitmap(const CBitmap32* b) {
  if (!b->valid) return -1;
  std::vector<uint8_t> rgba(size_t(b->size));
  std::memcpy(rgba.data(), b->pixels, rgba.size());
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    std::swap(rgba[i], rgba[i + 2]);
  return Texture_CreateFromPixels(b->width, b->height, rgba.data(), uint32_t(rgba.size()), kTexFormatRGBA8, 0);
}

// Frees a block and forgets it: a cleared sprite may be cleared again.
template <typename T> void FreeBlock(T*& block) {
  MEM_FREE(block);
  block = nullptr;
}

void FreeOwnedFrames(CSprite& s) {
  for (int32_t i = 0; i < s.m_ownedFrameCount; ++i) {
    TexturePageEntry_Unregister(s.m_frames[i]);
    MEM_FREE(s.m_frames[i]);
  }
  FreeBlock(s.m_frames);
  s.m_ownsFrames = false;
  s.m_frameEntryCount = 0;
}

} // namespace

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

void CSprite::Clear() {
  // Vector payloads and skeletons are not read yet, so a sprite never holds one.
  m_skeleton = nullptr;
  if (m_ownsFrames && m_frames) FreeOwnedFrames(*this);
  m_ownsFrames = false;
  FreeBlock(m_frames); // entries into the game data stay where they are
  m_frameEntryCount = 0;
  for (int32_t i = 0; i < m_bitmapCount; ++i)
    delete m_bitmaps[i];
  m_sequence = nullptr; // its table owns it
  delete m_nineSlice;
  m_nineSlice = nullptr;
  UnloadTextures();
  FreeBlock(m_bitmaps);
  FreeBlock(m_textures);
  m_bitmapCount = m_textureCount = m_frameCount = 0;
  m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0.0f;
  m_width = m_height = 1;
  m_originX = m_originY = 0;
  m_transparent = true;
  m_smooth = false;
  m_preload = true;
  m_bboxMode = 0;
  m_collisionKind = SPRITE_COLLISION_PRECISE;
  FreeRuntimeMasks();
  m_name = nullptr;
  m_index = 0;
  m_kind = SPRITE_KIND_BITMAP;
}

void CSprite::CreateTextures(bool rawData, bool fromDDS) {
  UnloadTextures();
  if (m_frames && !m_ownsFrames) return;
  int32_t count = std::max(m_frameCount, 0);
  MemoryManager::ReAllocVar(m_textures, uint64_t(count ? count : 1) * sizeof(int32_t), __FILE__, __LINE__);
  m_textureCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const CBitmap32* b = i < m_bitmapCount ? m_bitmaps[i] : nullptr;
    if (!b)
      m_textures[i] = -1;
    else if (rawData)
      m_textures[i] = Texture_CreateFromPixels(b->width, b->height, b->pixels, uint32_t(b->size), uint32_t(m_textureFormat),
                                               0x80u | (fromDDS ? 0x100u : 0u));
    else
      m_textures[i] = TextureFromBitmap(b);
  }
}

void CSprite::BuildFrameEntries() {
  if (m_frames && !m_ownsFrames) return;
  if (m_frames) FreeOwnedFrames(*this);
  m_frames = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof(TexturePageEntry*) * size_t(m_bitmapCount ? m_bitmapCount : 1)));
  for (int32_t i = 0; i < m_bitmapCount; ++i) {
    auto w = int16_t(m_bitmaps[i]->width), h = int16_t(m_bitmaps[i]->height);
    int16_t texture = int16_t(m_textures && i < m_textureCount ? m_textures[i] : -1);
    auto* entry = static_cast<TexturePageEntry*>(MEM_ALLOC(sizeof(TexturePageEntry)));
    *entry = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, texture};
    TexturePageEntry_Register(entry);
    m_frames[i] = entry;
  }
  m_ownsFrames = true;
  m_ownedFrameCount = m_frameEntryCount = m_bitmapCount;
}

void CSprite::UnloadTextures() {
  for (int32_t i = 0; i < m_textureCount; ++i)
    if (m_textures[i] >= 0) {
      Texture_Unload(m_textures[i]);
      m_textures[i] = -1;
    }
}

int32_t CSprite::WrapFrame(float frame) const {
  assert(m_frameCount > 0);
  if (!std::isfinite(frame)) return 0;
  double index = std::fmod(std::floor(double(frame)), double(m_frameCount));
  if (index < 0) index += m_frameCount;
  return int32_t(index);
}

intptr_t CSprite::GetTexturePageEntry(int32_t frame) const {
  if ((m_kind != SPRITE_KIND_BITMAP && m_kind != SPRITE_KIND_SKELETAL) || m_frameCount <= 0) return -1;
  int32_t index = frame % m_frameCount;
  if (index < 0) index += m_frameCount;
  if (m_frames) return index < m_frameEntryCount ? reinterpret_cast<intptr_t>(m_frames[index]) : -1;
  return m_textures && index < m_textureCount ? m_textures[index] : -1;
}

void CSprite::GetFrameBounds(int32_t frame, float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (frame < 0 || frame >= m_frameCount) return;
  if (m_frames) {
    if (frame >= m_frameEntryCount || !m_frames[frame]) return;
    const TexturePageEntry* e = m_frames[frame];
    out[0] = e->targetX;
    out[1] = e->targetY;
    out[2] = float(e->targetX + e->width);
    out[3] = float(e->targetY + e->height);
  } else if (frame < m_bitmapCount && m_bitmaps[frame]) {
    BitmapBounds b = m_bitmaps[frame]->GetOpaqueBounds();
    out[0] = b.left, out[1] = b.top, out[2] = b.right, out[3] = b.bottom;
  }
}

SpriteRect CSprite::GetScaledBoxRect(float xs, float ys) const {
  float ox = float(m_originX), oy = float(m_originY);
  SpriteRect r;
  r.left = xs * (std::min(m_bboxLeft, m_bboxRight) - ox);
  r.right = (std::max(m_bboxLeft, m_bboxRight) - ox + 1.0f) * xs;
  r.top = ys * (std::min(m_bboxTop, m_bboxBottom) - oy);
  r.bottom = (std::max(m_bboxTop, m_bboxBottom) - oy + 1.0f) * ys;
  return r;
}

SpriteRect CSprite::GetNineSliceRect(float xscale, float yscale) const {
  float x1 = -float(m_originX) * xscale;
  float x2 = float(m_width - m_originX) * xscale;
  float y1 = -float(m_originY) * yscale;
  float y2 = float(m_height - m_originY) * yscale;
  return SpriteRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void Sprite_Init() { Sprite_Free(); }

namespace {
void FillWithNew(int32_t index, const char* name) {
  char generated[32];
  if (!name) {
    std::snprintf(generated, sizeof generated, "__newsprite%d", index);
    name = generated;
  }
  FillSlot(index, new CSprite(), name);
}
} // namespace

int32_t Sprite_AddEmpty(const char* name) {
  int32_t index = g_sprites.count;
  GrowTable(index + 1);
  FillWithNew(index, name);
  return index;
}

CSprite* Sprite_GetOrMake(int32_t index) {
  if (!InRange(index)) return nullptr;
  if (!g_sprites.sprites[index]) FillWithNew(index, nullptr);
  return g_sprites.sprites[index];
}

CSprite* Sprite_Get(int32_t index) { return InRange(index) ? g_sprites.sprites[index] : nullptr; }

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

const char* Sprite_GetName(int32_t index) {
  return Sprite_Exists(index) ? g_sprites.names[index] : "<undefined>";
}

int32_t Sprite_FindByName(const char* name) {
  if (!name || !g_sprites.nameMap) return -1;
  const int32_t* index = g_sprites.nameMap->Find(name);
  return index ? *index : -1;
}

bool Sprite_Delete(int32_t index) {
  if (!Sprite_Exists(index)) return false;
  SpriteTable& t = g_sprites;
  if (t.gameDataSprites[index] == t.sprites[index]) t.gameDataSprites[index] = nullptr;
  delete t.sprites[index];
  t.sprites[index] = nullptr;
  // Only the entry of this name goes: another name of the same hash keeps its own.
  Names().Remove(t.names[index]);
  MEM_FREE(t.names[index]);
  t.names[index] = nullptr;
  return true;
}

void Sprite_InitTextures() {
  for (int32_t i = 0; i < g_sprites.count; ++i)
    if (CSprite* s = g_sprites.sprites[i]) {
      s->CreateTextures(false, false);
      s->BuildFrameEntries();
    }
}

int32_t Sprite_Count() { return g_sprites.count; }
int32_t Sprite_GameDataCount() { return g_sprites.gameDataCount; }

CSprite* Sprite_GameDataSprite(int32_t index) {
  return InRange(index) ? g_sprites.gameDataSprites[index] : nullptr;
}

int32_t Sprite_CountUsed() {
  int32_t used = 0;
  for (int32_t i = 0; i < g_sprites.count; ++i)
    used += g_sprites.sprites[i] != nullptr;
  return used;
}

void Sprite_ListIndices(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < g_sprites.count; ++i)
    if (g_sprites.sprites[i]) out->push_back(i);
}

const char* Sprite_SkeletalError() { return g_skeletalError.c_str(); }
void Sprite_SetSkeletalError(const char* text) { g_skeletalError = text; }

void Sprite_SetSlot(int32_t index, CSprite* sprite, const char* name) {
  FillSlot(index, sprite, name);
  g_sprites.gameDataSprites[index] = sprite;
}

void Sprite_SetGameDataCount(int32_t count) {
  GrowTable(count);
  g_sprites.gameDataCount = count;
}

void Sprite_Free() {
  SpriteTable& t = g_sprites;
  for (int32_t i = 0; i < t.count; ++i) {
    if (t.sprites[i]) t.sprites[i]->UnloadTextures();
    delete t.sprites[i];
    MEM_FREE(t.names[i]);
  }
  MEM_FREE(t.sprites);
  MEM_FREE(t.gameDataSprites);
  MEM_FREE(t.names);
  delete t.nameMap;
  t = SpriteTable{};
  g_skeletalError.clear();
}
