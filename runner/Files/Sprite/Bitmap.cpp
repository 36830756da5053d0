// CBitmap32, TBitmap and the one-frame loader. A TBitmap's header is trusted only after
// HeaderFits has checked its sizes and pixel offset against the block it sits in, so a
// row pointer never reaches outside the block. CBitmap32 pixels are 4 bytes with the
// alpha byte last; "opaque" means an alpha byte other than 0.
#include "Sprite/Bitmap.h"

#include <cstring>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Sprite/ImageCodecs.h"

namespace {

constexpr int32_t kBitsPerFormat[8] = {0, 1, 4, 8, 15, 16, 24, 32};

int64_t RowBytes(int32_t format, int64_t width) {
  switch (format) {
  case 1:
    return width / 8;
  case 2:
    return width / 2;
  case 3:
    return width;
  case 4:
  case 5:
    return width * 2;
  case 6:
    return width * 3;
  default:
    return width * 4;
  }
}

int32_t FormatFromBits(uint32_t bits) {
  for (int32_t format = 1; format < 7; ++format)
    if (uint32_t(kBitsPerFormat[format]) == bits) return format;
  return 7;
}

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i, v >>= 8)
    p[i] = uint8_t(v);
}

void WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t format) {
  std::memset(block, 0, kBitmapHeaderSize);
  Store32(block + 8, kBitmapHeaderSize);
  Store32(block + 12, 40);
  Store32(block + 16, uint32_t(width));
  Store32(block + 20, uint32_t(height));
  block[24] = 1; // planes
  block[26] = uint8_t(kBitsPerFormat[format]);
}

struct HeaderInfo {
  int32_t width, height, format, offset;
};

// Reads the header of a block; false when the block cannot hold it, its pixel offset
// and the rows its width, height and format describe.
bool HeaderFits(const uint8_t* block, int64_t size, bool formatFromHeader, HeaderInfo* info) {
  if (!block || size < kBitmapHeaderSize) return false;
  uint32_t offset = Load32(block + 8);
  int32_t width = int32_t(Load32(block + 16));
  int32_t height = int32_t(Load32(block + 20));
  int32_t format = formatFromHeader ? FormatFromBits(uint32_t(block[26]) | uint32_t(block[27]) << 8) : 7;
  if (offset < uint32_t(kBitmapHeaderSize) || offset > uint64_t(size) || width < 0 || height < 0)
    return false;
  if (RowBytes(format, width) * height > size - int64_t(offset)) return false;
  *info = {width, height, format, int32_t(offset)};
  return true;
}

void ReportBadHeader(const char* what) {
  DebugConsole->Output("%s: bitmap header does not fit its block\n", what);
}

} // namespace

// --- TBitmap ------------------------------------------------------------------------

TBitmap* TBitmap_New() { return new TBitmap; }

TBitmap::~TBitmap() { MemoryManager::Free(m_block); }

void TBitmap::Changed() {
  ++m_changeCount;
  m_rowSize = int32_t(RowBytes(m_format, m_width));
}

void TBitmap::SetWidth(int32_t width) {
  m_width = width;
  Changed();
}

void TBitmap::SetHeight(int32_t height) {
  m_height = height;
  Changed();
}

void TBitmap::SetFormat(int32_t format) {
  m_format = format >= 1 && format <= 7 ? format : 7;
  Changed();
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* rowSize) {
  if (!m_block) {
    int64_t bytes = int64_t(m_rowSize) * (m_height > 0 ? m_height : 0);
    if (m_width < 0 || m_height < 0 ||
        (m_width > 0 && m_height > 0 && !Image_SizeAllowed(m_width, m_height))) {
      if (rowPointer) *rowPointer = nullptr;
      if (rowSize) *rowSize = m_rowSize;
      return nullptr;
    }
    m_block = static_cast<uint8_t*>(MEM_ALLOC(uint64_t(bytes) + kBitmapHeaderSize));
    if (!m_block) return nullptr;
    WriteHeader(m_block, m_width, m_height, m_format);
    m_blockSize = int32_t(bytes) + kBitmapHeaderSize;
    m_pixels = m_block + kBitmapHeaderSize;
  }
  // Sizes set after the block was made may describe more rows than it holds.
  bool inside = row >= 0 && row < m_height &&
                (m_pixels - m_block) + (int64_t(row) + 1) * m_rowSize <= int64_t(m_blockSize);
  if (rowPointer) *rowPointer = inside ? m_pixels + int64_t(row) * m_rowSize : nullptr;
  if (rowSize) *rowSize = m_rowSize;
  return m_pixels;
}

void TBitmap::Adopt(uint8_t* block, int32_t size) {
  m_block = block;
  m_blockSize = size;
  m_pixels = block + Load32(block + 8);
}

