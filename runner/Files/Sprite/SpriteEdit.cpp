// Run-time sprite editing between sprites: copies (duplicate, assign), merging one
// sprite's frames into another and alpha from another sprite. Each operation leaves
// bitmaps, textures and owned entries in agreement, or changes nothing when it cannot.
// Frames on texture pages are read back from the GPU where an operation needs their
// pixels.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Code/Exception.h"
#include "Graphics/Surface.h"
#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"

namespace {

// The bitmap of a frame, or null when the sprite keeps none for it.
const CBitmap32* FrameBitmap(const CSprite& s, int32_t frame) {
  return s.m_bitmaps && frame >= 0 && frame < s.m_bitmapCount ? s.m_bitmaps[frame] : nullptr;
}

// Whether every frame has its bitmap.
bool AllFramesHaveBitmaps(const CSprite& s) {
  for (int32_t i = 0; i < s.m_frameCount; ++i)
    if (!FrameBitmap(s, i)) return false;
  return s.m_frameCount > 0;
}

// Resizes the bitmap array to count slots; new slots are null.
void ResizeBitmaps(CSprite& s, int32_t count) {
  MemoryManager::ReAllocVar(s.m_bitmaps, uint64_t(std::max(count, 1)) * sizeof(CBitmap32*), __FILE__, __LINE__);
  for (int32_t i = s.m_bitmapCount; i < count; ++i)
    s.m_bitmaps[i] = nullptr;
  s.m_bitmapCount = count;
}

} // namespace

