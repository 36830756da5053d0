// Colour helpers shared by the colour built-ins, drawing and particles. A colour is
// 0xBBGGRR (red in the low byte); the top byte is ignored by all of them. HSV values
// are floats on 0..255, hue 255 standing for 360 degrees.
#pragma once

#include <cstdint>

struct HSVColour {
  float h, s, v;
};
struct RGBBytes {
  uint8_t r, g, b;
};

void Colour_ToHSV(HSVColour* out, uint32_t colour);
// Each value clamped to 0..255.
void HSVColour_Set(HSVColour* out, float h, float s, float v);
uint32_t HSVColour_ToColour(const HSVColour& hsv);
// Per channel c1 (1 - amount) + c2 amount, rounded to even; amounts outside 0..1
// extrapolate and wrap in the byte.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount);
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
void RGBBytes_Set(RGBBytes* out, int32_t red, int32_t green, int32_t blue);
uint32_t RGBBytes_ToColour(const RGBBytes& rgb);
// Red, green and blue as 0..1, alpha 1 (the top byte is ignored like everywhere here).
void Colour_ToFloats(uint32_t colour, float out[4]);
