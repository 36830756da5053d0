// GPU textures of the OpenGL device. Texture row 0 is the top row in GL as in the
// CPU copy (the device's clip control flips only the window copy), so pixels go up and
// come back without flipping. A record's GL objects are made at preparation only, and
// its image is decoded then: every size read from an image is checked against the blob.
#include "Graphics/GLTexture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Base/GameHeader.h"
#include "Base/SharedRunnerBlock.h"
#include "Code/MessageBox.h"
#include "Debug/Console.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Sprite/ImageCodecs.h"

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

// Bytes of one level as GL takes it: BC1 blocks are 8 bytes, the others 16.
uint64_t LevelBytes(const FormatInfo& f, int32_t w, int32_t h) {
  if (!f.block) return uint64_t(f.bytesPerPixel) * uint64_t(w) * uint64_t(h);
  uint64_t blocks = uint64_t((w + 3) / 4) * uint64_t((h + 3) / 4);
  return blocks * (f.internal == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16);
}

// The largest CPU copy or read-back buffer made for one texture.
constexpr uint64_t kMaxTextureBytes = uint64_t(1) << 32;
// Images wider or taller than this are refused at preparation.
constexpr int32_t kMaxImageSide = 16384;

GRTexture* s_head = nullptr;
GRTexture* s_screen = nullptr;
GRTexture* s_white = nullptr;
int32_t s_debugLevel = 0; // texture_debug_messages

// A texture was uploaded or its GPU copy dropped: the debug line, and its group's state.
void UploadStateChanged(const GRTexture* t, const char* what) {
  const CTexture* slot = t->textureIndex >= 0 ? Texture_GetIfValid(t->textureIndex) : nullptr;
  const CTextureGroup* group = slot ? TextureGroup_Get(slot->groupIndex) : nullptr;
  if (group && s_debugLevel > 0)
    DebugConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                         group->name.c_str(), t->textureIndex, t->width, t->height);
  else if (!group && s_debugLevel > 1)
    DebugConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, t->textureIndex,
                         t->width, t->height);
  if (slot && slot->texture == t) TextureGroup_UpdateStateOfTexture(t->textureIndex);
}

void Unlink(GRTexture* texture) {
  for (GRTexture** link = &s_head; *link; link = &(*link)->next) {
    if (*link == texture) {
      *link = texture->next;
      return;
    }
  }
}

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

enum class ImageKind { Unknown, Raw, PNG, GIF, Qoif, JPEG, DDS };

ImageKind KindOf(const uint8_t* blob, uint32_t size) {
  if (!blob || size < 4) return ImageKind::Unknown;
  if (memcmp(blob, "RAW ", 4) == 0) return ImageKind::Raw;
  if (blob[0] == 0x89 && memcmp(blob + 1, "PNG", 3) == 0) return ImageKind::PNG;
  if (memcmp(blob, "GIF8", 4) == 0) return ImageKind::GIF;
  if (memcmp(blob, "fioq", 4) == 0 || memcmp(blob, "2zoq", 4) == 0) return ImageKind::Qoif;
  if (blob[0] == 0xFF && blob[1] == 0xD8 && blob[2] == 0xFF) return ImageKind::JPEG;
  if (memcmp(blob, "DDS ", 4) == 0) return ImageKind::DDS;
  return ImageKind::Unknown;
}

// A "RAW " image: 16 bytes of header (magic, width, height, format word), then pixels,
// all of which must lie in the blob.
struct RawHeader {
  int32_t width, height;
  uint32_t format;
};

bool ReadRaw(const uint8_t* blob, uint32_t size, RawHeader* raw) {
  if (size < 16) return false;
  uint32_t w = ReadU32(blob + 4), h = ReadU32(blob + 8);
  raw->format = ReadU32(blob + 12) == 1 ? kTexFormatRGBA4 : kTexFormatRGBA8;
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  uint64_t bytes = uint64_t(w) * uint64_t(h) * uint64_t(Surface_FormatBytesPerPixel(raw->format));
  if (bytes > uint64_t(size) - 16) return false;
  raw->width = int32_t(w), raw->height = int32_t(h);
  return true;
}

