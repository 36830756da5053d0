// The drawing colour every immediate draw reads: the draw colour word 0xAABBGGRR, whose
// top byte always equals the alpha byte, and the corner-id switch that tags the four
// corners of textured quads in the low bits of red and blue. Textured quads take their
// corner words from Draw_GetQuadColours. Main thread only.
#pragma once

#include <cstdint>

// Draw colour = alpha byte << 24 | colour & 0xFFFFFF; returns it.
uint32_t Draw_SetColour(uint32_t colour);
// a clamped to 0..1 (NaN as 0), alpha byte = truncation of a x 255; returns the draw colour.
uint32_t Draw_SetAlpha(float alpha);
uint32_t Draw_GetColour();
// The alpha byte / 255.
float Draw_GetAlpha();

void Draw_EnableCornerId(bool on);
bool Draw_CornerIdEnabled();

// The four corner words (top-left, top-right, bottom-right, bottom-left) of a quad in
// colour (0xBBGGRR) at alpha. The record is shared: read it before the next call.
const uint32_t* Draw_GetQuadColours(uint32_t colour, float alpha);
// Corner k of word tagged with k: bit 0 of k in red's low bit, bit 1 in blue's.
uint32_t Draw_TagCorner(uint32_t word, int32_t corner);
// alpha x 255 truncated (rounded to nearest when round is set), limited to 0..255; NaN 0.
uint32_t Draw_AlphaByte(float alpha, bool round = false);

// Opaque black, alpha 1, corner ids off.
void DrawColour_ResetState();
