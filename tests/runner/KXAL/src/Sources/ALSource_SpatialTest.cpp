// Mixing parameters: the distance models, cone, minimum gain, Doppler pitch, panning
// index and spread, the low-frequency channel, and hostile (non-finite) positions.
#include <cmath>
#include <limits>

#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/Sources/ALSource.h"
#include "support/KXALFixture.h"

class KXALSpatial : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    SetupSpeakers(&m_device); // stereo
  }
  MixParams Compute(float gain = 1.0f) {
    MixParams out;
    m_source.ComputeMixParams(m_context, m_device, gain, out);
    return out;
  }
  // The attenuated gain M: with spatialisation off every channel carries it.
  float Attenuation() {
    m_source.noSpatialisation = 1;
    return Compute().gains[0];
  }
  void Place(float x, float y, float z) {
    m_source.position[0] = x;
    m_source.position[1] = y;
    m_source.position[2] = z;
  }

  ALCcontext m_context;
  ALCdevice_null m_device;
  ALsource m_source;
};

TEST_F(KXALSpatial, AtTheListenerEveryChannelGetsAnEvenShare) {
  const MixParams out = Compute(0.8f);
  EXPECT_FLOAT_EQ(out.gains[0], 0.8f / std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(out.gains[1], 0.8f / std::sqrt(2.0f));
  EXPECT_EQ(out.gains[2], 0.0f); // past the device's channels
  EXPECT_FLOAT_EQ(out.pitch, 1.0f);
}

TEST_F(KXALSpatial, DistanceModelsGiveTheirGains) {
  struct Case {
    uint32_t model;
    float ref, max, k, distance, minGain, expected;
  };
  const float big = 3.4028235e38f;
  for (const Case c : {
         Case{AL_INVERSE_DISTANCE_CLAMPED, 1, big, 1, 4, 0, 0.25f},
         {AL_INVERSE_DISTANCE_CLAMPED, 1, big, 1, 0.5f, 0, 1.0f},   // clamped up to ref
         {AL_INVERSE_DISTANCE, 2, big, 1, 1, 0, 2.0f},              // not clamped
         {AL_LINEAR_DISTANCE_CLAMPED, 100, 1000, 1, 550, 0, 0.5f},
         {AL_LINEAR_DISTANCE_CLAMPED, 100, 1000, 1, 2000, 0, 0.0f},
         {AL_LINEAR_DISTANCE, 0, 10, 2, 10, 0.1f, 0.1f},            // negative: min gain
         {AL_EXPONENT_DISTANCE, 1, big, 2, 2, 0, 0.25f},
         {AL_EXPONENT_DISTANCE_CLAMPED, 1, 2, 2, 4, 0, 0.25f},
         {AL_INVERSE_DISTANCE_SCALED_KX, 1, 100, 1, 100, 0, 0.0f}, // silent at max
         {AL_INVERSE_DISTANCE_SCALED_KX, 1, 100, 1, 1, 0, 1.0f},
         {AL_INVERSE_DISTANCE_SCALED_KX, 1, 100, 1, 500, 0, 0.0f},
         {AL_EXPONENT_DISTANCE_SCALED_KX, 1, 100, 1, 100, 0, 0.0f},
         {AL_INVERSE_DISTANCE_CLAMPED, 10, 5, 1, 40, 0, 1.0f},      // ref > max
         {AL_NONE, 1, big, 1, 1000, 0, 1.0f},
         {0x1234, 1, big, 1, 1000, 0, 1.0f},
       }) {
    m_source = ALsource{};
    m_source.distanceModel = c.model;
    m_source.referenceDistance = c.ref;
    m_source.maxDistance = c.max;
    m_source.rolloffFactor = c.k;
    m_source.minGain = c.minGain;
    Place(c.distance, 0, 0);
    EXPECT_NEAR(Attenuation(), c.expected, 1e-6) << std::hex << c.model << std::dec << " at " << c.distance;
  }
}

TEST_F(KXALSpatial, ConeAndListenerGainScaleTheResult) {
  Place(0, 0, -10);                   // ahead
  m_source.direction[2] = -1;         // facing away: 180 degrees
  m_source.coneInnerAngle = 90;
  m_source.coneOuterAngle = 270;
  m_source.referenceDistance = 10;
  m_context.listenerGain = 0.5f;
  EXPECT_NEAR(Attenuation(), 0.25f, 1e-5); // cone 0.5, listener 0.5
  // Equal angles at exactly that angle are the cone's inner edge: no 0/0.
  m_source.direction[2] = 1;
  m_source.coneInnerAngle = m_source.coneOuterAngle = 0;
  EXPECT_FLOAT_EQ(Attenuation(), 0.5f);
}

TEST_F(KXALSpatial, PanningIndexFollowsTheDirection) {
  struct Case {
    float forward, right;
    int32_t index;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{1, 0, 0}, {0, 1, 128}, {-1, 0, 256}, {0, -1, 384}, {1, 1, 64}, {1, -1, 448},
                       {-1, 1, 192}, {0, 0, 0}, {inf, 1, 0}, {1, inf, 128}, {inf, -inf, 448}, {nan, nan, 256}})
    EXPECT_EQ(PanDirectionIndex(c.forward, c.right), c.index) << c.forward << ", " << c.right;

  Place(5, 0, 0); // 90 degrees right, beyond ref: fully panned
  const MixParams out = Compute();
  for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(out.gains[i], 0.2f * m_device.panningTable[128][m_device.channelOrder[i]]);
}

TEST_F(KXALSpatial, DopplerShiftsThePitchUnlessSpatialisationIsOff) {
  Place(0, 0, -10);
  m_source.velocity[2] = 10; // towards the still listener
  EXPECT_FLOAT_EQ(Compute().pitch, 343.3f / 333.3f);
  m_source.dopplerFactor = 0;
  EXPECT_EQ(Compute().pitch, 1.0f);
  m_source.dopplerFactor = 1;
  m_source.velocity[2] = 1e9f; // faster than sound: limited below c
  EXPECT_TRUE(std::isfinite(Compute().pitch));

  m_source.noSpatialisation = 1;
  m_context.listenerVelocity[2] = -50;
  const MixParams out = Compute(0.5f);
  EXPECT_EQ(out.pitch, 1.0f);
  EXPECT_FLOAT_EQ(out.gains[0], 0.05f); // inverse clamped at 10: 0.1 x 0.5
  EXPECT_FLOAT_EQ(out.gains[1], 0.05f);
}

TEST_F(KXALSpatial, TheLowFrequencyChannelAlwaysGetsTheFullGain) {
  m_device.format = AL_FORMAT_51CHN16;
  SetupSpeakers(&m_device);
  ASSERT_EQ(m_device.numChannels, 6);
  Place(-7, 0, 3);
  const MixParams out = Compute();
  int lfe = 0;
  for (int i = 0; i < 6; ++i)
    if (m_device.channelOrder[i] == LFE) {
      EXPECT_FLOAT_EQ(out.gains[i], 1.0f / 7.615773f);
      ++lfe;
    }
  EXPECT_EQ(lfe, 1);
}

TEST_F(KXALSpatial, NonFinitePositionsAndVelocitiesGiveFiniteParameters) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const float bad : {inf, -inf, nan}) {
    m_source = ALsource{};
    Place(bad, 0, bad);
    m_source.velocity[0] = bad;
    const MixParams out = Compute();
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(std::isnan(out.gains[i])) << bad;
    EXPECT_TRUE(std::isfinite(out.pitch)) << bad;
  }
}
