// Particle types: defaults, the setters that keep what they do not name, and reuse of
// free indices.
#include <gtest/gtest.h>

#include "Particle/ParticleType.h"
#include "Runtime/Runtime.h"

namespace {

class ParticleTypes : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(ParticleTypes, NewTypeIsAWhiteStillPixelThatLivesAHundredSteps) {
  int32_t t = ParticleType_Create();
  const CParticleType* p = ParticleType_Get(t);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sprite, -1);
  EXPECT_EQ(p->shape, 0);
  EXPECT_EQ(p->sizeX.min, 1.0f);
  EXPECT_EQ(p->sizeY.max, 1.0f);
  EXPECT_EQ(p->xscale, 1.0f);
  EXPECT_EQ(p->lifeMin, 100);
  EXPECT_EQ(p->lifeMax, 100);
  EXPECT_EQ(p->colour[0], 0xFFFFFFu);
  EXPECT_EQ(p->alpha[2], 1.0f);
  EXPECT_EQ(p->speed.max, 0.0f);
  EXPECT_EQ(p->gravityDirection, 270.0f);
  EXPECT_EQ(p->additive, 0);
}

TEST_F(ParticleTypes, SettersKeepWhatTheyDoNotName) {
  int32_t t = ParticleType_Create();
  const CParticleType* p = ParticleType_Get(t);
  ParticleType_SetSprite(t, 3, true, false, false);
  ParticleType_SetShape(t, 4);
  EXPECT_EQ(p->sprite, -1);
  EXPECT_EQ(p->shape, 4);

  ParticleType_SetAlpha2(t, 1, 0);
  EXPECT_EQ(p->alpha[0], 1.0f);
  EXPECT_EQ(p->alpha[1], 0.5f);
  EXPECT_EQ(p->alpha[2], 0.0f);

  ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
  ParticleType_SetColour1(t, 0x123456);
  EXPECT_EQ(p->colourMode, 0);
  EXPECT_EQ(p->colour[0], 0x123456u);
  for (int32_t i = 1; i < 6; ++i)
    EXPECT_EQ(p->colour[i], uint32_t(i + 1));

  ParticleType_SetAdditive(t, true);
  ParticleType_Reset(t);
  EXPECT_EQ(p->additive, 1);
  EXPECT_EQ(p->colour[5], 6u); // colours 4 to 6 are kept too
  EXPECT_EQ(p->colour[1], 0xFFFFFFu);
}

TEST_F(ParticleTypes, FreeIndicesAreReusedAndBadIndicesIgnored) {
  int32_t a = ParticleType_Create(), b = ParticleType_Create();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  ParticleType_Destroy(0);
  EXPECT_FALSE(ParticleType_Exists(0));
  EXPECT_EQ(ParticleType_Create(), 0);
  for (int32_t bad : {-1, 2, 1000}) {
    ParticleType_SetLife(bad, 1, 1); // nothing happens
    EXPECT_FALSE(ParticleType_Exists(bad));
  }
  int32_t highest = 0, slots = 0;
  ParticleType_Destroy(1);
  EXPECT_EQ(ParticleType_Stats(&highest, &slots), 1);
  EXPECT_EQ(highest, 0);
  EXPECT_EQ(slots, 2);
  ParticleType_DestroyAll();
  EXPECT_EQ(ParticleType_Count(), 0);
}

} // namespace