// A DDS file: the 128-byte header (and the 20-byte "DX10" one), then the block data of
// every level, all of which must lie in the blob.
struct DDSHeader {
  int32_t width, height, mipCount;
  uint32_t format;
  uint32_t payload; // offset of level 0
};

bool ReadDDS(const uint8_t* blob, uint32_t size, DDSHeader* dds) {
  if (size < 128 || ReadU32(blob + 4) != 124 || ReadU32(blob + 76) != 32 || ReadU32(blob + 80) != 4) return false;
  uint32_t h = ReadU32(blob + 12), w = ReadU32(blob + 16), mips = ReadU32(blob + 28);
  uint32_t fourCC = ReadU32(blob + 84);
  dds->payload = 128;
  if (fourCC == ReadU32(reinterpret_cast<const uint8_t*>("DXT5"))) {
    dds->format = kTexFormatBC3;
  } else if (fourCC == 0xFFFFFFFFu) {
    dds->format = 17;
  } else if (fourCC == ReadU32(reinterpret_cast<const uint8_t*>("DX10"))) {
    if (size < 148) return false;
    dds->format = ReadU32(blob + 128) == 98 ? kTexFormatBC7 : 0;
    dds->payload = 148;
  } else {
    return false;
  }
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  dds->width = int32_t(w), dds->height = int32_t(h);
  dds->mipCount = mips == 0 ? 1 : int32_t(std::min(mips, 32u));
  FormatInfo f = FormatOf(dds->format);
  if (!f.block) return true; // nothing can be uploaded from it: there is nothing to check
  // Each level halves the last (rounded up); a chain longer than the halvings to 1 x 1
  // or than the blob is refused.
  uint64_t total = 0;
  int32_t lw = dds->width, lh = dds->height;
  for (int32_t level = 0; level < dds->mipCount; ++level) {
    if (level > 0 && lw == 1 && lh == 1) return false;
    if (level > 0) lw = (lw + 1) / 2, lh = (lh + 1) / 2;
    total += LevelBytes(f, lw, lh);
  }
  return total <= uint64_t(size) - dds->payload;
}

// The pixels a GL texture is made from and who frees them.
struct Source {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  enum Owner { Borrowed, PNG, Owned } owner = Borrowed;
};

void ReleaseSource(Source& src) {
  if (src.owner == Source::PNG) PNG_ReleaseDecoded();
  if (src.owner == Source::Owned) MEM_FREE(const_cast<uint8_t*>(src.pixels));
  src = Source{};
}

// Decodes the texture's source image by its magic; raw pixels and DDS blocks are used
// in place. An image that fails gives no pixels.
Source DecodeSource(const GRTexture* t) {
  Source src;
  const uint8_t* blob = t->image;
  uint32_t size = t->imageSize;
  int32_t w = -1, h = -1;
  switch (KindOf(blob, size)) {
  case ImageKind::Raw: {
    RawHeader raw;
    if (ReadRaw(blob, size, &raw)) src = {blob + 16, raw.width, raw.height, Source::Borrowed};
    return src;
  }
  case ImageKind::DDS: {
    DDSHeader dds;
    if (ReadDDS(blob, size, &dds)) src = {blob + dds.payload, dds.width, dds.height, Source::Borrowed};
    return src;
  }
  case ImageKind::PNG:
    src.pixels = PNG_Decode(blob, size, &w, &h, !(t->flags & kTexNoDownscale));
    src.owner = Source::PNG;
    break;
  case ImageKind::GIF:
    src.pixels = GIF_Decode(blob, size, &w, &h, false);
    src.owner = Source::Owned;
    break;
  case ImageKind::Qoif:
    src.pixels = Qoif_Decode(blob, size, &w, &h);
    src.owner = Source::Owned;
    break;
  case ImageKind::JPEG:
    src.pixels = JPEG_Decode(blob, size, &w, &h);
    src.owner = Source::Owned;
    break;
  case ImageKind::Unknown: return src;
  }
  if (!src.pixels || w < 1 || h < 1) {
    ReleaseSource(src);
    return src;
  }
  src.width = w, src.height = h;
  return src;
}

