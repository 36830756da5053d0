// Run-time sprite editing between sprites: copies (duplicate, assign), merging one
// sprite's frames into another and alpha from another sprite. Each operation leaves
// bitmaps, textures and owned entries in agreement, or changes nothing when it cannot:
// frames are never read back from the texture pages here, so a sprite keeping no
// bitmaps of its own frames gives none.
#include <algorithm>
#include <vector>

#include "Code/Exception.h"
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
  if ((m_frameCount > 0 && !AllFramesHaveBitmaps(*this)) || !AllFramesHaveBitmaps(*s) ||
      (m_frames && !m_ownsFrames))
    return;
  int32_t added = s->m_frameCount, first = m_frameCount;
  std::vector<CBitmap32*> copies;
  for (int32_t j = 0; j < added; ++j) // copied first: the source may be this sprite
    copies.push_back(new CBitmap32(*s->m_bitmaps[j]));
  ResizeBitmaps(*this, first + added);
  for (int32_t j = 0; j < added; ++j) {
    CBitmap32* b = copies[size_t(j)];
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
