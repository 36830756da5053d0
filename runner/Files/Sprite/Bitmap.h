// In-memory images. CBitmap32 is the runner's 32-bit image (width x height pixels of
// 4 bytes, alpha byte last, size always width x height x 4 when valid). TBitmap is the
// exchange format between pixel sources and CBitmap32: one block holding a 52-byte
// BMP-style header and the pixel rows, top row first, in one of seven formats. Every
// header read from a block is checked against the block before a pixel is touched.
#pragma once

#include <cstdint>

// The BMP-style header in front of a TBitmap's pixels.
constexpr int32_t kBitmapHeaderSize = 52;

class TBitmap;

// A bitmap in one of the pixel formats 1..7 (1, 4, 8, 15, 16, 24, 32 bits per pixel).
class IBitmap {
public:
  virtual ~IBitmap() = default;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() const = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void SetFormat(int32_t format) = 0;
  virtual int32_t GetFormat() const = 0;
  // The pixel base (made zeroed on first use); *rowPointer the start of the row (null
  // for a row outside the bitmap), *rowSize the bytes per row. Null when no block can
  // be made for the size.
  virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* rowSize) = 0;
  virtual void Unlock(void* token) = 0;
  virtual void CopyFrom(const IBitmap* other) = 0;
  virtual void FreePixels() = 0;
  virtual void* GetData() = 0;
  // Takes ownership of a block with its header; false (block freed, no pixels) when
  // the header's sizes or pixel offset do not fit the block.
  virtual bool Attach(uint8_t* block, int32_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void SetWidth(int32_t width) override;
  int32_t GetWidth() const override { return m_width; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() const override { return m_height; }
  void SetFormat(int32_t format) override;
  int32_t GetFormat() const override { return m_format; }
  uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* rowSize) override;
  void Unlock(void*) override {}
  void CopyFrom(const IBitmap* other) override;
  void FreePixels() override;
  void* GetData() override { return m_external; }
  bool Attach(uint8_t* block, int32_t size) override;

  int32_t ChangeCount() const { return m_changeCount; }
  int32_t RowSize() const { return m_rowSize; }
  const uint8_t* Block() const { return m_block; }
  int32_t BlockSize() const { return m_blockSize; }

private:
  void Changed();
  // Takes a block whose header has been checked: pixel pointer, size and format.
  void Adopt(uint8_t* block, int32_t size);

  uint8_t* m_block = nullptr;
  void* m_external = nullptr; // never set here; GetData's answer
  uint8_t* m_pixels = nullptr;
  int32_t m_blockSize = 0;
  int32_t m_format = 7;
  int32_t m_width = 0, m_height = 0;
  int32_t m_rowSize = 0;
  int32_t m_changeCount = -1;
};

TBitmap* TBitmap_New();

// The smallest rectangle (inclusive) around the opaque pixels.
struct BitmapBounds {
  float left, top, right, bottom;
};

class CBitmap32 {
public:
  // A bitmap of one colour (red in the low byte), stored as blue, green, red, 255;
  // sizes below 1 become 1.
  CBitmap32(int32_t width, int32_t height, uint32_t colour);
  // From a TBitmap: method 1 keeps alpha (32-bit sources only), any other method makes
  // every pixel opaque (24- and 32-bit sources). Other formats give an invalid bitmap.
  // removeBackground makes the bottom-left pixel's colour transparent; smooth then
  // softens the edges of what stays.
  CBitmap32(IBitmap* source, bool removeBackground, bool smooth, int32_t method = 0);
  CBitmap32(const CBitmap32& other);
  // The rectangle of source; invalid unless it lies wholly inside a valid source.
  CBitmap32(const CBitmap32* source, int32_t x, int32_t y, int32_t width, int32_t height);
  virtual ~CBitmap32();
  CBitmap32& operator=(const CBitmap32&) = delete;

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  uint32_t* GetBits() { return pixels; }
  // All four 0 when no pixel is opaque (or the bitmap is invalid).
  BitmapBounds GetOpaqueBounds() const;
  // A new 32-bit TBitmap with the same bytes; null when invalid.
  TBitmap* ToTBitmap() const;
  // Alpha becomes the smaller of itself and the other's mean colour, where they overlap.
  void SetAlphaFrom(const CBitmap32* other);
  // Nearest neighbour; nothing when invalid, unchanged or not a valid new size.
  void Resize(int32_t newWidth, int32_t newHeight);

  uint8_t valid = 0;
  int32_t width = 0, height = 0;
  int32_t size = 0;
  uint32_t* pixels = nullptr;

private:
  // Valid with width x height pixels (contents unset); false (left invalid) when the
  // size is not allowed or the memory cannot be had.
  bool Allocate(int32_t w, int32_t h);
  void RemoveBackground(bool smooth);
};

// A source of frames as TBitmaps.
class IBitmapLoader {
public:
  virtual ~IBitmapLoader() = default;
  // A yes/no query of the frame source; a single still image answers false.
  virtual bool Query() = 0;
  virtual int32_t GetFrameCount() = 0;
  // A new TBitmap the caller deletes, or null for a frame it does not hold.
  virtual TBitmap* GetFrame(int32_t n) = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
  BitmapLoader(uint8_t* block, int32_t blockSize) : m_block(block), m_blockSize(blockSize) {}
  ~BitmapLoader() override;
  BitmapLoader(const BitmapLoader&) = delete;
  BitmapLoader& operator=(const BitmapLoader&) = delete;
  bool Query() override { return false; }
  int32_t GetFrameCount() override { return m_frameCount; }
  TBitmap* GetFrame(int32_t n) override;

private:
  uint8_t* m_block;
  int32_t m_blockSize;
  int32_t m_frameCount = 1;
};

// One 32-bit frame holding a copy of width x height x 4 bytes of pixels; null for a
// size images may not have.
BitmapLoader* BitmapLoader_New(const uint8_t* pixels, int32_t width, int32_t height);
