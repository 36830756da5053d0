// Colour conversions in 32-bit floats, as the drawing code computes them, so results
// match to the byte.
#include "Graphics/Colour.h"

#include <algorithm>
#include <cmath>

namespace {
float Channel(uint32_t colour, int32_t i) { return float((colour >> (8 * i)) & 0xFF); }
float Clamp255(float v) { return std::clamp(v, 0.0f, 255.0f); }
} // namespace

void Colour_ToHSV(HSVColour* out, uint32_t colour) {
  float r = Channel(colour, 0) / 255.0f, g = Channel(colour, 1) / 255.0f, b = Channel(colour, 2) / 255.0f;
  float max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  float hue = 0.0f, saturation = 0.0f;
  if (max != 0.0f) {
    saturation = delta / max;
    if (saturation != 0.0f) {
      if (r == max) hue = (g - b) * 60.0f / delta;
      else if (g == max) hue = (b - r) * 60.0f / delta + 120.0f;
      else hue = (r - g) * 60.0f / delta + 240.0f;
      if (hue < 0.0f) hue += 360.0f;
    }
  }
  out->v = Clamp255(max * 255.0f);
  out->s = Clamp255(saturation * 255.0f);
  out->h = Clamp255(hue * 255.0f / 360.0f);
}

void HSVColour_Set(HSVColour* out, float h, float s, float v) {
  out->h = Clamp255(h), out->s = Clamp255(s), out->v = Clamp255(v);
}

uint32_t HSVColour_ToColour(const HSVColour& hsv) {
  float h = hsv.h * 360.0f / 255.0f, s = hsv.s / 255.0f, v = hsv.v / 255.0f;
  if (h == 360.0f) h = 0.0f;
  float rgb[3] = {v, v, v};
  if (s != 0.0f) {
    h /= 60.0f;
    int32_t i = int32_t(h);
    float f = h - float(i);
    float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const float* row = table[i >= 0 && i <= 4 ? i : 5];
    rgb[0] = row[0], rgb[1] = row[1], rgb[2] = row[2];
  }
  uint32_t colour = 0;
  for (int32_t c = 0; c < 3; ++c) {
    int32_t byte = int32_t(rgb[c] * 255.0f + 0.5f);
    colour |= uint32_t(std::clamp(byte, 0, 255)) << (8 * c);
  }
  return colour;
}

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount) {
  uint32_t colour = 0;
  for (int32_t c = 0; c < 3; ++c) {
    float mixed = std::nearbyint(Channel(c1, c) * (1.0f - amount) + Channel(c2, c) * amount);
    // The low byte of the integer; a float too large for any integer type, or not a
    // number, has none and gives 0.
    float byte = std::isfinite(mixed) ? std::fmod(mixed, 256.0f) : 0.0f;
    if (byte < 0.0f) byte += 256.0f;
    colour |= uint32_t(byte) << (8 * c);
  }
  return colour;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b) {
  uint32_t colour = 0;
  for (int32_t c = 0; c < 3; ++c) {
    uint32_t x = (a >> (8 * c)) & 0xFF, y = (b >> (8 * c)) & 0xFF;
    colour |= (x * y / 255) << (8 * c);
  }
  return colour;
}

void RGBBytes_Set(RGBBytes* out, int32_t red, int32_t green, int32_t blue) {
  out->r = uint8_t(red), out->g = uint8_t(green), out->b = uint8_t(blue);
}

uint32_t RGBBytes_ToColour(const RGBBytes& rgb) { return rgb.r + rgb.g * 256u + rgb.b * 65536u; }

void Colour_ToFloats(uint32_t colour, float out[4]) {
  for (int32_t i = 0; i < 3; ++i) out[i] = Channel(colour, i) / 255.0f;
  out[3] = 1.0f;
}