void TBitmap::CopyFrom(const IBitmap* other) {
  if (other == this) return; // freeing first would lose the pixels to copy
  FreePixels();
  m_width = other->GetWidth();
  m_height = other->GetHeight();
  const auto* source = dynamic_cast<const TBitmap*>(other);
  HeaderInfo info;
  if (source && source->m_block) {
    if (HeaderFits(source->m_block, source->m_blockSize, true, &info)) {
      auto* copy = static_cast<uint8_t*>(
          MemoryManager::Alloc(uint64_t(source->m_blockSize), __FILE__, __LINE__, false));
      if (copy) {
        std::memcpy(copy, source->m_block, size_t(source->m_blockSize));
        Adopt(copy, source->m_blockSize);
        m_width = info.width;
        m_height = info.height;
        m_format = info.format;
      }
    } else {
      ReportBadHeader("TBitmap::CopyFrom");
    }
  }
  Changed();
}

void TBitmap::FreePixels() {
  MemoryManager::Free(m_block);
  m_block = m_pixels = nullptr;
  m_blockSize = 0;
  Changed();
}

bool TBitmap::Attach(uint8_t* block, int32_t size) {
  MemoryManager::Free(m_block);
  m_block = m_pixels = nullptr;
  m_blockSize = 0;
  HeaderInfo info;
  bool fits = HeaderFits(block, size, false, &info);
  if (fits) {
    Adopt(block, size);
    m_width = info.width;
    m_height = info.height;
  } else {
    if (block) ReportBadHeader("TBitmap::Attach");
    MemoryManager::Free(block);
    m_width = m_height = 0;
  }
  m_format = 7;
  Changed();
  return fits;
}

// --- BitmapLoader ---------------------------------------------------------------------

BitmapLoader* BitmapLoader_New(const uint8_t* pixels, int32_t width, int32_t height) {
  if (!pixels || !Image_SizeAllowed(width, height)) return nullptr;
  int64_t bytes = int64_t(width) * height * 4 + kBitmapHeaderSize;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(bytes), __FILE__, __LINE__, false));
  if (!block) return nullptr;
  WriteHeader(block, width, height, 7);
  std::memcpy(block + kBitmapHeaderSize, pixels, size_t(bytes - kBitmapHeaderSize));
  return new BitmapLoader(block, int32_t(bytes));
}

BitmapLoader::~BitmapLoader() { MemoryManager::Free(m_block); }

TBitmap* BitmapLoader::GetFrame(int32_t n) {
  if (n < 0 || n >= m_frameCount || !m_block) return nullptr;
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(m_blockSize), __FILE__, __LINE__, false));
  if (!copy) return nullptr;
  std::memcpy(copy, m_block, size_t(m_blockSize));
  TBitmap* bitmap = TBitmap_New();
  bitmap->Attach(copy, m_blockSize);
  return bitmap;
}

// --- CBitmap32 ------------------------------------------------------------------------

namespace {

inline uint8_t Alpha(uint32_t pixel) { return uint8_t(pixel >> 24); }
inline uint32_t Colour(uint32_t pixel) { return pixel & 0xFFFFFFu; }

} // namespace

bool CBitmap32::Allocate(int32_t w, int32_t h) {
  if (!Image_SizeAllowed(w, h)) return false;
  pixels = static_cast<uint32_t*>(MemoryManager::Alloc(uint64_t(w) * h * 4, __FILE__, __LINE__, false));
  if (!pixels) return false;
  width = w;
  height = h;
  size = w * h * 4;
  valid = 1;
  return true;
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour) {
  if (!Allocate(w < 1 ? 1 : w, h < 1 ? 1 : h)) return;
  // Red sits in the colour's low byte and is stored third: bytes blue, green, red, 255.
  uint8_t bytes[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255};
  uint32_t pixel;
  std::memcpy(&pixel, bytes, 4);
  for (int32_t i = 0; i < width * height; ++i)
    pixels[i] = pixel;
}

CBitmap32::CBitmap32(IBitmap* source, bool removeBackground, bool smooth, int32_t method) {
  int32_t format = source ? source->GetFormat() : 0;
  bool keepAlpha = method == 1;
  if (keepAlpha ? format != 7 : (format != 6 && format != 7)) return;
  int32_t w = source->GetWidth(), h = source->GetHeight();
  if (!Image_SizeAllowed(w, h) || !source->Lock(0, nullptr, nullptr) || !Allocate(w, h)) return;
  auto* out = reinterpret_cast<uint8_t*>(pixels);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = nullptr;
    int32_t rowSize = 0;
    source->Lock(y, &row, &rowSize);
    if (!row || rowSize < RowBytes(format, w)) {
      MemoryManager::Free(pixels);
      pixels = nullptr;
      valid = 0;
      width = height = size = 0;
      return;
    }
    uint8_t* to = out + int64_t(y) * w * 4;
    if (keepAlpha) {
      std::memcpy(to, row, size_t(w) * 4);
    } else {
      int32_t step = format == 6 ? 3 : 4;
      for (int32_t x = 0; x < w; ++x, to += 4, row += step) {
        to[0] = row[0];
        to[1] = row[1];
        to[2] = row[2];
        to[3] = 255;
      }
    }
    source->Unlock(nullptr);
  }
  if (removeBackground) RemoveBackground(smooth);
}