// The next level of an rgba8 image: 2 x 2 boxes, or pairs once a side is one texel;
// every channel is averaged on its own and the sum truncated.
void HalveRGBA8(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int32_t nw, int32_t nh) {
  for (int32_t y = 0; y < nh; ++y)
    for (int32_t x = 0; x < nw; ++x)
      for (int32_t c = 0; c < 4; ++c) {
        uint32_t sum;
        int shift;
        if (w == 1 || h == 1) {
          // One row or one column: the pair along the longer side.
          int32_t i = w == 1 ? 2 * y : 2 * x;
          int32_t j = std::min(i + 1, std::max(w, h) - 1);
          sum = uint32_t(src[size_t(i) * 4 + c]) + src[size_t(j) * 4 + c];
          shift = 1;
        } else {
          const uint8_t* a = src + (size_t(2 * y) * size_t(w) + size_t(2 * x)) * 4 + c;
          sum = uint32_t(a[0]) + a[4] + a[size_t(w) * 4] + a[size_t(w) * 4 + 4];
          shift = 2;
        }
        dst[(size_t(y) * size_t(nw) + size_t(x)) * 4 + c] = uint8_t(sum >> shift);
      }
}

int32_t FullChainLevels(int32_t w, int32_t h) {
  int32_t levels = 1;
  for (int32_t side = std::max(w, h); side > 1; side /= 2) ++levels;
  return levels;
}

// The multisample count a new target of that format gets, 1 for none.
int32_t TargetSamples(GLenum internal) {
  int32_t count = GR_D3D_State().multisampleCount;
  return count > 0 && GR_D3D_SamplesSupported(internal, count) ? count : 1;
}

GLuint MakeFramebuffer(GLenum attachment, GLenum target, GLuint texture) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture, 0);
  return framebuffer;
}

// Keeps the framebuffer bindings and the scissor test across a copy of our own.
struct SavedBindings {
  GLint draw = 0, read = 0;
  GLboolean scissor = GL_FALSE;
  SavedBindings() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
  }
  ~SavedBindings() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
  }
};

// A render or depth target: no pixels of its own; multisampled when the device's count
// is set and the format takes it.
void SetupTarget(GRTexture* t, GRTextureResources* r, const FormatInfo& f, bool depth) {
  SavedBindings saved;
  int32_t samples = TargetSamples(f.internal);
  t->sampleCount = samples;
  r->samples = samples;
  if (depth && samples > 1) {
    r->target = GL_TEXTURE_2D_MULTISAMPLE;
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, r->texture);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, f.internal, t->width, t->height, GL_TRUE);
    GR_RestoreStageZeroBinding();
    r->flags |= kResMultisampled;
  } else {
    glBindTexture(GL_TEXTURE_2D, r->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), t->width, t->height, 0, f.format, f.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    GR_RestoreStageZeroBinding();
  }
  GR_GL_CHECK("GR_D3D_Device->CreateTexture2D");
  GLenum attachment = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
  if (!depth && samples > 1) {
    glGenTextures(1, &r->msTexture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, r->msTexture);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, f.internal, t->width, t->height, GL_TRUE);
    GR_RestoreStageZeroBinding();
    GR_GL_CHECK("GR_D3D_Device->CreateTexture2D");
    r->flags |= kResMultisampled;
    r->framebuffer = MakeFramebuffer(attachment, GL_TEXTURE_2D_MULTISAMPLE, r->msTexture);
    r->resolveFramebuffer = MakeFramebuffer(attachment, GL_TEXTURE_2D, r->texture);
  } else {
    r->framebuffer = MakeFramebuffer(attachment, r->target, r->texture);
  }
  GR_GL_CHECK(depth ? "GR_D3D_Device->CreateDepthStencilView" : "GR_D3D_Device->CreateRenderTargetView");
}

