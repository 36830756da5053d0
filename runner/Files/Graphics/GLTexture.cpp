// GPU textures of the OpenGL device. Texture row 0 is the top row in GL as in the
// CPU copy (the device's clip control flips only the window copy), so pixels go up and
// come back without flipping. A record's GL objects are made at preparation only.
#include "Graphics/GLTexture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/RenderState.h"
#include "Platform/MemoryManager.h"

namespace {

struct FormatInfo {
  GLenum internal, format, type;
  int32_t bytesPerPixel;
  bool block;
};

FormatInfo FormatOf(uint32_t code) {
  switch (code) {
  case kTexFormatBC1:
  case kTexFormatBC1b: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 1, true};
  case kTexFormatBC2:
  case kTexFormatBC2b: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 1, true};
  case kTexFormatBC3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 1, true};
  case kTexFormatBC7: return {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, 1, true};
  case kTexFormatRGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
  case kTexFormatDepth: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false};
  case kTexFormatR16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false};
  case kTexFormatR32F: return {GL_R32F, GL_RED, GL_FLOAT, 4, false};
  case kTexFormatRGBA4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false};
  case kTexFormatR8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false};
  case kTexFormatRG8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false};
  case kTexFormatRGBA16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false};
  case kTexFormatRGBA32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
  default: return {0, 0, 0, 1, false};
  }
}

// The largest CPU copy or read-back buffer made for one texture.
constexpr uint64_t kMaxTextureBytes = uint64_t(1) << 32;

GRTexture* s_head = nullptr;
GRTexture* s_screen = nullptr;
GRTexture* s_white = nullptr;

void Unlink(GRTexture* texture) {
  for (GRTexture** link = &s_head; *link; link = &(*link)->next) {
    if (*link == texture) {
      *link = texture->next;
      return;
    }
  }
}

void SetupTexture(GRTexture* t) {
  FormatInfo f = FormatOf(t->format);
  if (f.internal == 0 || t->width < 1 || t->height < 1) return;
  auto* r = new GRTextureResources{};
  r->width = t->width;
  r->height = t->height;
  r->levels = 1;
  glGenTextures(1, &r->texture);
  glBindTexture(GL_TEXTURE_2D, r->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  bool depth = (t->flags & kTexDepth) != 0;
  if (f.block) {
    // The copy keeps 16 bytes a block; BC1 blocks are 8 of them, so it holds enough.
    uint64_t blocks = uint64_t((t->width + 3) / 4) * uint64_t((t->height + 3) / 4);
    GLsizei bytes = GLsizei(blocks * (f.internal == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16));
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, f.internal, t->width, t->height, 0, bytes, t->pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), t->width, t->height, 0, f.format, f.type, t->pixels);
  }
  GR_GL_CHECK("GR_D3D_Device->CreateTexture2D");
  if (!t->pixels && !f.block) {
    // A render target or depth texture: a framebuffer draws into it.
    glGenFramebuffers(1, &r->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                           GL_TEXTURE_2D, r->texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GR_GL_CHECK("GR_D3D_Device->CreateRenderTargetView");
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  t->resources = r;
  t->flags |= kTexUploaded;
}

} // namespace

int32_t Surface_FormatBytesPerPixel(uint32_t format) { return FormatOf(format).bytesPerPixel; }
bool GR_Texture_IsBlockCompressed(uint32_t format) { return FormatOf(format).block; }

uint64_t GR_Texture_ByteSize(uint32_t format, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  // Whole 4 x 4 blocks of 16 bytes both ways: a partial last block row is still a row.
  if (GR_Texture_IsBlockCompressed(format)) return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * 16;
  return uint64_t(Surface_FormatBytesPerPixel(format)) * uint64_t(width) * uint64_t(height);
}

GRTexture* GR_Texture_ListHead() { return s_head; }

