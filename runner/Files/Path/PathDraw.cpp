// Drawing of paths and motion-planning grids through the graphics device's vertex
// batches. Colours are the script's 0xBBGGRR values made opaque in the device's
// 0xAARRGGBB form; vertices lie at depth 0.
#include <cmath>
#include <vector>

#include "Base/RunnerOptions.h"
#include "Graphics/GraphicsDevice.h"
#include "Path/MotionGrid.h"
#include "Path/Path.h"

namespace {

constexpr int32_t kPrimitiveLineStrip = 3;
constexpr int32_t kPrimitiveTriangleList = 4;
constexpr size_t kBatchVertices = 16384;
constexpr float kSamplesPerPixel = 0.25f;
constexpr uint32_t kBlockedColour = 0x0000FF; // red
constexpr uint32_t kFreeColour = 0x008000;    // green

uint32_t DeviceColour(uint32_t bgr) {
  uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

GraphicsVertex Vertex(float x, float y, uint32_t colour) {
  return GraphicsVertex{x, y, 0.0f, colour, 0.0f, 0.0f};
}

} // namespace

void CPath::Draw(float x, float y, bool absolute) const {
  int32_t samples = int32_t(std::nearbyint(m_length * kSamplesPerPixel));
  if (samples <= 0) return;
  PathPosition start = GetPosition(0.0f);
  float dx = absolute ? x : x - start.x, dy = absolute ? y : y - start.y;
  uint32_t colour = DeviceColour(g_RunnerOptions.drawColour);
  int32_t count = samples + (m_closed ? 1 : 0);
  std::vector<GraphicsVertex> vertices;
  vertices.reserve(size_t(count));
  float step = 1.0f / float(samples), t = 0.0f;
  for (int32_t k = 0; k < count; ++k, t += step) {
    PathPosition at = GetPosition(t);
    vertices.push_back(Vertex(at.x + dx, at.y + dy, colour));
  }
  Graphics_Device()->DrawVertices(kPrimitiveLineStrip, nullptr, vertices.data(), count);
}

// Cells go out in batches of whole rectangles, so a large grid never needs one huge
// vertex block.
void CGrid::Draw() const {
  std::vector<GraphicsVertex> vertices;
  auto flush = [&] {
    if (!vertices.empty())
      Graphics_Device()->DrawVertices(kPrimitiveTriangleList, nullptr, vertices.data(),
                                      int32_t(vertices.size()));
    vertices.clear();
  };
  for (int32_t x = 0; x < m_hcells; ++x) {
    for (int32_t y = 0; y < m_vcells; ++y) {
      uint32_t colour = DeviceColour(GetCell(x, y) < 0 ? kBlockedColour : kFreeColour);
      float x1 = float(m_left + x * m_cellWidth), y1 = float(m_top + y * m_cellHeight);
      float x2 = x1 + float(m_cellWidth), y2 = y1 + float(m_cellHeight);
      for (auto [vx, vy] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y1}, {x2, y2}, {x1, y2}})
        vertices.push_back(Vertex(vx, vy, colour));
      if (vertices.size() + 6 > kBatchVertices) flush();
    }
  }
  flush();
}