// Uploads the levels of a texture with pixels: generated box-filtered levels for rgba8,
// or the image's own chain of blocks.
void UploadLevels(GRTexture* t, GRTextureResources* r, const FormatInfo& f, const Source& src, int32_t levels) {
  glBindTexture(GL_TEXTURE_2D, r->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  int32_t w = src.width, h = src.height;
  if (f.block) {
    const uint8_t* level = src.pixels;
    for (int32_t i = 0; i < levels; ++i) {
      if (i > 0) w = (w + 1) / 2, h = (h + 1) / 2;
      uint64_t bytes = LevelBytes(f, w, h);
      glCompressedTexImage2D(GL_TEXTURE_2D, i, f.internal, w, h, 0, GLsizei(bytes), level);
      level += bytes;
    }
    if (levels > 1) t->flags |= kTexHasMips;
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), w, h, 0, f.format, f.type, src.pixels);
    if (levels > 1) {
      // Each level from the one before; two buffers swap roles.
      const uint8_t* previous = src.pixels;
      uint8_t* buffers[2] = {static_cast<uint8_t*>(MEM_ALLOC(uint64_t(std::max(w / 2, 1)) * std::max(h / 2, 1) * 4)),
                             nullptr};
      for (int32_t i = 1; i < levels && (w > 1 || h > 1); ++i) {
        int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        uint8_t*& next = buffers[(i - 1) & 1];
        if (!next) next = static_cast<uint8_t*>(MEM_ALLOC(uint64_t(nw) * uint64_t(nh) * 4));
        HalveRGBA8(previous, w, h, next, nw, nh);
        glTexImage2D(GL_TEXTURE_2D, i, GLint(f.internal), nw, nh, 0, f.format, f.type, next);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, i);
        r->levels = i + 1;
        previous = next, w = nw, h = nh;
      }
      MEM_FREE(buffers[0]);
      MEM_FREE(buffers[1]);
      t->flags |= kTexHasMips;
    }
  }
  GR_RestoreStageZeroBinding();
  GR_GL_CHECK("GR_D3D_Device->CreateTexture2D");
}

// Makes the GL objects of a texture from its source (or the given pixels).
void SetupTexture(GRTexture* t, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height) {
  t->flags &= ~kTexHasMips;
  Source src;
  if (pixels) {
    src = {pixels, width, height, Source::Borrowed};
  } else if (t->image) {
    src = DecodeSource(t);
  } else if (t->pixels) {
    src = {t->pixels, t->width, t->height, Source::Borrowed};
  }
  if (src.width > kMaxImageSide || src.height > kMaxImageSide) {
    // Shown once: preparation is tried again at every bind.
    if (!t->sizeReported) {
      char text[256];
      snprintf(text, sizeof text,
               "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum "
               "allowable dimension (%d)\n",
               t->width, t->height, kMaxImageSide);
      ShowMessageBox(text);
      t->sizeReported = true;
    }
    ReleaseSource(src);
    return;
  }
  bool depth = (t->flags & kTexDepth) != 0;
  FormatInfo f = FormatOf(depth ? kTexFormatDepth : t->format);
  if (f.internal == 0 || t->width < 1 || t->height < 1) {
    ReleaseSource(src);
    return;
  }
  if (t->format == kTexFormatRGBA8 && src.pixels) t->flags |= kTexMipsPossible;
  int32_t levels = 1;
  if ((t->flags & kTexMipsPossible) && (mipMode == 1 || (mipMode == 2 && (t->flags & kTexMarkedMips)))) {
    levels = FullChainLevels(src.width, src.height);
    if (t->mipLimit > 0) levels = std::min(levels, t->mipLimit + 1);
  }
  if (t->flags & kTexOwnMips) levels = std::max(t->mipLimit, 1);

  auto* r = new GRTextureResources{};
  r->target = GL_TEXTURE_2D;
  r->width = src.pixels ? src.width : t->width;
  r->height = src.pixels ? src.height : t->height;
  r->levels = levels;
  r->samples = 1;
  glGenTextures(1, &r->texture);
  if (!src.pixels && !t->image) {
    SetupTarget(t, r, f, depth);
  } else if (src.pixels) {
    UploadLevels(t, r, f, src, levels);
  } else {
    // An image that could not be decoded: an empty texture of the texture's size.
    glBindTexture(GL_TEXTURE_2D, r->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (!f.block) glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), t->width, t->height, 0, f.format, f.type, nullptr);
    GR_RestoreStageZeroBinding();
    GR_GL_CHECK("GR_D3D_Device->CreateTexture2D");
  }
  ReleaseSource(src);
  t->resources = r;
  if (!(t->flags & kTexUploaded)) {
    t->flags |= kTexUploaded;
    UploadStateChanged(t, "unpacked");
  }
}

