// Drawing of paths and motion-planning grids with the shapes: a path is one line strip
// in the draw colour through the vertex batch, a grid one filled rectangle per cell.
#include <cmath>

#include "Graphics/DrawColour.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Shapes.h"
#include "Graphics/VertexBatch.h"
#include "Path/MotionGrid.h"
#include "Path/Path.h"

namespace {

constexpr float kSamplesPerPixel = 0.25f;
constexpr uint32_t kBlockedColour = 0x0000FF; // red
constexpr uint32_t kFreeColour = 0x008000;    // green

struct Vertex16 {
  float x, y, z;
  uint32_t colour;
};

} // namespace

void CPath::Draw(float x, float y, bool absolute) const {
  int32_t samples = int32_t(std::nearbyint(m_length * kSamplesPerPixel));
  if (samples <= 0) return;
  PathPosition start = GetPosition(0.0f);
  float dx = absolute ? x : x - start.x, dy = absolute ? y : y - start.y;
  int32_t count = samples + (m_closed ? 1 : 0);
  auto* v = static_cast<Vertex16*>(VertexBuilder_Alloc(PR_LINESTRIP, Graphics_WhiteGPUTexture(), 16, count));
  if (!v) return;
  uint32_t colour = Draw_GetColour();
  float step = 1.0f / float(samples), t = 0.0f;
  for (int32_t k = 0; k < count; ++k, t += step) {
    PathPosition at = GetPosition(t);
    v[k] = {at.x + dx, at.y + dy, Graphics_DrawDepth, colour};
  }
}

void CGrid::Draw() const {
  for (int32_t x = 0; x < m_hcells; ++x)
    for (int32_t y = 0; y < m_vcells; ++y) {
      uint32_t c = GetCell(x, y) < 0 ? kBlockedColour : kFreeColour;
      float x1 = float(m_left + x * m_cellWidth), y1 = float(m_top + y * m_cellHeight);
      Draw_RectangleColour(x1, y1, x1 + float(m_cellWidth), y1 + float(m_cellHeight), c, c, c, c, false);
    }
}
