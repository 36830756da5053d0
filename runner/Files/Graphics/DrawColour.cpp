// The draw colour, the alpha byte and the corner-id switch, and the corner words of
// textured quads. The opaque white record is constant (the common case of sprite
// drawing); every other colour is written into one scratch record.
#include "Graphics/DrawColour.h"

#include <cmath>

namespace {

struct DrawColourState {
  uint32_t colour = 0xFF000000u;
  uint32_t alphaByte = 255;
  bool cornerId = false;
};
DrawColourState g_state;

uint32_t g_scratch[4];
const uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
const uint32_t kWhiteCornerId[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};

} // namespace

uint32_t Draw_AlphaByte(float alpha, bool round) {
  if (!(alpha > 0.0f)) return 0; // also NaN
  float scaled = alpha * 255.0f;
  if (round) scaled += 0.5f;
  return scaled >= 255.0f ? 255u : uint32_t(scaled);
}

uint32_t Draw_SetColour(uint32_t colour) {
  g_state.colour = g_state.alphaByte << 24 | (colour & 0xFFFFFFu);
  return g_state.colour;
}

uint32_t Draw_SetAlpha(float alpha) {
  g_state.alphaByte = Draw_AlphaByte(alpha);
  g_state.colour = g_state.alphaByte << 24 | (g_state.colour & 0xFFFFFFu);
  return g_state.colour;
}

uint32_t Draw_GetColour() { return g_state.colour; }
float Draw_GetAlpha() { return float(g_state.alphaByte) / 255.0f; }

void Draw_EnableCornerId(bool on) { g_state.cornerId = on; }
bool Draw_CornerIdEnabled() { return g_state.cornerId; }

uint32_t Draw_TagCorner(uint32_t word, int32_t corner) {
  return (word & ~0x10001u) | uint32_t(corner & 1) | uint32_t(corner & 2) << 15;
}

const uint32_t* Draw_GetQuadColours(uint32_t colour, float alpha) {
  if ((colour & 0xFFFFFFu) == 0xFFFFFFu && alpha >= 1.0f) return g_state.cornerId ? kWhiteCornerId : kWhite;
  uint32_t word = Draw_AlphaByte(alpha) << 24 | (colour & 0xFFFFFFu);
  for (int32_t k = 0; k < 4; ++k)
    g_scratch[k] = g_state.cornerId ? Draw_TagCorner(word, k) : word;
  return g_scratch;
}

void DrawColour_ResetState() { g_state = DrawColourState{}; }