// Whether the GL copy has other levels than the mip mode asks for.
bool WantsOtherLevels(uint32_t flags, int32_t mipMode) {
  bool has = (flags & kTexHasMips) != 0;
  switch (mipMode) {
  case 0: return has;
  case 1: return (flags & kTexMipsPossible) && !has;
  case 2: return ((flags & kTexMarkedMips) && !has) || (has && !(flags & (kTexMarkedMips | kTexOwnMips)));
  default: return false;
  }
}

void Resolve(GRTextureResources* r) {
  SavedBindings saved;
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r->resolveFramebuffer);
  glBlitFramebuffer(0, 0, r->width, r->height, 0, 0, r->width, r->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  GR_GL_CHECK("GR_D3D_Context->ResolveSubresource");
  r->flags &= ~kResRendered;
}

// A region clipped to a texture: the texel box and where it sits in the caller's region.
struct Clip {
  int64_t x0, y0, width, height; // in the texture
  int64_t outX, outY;            // in the region
};

bool ClipRegion(int32_t W, int32_t H, int32_t x, int32_t y, int32_t w, int32_t h, Clip* c) {
  if (w <= 0 || h <= 0) return false;
  c->x0 = std::max<int64_t>(x, 0), c->y0 = std::max<int64_t>(y, 0);
  c->width = std::min<int64_t>(int64_t(x) + w, W) - c->x0;
  c->height = std::min<int64_t>(int64_t(y) + h, H) - c->y0;
  c->outX = c->x0 - x, c->outY = c->y0 - y;
  return c->width > 0 && c->height > 0;
}

// The unpack rows of a region inside a larger buffer of rowLength texels.
void SetUnpackRegion(int64_t rowLength, int64_t skipX, int64_t skipY) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowLength));
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, GLint(skipX));
  glPixelStorei(GL_UNPACK_SKIP_ROWS, GLint(skipY));
}

void UploadBox(GRTexture* t, const Clip& c, const void* pixels, int64_t rowLength, int64_t skipX, int64_t skipY) {
  FormatInfo f = FormatOf(t->format);
  glBindTexture(GL_TEXTURE_2D, t->resources->texture);
  SetUnpackRegion(rowLength, skipX, skipY);
  glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(c.x0), GLint(c.y0), GLsizei(c.width), GLsizei(c.height), f.format, f.type,
                  pixels);
  SetUnpackRegion(0, 0, 0);
  GR_RestoreStageZeroBinding();
  GR_GL_CHECK("GR_D3D_Context->UpdateSubresource");
}

// A single-sampled depth texture with its GL copy.
bool PreparedDepth(GRTexture* t) {
  if (!t || !(t->flags & kTexDepth) || t->sampleCount > 1) return false;
  GR_Texture_Prepare(t, true, -1);
  return t->resources && t->resources->target == GL_TEXTURE_2D;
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
  t->sizeReported = false;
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
  // The texture owns its source image unless the game data or the program holds it.
  if (t->image && !IsInGameData(t->image) && !BuiltinImages_Contains(t->image))
    MEM_FREE(const_cast<uint8_t*>(t->image));
  MEM_FREE(t->pixels);
  Unlink(t);
  if (t == s_screen) s_screen = nullptr;
  if (t == s_white) s_white = nullptr;
  delete t;
}

GRTexture* GR_Texture_CreateFromPixels(const void* pixels, uint64_t byteCount, int32_t width, int32_t height,
                                       GRTextureInfo* info, uint32_t format, uint32_t flags) {
  if (info) {
    int32_t max = GR_D3D_State().maxTextureSize;
    *info = {std::min(width, max), std::min(height, max), Surface_FormatBytesPerPixel(format) * 8, 0, int32_t(format)};
  }
  GRTexture* t = GR_Texture_Create(width, height, 0, flags, format);
  if (!t->pixels || !pixels) return t;
  if (flags & kTexCreateRawCopy) {
    memcpy(t->pixels, pixels, size_t(std::min(byteCount, GR_Texture_ByteSize(format, width, height))));
  } else {
    Graphics::CopySurface(t, width, height, pixels, byteCount, format);
  }
  return t;
}

