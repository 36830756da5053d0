// The null graphics device: a device with no display behind it. Creation always
// succeeds (so a run with no display still loads and starts its game), sizes and the
// interpolation setting are kept so callers read back what they set, and no image is
// ever decoded, so nothing that needs a texture is drawn.
#include "Graphics/GraphicsDevice.h"

bool CNullGraphicsDevice::Create(int32_t width, int32_t height, uint32_t) {
  m_width = width;
  m_height = height;
  return true;
}

void CNullGraphicsDevice::TextureSize(const GraphicsTexture*, int32_t* width, int32_t* height) const {
  *width = 0;
  *height = 0;
}

namespace {

CNullGraphicsDevice g_nullDevice;
CGraphicsDevice* g_device = &g_nullDevice;

} // namespace

CGraphicsDevice* Graphics_Device() { return g_device; }
void Graphics_SetDevice(CGraphicsDevice* device) { g_device = device ? device : &g_nullDevice; }
CGraphicsDevice* Graphics_NullDevice() { return &g_nullDevice; }
