// Particle systems and emitters: the two id stores, emitter slots and timers, the
// simulation steps, spawning limits, and the systems' places on layers across rooms.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "Base/Random.h"
#include "Code/Exception.h"
#include "Graphics/Colour.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Run/StepOrder.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"

namespace {

class Particles : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    Layer_InitPools();
    Random_SetSeed(1234);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    for (auto& room : m_rooms)
      Layer_FreeAll(room.get());
    m_rooms.clear();
    Runtime_Reset();
  }
  CRoom* NewRoom() {
    m_rooms.push_back(std::make_unique<CRoom>());
    return m_rooms.back().get();
  }
  // A system with one emitter (slot 0) over a point region at (10, 20).
  static int32_t SystemWithEmitter(int32_t type, float number) {
    int32_t ps = ParticleSystem_Create(-1, true, nullptr, -1);
    int32_t em = Emitter_Create(ps);
    EXPECT_EQ(em, 0);
    Emitter_SetRegion(ps, em, 10, 10, 20, 20, 0, 0);
    Emitter_Stream(ps, em, type, number);
    return ps;
  }
  static CParticle& Particle(int32_t ps, int32_t i) { return *Emitter_Get(ps, 0)->particles[size_t(i)]; }

  std::vector<std::unique_ptr<CRoom>> m_rooms;
};