GRTexture* Texture_DecodeImage(const uint8_t* blob, uint32_t size, GRTextureInfo* info, uint32_t, bool allowScale) {
  ImageKind kind = KindOf(blob, size);
  if (kind == ImageKind::Unknown) return nullptr;
  auto* t = GR_Texture_Init(new GRTexture{}, 1, 1, 0);
  t->format = kTexFormatRGBA8;
  t->image = blob;
  t->imageSize = size;
  int32_t w = 0, h = 0, mips = 0;
  uint32_t format = kTexFormatRGBA8;
  bool read = false;
  switch (kind) {
  case ImageKind::Raw: {
    RawHeader raw;
    read = ReadRaw(blob, size, &raw);
    w = raw.width, h = raw.height, format = raw.format;
    break;
  }
  case ImageKind::DDS: {
    DDSHeader dds;
    read = ReadDDS(blob, size, &dds);
    w = dds.width, h = dds.height, format = dds.format, mips = dds.mipCount;
    break;
  }
  case ImageKind::PNG: read = PNG_GetSize(blob, size, &w, &h); break;
  case ImageKind::GIF: read = GIF_GetSize(blob, size, &w, &h); break;
  case ImageKind::Qoif: read = Qoif_GetSize(blob, size, &w, &h); break;
  case ImageKind::JPEG: read = JPEG_GetSize(blob, size, &w, &h); break;
  case ImageKind::Unknown: break;
  }
  if (kind != ImageKind::Raw && kind != ImageKind::DDS && !allowScale) t->flags |= kTexNoDownscale;
  if (read && w > 0 && h > 0) {
    t->width = w, t->height = h, t->format = format;
    if (mips > 1) {
      t->flags |= kTexOwnMips;
      t->mipLimit = mips;
    }
  } else {
    DebugConsole->Output("an error occured");
    mips = 0;
  }
  if (info) {
    *info = {t->width, t->height, t->format == kTexFormatRGBA8 ? 32 : 16, kind == ImageKind::DDS ? mips : 0,
             int32_t(t->format)};
  }
  return t;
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
    GR_RestoreStageZeroBinding();
    GR_GL_CHECK("GR_D3D_Context->UpdateSubresource");
  }
  return true;
}

void GR_Texture_Prepare(GRTexture* t, bool resolve, int32_t mipMode, const uint8_t* pixels, int32_t width,
                        int32_t height) {
  if (!t || !GR_D3D_State().deviceExists) return;
  if (!t->resources || WantsOtherLevels(t->flags, mipMode)) {
    GR_Texture_ReleaseGPU(t);
    SetupTexture(t, mipMode, pixels, width, height);
  }
  GRTextureResources* r = t->resources;
  if (resolve && r && (r->flags & (kResRendered | kResMultisampled)) == (kResRendered | kResMultisampled) &&
      r->resolveFramebuffer)
    Resolve(r);
}

void GR_Texture_Prefetch(GRTexture* t, int32_t mipMode) { GR_Texture_Prepare(t, true, mipMode); }

void GR_Texture_UploadPixels(GRTexture* t, const uint8_t* pixels, int32_t width, int32_t height, int32_t mipMode) {
  GR_Texture_Prepare(t, true, mipMode, pixels, width, height);
}

void GR_Texture_Flush(GRTexture* t) {
  if (!t) return;
  VertexBuilder_ForgetTexture(t); // queued quads of it draw before its GL texture goes
  GLTargets_Drop(t);
  GR_Texture_ReleaseGPU(t);
}

void GR_Texture_ReleaseGPU(GRTexture* t) {
  if (!t || !t->resources) return;
  if (t->flags & kTexUploaded) {
    t->flags &= ~kTexUploaded;
    UploadStateChanged(t, "flushed");
  }
  GRTextureResources* r = t->resources;
  if (GR_D3D_State().deviceExists) {
    GLuint framebuffers[2] = {r->framebuffer, r->resolveFramebuffer};
    GLuint textures[2] = {r->texture, r->msTexture};
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(2, textures);
  }
  delete r;
  t->resources = nullptr;
}

void GR_Texture_ReleaseAllGPU() {
  for (GRTexture* t = s_head; t; t = t->next) GR_Texture_ReleaseGPU(t);
}

