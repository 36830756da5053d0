// Particle types: the recipes particles are made from (look, life, motion, spawns),
// held in one runner-wide table addressed by index. A null entry is a free index; the
// table grows by one entry when none is free and never shrinks. Every setter ignores an
// index that names no live type. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kParticleShapeCount = 14;

// A ranged motion value: drawn in [min, max] at creation, then raised by increase every
// step and wiggled by up to wiggle either way.
struct ParticleRange {
  float min, max, increase, wiggle;
};

struct CParticleType {
  int32_t sprite;
  int32_t startSubimage;
  uint8_t animate, stretch, randomSubimage;
  int32_t shape;
  ParticleRange sizeX, sizeY;
  float xscale, yscale;
  int32_t lifeMin, lifeMax;
  int32_t deathType, deathNumber;
  int32_t stepType, stepNumber;
  ParticleRange speed, direction;
  float gravity, gravityDirection;
  ParticleRange orientation;
  uint8_t orientationRelative;
  // Mode 0 one colour, 1 two merged over the life, 2 three, 3 random RGB ranges, 4
  // random HSV ranges, 5 a random fixed merge of two.
  int32_t colourMode;
  uint32_t colour[6];
  float alpha[3];
  uint8_t additive;
};

int32_t ParticleType_Create();
// Every default back; the additive flag and colour values 4 to 6 keep what they held.
void ParticleType_Reset(int32_t index);
void ParticleType_Destroy(int32_t index);
void ParticleType_DestroyAll();
bool ParticleType_Exists(int32_t index);
// The live type of an index, null for none.
CParticleType* ParticleType_Get(int32_t index);
int32_t ParticleType_Count();
// Live types, with the highest live index (-1 for none) and the entry count.
int32_t ParticleType_Stats(int32_t* highest, int32_t* slots);

void ParticleType_SetShape(int32_t index, int32_t shape);
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t index, int32_t subimage);
void ParticleType_SetSize(int32_t index, float min, float max, float increase, float wiggle);
void ParticleType_SetSizeX(int32_t index, float min, float max, float increase, float wiggle);
void ParticleType_SetSizeY(int32_t index, float min, float max, float increase, float wiggle);
void ParticleType_SetScale(int32_t index, float x, float y);
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t index, float min, float max, float increase, float wiggle);
void ParticleType_SetDirection(int32_t index, float min, float max, float increase, float wiggle);
void ParticleType_SetGravity(int32_t index, float amount, float direction);
void ParticleType_SetOrientation(int32_t index, float min, float max, float increase, float wiggle,
                                 bool relative);
void ParticleType_SetColour1(int32_t index, uint32_t c1);
void ParticleType_SetColour2(int32_t index, uint32_t c1, uint32_t c2);
void ParticleType_SetColour3(int32_t index, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_SetColourMix(int32_t index, uint32_t c1, uint32_t c2);
void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax);
void ParticleType_SetColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax);
void ParticleType_SetAlpha1(int32_t index, float a);
void ParticleType_SetAlpha2(int32_t index, float a, float b);
void ParticleType_SetAlpha3(int32_t index, float a, float b, float c);
void ParticleType_SetAdditive(int32_t index, bool additive);

// Whether the built-in simple-effect types exist (cleared with every type).
extern bool g_ParticleEffectTypesMade;