GRTexture* GR_Texture_Init(GRTexture* t, int32_t width, int32_t height, int32_t mipLimit) {
  t->width = width;
  t->height = height;
  t->mipLimit = mipLimit;
  t->textureIndex = -1;
  t->sampleCount = 1;
  t->flags = 0;
  t->resources = nullptr;
  t->pixels = nullptr;
  t->image = nullptr;
  t->imageSize = 0;
  t->groupIndex = -1;
  t->pageIndex = -1;
  t->lastUsed = -1.0f;
  t->loadable = 1;
  t->next = s_head;
  s_head = t;
  return t;
}

GRTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags, uint32_t format) {
  auto* t = new GRTexture{};
  t->format = format;
  if (width <= 0 || height <= 0) return GR_Texture_Init(t, 0, 0, 0);
  if (flags & kTexCreateTarget) {
    GR_Texture_Init(t, width, height, 0);
  } else if (flags & kTexCreateDepth) {
    GR_Texture_Init(t, width, height, 0);
    t->flags |= kTexDepth;
  } else {
    int32_t max = GR_D3D_State().maxTextureSize;
    GR_Texture_Init(t, std::min(width, max), std::min(height, max), mipLimit);
    // The copy has the given size; clamping only limits what goes to the GPU.
    uint64_t bytes = GR_Texture_ByteSize(format, width, height);
    if (bytes <= kMaxTextureBytes) t->pixels = static_cast<uint8_t*>(MEM_ALLOC(bytes));
  }
  if (flags & kTexCreateMarkMips) t->flags |= kTexMarkedMips;
  if (flags & kTexCreateKeep) t->flags |= kTexKeep;
  return t;
}

void GR_Texture_Free(GRTexture* t) {
  if (!t || !GLTargets_Forget(t)) return;
  RenderStateManager::ForgetTexture(t);
  VertexBuilder_ForgetTexture(t);
  GR_Texture_ReleaseGPU(t);
  MEM_FREE(t->pixels);
  Unlink(t);
  if (t == s_screen) s_screen = nullptr;
  if (t == s_white) s_white = nullptr;
  delete t;
}

