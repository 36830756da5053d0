// The texture table: every drawable texture is a slot addressed by a small index (a
// game-data page, a surface, a glyph sheet, an image made at run time), and frames name
// a rectangle of a page through a TexturePageEntry. Indices of game-data pages stay
// valid for the whole run; run-time slots are given back when unloaded and reused
// lowest first. Script texture values that are not slot indices are taken as entry
// addresses only when the runner made that entry. Main thread only.
#pragma once

#include <cstdint>

#include "Base/DataReader.h"
#include "Graphics/GLTexture.h"

struct CTexture {
  GRTexture* texture; // null while the slot has no GPU copy
  int16_t width, height;
  float invGPUWidth, invGPUHeight;
  int16_t gpuWidth, gpuHeight;
  int32_t mipCount;
  int32_t fileNumber; // position among the game data's pages; -1 for run-time textures
  int32_t numberInGroup;
  int32_t groupIndex; // -1 for none
  int32_t loadError;  // -1 when loading failed
  uint8_t valid;
  uint8_t borrowed; // texture points at another slot's GPU texture (a fallback)
  uint8_t internal; // belongs to an "__KX__" group: loads even when implicit loading is off

  bool HasOwnTexture() const { return texture && !borrowed; }
};

// A frame's rectangle on a page: 22 bytes of little-endian i16 as stored in the game
// data, used in place (so it may sit at any byte offset).
struct __attribute__((packed)) TexturePageEntry {
  int16_t x, y, width, height;                         // on the page
  int16_t targetX, targetY, targetWidth, targetHeight; // inside the frame
  int16_t boundingWidth, boundingHeight;               // the whole frame
  int16_t texture;                                     // the page's texture index
};
static_assert(sizeof(TexturePageEntry) == 22, "the game data's entry layout");

// Slots.
int32_t Texture_AllocSlot();
int32_t Texture_Count();
CTexture* Texture_GetIfValid(int32_t index);

// Creation; each returns the new slot's index (-1 where noted).
// A game-data page: with a blob the image's header sizes the slot and the decode waits
// for first use; without one (an external page) the slot is 1 x 1 with no GPU texture.
// flag: the page record's bit 0 (allow the image to be scaled down).
int32_t Texture_CreateFromData(const uint8_t* blob, uint32_t size, bool flag);
// Raw pixels when size is width x height x the format's bytes per pixel (or flags has
// 0x80; copied), else an encoded image, which the texture takes over as
// Texture_DecodeImage does. -1 when no texture can be made of them.
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, uint32_t size,
                                 uint32_t format, uint32_t flags);
// An encoded image, taken over as Texture_DecodeImage does; -1 for an unknown image.
int32_t Texture_CreateFromImage(const uint8_t* blob, uint32_t size);
// White pixels with the given alpha bytes (font glyph sheets); -1 on failure.
int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha);
int32_t Texture_CreateBlank(int32_t width, int32_t height, bool renderTarget, bool withDepth,
                            uint32_t format);

// Access. A slot without its own GPU texture is loaded through the texture load manager
// (through its dynamic group when viaGroup) unless implicit loading is off and neither
// force nor the slot's internal flag asks for it. Texture_Get lends a slot that is not
// drawable yet the game's "fallbacktexture" image meanwhile (borrowed).
bool Texture_EnsureLoaded(int32_t index, bool assumeReady, bool force, bool synchronous, bool viaGroup);
CTexture* Texture_Get(int32_t index, bool assumeReady, bool force, bool synchronous, bool viaGroup);
GRTexture* Texture_GetGPUTexture(int32_t index);
bool Texture_IsFormatSupported(uint32_t format);

// Script texture values: the slot index they name, or -1 for none. A valid slot index
// is taken as it is; a value at or above the slot count names the page of the entry at
// that address when the runner knows the entry; anything else names no texture.
int32_t Texture_FromValue(int64_t value);
// The part of the GPU texture the image covers (texture_get_width / _height); 1 for -1,
// for values naming no texture and for slots that cannot be fetched.
float Texture_GetUsedWidth(int64_t value);
float Texture_GetUsedHeight(int64_t value);

// Entries the runner made (the TPAG chunk's; sprites add theirs): only these may be
// reached through a script value.
void TexturePageEntry_Register(const TexturePageEntry* entry);
void TexturePageEntry_Unregister(const TexturePageEntry* entry);
const TexturePageEntry* TexturePageEntry_FromValue(int64_t value);

// Life cycle.
void Texture_Unload(int32_t index);
void Texture_FlushAll(bool all);
void Texture_FreeAll();
// Frees the slot records without GPU work (the device is new or gone).
void Texture_ClearTable();
// Frees every slot's own GPU texture, the slots and the known entries: the table as a
// fresh process has it. Runs while the device that made the textures still exists.
void TextureTable_ResetState();

// The game data's embedded images (EMBI): names and entries in the loaded image.
struct EmbeddedImage {
  const char* name;
  const TexturePageEntry* entry;
};
// A version other than 1 leaves the table empty (true); bad offsets fail after a report.
bool EmbeddedImages_Load(const GameDataChunk& chunk);
// With partial, the first whose name contains name; else the first named exactly so.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial);
// After every chunk is read: the first image whose name contains "fallbacktexture".
void EmbeddedImages_FindFallback();
// Forgets the table (the game data that holds it is going).
void EmbeddedImages_Free();
