// A graphics device for drawing tests: it keeps every vertex batch it is given and
// stands in for the device in use while it lives.
#pragma once

#include <vector>

#include "Graphics/GraphicsDevice.h"

namespace pathtest {

class RecordingDevice : public CGraphicsDevice {
public:
  struct Batch {
    int32_t primitive;
    std::vector<GraphicsVertex> vertices;
  };

  RecordingDevice() { Graphics_SetDevice(this); }
  ~RecordingDevice() override { Graphics_SetDevice(nullptr); }

  bool Create(int32_t, int32_t, uint32_t) override { return true; }
  int32_t Width() const override { return 0; }
  int32_t Height() const override { return 0; }
  void BeginFrame() override {}
  void Clear(uint32_t) override {}
  void Present() override {}
  void FlushBatch() override {}
  void SetSwapInterval(int32_t) override {}
  bool Interpolation() const override { return false; }
  void SetInterpolation(bool) override {}
  void SetOrthoProjection(float, float, float, float) override {}
  void SetWorldIdentity() override {}
  void DrawVertices(int32_t primitive, GraphicsTexture*, const GraphicsVertex* vertices,
                    int32_t count) override {
    batches.push_back(Batch{primitive, std::vector<GraphicsVertex>(vertices, vertices + count)});
  }
  GraphicsTexture* CreateTextureFromFile(const uint8_t*, size_t) override { return nullptr; }
  void TextureSize(const GraphicsTexture*, int32_t*, int32_t*) const override {}
  void FreeTexture(GraphicsTexture*) override {}

  std::vector<Batch> batches;
};

} // namespace pathtest
