// The graphics device the runner draws through: created for the main window by
// Graphics_Init, it begins, clears and presents frames, keeps the samplers'
// interpolation and draws textured vertex batches. Until a real back end is set the
// null device stands in (headless runs always use it): it accepts every call, draws
// nothing and decodes no image. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// A texture on the device; only the device that made it knows what it holds.
struct GraphicsTexture;

// One vertex of a batch: position, colour (0xAARRGGBB) and texture coordinates.
struct GraphicsVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Primitive kinds of a vertex batch, numbered as the drawing built-ins number them.
constexpr int32_t kPrimitiveTriangleFan = 6;

class CGraphicsDevice {
public:
  virtual ~CGraphicsDevice() = default;

  // Makes the device and its swap chain for a window of that client size; false
  // when the device cannot be made. flags: the game header's option flags.
  virtual bool Create(int32_t width, int32_t height, uint32_t flags) = 0;
  // The render target's size (the window's client area once created).
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;

  virtual void BeginFrame() = 0;
  virtual void Clear(uint32_t argb) = 0;
  // Shows the frame, waiting for the swap interval's vertical blanks.
  virtual void Present() = 0;
  // Submits the pending vertex batch.
  virtual void FlushBatch() = 0;
  virtual void SetSwapInterval(int32_t interval) = 0;
  // Linear texture filtering on every sampler.
  virtual bool Interpolation() const = 0;
  virtual void SetInterpolation(bool on) = 0;

  virtual void SetOrthoProjection(float width, float height, float zNear, float zFar) = 0;
  virtual void SetWorldIdentity() = 0;
  // Queues count vertices of the primitive kind, textured (null: untextured).
  virtual void DrawVertices(int32_t primitive, GraphicsTexture* texture, const GraphicsVertex* vertices,
                            int32_t count) = 0;

  // Decodes an image file's bytes (the format is told by its magic) into a texture;
  // null when it cannot. The bytes may be freed afterwards.
  virtual GraphicsTexture* CreateTextureFromFile(const uint8_t* bytes, size_t size) = 0;
  virtual void TextureSize(const GraphicsTexture* texture, int32_t* width, int32_t* height) const = 0;
  virtual void FreeTexture(GraphicsTexture* texture) = 0;
};

// A device with no display behind it (headless runs, and the base of test devices that
// watch a few calls): creation succeeds, sizes and interpolation read back what was
// set, nothing is drawn and no image is decoded.
class CNullGraphicsDevice : public CGraphicsDevice {
public:
  bool Create(int32_t width, int32_t height, uint32_t flags) override;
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
  void TextureSize(const GraphicsTexture* texture, int32_t* width, int32_t* height) const override;
  void FreeTexture(GraphicsTexture*) override {}

private:
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_interpolation = false;
};

// The device in use: never null (the null device until another one is set).
CGraphicsDevice* Graphics_Device();
// Sets the device in use (not owned); null goes back to the null device.
void Graphics_SetDevice(CGraphicsDevice* device);
// The null device, for runs with no display and for tests that watch calls through it.
CGraphicsDevice* Graphics_NullDevice();
