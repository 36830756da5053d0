// Reading the frame the runner last presented out of the window and writing it as a
// PNG: the development tools and the drawing tests use it to look at a frame. Rows are
// top-down RGBA; the window's framebuffer keeps its first row at the bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framecapture {

struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba; // width x height x 4, first row at the top

  // The pixel (x, y) as 0xAABBGGRR (bytes R, G, B, A in memory order).
  uint32_t At(int32_t x, int32_t y) const;
};

// The front buffer of the window whose GL context is current.
Frame ReadWindow(int32_t width, int32_t height);
// False (with the reason in error) when the file cannot be written.
bool WritePng(const std::string& path, const Frame& frame, std::string* error = nullptr);

} // namespace framecapture