// Reads and writes flush the batch first: queued drawing into the texture must land
// before its pixels are read, and queued quads sampling it must draw before they change.
uint8_t* GR_Texture_ReadPixels(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  VertexBuilder_Flush();
  Clip c;
  if (!t || !ClipRegion(t->width, t->height, x, y, w, h, &c)) return nullptr;
  FormatInfo f = FormatOf(t->format);
  uint64_t b = uint64_t(f.bytesPerPixel);
  uint64_t bytes = b * uint64_t(w) * uint64_t(h);
  if (f.block || f.internal == 0 || bytes > kMaxTextureBytes || (t->flags & kTexDepth)) return nullptr;
  GR_Texture_Prepare(t, true, -1);
  if (!t->resources || t->resources->target != GL_TEXTURE_2D) return nullptr;
  // The whole level comes back and the box is cut from it.
  uint64_t levelPitch = b * uint64_t(t->resources->width);
  auto* level = static_cast<uint8_t*>(MEM_ALLOC(levelPitch * uint64_t(t->resources->height)));
  auto* out = static_cast<uint8_t*>(MEM_ALLOC(bytes));
  glBindTexture(GL_TEXTURE_2D, t->resources->texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, f.format, f.type, level);
  GR_RestoreStageZeroBinding();
  GR_GL_CHECK("GR_D3D_Context->Map");
  int64_t rows = std::min<int64_t>(c.height, t->resources->height - c.y0);
  int64_t cols = std::min<int64_t>(c.width, t->resources->width - c.x0);
  for (int64_t i = 0; i < rows && cols > 0; ++i)
    memcpy(out + ((uint64_t(c.outY + i)) * uint64_t(w) + uint64_t(c.outX)) * b,
           level + uint64_t(c.y0 + i) * levelPitch + uint64_t(c.x0) * b, size_t(uint64_t(cols) * b));
  MEM_FREE(level);
  return out;
}

uint8_t* GR_Texture_ReadScreen(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* format) {
  if (format) *format = s_screen ? s_screen->format : kTexFormatRGBA8;
  return GR_Texture_ReadPixels(s_screen, x, y, w, h);
}

void GR_Texture_WritePixels(const void* pixels, GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  VertexBuilder_Flush();
  Clip c;
  if (!pixels || !t || !ClipRegion(t->width, t->height, x, y, w, h, &c)) return;
  if (GR_Texture_IsBlockCompressed(t->format) || (t->flags & kTexDepth)) return;
  GR_Texture_Prepare(t, false, -1);
  if (!t->resources || t->resources->target != GL_TEXTURE_2D) return;
  // The clipped columns and rows of the source are skipped.
  UploadBox(t, c, pixels, w, c.outX, c.outY);
}

bool GR_Texture_UpdateRegion(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!t || !t->pixels) return false;
  Clip c;
  if (!t->resources || !ClipRegion(t->width, t->height, x, y, w, h, &c)) return true;
  if (GR_Texture_IsBlockCompressed(t->format)) return true;
  UploadBox(t, c, t->pixels, t->width, c.x0, c.y0);
  return true;
}

float* GR_Texture_ReadDepth(GRTexture* t) {
  VertexBuilder_Flush();
  if (!PreparedDepth(t)) return nullptr;
  uint64_t count = uint64_t(t->width) * uint64_t(t->height);
  auto* texels = static_cast<uint32_t*>(MEM_ALLOC(count * 4));
  glBindTexture(GL_TEXTURE_2D, t->resources->texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, texels);
  GR_RestoreStageZeroBinding();
  GR_GL_CHECK("GR_D3D_Context->Map");
  // GL keeps depth in the top 24 bits; the value is the depth of the low-24-bit layout.
  auto* out = static_cast<float*>(MEM_ALLOC(count * sizeof(float)));
  for (uint64_t i = 0; i < count; ++i) out[i] = float(double(texels[i] >> 8) / 16777215.0);
  MEM_FREE(texels);
  return out;
}

