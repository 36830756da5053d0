// Particle drawing read back from the offscreen GL target: shape quad sizes, additive
// blending switched on and off between particles, and systems drawn by their layer.
#include <gtest/gtest.h>

#include "Graphics/BuiltinImages.h"
#include "Graphics/RenderState.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "support/DrawReadback.h"

namespace headlessgl {
namespace {

class ParticleDraw : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    BuiltinImages_Register(BuiltinImages_Table()); // start-up's: the shapes' images
    Layer_InitPools();
    m_system = ParticleSystem_Create(-1, true, nullptr, -1);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    Layer_FreeAll(&m_room);
    DrawReadback::TearDown();
  }
  // A square-shape type of the size.
  static int32_t Square(float size, bool additive = false) {
    int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 2);
    ParticleType_SetSize(t, size, size, 0, 0);
    ParticleType_SetAdditive(t, additive);
    return t;
  }
  static void Near(uint32_t got, uint32_t want) {
    for (int32_t shift = 0; shift < 32; shift += 8) {
      int32_t a = int32_t((got >> shift) & 0xFF), b = int32_t((want >> shift) & 0xFF);
      EXPECT_LE(std::abs(a - b), 1) << std::hex << got << " vs " << want;
    }
  }

  int32_t m_system = -1;
  CRoom m_room;
};

TEST_F(ParticleDraw, ShapeOfSizeHalfAndScaleTwoIsA64PixelQuad) {
  int32_t t = Square(0.5f);
  ParticleType_SetScale(t, 2, 2);
  Particles_Create(m_system, 0, 0, t, 1);
  ParticleSystem_Draw(m_system, 0xFFFFFF, 1);
  // The square image fills 0.9 of its half-width: 28.8 of the quad's 32 pixels.
  EXPECT_EQ(Pixel(27, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(0, 27), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(30, 0), kBlack);
  EXPECT_EQ(Pixel(0, 30), kBlack);
}

TEST_F(ParticleDraw, AdditiveTypesBetweenNormalOnesRestoreTheBlendStates) {
  int32_t normal = Square(0.25f), additive = Square(0.25f, true);
  int32_t before[4], after[4];
  const int32_t states[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
  for (int32_t i = 0; i < 4; ++i)
    before[i] = RenderStateManager::GetRenderState(states[i]);
  for (float x : {16.0f, 48.0f}) {
    Particles_CreateColour(m_system, x, 16, normal, 0x000080, 1);
    Particles_CreateColour(m_system, x, 16, additive, 0x000080, 1);
  }
  Particles_CreateColour(m_system, 48, 16, normal, 0x800000, 1);
  ParticleSystem_Draw(m_system, 0xFFFFFF, 1);
  Near(Pixel(16, 16), 0xFF0000FFu); // 128 + 128 red
  Near(Pixel(48, 16), 0xFF800000u); // the last normal particle covers it
  for (int32_t i = 0; i < 4; ++i) {
    after[i] = RenderStateManager::GetRenderState(states[i]);
    EXPECT_EQ(after[i], before[i]) << states[i];
  }
}

TEST_F(ParticleDraw, LayerElementsDrawTheirSystemWhereItIs) {
  CLayer* layer = Layer_Create(&m_room, 0, "fx", kLayerKindRoom);
  Room_SetCurrent(&m_room);
  int32_t ps = ParticleSystem_CreateOnLayer(layer->m_id, true, -1);
  ASSERT_GE(ps, 0);
  int32_t t = Square(0.125f);
  Particles_Create(ps, 10, 10, t, 1);
  GraphicsCullRectangle r{0, 0, float(kWidth), float(kHeight)};
  ParticleSystem_UpdateAll(); // the transform of its place
  Layers_Draw(r, kLayerPassRoom);
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFFFu);
  Clear();
  // A system outside global space carries its particles along.
  ParticleSystem_SetPosition(ps, 20, 0);
  ParticleSystem_Update(ps);
  Layers_Draw(r, kLayerPassRoom);
  EXPECT_EQ(Pixel(10, 10), kBlack);
  EXPECT_EQ(Pixel(30, 10), 0xFFFFFFFFu);
  Clear();
  ParticleSystem_SetAutoDraw(ps, false);
  Layers_Draw(r, kLayerPassRoom);
  EXPECT_EQ(Pixel(30, 10), kBlack);
}

} // namespace
} // namespace headlessgl
