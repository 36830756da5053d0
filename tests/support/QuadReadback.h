// Draws one white quad of vertex format 16 over the whole target through the vertex
// batch and reads the middle pixel back (0xAABBGGRR), for tests of what the current
// program makes of its uniforms.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstdint>
#include <cstring>

#include "Graphics/VertexBatch.h"

namespace headlessgl {

inline uint32_t DrawQuadAndRead(int32_t width, int32_t height) {
  float* v = static_cast<float*>(VertexBuilder_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4));
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    v[i * 4 + 0] = corners[i][0];
    v[i * 4 + 1] = corners[i][1];
    v[i * 4 + 2] = 0;
    uint32_t white = 0xFFFFFFFFu;
    memcpy(&v[i * 4 + 3], &white, 4);
  }
  VertexBuilder_Flush();
  uint32_t pixel = 0;
  glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
  return pixel;
}

} // namespace headlessgl
