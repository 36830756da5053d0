// The listener settings of the current context and what a call without one does.
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "support/KXALFixture.h"

using KXALContext = KXALFixture;

TEST_F(KXALContext, ListenerSettingsAndTheirErrors) {
  ALCcontext* context = kxalcCreateContext(nullptr, nullptr);
  kxalcMakeContextCurrent(context);
  EXPECT_EQ(kxalcGetCurrentContext(), context);
  EXPECT_EQ(context->listenerAt[2], -1.0f);

  kxalListenerf(AL_GAIN, -1.0f);
  EXPECT_EQ(context->listenerGain, 1.0f);
  EXPECT_EQ(context->lastError, AL_INVALID_VALUE);
  EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);
  kxalListenerf(AL_GAIN, 0.25f);
  EXPECT_EQ(context->listenerGain, 0.25f);

  kxalListener3f(AL_POSITION, 1, 2, 3);
  const float velocity[3] = {4, 5, 6};
  kxalListenerfv(AL_VELOCITY, velocity);
  const float orientation[6] = {0, 0, 1, 0, 1, 0};
  kxalListenerfv(AL_ORIENTATION, orientation);
  EXPECT_EQ(context->listenerPosition[2], 3.0f);
  EXPECT_EQ(context->listenerVelocity[0], 4.0f);
  EXPECT_EQ(context->listenerAt[2], 1.0f);
  EXPECT_EQ(context->listenerUp[1], 1.0f);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);

  // Parameters a call cannot carry, or that name nothing, record "Invalid enum".
  kxalListenerf(AL_POSITION, 1.0f);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);
  kxalListener3f(AL_ORIENTATION, 1, 1, 1);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);
  kxalListenerfv(0x1234, velocity);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);

  kxalSetPlayListenerMask(3);
  EXPECT_EQ(context->playListenerMask, 3);
  kxalcDestroyContext(context);
  EXPECT_EQ(kxalcGetCurrentContext(), nullptr);
}

TEST_F(KXALContext, WithoutAContextNothingChanges) {
  kxalcDestroyContext(nullptr);
  kxalSetPlayListenerMask(5);
  kxalListenerf(AL_GAIN, -1.0f);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
  EXPECT_EQ(kxalcGetContextsDevice(nullptr), nullptr);

  ALCcontext* context = kxalcCreateContext(nullptr, nullptr);
  EXPECT_EQ(context->playListenerMask, 1);
  ALCdevice_null device;
  kxalcSetContextsDevice(context, &device);
  EXPECT_EQ(kxalcGetContextsDevice(context), &device);
  kxalcDestroyContext(context);
}