CBitmap32::CBitmap32(const CBitmap32& other) {
  if (other.valid && Allocate(other.width, other.height)) std::memcpy(pixels, other.pixels, size_t(size));
}

CBitmap32::CBitmap32(const CBitmap32* source, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!source || !source->valid || x < 0 || y < 0 || w < 1 || h < 1 || int64_t(x) + w > source->width ||
      int64_t(y) + h > source->height || !Allocate(w, h))
    return;
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(pixels + int64_t(row) * w, source->pixels + int64_t(y + row) * source->width + x,
                size_t(w) * 4);
}

CBitmap32::~CBitmap32() { MemoryManager::Free(pixels); }

void CBitmap32::RemoveBackground(bool smooth) {
  const int32_t w = width, h = height;
  uint32_t* p = pixels;
  const uint32_t key = Colour(p[int64_t(h - 1) * w]);
  for (int64_t i = 0; i < int64_t(w) * h; ++i)
    if (Colour(p[i]) == key) p[i] = Colour(p[i]);
  // Bleeding: a transparent pixel takes the colour of its first opaque neighbour (left,
  // right, above, below), so filtering at its edge does not pull in the key colour.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& pixel = p[int64_t(y) * w + x];
      if (Alpha(pixel)) continue;
      const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
        uint32_t neighbour = p[int64_t(ny[k]) * w + nx[k]];
        if (Alpha(neighbour)) {
          pixel = Colour(neighbour);
          break;
        }
      }
    }
  if (!smooth) return;
  // Each transparent pixel, as the scan reaches it, takes 32 off the alpha of every
  // pixel around it that still has at least 32.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (Alpha(p[int64_t(y) * w + x])) continue;
      for (int32_t yy = y - 1; yy <= y + 1; ++yy)
        for (int32_t xx = x - 1; xx <= x + 1; ++xx) {
          if (xx < 0 || xx >= w || yy < 0 || yy >= h) continue;
          uint32_t& pixel = p[int64_t(yy) * w + xx];
          if (Alpha(pixel) >= 32) pixel -= 32u << 24;
        }
    }
}

BitmapBounds CBitmap32::GetOpaqueBounds() const {
  BitmapBounds none{0, 0, 0, 0};
  if (!valid || !pixels) return none;
  int32_t left = width, top = height, right = -1, bottom = -1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      if (!Alpha(pixels[int64_t(y) * width + x])) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      bottom = y;
    }
  if (right < 0) return none;
  return {float(left), float(top), float(right), float(bottom)};
}

TBitmap* CBitmap32::ToTBitmap() const {
  if (!valid) return nullptr;
  TBitmap* bitmap = TBitmap_New();
  bitmap->SetWidth(width);
  bitmap->SetHeight(height);
  bitmap->SetFormat(7);
  uint8_t* base = bitmap->Lock(0, nullptr, nullptr);
  if (!base) {
    delete bitmap;
    return nullptr;
  }
  std::memcpy(base, pixels, size_t(size));
  return bitmap;
}

void CBitmap32::SetAlphaFrom(const CBitmap32* other) {
  if (!valid || !other || !other->valid) return;
  int32_t w = width < other->width ? width : other->width;
  int32_t h = height < other->height ? height : other->height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const auto* o = reinterpret_cast<const uint8_t*>(other->pixels + int64_t(y) * other->width + x);
      auto* p = reinterpret_cast<uint8_t*>(pixels + int64_t(y) * width + x);
      uint8_t mean = uint8_t((o[0] + o[1] + o[2]) / 3);
      if (mean < p[3]) p[3] = mean;
    }
}

void CBitmap32::Resize(int32_t newWidth, int32_t newHeight) {
  if (!valid || (newWidth == width && newHeight == height) || !Image_SizeAllowed(newWidth, newHeight)) return;
  auto* resized = static_cast<uint32_t*>(
      MemoryManager::Alloc(uint64_t(newWidth) * newHeight * 4, __FILE__, __LINE__, false));
  if (!resized) return;
  for (int32_t y = 0; y < newHeight; ++y)
    for (int32_t x = 0; x < newWidth; ++x)
      resized[int64_t(y) * newWidth + x] =
          pixels[int64_t(y) * height / newHeight * width + int64_t(x) * width / newWidth];
  MemoryManager::Free(pixels);
  pixels = resized;
  width = newWidth;
  height = newHeight;
  size = newWidth * newHeight * 4;
}
