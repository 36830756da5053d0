// Sprite creation, copying and saving built-ins of the resource family: their argument
// and kind checks and messages, and PNG saving of frames and strips into the save area.
// The work on the sprite record goes through the sprite module's operations (here
// their named stand-ins, SpriteStandIns.h). Sprites of the game data are never deleted.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Function/ResourceRows.h"
#include "Function/SpriteArgs.h"
#include "Function/SpriteStandIns.h"
#include "Graphics/Surface.h"
#include "Object/SpriteBoxes.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "Sprite/ImageCodecs.h"
#include "Sprite/Sprite.h"

namespace {

// The largest PNG this saves: its RGBA bytes must fit a 32-bit signed size.
constexpr int64_t kLargestImageBytes = INT32_MAX;

bool IsVector(const CSprite* s) { return s->m_kind == SPRITE_KIND_SWF || s->m_kind == SPRITE_KIND_SVG; }

RValue SpriteHandle(int32_t index) { return Value_MakeRef(REFTYPE_SPRITE, index); }

// Surface handles are read without a validity check.
int32_t SurfaceArg(const RValue* args, int32_t i) {
  return Arg_GetRefIndex(args, i, REFTYPE_SURFACE, 0, static_cast<const void* const*>(nullptr), true, false);
}

// A frame's own bitmap (sprites made at run time or duplicated); null otherwise.
const CBitmap32* FrameBitmap(const CSprite* s, int32_t frame) {
  if (s->m_kind != SPRITE_KIND_BITMAP || !s->m_bitmaps || frame < 0 || frame >= s->m_frameCount ||
      frame >= s->m_bitmapCount)
    return nullptr;
  const CBitmap32* bitmap = s->m_bitmaps[frame];
  return bitmap && bitmap->valid ? bitmap : nullptr;
}

// Copies a bitmap into an RGBA image at column x, clipped to h rows and w columns
// (bitmaps keep blue, green, red, alpha; PNG rows want red first).
void CopyIntoImage(const CBitmap32* bitmap, uint8_t* image, int64_t imageWidth, int64_t x, int32_t w, int32_t h) {
  int32_t rows = std::min(h, bitmap->height), columns = std::min(w, bitmap->width);
  const auto* source = reinterpret_cast<const uint8_t*>(bitmap->pixels);
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t column = 0; column < columns; ++column) {
      const uint8_t* from = source + (size_t(row) * size_t(bitmap->width) + size_t(column)) * 4;
      uint8_t* to = image + (size_t(row) * size_t(imageWidth) + size_t(x + column)) * 4;
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
}

// A zero-filled image of width x height RGBA pixels, or null when its size cannot be
// made (non-positive, or more bytes than a PNG here may hold).
uint8_t* NewImage(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  if (width * height > kLargestImageBytes / 4) return nullptr;
  auto* image = static_cast<uint8_t*>(MEM_ALLOC(size_t(width * height * 4)));
  std::memset(image, 0, size_t(width * height * 4));
  return image;
}

RValue SpriteAdd(const char* file, int32_t frames, int32_t removeBackground, int32_t smooth, int32_t xorigin,
                 int32_t yorigin) {
  return SpriteHandle(StandIn_Sprite_Add(file, frames, removeBackground > 0, smooth > 0, xorigin, yorigin));
}

RValue SpriteAddExt(const char* file, int32_t frames, int32_t xorigin, int32_t yorigin, bool prefetch) {
  return SpriteHandle(StandIn_Sprite_AddExt(file, frames == 0 ? 1 : frames, xorigin, yorigin, prefetch));
}

// A region of a surface as a bitmap that keeps its alpha; null when there is none.
CBitmap32* SurfaceRegion(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h) {
  TBitmap* shot = GR_Surface_Screenshot_Part(surface, x, y, w, h);
  if (!shot) return nullptr;
  auto* bitmap = new CBitmap32(shot, false, false, 1);
  delete shot;
  if (bitmap->valid) return bitmap;
  delete bitmap;
  return nullptr;
}

void SpriteCreateFromSurface(const BuiltinCall& c) {
  BuiltinArgsAtLeast<9> padded(c.args, c.argc);
  const RValue* a = padded.Values();
  Value_AssignRef(c.result, REFTYPE_SPRITE, -1);
  int32_t surface = SurfaceArg(a, 0);
  int32_t x = Arg_GetInt32(a, 1), y = Arg_GetInt32(a, 2), w = Arg_GetInt32(a, 3), h = Arg_GetInt32(a, 4);
  bool removeBackground = Arg_GetInt32(a, 5) > 0, smooth = Arg_GetInt32(a, 6) > 0;
  int32_t xorigin = Arg_GetInt32(a, 7), yorigin = Arg_GetInt32(a, 8);
  if (w <= 0 || h <= 0) return;
  int32_t index = Sprite_AddEmpty(nullptr);
  Value_AssignRef(c.result, REFTYPE_SPRITE, index);
  CBitmap32* bitmap = SurfaceRegion(surface, x, y, w, h);
  if (!bitmap) return;
  StandIn_SetFromBitmap(Sprite_Get(index), bitmap, removeBackground, smooth, xorigin, yorigin);
  delete bitmap;
}

void SpriteAddFromSurface(CheckedSprite sprite, const RValue& surfaceValue, int32_t x, int32_t y, int32_t w,
                          int32_t h, int32_t removeBackground, int32_t smooth) {
  CSprite* s = Sprite_Get(sprite.index);
  if (!s) return;
  if (s->m_kind != SPRITE_KIND_BITMAP) {
    Error_Report("sprite_add_from_surface: not supported with vector sprites");
    return;
  }
  if (!s->m_bitmaps) {
    Error_Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    return;
  }
  CBitmap32* bitmap = SurfaceRegion(SurfaceArg(&surfaceValue, 0), x, y, w, h);
  if (!bitmap) return;
  StandIn_AddFrameFromBitmap(s, bitmap, removeBackground > 0, smooth > 0);
  delete bitmap;
  Instance_InvalidateSpriteBBoxes(sprite.index);
}

RValue SpriteReplace(CheckedSprite sprite, const char* file, int32_t frames, int32_t removeBackground,
                     int32_t smooth, int32_t xorigin, int32_t yorigin) {
  if (!Sprite_Exists(sprite.index)) return SpriteHandle(-1);
  int32_t outcome =
      StandIn_Sprite_Replace(sprite.index, file, frames, removeBackground > 0, smooth > 0, xorigin, yorigin);
  Instance_InvalidateSpriteBBoxes(sprite.index);
  return SpriteHandle(outcome);
}

RValue SpriteDuplicate(CheckedSprite sprite) {
  const CSprite* s = Sprite_Get(sprite.index);
  if (!s) return SpriteHandle(-1);
  if (IsVector(s)) {
    Error_Report("sprite_duplicate: not supported for vector sprites");
    return SpriteHandle(-1);
  }
  if (s->m_kind == SPRITE_KIND_SKELETAL) {
    Error_Report("sprite_duplicate: not supported for skeleton based sprites");
    return SpriteHandle(-1);
  }
  return SpriteHandle(Sprite_Duplicate(sprite.index));
}

// The checks sprite_assign and sprite_merge share, in their order; false after the error.
struct PairCheck {
  const char* missing;
  const char* name;
};

bool CheckPair(const PairCheck& check, const CSprite* destination, const CSprite* source) {
  if (!destination || !source) {
    Error_Report("%s", check.missing);
    return false;
  }
  if (IsVector(destination) || IsVector(source)) {
    Error_Report("%s: not supported for vector sprites - %s sprite is a vector sprite", check.name,
                 IsVector(destination) ? "destination" : "source");
    return false;
  }
  bool skeletalDestination = destination->m_kind == SPRITE_KIND_SKELETAL;
  if (skeletalDestination || source->m_kind == SPRITE_KIND_SKELETAL) {
    Error_Report("%s: not supported for skeleton based sprites - %s sprite is a skeleton sprite", check.name,
                 skeletalDestination ? "destination" : "source");
    return false;
  }
  return true;
}

constexpr PairCheck kAssign{"Cannot assign to or from non-existing sprite", "sprite_assign"};
constexpr PairCheck kMerge{"Cannot merge to or from non-existing sprite", "sprite_merge"};

void SpriteAssign(CheckedSprite destination, CheckedSprite source) {
  if (!CheckPair(kAssign, Sprite_Get(destination.index), Sprite_Get(source.index))) return;
  if (!Sprite_Assign(destination.index, source.index)) {
    Error_Report("Error assigning a sprite.");
    return;
  }
  Instance_InvalidateSpriteBBoxes(destination.index);
}

void SpriteMerge(CheckedSprite destination, CheckedSprite source) {
  CSprite* d = Sprite_Get(destination.index);
  CSprite* s = Sprite_Get(source.index);
  if (!CheckPair(kMerge, d, s)) return;
  d->Merge(s);
  Instance_InvalidateSpriteBBoxes(destination.index);
}

void SpriteSetAlphaFromSprite(CheckedSprite destination, CheckedSprite source) {
  CSprite* d = Sprite_Get(destination.index);
  CSprite* s = Sprite_Get(source.index);
  if (!d || !s) return;
  if (d->m_kind != SPRITE_KIND_BITMAP) {
    Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    return;
  }
  if (s->m_kind != SPRITE_KIND_BITMAP) {
    Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
                 "from is a vector sprite");
    return;
  }
  d->SetAlphaFromSprite(s);
}