bool GR_Texture_WriteDepth(const float* values, GRTexture* t) {
  VertexBuilder_Flush();
  if (!values || !PreparedDepth(t)) return false;
  uint64_t count = uint64_t(t->width) * uint64_t(t->height);
  auto* texels = static_cast<uint32_t*>(MEM_ALLOC(count * 4));
  // The stencil byte is that of a fresh texel: 0.
  for (uint64_t i = 0; i < count; ++i) {
    float v = std::clamp(values[i], 0.0f, 1.0f);
    if (!(v == v)) v = 0.0f;
    texels[i] = uint32_t(double(v) * 16777215.0) << 8;
  }
  glBindTexture(GL_TEXTURE_2D, t->resources->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, texels);
  GR_RestoreStageZeroBinding();
  GR_GL_CHECK("GR_D3D_Context->UpdateSubresource");
  MEM_FREE(texels);
  return true;
}

void GR_Texture_CopyRegion(GRTexture* d, int32_t x, int32_t y, GRTexture* s, int32_t sx, int32_t sy, int32_t w,
                           int32_t h) {
  VertexBuilder_Flush();
  Clip c;
  if (!d || !s || !ClipRegion(s->width, s->height, sx, sy, w, h, &c)) return;
  // The destination box in 64 bits: one that leaves the coordinate range is refused.
  int64_t dx = int64_t(x) + c.outX, dy = int64_t(y) + c.outY;
  if (dx < INT32_MIN || dy < INT32_MIN || dx + c.width > INT32_MAX || dy + c.height > INT32_MAX) return;
  if (GR_Texture_IsBlockCompressed(s->format) || (s->flags & kTexDepth)) return;
  // One white quad of the region, unscaled, under an orthographic view of the
  // destination; whatever target is bound (multisampled too) takes it, the scissor
  // clips it as it clips drawing, and the caller's view comes back afterwards.
  float world[16], view[16], projection[16];
  Graphics_GetMatrix(kMatrixWorld, world);
  Graphics_GetMatrix(kMatrixView, view);
  Graphics_GetMatrix(kMatrixProjection, projection);
  bool cullOff = g_SpriteCullOff;
  float identity[16];
  Matrix_Identity(identity);
  Graphics_SetMatrix(kMatrixWorld, identity);
  Graphics_SetOrthoView(0.0f, 0.0f, float(d->width), float(d->height), 0.0f);
  float x0 = float(dx), y0 = float(dy), x1 = float(dx + c.width), y1 = float(dy + c.height);
  static const uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  Graphics_EmitQuad(s, QuadCorners{{x0, x1, x1, x0}, {y0, y0, y1, y1}}, float(c.x0) / float(s->width),
                    float(c.y0) / float(s->height), float(c.x0 + c.width) / float(s->width),
                    float(c.y0 + c.height) / float(s->height), kWhite);
  VertexBuilder_Flush();
  Graphics_SetMatrices(world, view, projection);
  g_SpriteCullOff = cullOff;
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
  GR_RestoreStageZeroBinding();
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

void GR_Texture_CreateWhite() {
  s_white = GR_Texture_Create(16, 16, 1, 0, kTexFormatRGBA8);
  uint8_t white[1024];
  memset(white, 0xFF, sizeof white);
  Graphics::CopySurface(s_white, 16, 16, white, sizeof white, kTexFormatRGBA8);
}

void GR_Texture_CreateScreen() {
  const SharedRunnerBlock& block = *g_SharedRunnerBlock;
  s_screen = GR_Texture_Create(std::max(block.clientWidth, 1), std::max(block.clientHeight, 1), 0,
                               kTexCreateTarget | kTexCreateDepth | kTexCreateKeep, kTexFormatRGBA8);
  GR_Texture_Prepare(s_screen, false, -1);
}

void GR_Texture_RecreateScreenTextures() {
  GR_Texture_FreeScreenTextures();
  GR_Texture_CreateWhite();
  GR_Texture_CreateScreen();
}

void GR_Texture_RecreateScreenTexture() {
  GR_Texture_Free(s_screen);
  GR_Texture_CreateScreen();
}

void GR_Texture_SetDebugLevel(int32_t level) { s_debugLevel = level; }
int32_t GR_Texture_DebugLevel() { return s_debugLevel; }

void GLTexture_ResetState() {
  s_debugLevel = 0;
  GLTargets_ResetState(); // no texture is a target, so every one can go
  s_screen = s_white = nullptr;
  while (s_head) GR_Texture_Free(s_head);
}
