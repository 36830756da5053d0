// Images that ship inside the program: fifteen 64 x 64 "RAW " particle shapes, a
// 256 x 128 "RAW " sheet for the debug overlay and one PNG, held in one table
// {count, then size and offset of each image; little-endian, offsets from the table's
// start}. Textures made from them use the table's bytes as their source image, which
// is never freed (BuiltinImages_Contains tells the texture code so).
#pragma once

#include <cstdint>

struct GRTexture;

constexpr int32_t kBuiltinImageCount = 17;
// The sum of the sizes of the built-in table's images.
constexpr uint32_t kBuiltinImageBytes = 380106;

// The program's own table (built on first use, kept for the whole process).
const uint8_t* BuiltinImages_Table();
// Remembers the table and the sum of its images' sizes (start-up).
void BuiltinImages_Register(const uint8_t* table);
// A GPU texture of image n (the caller owns it); no texture for a number outside the
// table or before registration.
GRTexture* BuiltinImages_CreateTexture(int32_t n);
// Whether the address lies inside the registered table's images.
bool BuiltinImages_Contains(const void* address);
