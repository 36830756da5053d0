// Image codecs: PNG, JPEG, GIF and the engine's own Qoif ("fioq", and "2zoq" packed
// with bzip2) decode to blocks of 32-bit pixels (red, green, blue, alpha; rows top to
// bottom, no padding), and PNG is written. Sizes read from headers are checked before
// anything is allocated: each side at most kImageMaxSide, so width x height x 4 stays
// within 32 bits. Decoded blocks come from MemoryManager and belong to the caller,
// except those of PNG_Decode, kept until PNG_ReleaseDecoded.
#pragma once

#include <cstdint>

// The largest width or height any decoded or made image may have.
constexpr int32_t kImageMaxSide = 16384;
// Whether an image of this size may be made (both sides 1..kImageMaxSide).
inline bool Image_SizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide;
}

// The global texture scale (the option texture_global_scale): PNG decodes that ask for
// it are halved while the scale is at least 2, the scale halving each time. 1 at start.
int32_t TextureScale_Get();
void TextureScale_Set(int32_t scale);

uint8_t* PNG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height,
                    bool applyTextureScale); // kept until PNG_ReleaseDecoded(); null and -1 x -1 on failure
void PNG_ReleaseDecoded();
bool PNG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
// The direct JPEG, GIF and Qoif decodes leave width and height as they were on failure.
uint8_t* JPEG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
bool JPEG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
// bleed gives each transparent pixel the mean colour of its visible neighbours.
uint8_t* GIF_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool bleed);
bool GIF_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* Qoif_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
bool Qoif_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
// Frees pixels a decoder other than PNG_Decode returned.
void Image_FreePixels(uint8_t* pixels);

// The asynchronous forms decode on a job-manager worker (the given one, or any for -1)
// and call back there with the pixels (the callback owns them) or null and -1 x -1.
// The data must stay alive until the callback. flag is handed back as given (PNG and
// GIF give false). The job id, or -1 when no job could be queued (then no callback).
using ImageDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* userData,
                                     bool flag);
int64_t PNG_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                        int32_t worker = -1);
int64_t JPEG_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                         bool flag, int32_t worker = -1);
int64_t GIF_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                        int32_t worker = -1);
int64_t Qoif_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                         bool flag, int32_t worker = -1);

// Halves an image by 2 x 2 box means (each channel, alpha too); out may be in.
void Image_HalveBox(int32_t newWidth, int32_t newHeight, uint8_t* out, int32_t oldWidth, int32_t oldHeight,
                    const uint8_t* in);

// Encodes width x height pixels as an RGBA PNG: with a file name, into that file of the
// save area (missing folders made); with none, into the buffer bufferId at its position.
// True only when the whole PNG was produced and stored.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height,
                    int32_t bufferId);

// Drops the kept PNG decode and puts the texture scale back to 1.
void ImageCodecs_ResetState();
