// A device on the test window with a 64 x 48 view over it (room pixels are window
// pixels), a page texture of four 8 x 8 frames in four flat colours and their entries,
// and reading a room pixel back after the batch is drawn.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Object/GC.h"
#include "support/HeadlessGL.h"

namespace headlessgl {

// Frame colours as read back (0xAABBGGRR): red, green, blue, yellow; black is nothing.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kYellow = 0xFF00FFFFu,
                   kBlack = 0xFF000000u;
constexpr uint32_t kFrameColours[4] = {kRed, kGreen, kBlue, kYellow};

class DrawReadback : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_Init(m_window, kWidth, kHeight, 0));
    Graphics_SetView(0, 0, float(kWidth), float(kHeight), 0);
    m_page = MakePage(32, 8, [](int32_t x, int32_t) { return kFrameColours[x / 8]; });
    for (int16_t k = 0; k < 4; ++k)
      m_entries[k] = TexturePageEntry{int16_t(8 * k), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
    Clear();
  }
  // A page whose pixel (x, y) has the colour colourAt gives (0xAABBGGRR).
  template <typename F> static int32_t MakePage(int32_t width, int32_t height, F colourAt) {
    std::vector<uint32_t> pixels(size_t(width * height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        pixels[size_t(y * width + x)] = colourAt(x, y);
    return Texture_CreateFromPixels(width, height, pixels.data(), uint32_t(pixels.size() * 4), kTexFormatRGBA8,
                                    0);
  }
  static void Clear() {
    VertexBuilder_Flush();
    GR_D3D_Clear(kBlack, 1.0f, 0, kClearColour);
  }
  // The room pixel (x, y) after everything queued is drawn (off the screen pass the
  // view's rows are the target's rows: room y 0 is the first row).
  static uint32_t Pixel(int32_t x, int32_t y) {
    VertexBuilder_Flush();
    uint32_t pixel = 0;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
  }
  // The colours along row y from x0 to x1 inclusive.
  static std::vector<uint32_t> Row(int32_t y, int32_t x0, int32_t x1) {
    std::vector<uint32_t> out;
    for (int32_t x = x0; x <= x1; ++x)
      out.push_back(Pixel(x, y));
    return out;
  }

public: // the cases' drawing functions reach them
  int32_t m_page = -1;
  TexturePageEntry m_entries[4] = {};
};

} // namespace headlessgl