TEST_F(Particles, ArrayIdsAreReusedAndGivenIdsKeptSorted) {
  int32_t a = ParticleSystem_Create(-1, true, nullptr, -1), b = ParticleSystem_Create(-1, true, nullptr, -1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  ParticleSystem_Destroy(0);
  EXPECT_EQ(ParticleSystem_Create(-1, true, nullptr, -1), 0);

  EXPECT_EQ(ParticleSystem_ListCapacity(), 2);
  for (int32_t id : {0x900000, 0x800000, 0x800005})
    EXPECT_EQ(ParticleSystem_Create(-1, true, nullptr, id), id);
  EXPECT_EQ(ParticleSystem_ListCapacity(), 4);
  for (int32_t round = 0; round < 2; ++round) { // the second round from the last-hit cache
    ASSERT_NE(ParticleSystem_Get(0x800005), nullptr);
    EXPECT_EQ(ParticleSystem_Get(0x800005)->id, 0x800005);
  }
  EXPECT_EQ(ParticleSystem_Get(0x800001), nullptr);
  ParticleSystem_Destroy(0x800005);
  EXPECT_EQ(ParticleSystem_Get(0x800005), nullptr);
  EXPECT_EQ(ParticleSystem_Get(0x900000)->id, 0x900000);
  ParticleSystem_Destroy(0x900000);
  EXPECT_EQ(ParticleSystem_ListCapacity(), 2);
  EXPECT_EQ(ParticleSystem_SlotCount(), 3);

  // A given id inside the array's range, or one in use, is refused.
  EXPECT_EQ(ParticleSystem_Create(-1, true, nullptr, 5), -1);
  EXPECT_EQ(ParticleSystem_Create(-1, true, nullptr, 0x800000), -1);
  EXPECT_EQ(ParticleSystem_Get(-3), nullptr);
}

TEST_F(Particles, EmitterTimers) {
  int32_t t = ParticleType_Create();
  struct Case {
    const char* name;
    int32_t mode;
    double delay, interval;
    std::vector<int32_t> counts; // particles after each update
  } cases[] = {
      {"stream, interval 0", EMITTER_MODE_STREAM, 0, 0, {1, 2, 3, 4}},
      {"stream, interval 3", EMITTER_MODE_STREAM, 0, 3, {0, 0, 1, 1, 1, 2}},
      {"burst, delay 3", EMITTER_MODE_BURST, 3, 0, {0, 0, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    int32_t ps = SystemWithEmitter(t, 1);
    Emitter_Get(ps, 0)->mode = c.mode;
    Emitter_SetDelay(ps, 0, c.delay, c.delay, EMITTER_UNIT_FRAMES);
    Emitter_SetInterval(ps, 0, c.interval, c.interval, EMITTER_UNIT_FRAMES);
    for (size_t i = 0; i < c.counts.size(); ++i) {
      ParticleSystem_Update(ps);
      EXPECT_EQ(ParticleSystem_CountParticles(ps), c.counts[i]) << c.name << " update " << i + 1;
    }
    ParticleSystem_Destroy(ps);
  }
}

TEST_F(Particles, RemainingTimeDraws) {
  int32_t ps = SystemWithEmitter(0, 0);
  std::set<double> seen;
  for (int32_t i = 0; i < 200; ++i) {
    Emitter_SetDelay(ps, 0, 5, 2, EMITTER_UNIT_FRAMES); // min and max in either order
    seen.insert(Emitter_Get(ps, 0)->delayRemaining);
  }
  EXPECT_EQ(seen, (std::set<double>{2, 3, 4}));
  for (int32_t i = 0; i < 20; ++i) {
    Emitter_SetInterval(ps, 0, 2.5, 4, EMITTER_UNIT_FRAMES);
    EXPECT_EQ(Emitter_Get(ps, 0)->intervalRemaining, 2.5);
  }
  // Ranges beyond any frame count, or not numbers at all, still give a number.
  Emitter_SetDelay(ps, 0, -1e300, 1e300, EMITTER_UNIT_FRAMES);
  EXPECT_TRUE(std::isfinite(Emitter_Get(ps, 0)->delayRemaining));
  Emitter_SetDelay(ps, 0, 0, NAN, EMITTER_UNIT_FRAMES);
  EXPECT_FALSE(std::isinf(Emitter_Get(ps, 0)->delayRemaining));
}

TEST_F(Particles, DestroyedEmitterDrainsThenItsSlotIsReused) {
  int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, 2, 2);
  int32_t ps = SystemWithEmitter(t, 0);
  Emitter_Burst(ps, 0, t, 3);
  EXPECT_EQ(Emitter_LiveCount(), 1);
  Emitter_Destroy(ps, 0);
  EXPECT_EQ(Emitter_LiveCount(), 0);
  EXPECT_EQ(Emitter_Create(ps), 1); // slot 0 still drains
  Emitter_Destroy(ps, 1);
  ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 3);
  ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
  EXPECT_EQ(Emitter_Create(ps), 0);
  // A disabled draining emitter is frozen and keeps its slot.
  Emitter_Burst(ps, 0, t, 2);
  Emitter_SetEnabled(ps, 0, false);
  Emitter_Destroy(ps, 0);
  for (int32_t i = 0; i < 3; ++i)
    ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
  EXPECT_EQ(Emitter_Create(ps), 1);
}

TEST_F(Particles, EmissionCounts) {
  int32_t t = ParticleType_Create();
  int32_t ps = SystemWithEmitter(t, 0);
  Emitter_SetRelative(ps, 0, true);
  Emitter_SetRegion(ps, 0, 0, 100, 0, 100, 0, 0);
  Emitter_Burst(ps, 0, t, 10); // 100 x 100 x 10 x 0.00003
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 3);
  Emitter_SetRelative(ps, 0, false);

  int32_t twos = 0, threes = 0, ones = 0;
  for (int32_t i = 0; i < 400; ++i) {
    ParticleSystem_ClearParticles(ps);
    Emitter_Burst(ps, 0, t, 2.5f);
    int32_t n = ParticleSystem_CountParticles(ps);
    twos += n == 2;
    threes += n == 3;
    ParticleSystem_ClearParticles(ps);
    Emitter_Burst(ps, 0, t, -4);
    ones += ParticleSystem_CountParticles(ps);
  }
  EXPECT_EQ(twos + threes, 400);
  EXPECT_NEAR(threes, 200, 50);
  EXPECT_NEAR(ones, 100, 40);

  // Numbers far beyond any count are cut to the cap; huge negative chances draw.
  ParticleSystem_ClearParticles(ps);
  Emitter_Burst(ps, 0, t, 1e30f);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), kParticleEmissionCap);
  ParticleSystem_ClearParticles(ps);
  Emitter_Burst(ps, 0, t, -1e30f);
  EXPECT_LE(ParticleSystem_CountParticles(ps), 1);
  Emitter_Burst(ps, 0, t, NAN);
  Particles_Create(ps, 0, 0, t, INT64_MAX);
  EXPECT_LE(ParticleSystem_CountParticles(ps), kParticleEmissionCap + 1);
  Particles_Create(ps, 0, 0, t + 7, 5); // no such type: nothing
  EXPECT_LE(ParticleSystem_CountParticles(ps), kParticleEmissionCap + 1);
}

TEST_F(Particles, LineRegionsPlaceParticlesOnTheDiagonal) {
  int32_t t = ParticleType_Create();
  int32_t ps = SystemWithEmitter(t, 0);
  Emitter_SetRegion(ps, 0, 0, 100, 0, 50, 3, 1);
  Emitter_Burst(ps, 0, t, 50);
  ASSERT_EQ(ParticleSystem_CountParticles(ps), 50);
  for (int32_t i = 0; i < 50; ++i)
    EXPECT_NEAR(Particle(ps, i).y, Particle(ps, i).x / 2, 1e-3);
}

