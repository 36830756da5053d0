// A graphics device for drawing tests: it keeps every vertex batch it is given and
// stands in for the device in use while it lives.
#pragma once

#include <vector>

#include "Graphics/GraphicsDevice.h"

namespace pathtest {

class RecordingDevice : public CNullGraphicsDevice {
public:
  struct Batch {
    int32_t primitive;
    std::vector<GraphicsVertex> vertices;
  };

  RecordingDevice() { Graphics_SetDevice(this); }
  ~RecordingDevice() override { Graphics_SetDevice(nullptr); }

  void DrawVertices(int32_t primitive, GraphicsTexture*, const GraphicsVertex* vertices,
                    int32_t count) override {
    batches.push_back(Batch{primitive, std::vector<GraphicsVertex>(vertices, vertices + count)});
  }

  std::vector<Batch> batches;
};

} // namespace pathtest
