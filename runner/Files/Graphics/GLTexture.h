// GPU textures of the OpenGL device: a record keeps the size, the format code and the
// CPU copy of the pixels; its GL texture is made lazily at preparation and can be
// dropped at any time, to be made again from the CPU copy (so textures survive a lost
// device). Every record sits on one list, newest first. Main thread only.
#pragma once

#include <cstdint>

// Texture format codes.
constexpr uint32_t kTexFormatBC1 = 1, kTexFormatBC1b = 2, kTexFormatBC2 = 3, kTexFormatBC2b = 4,
                   kTexFormatBC3 = 5, kTexFormatRGBA8 = 6, kTexFormatDepth = 8, kTexFormatR16F = 9,
                   kTexFormatR32F = 10, kTexFormatRGBA4 = 11, kTexFormatR8 = 12, kTexFormatRG8 = 13,
                   kTexFormatRGBA16F = 14, kTexFormatRGBA32F = 15, kTexFormatBC7 = 16;

// Record flags.
constexpr uint32_t kTexNoDownscale = 0x2, kTexMarkedMips = 0x10, kTexHasMips = 0x20, kTexMipsPossible = 0x40,
                   kTexUploaded = 0x80, kTexKeep = 0x100, kTexDepth = 0x200, kTexOwnMips = 0x400;
// Creation flags of GR_Texture_Create.
constexpr uint32_t kTexCreateTarget = 0x2, kTexCreateDepth = 0x4, kTexCreateMarkMips = 0x20,
                   kTexCreateKeep = 0x40, kTexCreateRawCopy = 0x80;

struct GRTextureResources {
  uint32_t texture;     // GL texture name
  uint32_t framebuffer; // render targets and read-back: a framebuffer on the texture
  int32_t width, height, levels;
};

struct GRTexture {
  uint32_t format;
  int32_t width, height;
  int32_t mipLimit;
  int32_t textureIndex;
  int32_t sampleCount;
  uint32_t flags;
  GRTextureResources* resources;
  uint8_t* pixels; // CPU copy, owned
  const uint8_t* image;
  uint32_t imageSize;
  GRTexture* next;
  // Bookkeeping for the texture table (start values -1, -1.0 and 1).
  int32_t groupIndex, pageIndex;
  float lastUsed;
  uint8_t loadable;
};

// Bytes per pixel of a format code (1 for block-compressed and unknown codes).
int32_t Surface_FormatBytesPerPixel(uint32_t format);
bool GR_Texture_IsBlockCompressed(uint32_t format);
// Bytes of a CPU copy of that size: block formats keep whole 4 x 4 blocks.
uint64_t GR_Texture_ByteSize(uint32_t format, int32_t width, int32_t height);

// Fills a zeroed record and links it at the head of the list.
GRTexture* GR_Texture_Init(GRTexture* texture, int32_t width, int32_t height, int32_t mipLimit);
GRTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags, uint32_t format);
void GR_Texture_Free(GRTexture* texture);
GRTexture* GR_Texture_ListHead();

namespace Graphics {
bool CopySurface(GRTexture* texture, int32_t width, int32_t height, const void* pixels, uint64_t byteCount,
                 uint32_t format);
}

// Makes the GL texture when it has none; mip mode -1: no mip rule.
void GR_Texture_Prepare(GRTexture* texture, bool resolve, int32_t mipMode);
void GR_Texture_ReleaseGPU(GRTexture* texture);
void GR_Texture_ReleaseAllGPU();
// A zero-filled buffer of width x height pixels from the memory manager (the caller
// frees it), texels outside the texture 0; null for an empty or oversized region.
uint8_t* GR_Texture_ReadPixels(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
bool GR_Texture_IsFormatSupported(uint32_t format);

GRTexture* GR_Texture_Screen();
GRTexture* GR_Texture_White();
void GR_Texture_FreeScreenTextures();
void GR_Texture_RecreateScreenTextures();

// Frees every record (the device is gone or going).
void GLTexture_ResetState();