TEST_F(Particles, AlphaAndColourOverTheLife) {
  int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, 10, 10);
  ParticleType_SetAlpha3(t, 1.0f, 0.5f, 0.25f);
  ParticleType_SetColour2(t, 0x0000FF, 0xFF0000);
  int32_t ps = SystemWithEmitter(t, 0);
  Particles_Create(ps, 0, 0, t, 1);
  EXPECT_EQ(Particle(ps, 0).alpha, 1.0f);
  EXPECT_EQ(Particle(ps, 0).colour, 0x0000FFu);
  for (int32_t age = 1; age <= 9; ++age) {
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 1);
    if (age == 5) {
      EXPECT_FLOAT_EQ(Particle(ps, 0).alpha, 0.5f);
    }
  }
  EXPECT_FLOAT_EQ(Particle(ps, 0).alpha, 0.8f * 0.25f + 0.2f * 0.5f);
  EXPECT_EQ(Particle(ps, 0).colour, Colour_Merge(0x0000FF, 0xFF0000, 0.9f));
  ParticleSystem_Update(ps); // age 10: gone
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);

  ParticleType_SetLife(t, 0, 0);
  Particles_Create(ps, 0, 0, t, 4);
  ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

TEST_F(Particles, GravityTurnsTheDirection) {
  int32_t t = ParticleType_Create();
  ParticleType_SetSpeed(t, 2, 2, 0, 0);
  ParticleType_SetGravity(t, 0.5f, 270);
  int32_t ps = SystemWithEmitter(t, 0);
  Particles_Create(ps, 0, 0, t, 1);
  Particle(ps, 0).wiggleSeed = 0;
  ParticleSystem_Update(ps);
  const CParticle& p = Particle(ps, 0);
  EXPECT_NEAR(p.direction, 360.0 - std::atan2(0.5, 2.0) * 180.0 / M_PI, 1e-3);
  EXPECT_NEAR(p.direction, 346, 0.1);
  EXPECT_GT(p.x, 0.0f);
  EXPECT_GT(p.y, 0.0f);
  EXPECT_NEAR(p.speed, std::sqrt(4.25), 1e-5);
}

TEST_F(Particles, GlobalSpaceEmitsThroughTheTransformAndStaysPut) {
  int32_t t = ParticleType_Create();
  int32_t ps = SystemWithEmitter(t, 0);
  ParticleSystem_SetGlobalSpace(ps, true);
  ParticleSystem_SetPosition(ps, 50, 0);
  ParticleSystem_Update(ps); // the transform of the position
  Emitter_Burst(ps, 0, t, 1);
  EXPECT_FLOAT_EQ(Particle(ps, 0).x, 60.0f);
  EXPECT_FLOAT_EQ(Particle(ps, 0).y, 20.0f);
  ParticleSystem_SetPosition(ps, 100, 0);
  ParticleSystem_Update(ps);
  EXPECT_FLOAT_EQ(Particle(ps, 0).x, 60.0f);
  // Turned a quarter, new particles start turned with it.
  ParticleSystem_SetAngle(ps, 90);
  ParticleSystem_Update(ps);
  Emitter_Burst(ps, 0, t, 1);
  EXPECT_NEAR(std::fabs(Particle(ps, 1).direction), 90.0f, 1e-3);
}

TEST_F(Particles, SpriteSubimagesFollowAnimateAndStretch) {
  int32_t index = Sprite_AddEmpty("spr_particle");
  CSprite* sprite = Sprite_Get(index);
  ASSERT_NE(sprite, nullptr);
  sprite->m_frameCount = 4;
  int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, 8, 8);
  ParticleType_SetSubimage(t, 1);
  int32_t ps = SystemWithEmitter(t, 0);
  struct Case {
    bool animate, stretch;
    float afterTwo; // subimage at age 2
  } cases[] = {{false, false, 1.0f}, {true, true, 2.0f * 4 / 8 + 1}, {true, false, 3.0f}};
  for (const Case& c : cases) {
    ParticleType_SetSprite(t, index, c.animate, c.stretch, false);
    ParticleSystem_ClearParticles(ps);
    Particles_Create(ps, 0, 0, t, 1);
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    EXPECT_FLOAT_EQ(Particle(ps, 0).subimage, c.afterTwo) << c.animate << c.stretch;
  }
}

TEST_F(Particles, ParticlesOfADestroyedTypeAgeButStayStill) {
  int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, 3, 3);
  ParticleType_SetSpeed(t, 5, 5, 0, 0);
  int32_t ps = SystemWithEmitter(t, 0);
  Particles_Create(ps, 0, 0, t, 1);
  ParticleType_Destroy(t);
  ParticleSystem_Update(ps);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Particle(ps, 0).x, 0.0f);
  EXPECT_EQ(Particle(ps, 0).age, 2);
  ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

