// The window read back with glReadPixels (rows flipped to top-down) and a plain libpng
// writer to a file path; the runner's own PNG encoder writes only into its save area.
#include "framecapture/FrameCapture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace framecapture {

uint32_t Frame::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  uint32_t pixel = 0;
  std::memcpy(&pixel, &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4], 4);
  return pixel;
}

Frame ReadWindow(int32_t width, int32_t height) {
  Frame frame;
  if (width <= 0 || height <= 0) return frame;
  frame.width = width, frame.height = height;
  std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_FRONT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glReadBuffer(GL_BACK);
  frame.rgba.resize(bottomUp.size());
  size_t row = size_t(width) * 4;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(&frame.rgba[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
  return frame;
}

bool WritePng(const std::string& path, const Frame& frame, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (frame.width <= 0 || frame.height <= 0) return fail("empty frame");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail("cannot open " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("libpng failed writing " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < frame.height; ++y)
    png_write_row(png, &frame.rgba[size_t(y) * size_t(frame.width) * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  bool closed = std::fclose(file) == 0;
  return closed || fail("cannot close " + path);
}

} // namespace framecapture
