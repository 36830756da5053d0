// Image decoders and header readers: each takes the encoded bytes and gives 32-bit RGBA
// pixels (red first, row 0 at the top) with their size, or reads only the size from the
// header. Sizes are checked before anything is allocated; failures give null (or false).
#pragma once

#include <cstdint>

// The PNG decoder keeps its last image until PNG_ReleaseDecoded() (or the next decode);
// null and -1 x -1 on failure.
uint8_t* PNG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool applyTextureScale);
void PNG_ReleaseDecoded();
bool PNG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);

// The blocks of these decoders come from MemoryManager and belong to the caller.
uint8_t* JPEG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
bool JPEG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* GIF_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool bleed);
bool GIF_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* Qoif_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
bool Qoif_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
