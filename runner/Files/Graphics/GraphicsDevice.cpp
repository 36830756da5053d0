// The null graphics device: a device with no display behind it. Creation always
// succeeds (so a run with no display still loads and starts its game), sizes and the
// interpolation setting are kept so callers read back what they set, and no image is
// ever decoded, so nothing that needs a texture is drawn.
#include "Graphics/GraphicsDevice.h"

namespace {

class CNullGraphicsDevice final : public CGraphicsDevice {
public:
  bool Create(int32_t width, int32_t height, uint32_t) override {
    m_width = width;
    m_height = height;
    return true;
  }
  int32_t Width() const override { return m_width; }
  int32_t Height() const override { return m_height; }
  void BeginFrame() override {}
  void Clear(uint32_t) override {}
  void Present() override {}
  void FlushBatch() override {}
  void SetSwapInterval(int32_t) override {}
  bool Interpolation() const override { return m_interpolation; }
  void SetInterpolation(bool on) override { m_interpolation = on; }
  void SetOrthoProjection(float, float, float, float) override {}
  void SetWorldIdentity() override {}
  void DrawVertices(int32_t, GraphicsTexture*, const GraphicsVertex*, int32_t) override {}
  GraphicsTexture* CreateTextureFromFile(const uint8_t*, size_t) override { return nullptr; }
  void TextureSize(const GraphicsTexture*, int32_t* width, int32_t* height) const override {
    *width = 0;
    *height = 0;
  }
  void FreeTexture(GraphicsTexture*) override {}

private:
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_interpolation = false;
};

CNullGraphicsDevice g_nullDevice;
CGraphicsDevice* g_device = &g_nullDevice;

} // namespace

CGraphicsDevice* Graphics_Device() { return g_device; }
void Graphics_SetDevice(CGraphicsDevice* device) { g_device = device ? device : &g_nullDevice; }
CGraphicsDevice* Graphics_NullDevice() { return &g_nullDevice; }
