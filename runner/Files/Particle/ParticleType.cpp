// The particle type table. Records are zero-filled when made, so the values a reset
// leaves alone (additive, colours 4 to 6) start at 0; an entry once allocated keeps its
// place until every type goes.
#include "Particle/ParticleType.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

bool g_ParticleEffectTypesMade = false;

namespace {

std::vector<CParticleType*> g_types;

// Runs set on the live type of an index; nothing for any other index.
} // namespace

CParticleType* ParticleType_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_types.size()) return nullptr;
  return g_types[size_t(index)];
}

bool ParticleType_Exists(int32_t index) { return ParticleType_Get(index) != nullptr; }
int32_t ParticleType_Count() { return int32_t(g_types.size()); }

int32_t ParticleType_Create() {
  size_t index = 0;
  while (index < g_types.size() && g_types[index])
    ++index;
  if (index == g_types.size()) g_types.push_back(nullptr);
  g_types[index] = new CParticleType();
  ParticleType_Reset(int32_t(index));
  return int32_t(index);
}

void ParticleType_Reset(int32_t index) {
  CParticleType* t = ParticleType_Get(index);
  if (!t) return;
  t->sprite = -1;
  t->startSubimage = 0;
  t->animate = 1;
  t->stretch = t->randomSubimage = 0;
  t->shape = 0;
  t->sizeX = t->sizeY = ParticleRange{1.0f, 1.0f, 0.0f, 0.0f};
  t->xscale = t->yscale = 1.0f;
  t->lifeMin = t->lifeMax = 100;
  t->deathType = t->deathNumber = t->stepType = t->stepNumber = 0;
  t->speed = t->direction = t->orientation = ParticleRange{};
  t->gravity = 0.0f;
  t->gravityDirection = 270.0f;
  t->orientationRelative = 0;
  t->colourMode = 0;
  t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
  t->alpha[0] = t->alpha[1] = t->alpha[2] = 1.0f;
}

void ParticleType_Destroy(int32_t index) {
  CParticleType* t = ParticleType_Get(index);
  if (!t) return;
  delete t;
  g_types[size_t(index)] = nullptr;
}

void ParticleType_DestroyAll() {
  for (CParticleType* t : g_types)
    delete t;
  g_types.clear();
  g_types.shrink_to_fit();
  g_ParticleEffectTypesMade = false;
}

int32_t ParticleType_Stats(int32_t* highest, int32_t* slots) {
  int32_t live = 0, top = -1;
  for (size_t i = 0; i < g_types.size(); ++i)
    if (g_types[i]) {
      ++live;
      top = int32_t(i);
    }
  if (highest) *highest = top;
  if (slots) *slots = int32_t(g_types.size());
  return live;
}

namespace {
template <typename F> void With(int32_t index, F&& set) {
  if (CParticleType* t = ParticleType_Get(index)) set(*t);
}
// The setters of two values.
template <typename T>
void SetPair(int32_t index, T CParticleType::*first, T CParticleType::*second, T a, T b) {
  With(index, [&](CParticleType& t) {
    t.*first = a;
    t.*second = b;
  });
}
} // namespace

void ParticleType_SetShape(int32_t index, int32_t shape) {
  With(index, [&](CParticleType& t) {
    t.shape = shape;
    t.sprite = -1;
  });
}

void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random) {
  With(index, [&](CParticleType& t) {
    t.sprite = sprite;
    t.animate = animate;
    t.stretch = stretch;
    t.randomSubimage = random;
  });
}

void ParticleType_SetSubimage(int32_t index, int32_t subimage) {
  With(index, [&](CParticleType& t) { t.startSubimage = subimage; });
}

void ParticleType_SetSizeX(int32_t index, float min, float max, float increase, float wiggle) {
  With(index, [&](CParticleType& t) { t.sizeX = {min, max, increase, wiggle}; });
}

void ParticleType_SetSizeY(int32_t index, float min, float max, float increase, float wiggle) {
  With(index, [&](CParticleType& t) { t.sizeY = {min, max, increase, wiggle}; });
}

void ParticleType_SetSize(int32_t index, float min, float max, float increase, float wiggle) {
  ParticleType_SetSizeX(index, min, max, increase, wiggle);
  ParticleType_SetSizeY(index, min, max, increase, wiggle);
}

void ParticleType_SetScale(int32_t index, float x, float y) {
  SetPair(index, &CParticleType::xscale, &CParticleType::yscale, x, y);
}
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max) {
  SetPair(index, &CParticleType::lifeMin, &CParticleType::lifeMax, min, max);
}
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type) {
  SetPair(index, &CParticleType::stepNumber, &CParticleType::stepType, number, type);
}
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type) {
  SetPair(index, &CParticleType::deathNumber, &CParticleType::deathType, number, type);
}

void ParticleType_SetSpeed(int32_t index, float min, float max, float increase, float wiggle) {
  With(index, [&](CParticleType& t) { t.speed = {min, max, increase, wiggle}; });
}

void ParticleType_SetDirection(int32_t index, float min, float max, float increase, float wiggle) {
  With(index, [&](CParticleType& t) { t.direction = {min, max, increase, wiggle}; });
}

void ParticleType_SetGravity(int32_t index, float amount, float direction) {
  SetPair(index, &CParticleType::gravity, &CParticleType::gravityDirection, amount, direction);
}

void ParticleType_SetOrientation(int32_t index, float min, float max, float increase, float wiggle,
                                 bool relative) {
  With(index, [&](CParticleType& t) {
    t.orientation = {min, max, increase, wiggle};
    t.orientationRelative = relative;
  });
}

namespace {
// Writes the mode and the first n colour values, leaving the others as they are.
void SetColours(int32_t index, int32_t mode, std::initializer_list<uint32_t> values) {
  With(index, [&](CParticleType& t) {
    t.colourMode = mode;
    size_t i = 0;
    for (uint32_t v : values)
      t.colour[i++] = v;
  });
}
} // namespace

void ParticleType_SetColour1(int32_t index, uint32_t c1) { SetColours(index, 0, {c1}); }
void ParticleType_SetColour2(int32_t index, uint32_t c1, uint32_t c2) { SetColours(index, 1, {c1, c2}); }
void ParticleType_SetColour3(int32_t index, uint32_t c1, uint32_t c2, uint32_t c3) {
  SetColours(index, 2, {c1, c2, c3});
}
void ParticleType_SetColourMix(int32_t index, uint32_t c1, uint32_t c2) { SetColours(index, 5, {c1, c2}); }
void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax) {
  SetColours(
      index, 3,
      {uint32_t(rmin), uint32_t(rmax), uint32_t(gmin), uint32_t(gmax), uint32_t(bmin), uint32_t(bmax)});
}
void ParticleType_SetColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax) {
  SetColours(
      index, 4,
      {uint32_t(hmin), uint32_t(hmax), uint32_t(smin), uint32_t(smax), uint32_t(vmin), uint32_t(vmax)});
}

void ParticleType_SetAlpha3(int32_t index, float a, float b, float c) {
  With(index, [&](CParticleType& t) {
    t.alpha[0] = a;
    t.alpha[1] = b;
    t.alpha[2] = c;
  });
}
void ParticleType_SetAlpha1(int32_t index, float a) { ParticleType_SetAlpha3(index, a, a, a); }
void ParticleType_SetAlpha2(int32_t index, float a, float b) {
  ParticleType_SetAlpha3(index, a, (a + b) / 2, b);
}

void ParticleType_SetAdditive(int32_t index, bool additive) {
  With(index, [&](CParticleType& t) { t.additive = additive; });
}