// 1 deleted, 0 not deleted, -1 refused (no such sprite, or one of the game data).
double SpriteDelete(const BuiltinCall& c) {
  if (c.argc < 1) return -1;
  int32_t index = SpriteArg_Index(c.args, 0, true);
  if (!Sprite_Exists(index) || index < Sprite_GameDataCount()) return -1;
  return Sprite_Delete(index) ? 1 : 0;
}

void SpriteSave(CheckedSprite sprite, int32_t frame, const char* file) {
  const CSprite* s = Sprite_Get(sprite.index);
  if (!s) return;
  if (s->m_kind != SPRITE_KIND_BITMAP) {
    Error_Report("sprite_save: not supported for vector sprites");
    return;
  }
  const CBitmap32* bitmap = FrameBitmap(s, frame);
  uint8_t* image = bitmap ? NewImage(s->m_width, s->m_height) : nullptr;
  if (!image) {
    DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  CopyIntoImage(bitmap, image, s->m_width, 0, s->m_width, s->m_height);
  write_png_file(file, image, s->m_width, s->m_height, -1);
  MEM_FREE(image);
}

void SpriteSaveStrip(const BuiltinCall& c) {
  if (c.argc < 2) return;
  int32_t index = SpriteArg_Index(c.args, 0, true);
  const CSprite* s = Sprite_Get(index);
  const char* file = Arg_GetString(c.args, 1);
  if (!s || !file || !file[0]) return;
  if (s->m_kind != SPRITE_KIND_BITMAP) {
    Error_Report("sprite_save_strip: not supported for vector sprites");
    return;
  }
  if (s->m_frameCount <= 0) return;
  // Width x frames x height x 4 in 64 bits: a strip past what a PNG here holds is refused.
  int64_t width = int64_t(s->m_width) * s->m_frameCount;
  uint8_t* strip = NewImage(width, s->m_height);
  if (!strip) {
    DebugConsole->Output("sprite_save_strip() failed - strip of %lld x %d pixels is too large\n",
                         static_cast<long long>(width), s->m_height);
    return;
  }
  for (int64_t i = 0; i < width * s->m_height; ++i)
    strip[i * 4 + 3] = 0xFF; // opaque black behind the frames
  for (int32_t f = 0; f < s->m_frameCount; ++f) {
    const CBitmap32* bitmap = FrameBitmap(s, f);
    if (!bitmap) {
      DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
      MEM_FREE(strip);
      return;
    }
    CopyIntoImage(bitmap, strip, width, int64_t(f) * s->m_width, s->m_width, s->m_height);
  }
  write_png_file(file, strip, int32_t(width), s->m_height, -1);
  MEM_FREE(strip);
}

const BuiltinReg kSpriteFileRows[] = {
    {"sprite_set_alpha_from_sprite", 2, Builtin<&SpriteSetAlphaFromSprite>},
    {"sprite_add", 6, Builtin<&SpriteAdd>},
    {"sprite_add_ext", 5, Builtin<&SpriteAddExt>},
    {"sprite_create_from_surface", 9, Builtin<&SpriteCreateFromSurface>},
    {"sprite_add_from_surface", 8, Builtin<&SpriteAddFromSurface>},
    {"sprite_replace", 7, Builtin<&SpriteReplace>},
    {"sprite_save_strip", 2, Builtin<&SpriteSaveStrip>},
    {"sprite_delete", 1, Builtin<&SpriteDelete>},
    {"sprite_duplicate", 1, Builtin<&SpriteDuplicate>},
    {"sprite_assign", 2, Builtin<&SpriteAssign>},
    {"sprite_merge", 2, Builtin<&SpriteMerge>},
    {"sprite_save", 3, Builtin<&SpriteSave>},
};

} // namespace

const ResourceRows g_ResourceSpriteFileRows{kSpriteFileRows};
