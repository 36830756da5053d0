// The PNG reader through libpng's simplified interface, which gives 8-bit RGBA for
// every kind of PNG (palettes with their transparency, grey expanded, 16-bit channels
// stripped). The other formats are not read yet: their decoders fail.
#include "Sprite/ImageCodecs.h"

#include <png.h>

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

// The largest decoded image: 16384 x 16384 texels of four bytes.
constexpr uint64_t kMaxDecodedBytes = uint64_t(16384) * 16384 * 4;

uint8_t* s_kept = nullptr;

bool BeginRead(png_image* image, const uint8_t* data, uint32_t length) {
  memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  if (!png_image_begin_read_from_memory(image, data, length)) return false;
  return true;
}

} // namespace

bool PNG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  png_image image;
  if (!BeginRead(&image, data, length)) return false;
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  png_image_free(&image);
  return image.width > 0 && image.height > 0 && image.width <= 0x7FFFFFFFu && image.height <= 0x7FFFFFFFu;
}

uint8_t* PNG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool) {
  PNG_ReleaseDecoded();
  *width = *height = -1;
  png_image image;
  if (!BeginRead(&image, data, length)) return nullptr;
  image.format = PNG_FORMAT_RGBA;
  uint64_t bytes = uint64_t(image.width) * uint64_t(image.height) * 4;
  if (bytes == 0 || bytes > kMaxDecodedBytes) {
    png_image_free(&image);
    return nullptr;
  }
  auto* pixels = static_cast<uint8_t*>(MEM_ALLOC(bytes));
  if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
    png_image_free(&image);
    MEM_FREE(pixels);
    return nullptr;
  }
  s_kept = pixels;
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  return pixels;
}

void PNG_ReleaseDecoded() {
  MEM_FREE(s_kept);
  s_kept = nullptr;
}

uint8_t* JPEG_Decode(const uint8_t*, uint32_t, int32_t*, int32_t*) { return nullptr; }
bool JPEG_GetSize(const uint8_t*, uint32_t, int32_t*, int32_t*) { return false; }
uint8_t* GIF_Decode(const uint8_t*, uint32_t, int32_t*, int32_t*, bool) { return nullptr; }
bool GIF_GetSize(const uint8_t*, uint32_t, int32_t*, int32_t*) { return false; }
uint8_t* Qoif_Decode(const uint8_t*, uint32_t, int32_t*, int32_t*) { return nullptr; }
bool Qoif_GetSize(const uint8_t*, uint32_t, int32_t*, int32_t*) { return false; }