bool Graphics::CopySurface(GRTexture* t, int32_t w, int32_t h, const void* pixels, uint64_t byteCount,
                           uint32_t format) {
  int32_t W = t->width, H = t->height;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || !t->pixels) return true;
  if (format != t->format) {
    DebugConsole->Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
    return false;
  }
  uint64_t b = uint64_t(Surface_FormatBytesPerPixel(format));
  int32_t rows = std::min(H, h), cols = std::min(W, w);
  if (byteCount < b * uint64_t(rows) * uint64_t(w)) {
    DebugConsole->Output("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    return false;
  }
  const auto* src = static_cast<const uint8_t*>(pixels);
  uint8_t* dst = t->pixels;
  uint64_t dstPitch = b * uint64_t(W), srcPitch = b * uint64_t(w);
  for (int32_t y = 0; y < rows; ++y) memcpy(dst + y * dstPitch, src + y * srcPitch, size_t(b * cols));
  // Repeat the last column and row into the border so filtering at the image's edge
  // does not pick up the texture's unused part. Only rows and pixels that were copied
  // are repeated: the image may be larger than the texture.
  if (w < W)
    for (int32_t y = 0; y < rows; ++y) memcpy(dst + y * dstPitch + w * b, dst + y * dstPitch + (w - 1) * b, size_t(b));
  if (h < H) memcpy(dst + h * dstPitch, dst + (h - 1) * dstPitch, size_t(b * cols));
  if (w < W && h < H) memcpy(dst + h * dstPitch + w * b, dst + (h - 1) * dstPitch + (w - 1) * b, size_t(b));
  if (t->resources) {
    FormatInfo f = FormatOf(format);
    glBindTexture(GL_TEXTURE_2D, t->resources->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, f.format, f.type, t->pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    GR_GL_CHECK("GR_D3D_Context->UpdateSubresource");
  }
  return true;
}

void GR_Texture_Prepare(GRTexture* t, bool, int32_t) {
  if (!t || t->resources || !GR_D3D_State().deviceExists) return;
  SetupTexture(t);
}

void GR_Texture_ReleaseGPU(GRTexture* t) {
  if (!t || !t->resources) return;
  t->flags &= ~kTexUploaded;
  if (GR_D3D_State().deviceExists) {
    if (t->resources->framebuffer) glDeleteFramebuffers(1, &t->resources->framebuffer);
    glDeleteTextures(1, &t->resources->texture);
  }
  delete t->resources;
  t->resources = nullptr;
}

void GR_Texture_ReleaseAllGPU() {
  for (GRTexture* t = s_head; t; t = t->next) GR_Texture_ReleaseGPU(t);
}

uint8_t* GR_Texture_ReadPixels(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!t || w <= 0 || h <= 0) return nullptr;
  int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  int64_t cw = int64_t(x) + w > t->width ? t->width - x0 : w + std::min(x, 0);
  int64_t ch = int64_t(y) + h > t->height ? t->height - y0 : h + std::min(y, 0);
  if (cw <= 0 || ch <= 0) return nullptr;
  FormatInfo f = FormatOf(t->format);
  uint64_t b = uint64_t(f.bytesPerPixel);
  uint64_t bytes = b * uint64_t(w) * uint64_t(h);
  if (f.block || f.internal == 0 || bytes > kMaxTextureBytes) return nullptr;
  GR_Texture_Prepare(t, true, -1);
  if (!t->resources) return nullptr;
  // The whole level comes back and the box is cut from it.
  uint64_t levelPitch = b * uint64_t(t->width);
  auto* level = static_cast<uint8_t*>(MEM_ALLOC(levelPitch * uint64_t(t->height)));
  auto* out = static_cast<uint8_t*>(MEM_ALLOC(bytes));
  glBindTexture(GL_TEXTURE_2D, t->resources->texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, f.format, f.type, level);
  glBindTexture(GL_TEXTURE_2D, 0);
  GR_GL_CHECK("GR_D3D_Context->Map");
  uint64_t outX = x < 0 ? uint64_t(-int64_t(x)) : 0, outY = y < 0 ? uint64_t(-int64_t(y)) : 0;
  for (int64_t i = 0; i < ch; ++i)
    memcpy(out + ((outY + i) * uint64_t(w) + outX) * b, level + (y0 + i) * levelPitch + x0 * b, size_t(cw * b));
  MEM_FREE(level);
  return out;
}

bool GR_Texture_IsFormatSupported(uint32_t format) {
  FormatInfo f = FormatOf(format);
  if (!GR_D3D_State().deviceReady) {
    switch (format) {
    case 6: case 9: case 10: case 12: case 13: case 14: case 15: return true;
    default: return false;
    }
  }
  if (f.internal == 0 || f.block || format == kTexFormatDepth) return false;
  // A surface format must render: a small target of it must make a complete framebuffer.
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), 4, 4, 0, f.format, f.type, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  while (glGetError() != GL_NO_ERROR) {
  }
  return complete;
}

GRTexture* GR_Texture_Screen() { return s_screen; }
GRTexture* GR_Texture_White() { return s_white; }

void GR_Texture_FreeScreenTextures() {
  // Each is forgotten as it goes, so a second release finds nothing to free.
  GR_Texture_Free(s_screen);
  GR_Texture_Free(s_white);
}

void GR_Texture_RecreateScreenTextures() {
  GR_Texture_FreeScreenTextures();
  s_white = GR_Texture_Create(16, 16, 1, 0, kTexFormatRGBA8);
  uint8_t white[1024];
  memset(white, 0xFF, sizeof white);
  Graphics::CopySurface(s_white, 16, 16, white, sizeof white, kTexFormatRGBA8);
  const GRDeviceState& d = GR_D3D_State();
  s_screen = GR_Texture_Create(std::max(d.windowWidth, 1), std::max(d.windowHeight, 1), 0,
                               kTexCreateTarget | kTexCreateDepth | kTexCreateKeep, kTexFormatRGBA8);
  GR_Texture_Prepare(s_screen, false, -1);
}

void GLTexture_ResetState() {
  GLTargets_ResetState(); // no texture is a target, so every one can go
  s_screen = s_white = nullptr;
  while (s_head) GR_Texture_Free(s_head);
}
