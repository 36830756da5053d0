// GPU textures of the OpenGL device: a record keeps the size, the format code and the
// CPU copy of the pixels or an undecoded image; its GL texture is made lazily at
// preparation and can be dropped at any time, to be made again from the copy or image
// (so textures survive a lost device). Every record sits on one list, newest first.
// Main thread only.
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

// Resource flags: rendered to since the last resolve; has a multisampled texture.
constexpr uint32_t kResRendered = 0x1, kResMultisampled = 0x2;

struct GRTextureResources {
  uint32_t texture;     // GL texture name, the one sampled
  uint32_t target;      // its GL target: 2-D, or 2-D multisample for a multisampled depth texture
  uint32_t framebuffer; // render and depth targets: drawn into (on the multisampled texture if any)
  uint32_t msTexture;   // the multisampled colour texture of a render target, 0 when none
  uint32_t resolveFramebuffer; // on the texture: where a resolve lands
  int32_t width, height, levels, samples;
  uint32_t flags;
};

// What the creation calls tell the texture table.
struct GRTextureInfo {
  int32_t width, height, bitsPerPixel, mipCount, format;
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
  bool sizeReported; // the oversized-image message was shown for this texture
};

// Bytes per pixel of a format code (1 for block-compressed and unknown codes).
int32_t Surface_FormatBytesPerPixel(uint32_t format);
bool GR_Texture_IsBlockCompressed(uint32_t format);
// Bytes of a CPU copy of that size: block formats keep whole 4 x 4 blocks.
uint64_t GR_Texture_ByteSize(uint32_t format, int32_t width, int32_t height);

// Fills a zeroed record and links it at the head of the list.
GRTexture* GR_Texture_Init(GRTexture* texture, int32_t width, int32_t height, int32_t mipLimit);
GRTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags, uint32_t format);
// Frees the record, its CPU copy and its source image, unless that image lies in the
// game data or the built-in image table (Texture_DecodeImage hands the blob over).
void GR_Texture_Free(GRTexture* texture);
GRTexture* GR_Texture_ListHead();
// A texture of the given pixels: copied as they are with kTexCreateRawCopy (up to the
// copy's size), else through Graphics::CopySurface. Info may be null.
GRTexture* GR_Texture_CreateFromPixels(const void* pixels, uint64_t byteCount, int32_t width, int32_t height,
                                       GRTextureInfo* info, uint32_t format, uint32_t flags);
// A texture whose source is the image blob, sized from the image's header; null (the
// blob still the caller's) for an unknown kind of image. The texture takes the blob
// over: it must be a MemoryManager block, or lie in the game data or the built-in image
// table, which are never freed. The format argument is not used.
GRTexture* Texture_DecodeImage(const uint8_t* blob, uint32_t size, GRTextureInfo* info, uint32_t format,
                               bool allowScale);

namespace Graphics {
bool CopySurface(GRTexture* texture, int32_t width, int32_t height, const void* pixels, uint64_t byteCount,
                 uint32_t format);
}

// Makes the GL texture when it has none, or again when the mip mode asks for other
// levels (0 off, 1 on, 2 marked textures only, -1 no rule); given pixels replace the
// texture's own source. With resolve, a multisampled target drawn into is resolved.
void GR_Texture_Prepare(GRTexture* texture, bool resolve, int32_t mipMode, const uint8_t* pixels = nullptr,
                        int32_t width = 0, int32_t height = 0);
// Callers pass the mip mode applied on stage 0.
void GR_Texture_Prefetch(GRTexture* texture, int32_t mipMode);
void GR_Texture_UploadPixels(GRTexture* texture, const uint8_t* pixels, int32_t width, int32_t height,
                             int32_t mipMode);
// Drops the GPU copy (the targets forget the texture); the record and its pixels stay.
void GR_Texture_Flush(GRTexture* texture);
void GR_Texture_ReleaseGPU(GRTexture* texture);
void GR_Texture_ReleaseAllGPU();
// Re-uploads a rectangle of the CPU copy; false without a texture or a CPU copy.
bool GR_Texture_UpdateRegion(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);

// Region calls clip to the texture; an empty, negative or overflowing region touches
// nothing. Read buffers come zero-filled from the memory manager (the caller frees
// them) with texels outside the texture 0; null for such a region.
uint8_t* GR_Texture_ReadPixels(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* GR_Texture_ReadScreen(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* format);
void GR_Texture_WritePixels(const void* pixels, GRTexture* texture, int32_t x, int32_t y, int32_t width,
                            int32_t height);
// Depth as floats 0..1 from the low 24 bits of each texel; null for a texture that is not
// a single-sampled depth texture. Write takes width x height floats.
float* GR_Texture_ReadDepth(GRTexture* texture);
bool GR_Texture_WriteDepth(const float* values, GRTexture* texture);
// Copies a region of the source 1:1 into the bound target at (x, y).
void GR_Texture_CopyRegion(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx,
                           int32_t sy, int32_t width, int32_t height);
bool GR_Texture_IsFormatSupported(uint32_t format);

GRTexture* GR_Texture_Screen();
GRTexture* GR_Texture_White();
void GR_Texture_CreateScreen();
void GR_Texture_CreateWhite();
void GR_Texture_FreeScreenTextures();
void GR_Texture_RecreateScreenTextures();
void GR_Texture_RecreateScreenTexture();

// texture_debug_messages: above 0 uploads and flushes of group textures are printed,
// above 1 those of textures without a group too.
void GR_Texture_SetDebugLevel(int32_t level);
int32_t GR_Texture_DebugLevel();

// Frees every record (the device is gone or going).
void GLTexture_ResetState();