CBitmap32* CSprite::GenerateBitmapDataForFrame(int32_t frame) const {
  if (m_kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= m_frameCount || !m_frames || frame >= m_frameEntryCount)
    return nullptr;
  const TexturePageEntry* e = m_frames[frame];
  if (!e || e->width <= 0 || e->height <= 0 || e->targetWidth <= 0 || e->targetHeight <= 0) return nullptr;
  CTexture* page = Texture_Get(e->texture, false, true, true, false);
  if (!page || !page->HasOwnTexture()) return nullptr;
  if (page->texture->format != kTexFormatRGBA8) {
    Error_Report("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                 Surface_FormatName(page->texture->format), Surface_FormatName(kTexFormatRGBA8));
    return nullptr;
  }
  uint8_t* rgba = GR_Texture_ReadPixels(page->texture, e->x, e->y, e->width, e->height);
  if (!rgba) return nullptr;
  float sx = float(e->targetWidth) / float(e->width), sy = float(e->targetHeight) / float(e->height);
  int32_t tw = e->targetWidth, th = e->targetHeight;
  int32_t w = std::max(int32_t(float(e->boundingWidth) * sx), tw);
  int32_t h = std::max(int32_t(float(e->boundingHeight) * sy), th);
  auto* out = new CBitmap32(w, h, 0);
  if (!out->valid) {
    MEM_FREE(rgba);
    delete out;
    return nullptr;
  }
  std::fill(out->pixels, out->pixels + int64_t(w) * h, 0u);
  float ox = float(e->targetX) * sx, oy = float(e->targetY) * sy;
  int32_t tx = std::max(0, std::min(int32_t(ox), w - tw)), ty = std::max(0, std::min(int32_t(oy), h - th));
  // An unscaled entry copies its pixels as they are; a scaled one samples the nearest.
  float stepX = sx > 0.0f ? 1.0f / sx : 1.0f, stepY = sy > 0.0f ? 1.0f / sy : 1.0f;
  for (int32_t j = 0; j < th; ++j) {
    int32_t from = tw == e->width && th == e->height
                       ? j
                       : std::min(int32_t(oy - std::floor(oy) + float(j) * stepY), e->height - 1);
    for (int32_t i = 0; i < tw; ++i) {
      int32_t col = tw == e->width && th == e->height
                        ? i
                        : std::min(int32_t(ox - std::floor(ox) + float(i) * stepX), e->width - 1);
      const uint8_t* p = rgba + (int64_t(from) * e->width + col) * 4;
      // Read back as red, green, blue, alpha; bitmaps keep blue in the low byte.
      out->pixels[int64_t(ty + j) * w + tx + i] =
          uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24;
    }
  }
  MEM_FREE(rgba);
  return out;
}

bool CSprite::GenerateBitmaps() {
  if (m_kind != SPRITE_KIND_BITMAP || m_frameCount <= 0) return false;
  for (int32_t i = 0; i < m_bitmapCount; ++i)
    delete m_bitmaps[i];
  m_bitmapCount = 0;
  ResizeBitmaps(*this, 0);
  for (int32_t i = 0; i < m_frameCount; ++i) {
    CBitmap32* b = GenerateBitmapDataForFrame(i);
    if (!b) return false;
    ResizeBitmaps(*this, i + 1);
    m_bitmaps[i] = b;
  }
  return true;
}

void CSprite::CopyFrom(const CSprite* s) {
  if (!s || s == this || s->m_kind != SPRITE_KIND_BITMAP) return;
  Clear();
  // Masks of the game data were laid out over this sprite's former box.
  m_fileMasks = nullptr;
  m_fileMaskCount = 0;
  m_width = s->m_width, m_height = s->m_height;
  m_bboxLeft = s->m_bboxLeft, m_bboxTop = s->m_bboxTop, m_bboxRight = s->m_bboxRight, m_bboxBottom = s->m_bboxBottom;
  m_transparent = s->m_transparent;
  m_smooth = s->m_smooth;
  m_preload = s->m_preload;
  m_bboxMode = s->m_bboxMode;
  m_collisionKind = s->m_collisionKind;
  m_originX = s->m_originX, m_originY = s->m_originY;
  m_frameCount = s->m_frameCount;
  m_cullRadius = s->m_cullRadius;
  bool shared = s->m_frames && !s->m_ownsFrames;
  if (shared) {
    // The entries stay the game data's; the array of pointers is the copy's own.
    m_frameEntryCount = s->m_frameEntryCount;
    auto bytes = sizeof(TexturePageEntry*) * size_t(std::max(m_frameEntryCount, 1));
    m_frames = static_cast<TexturePageEntry**>(MEM_ALLOC(bytes));
    std::copy(s->m_frames, s->m_frames + m_frameEntryCount, m_frames);
  }
  if (AllFramesHaveBitmaps(*s)) {
    ResizeBitmaps(*this, m_frameCount);
    for (int32_t i = 0; i < m_frameCount; ++i)
      m_bitmaps[i] = new CBitmap32(*s->m_bitmaps[i]);
    if (!shared) {
      CreateTextures(false, false);
      BuildFrameEntries();
    }
  } else if (!shared) {
    // Owned frames without bitmaps live on the GPU only and are not read back here:
    // the copy has no frames rather than frames it cannot draw.
    m_frameCount = 0;
  }
  BuildRuntimeMasks();
  if (s->m_nineSlice) {
    m_nineSlice = new CNineSliceData();
    const CNineSliceData& from = *s->m_nineSlice;
    m_nineSlice->m_left = from.m_left, m_nineSlice->m_top = from.m_top;
    m_nineSlice->m_right = from.m_right, m_nineSlice->m_bottom = from.m_bottom;
    m_nineSlice->m_enabled = from.m_enabled;
    std::copy(std::begin(from.m_tileModes), std::end(from.m_tileModes), m_nineSlice->m_tileModes);
  }
}

namespace {
// The copy keeps the index and name of its slot.
void CopyIntoSlot(int32_t index, const CSprite* source) {
  CSprite* d = Sprite_Get(index);
  const char* name = d->m_name;
  d->CopyFrom(source);
  d->m_index = index;
  d->m_name = name;
}
} // namespace

int32_t Sprite_Duplicate(int32_t index) {
  const CSprite* source = Sprite_Get(index);
  if (!source) return -1;
  int32_t made = Sprite_AddEmpty(nullptr);
  CopyIntoSlot(made, source);
  CSprite* copy = Sprite_Get(made);
  // Frames shared with the game data are read back, so the copy owns its frames: its
  // own textures and whole-frame entries, drawn at the size the shared entries drew.
  if (copy->m_bitmapCount == 0 && copy->m_frames && !copy->m_ownsFrames && copy->GenerateBitmaps()) {
    std::vector<TexturePageEntry> kept;
    for (int32_t i = 0; i < copy->m_frameCount; ++i)
      kept.push_back(*copy->m_frames[i]);
    MEM_FREE(copy->m_frames);
    copy->m_frames = nullptr;
    copy->m_frameEntryCount = 0;
    copy->CreateTextures(false, false);
    copy->BuildFrameEntries();
    for (int32_t i = 0; i < copy->m_frameCount; ++i) {
      const TexturePageEntry& was = kept[size_t(i)];
      auto r = int16_t(was.width > 0 ? was.targetWidth / was.width : 1);
      TexturePageEntry* e = copy->m_frames[i];
      e->targetWidth = e->boundingWidth = int16_t(e->targetWidth * r);
      e->targetHeight = e->boundingHeight = int16_t(e->targetHeight * r);
    }
    copy->BuildRuntimeMasks();
  }
  return made;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
  const CSprite* s = Sprite_Get(source);
  if (!s || !Sprite_GetOrMake(destination)) return false;
  CopyIntoSlot(destination, s);
  return true;
}

void CSprite::Merge(const CSprite* s) {
  if (m_fromGameData) {
    Error_Report("sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    return;
  }
  // A source without frames (or of no size) has nothing to add and no scale to fit by.
  if (!s || s->m_frameCount <= 0 || s->m_width <= 0 || s->m_height <= 0) return;
  if (m_frameCount <= 0) m_width = s->m_width, m_height = s->m_height;
  // Frames live on the GPU only when this sprite or the source keeps no bitmaps; they
  // are not read back here, so such a merge leaves both as they are.
  if ((m_frameCount > 0 && !AllFramesHaveBitmaps(*this)) || (m_frames && !m_ownsFrames)) return;
  int32_t added = s->m_frameCount, first = m_frameCount;
  std::vector<std::unique_ptr<CBitmap32>> copies; // made first: the source may be this sprite
  for (int32_t j = 0; j < added; ++j) {
    const CBitmap32* b = FrameBitmap(*s, j);
    copies.emplace_back(b ? new CBitmap32(*b) : s->GenerateBitmapDataForFrame(j));
    if (!copies.back()) return; // a frame that cannot be read: nothing is merged
  }
  ResizeBitmaps(*this, first + added);
  for (int32_t j = 0; j < added; ++j) {
    CBitmap32* b = copies[size_t(j)].release();
    if (b->width != m_width || b->height != m_height) b->Resize(m_width, m_height);
    m_bitmaps[first + j] = b;
  }
  m_frameCount = first + added;
  CreateTextures(false, false);
  BuildFrameEntries();
  ComputeBoundingBox();
  BuildRuntimeMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite* s) {
  if (!s || s->m_frameCount <= 0) return;
  if (m_frames && !m_ownsFrames) {
    Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    return;
  }
  if (s->m_frames && !s->m_ownsFrames) {
    Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    return;
  }
  // Textures and entries are remade from the bitmaps, so both sides need every frame's
  // bitmap: otherwise frames kept on the GPU only would be lost.
  if (!AllFramesHaveBitmaps(*this) || !AllFramesHaveBitmaps(*s)) return;
  for (int32_t i = 0; i < m_frameCount; ++i)
    m_bitmaps[i]->SetAlphaFrom(s->m_bitmaps[i % s->m_frameCount]);
  CreateTextures(false, false);
  BuildFrameEntries();
}