TEST_F(Particles, StepSpawnOfItsOwnTypeIsAnError) {
  int32_t t = ParticleType_Create();
  ParticleType_SetStep(t, 1, t);
  ParticleType_SetLife(t, 5, 5);
  int32_t ps = SystemWithEmitter(t, 0);
  Particles_Create(ps, 0, 0, t, 2);
  try {
    ParticleSystem_Update(ps);
    ADD_FAILURE() << "no error";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "Error: a particle cannot spawn another of the same type");
  }
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
}

// A pass ages and lets spawn only the particles it started with: chains of spawns end
// with the pass, one generation per update.
TEST_F(Particles, ParticlesBornInALifePassWaitForTheNext) {
  int32_t a = ParticleType_Create(), b = ParticleType_Create();
  ParticleType_SetLife(a, 1, 1);
  ParticleType_SetDeath(a, 2, a); // every death makes two more that die at once
  ParticleType_SetStep(b, 1, a);
  ParticleType_SetLife(b, 1000, 1000);
  int32_t ps = SystemWithEmitter(a, 0);
  Particles_Create(ps, 0, 0, a, 1);
  for (int32_t update = 1; update <= 4; ++update) {
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1 << update);
    EXPECT_EQ(Particle(ps, 0).age, 0); // the newborn were not aged in their pass
  }
  ParticleSystem_ClearParticles(ps);
  // Two types that step-spawn each other.
  ParticleType_SetLife(a, 1000, 1000);
  ParticleType_SetDeath(a, 0, 0);
  ParticleType_SetStep(a, 1, b);
  Particles_Create(ps, 0, 0, a, 1);
  for (int32_t update = 1; update <= 3; ++update) {
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1 << update);
  }
}

TEST_F(Particles, DeferredDestructionAndTheStepRunSystems) {
  int32_t t = ParticleType_Create();
  int32_t ps = SystemWithEmitter(t, 1);
  int32_t manual = SystemWithEmitter(t, 1);
  ParticleSystem_SetAutoUpdate(manual, false);
  ParticleSystem_UpdateAll();
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 1);
  EXPECT_EQ(ParticleSystem_CountParticles(manual), 0);
  ParticleSystem_DestroyDeferred(ps);
  EXPECT_TRUE(ParticleSystem_Exists(ps));
  ProcessDeferredChanges();
  EXPECT_FALSE(ParticleSystem_Exists(ps));
}

TEST_F(Particles, SystemsFollowTheirLayersAcrossRooms) {
  CRoom* first = NewRoom();
  CLayer* named = Layer_Create(first, 100, "sparks", kLayerKindRoom);
  Room_SetCurrent(first);
  int32_t kept = ParticleSystem_CreateOnLayer(named->m_id, true, -1);
  int32_t dropped = ParticleSystem_CreateOnLayer(named->m_id, false, -1);
  int32_t managed = ParticleSystem_CreateOnLayer(-1, true, -1);
  ASSERT_GE(kept, 0);
  EXPECT_EQ(ParticleSystem_GetLayer(kept), named->m_id);
  EXPECT_EQ(ParticleSystem_Get(kept)->depth, 100.0f);
  EXPECT_EQ(ParticleSystem_CreateOnLayer(987654, true, -1), -1);

  ParticleSystem_RoomEnd();
  EXPECT_FALSE(ParticleSystem_Exists(dropped));
  EXPECT_EQ(ParticleSystem_Get(kept)->elementId, -1);

  // The next room has a layer of that name: the system goes there.
  CRoom* second = NewRoom();
  CLayer* again = Layer_Create(second, 5, "sparks", kLayerKindRoom);
  Room_SetCurrent(second);
  ParticleSystem_RoomStart();
  EXPECT_EQ(ParticleSystem_GetLayer(kept), again->m_id);
  EXPECT_NE(ParticleSystem_GetLayer(managed), -1);

  // A room without one gets it, at the system's depth.
  ParticleSystem_RoomEnd();
  CRoom* third = NewRoom();
  Room_SetCurrent(third);
  ParticleSystem_RoomStart();
  CLayer* made = Layer_GetFromName(third, "sparks");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ParticleSystem_GetLayer(kept), made->m_id);
  EXPECT_EQ(made->m_depth, 100);

  // Clearing with a move takes the system to depth 0 and keeps its id.
  ParticleSystem_SetPosition(kept, 5, 6);
  ParticleSystem_Reset(kept, true);
  CLayer* now = Layer_GetFromId(third, ParticleSystem_GetLayer(kept));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->m_depth, 0);
  EXPECT_EQ(ParticleSystem_Get(kept)->x, 0.0f);
  EXPECT_EQ(ParticleSystem_Get(kept)->id, kept);
}

} // namespace
