// Particle simulation and drawing: spawning, region emission, the life, motion and look
// steps, the emitter timers and the draw through the vertex batch. Counts that come from
// script numbers are clamped before they become integers, each emission is capped at
// kParticleEmissionCap and list sizes are worked out in 64 bits. Particles born during a
// life pass are neither aged nor allowed to spawn in that pass, so spawn chains end.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Base/GameClock.h"
#include "Base/Random.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/Colour.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/Layer.h"
#include "Sequence/Sequence.h"
#include "Sprite/Sprite.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kRadToDeg = 57.295776f;

const char* const kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

GRTexture* g_shapeTextures[kParticleShapeCount] = {};
bool g_shapeTexturesMade = false;
const TexturePageEntry* g_shapeImages[kParticleShapeCount] = {};

// A value in [min, max]: one draw, or min without a draw when the range is empty.
double InRange(double min, double max) {
  return max - min > 0.0 ? min + Random_Real(1.0) * (max - min) : min;
}

// trunc(v) held to [0, cap]; NaN counts as 0.
int64_t WholeCount(double v, int64_t cap) {
  if (!(v > 0.0)) return 0;
  return v >= double(cap) ? cap : int64_t(v);
}

// How many particles a spawn number asks for: n as it is, and for a negative n one
// particle with a chance of 1 in -n.
int64_t SpawnCount(int32_t n) {
  if (n >= 0) return n;
  return int64_t(Random_Real(1.0) * -double(n)) == 0 ? 1 : 0;
}

void UpdateColour(CParticle& p) {
  if (p.age > 0 && p.life > 0) {
    switch (p.colourMode) {
    case 0:
      p.colour = p.colours[0];
      break;
    case 1:
      p.colour = Colour_Merge(p.colours[0], p.colours[1], std::min(1.0f, float(p.age) / float(p.life)));
      break;
    case 2: {
      float t = std::min(2.0f, 2.0f * float(p.age) / float(p.life));
      p.colour = t < 1.0f ? Colour_Merge(p.colours[0], p.colours[1], t)
                          : Colour_Merge(p.colours[1], p.colours[2], t - 1.0f);
      break;
    }
    default:
      break; // drawn at creation
    }
    return;
  }
  auto channel = [&](int32_t i) {
    return int32_t(Random_Distributed(float(int32_t(p.colours[i])), float(int32_t(p.colours[i + 1])), 0));
  };
  switch (p.colourMode) {
  case 3: {
    int32_t r = channel(0), g = channel(2), b = channel(4);
    RGBBytes rgb;
    RGBBytes_Set(&rgb, r & 0xFF, g & 0xFF, b & 0xFF);
    p.colour = RGBBytes_ToColour(rgb);
    break;
  }
  case 4: {
    int32_t h = channel(0), s = channel(2), v = channel(4);
    HSVColour hsv;
    HSVColour_Set(&hsv, float(h), float(s), float(v));
    p.colour = HSVColour_ToColour(hsv);
    break;
  }
  case 5:
    p.colour = Colour_Merge(p.colours[0], p.colours[1], float(Random_Real(1.0)));
    break;
  default:
    p.colour = p.colours[0];
    break;
  }
}

// The triangle wave of the motion wiggle: a value in [0, 4) folded into [-1, 1].
float Fold(float a) { return (a > 2.0f ? 4.0f - a : a) - 1.0f; }

// The drawing wiggle of n: (n mod 16, sign of n) x 0.25, folded.
float DrawWiggle(int64_t n) { return Fold(float(n % 16) * 0.25f); }

// Room for n more particles (n already capped); records are made as they are needed.
CParticle* NextRecord(CParticleEmitter* em, int64_t n) {
  if (int64_t(em->count) + n >= int64_t(em->particles.size()))
    em->particles.resize(size_t(int64_t(em->count) + n + 100), nullptr);
  CParticle*& slot = em->particles[size_t(em->count)];
  if (!slot) slot = new CParticle();
  return slot;
}

CSprite* SpriteWithFrames(const CParticleType* t, bool* exists) {
  CSprite* sprite = t->sprite >= 0 ? Sprite_Get(t->sprite) : nullptr;
  if (exists) *exists = sprite != nullptr;
  return sprite && sprite->m_frameCount > 0 ? sprite : nullptr;
}

void EnsureShapeTextures() {
  if (!g_shapeTexturesMade) ParticleShapes_CreateTextures();
}

} // namespace

float Random_Distributed(float lo, float hi, int32_t distribution) {
  if (hi - lo <= 0.0f) return lo;
  if (distribution == 1 || distribution == 2) {
    double x, p;
    do {
      x = (Random_Real(1.0) - 0.5) * 6.0;
      p = std::exp(-x * x / 2.0);
    } while (!(p > Random_Real(1.0)));
    if (distribution == 1) return lo + float((x + 3.0) * 0.16666667 * double(hi - lo));
    if (x < 0.0) x += 6.0;
    return lo + float(x * 0.16666667 * double(hi - lo));
  }
  return lo + float(Random_Real(1.0) * double(hi - lo));
}

void Particles_Spawn(CParticleSystem* system, CParticleEmitter* em, float x, float y, int32_t type, int64_t n,
                     bool useColour, uint32_t colour) {
  n = std::clamp<int64_t>(n, 0, kParticleEmissionCap);
  // The count stays an int32: what would pass it is left out.
  n = std::min<int64_t>(n, int64_t(INT32_MAX) - 100 - em->count);
  const CParticleType* t = ParticleType_Get(type);
  if (!t) return;
  for (int64_t i = 0; i < n; ++i) {
    CParticle* p = NextRecord(em, n - i);
    *p = CParticle{};
    p->type = type;
    p->x = p->xprevious = x;
    p->y = p->yprevious = y;
    p->alive = 1;
    p->speed = float(InRange(t->speed.min, t->speed.max));
    p->direction = float(InRange(t->direction.min, t->direction.max));
    p->orientation = float(InRange(t->orientation.min, t->orientation.max));
    p->life = int32_t(InRange(double(t->lifeMin), double(t->lifeMax)));
    p->colourMode = t->colourMode;
    std::copy(t->colour, t->colour + 6, p->colours);
    UpdateColour(*p);
    p->alpha = t->alpha[0];
    float g = float(Random_Real(1.0));
    p->xsize = t->sizeX.min + (t->sizeX.max - t->sizeX.min) * g;
    p->ysize = t->sizeY.min + (t->sizeY.max - t->sizeY.min) * g;
    p->startSubimage = t->randomSubimage ? int32_t(Random_Int(10000)) : t->startSubimage;
    p->subimage = float(p->startSubimage);
    if (system && system->globalSpace)
      p->direction += std::atan2(system->transform[4], system->transform[0]) * kRadToDeg;
    p->wiggleSeed = int32_t(Random_Int(100000));
    if (useColour) {
      p->colourMode = 0;
      p->colours[0] = p->colour = colour;
    }
    ++em->count;
  }
}

namespace {

// The first enabled, existing emitter of the system, made when there is none.
CParticleEmitter* CreationEmitter(int32_t id) {
  CParticleSystem* ps = ParticleSystem_Get(id);
  for (CParticleEmitter* em : ps->emitters)
    if (em->enabled && em->exists) return em;
  return Emitter_Get(id, Emitter_Create(id));
}

void CreateAt(int32_t id, float x, float y, int32_t type, int64_t n, bool useColour, uint32_t colour) {
  CParticleSystem* ps = ParticleSystem_Get(id);
  if (!ps) {
    DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  if (!ParticleType_Exists(type)) {
    DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  if (CParticleEmitter* em = CreationEmitter(id)) Particles_Spawn(ps, em, x, y, type, n, useColour, colour);
}

} // namespace

void Particles_Create(int32_t system, float x, float y, int32_t type, int64_t n) {
  CreateAt(system, x, y, type, n, false, 0);
}

void Particles_CreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int64_t n) {
  CreateAt(system, x, y, type, n, true, colour);
}

void Emitter_EmitInRegion(CParticleSystem* system, CParticleEmitter* em, float x0, float y0, float width,
                          float height, int32_t shape, int32_t distribution, int32_t type, float number) {
  double n = number;
  if (em->relative) n = double(width) * double(height) * double(number) * 0.00003;
  if (n < 0.0) {
    // -n above 0 and below 1 truncates to 0: Random_Int(0) answers 0, so one particle.
    if (Random_Int(int32_t(WholeCount(-n, INT32_MAX))) != 0) return;
    n = 1.0;
  }
  int64_t k = WholeCount(n, kParticleEmissionCap);
  double fraction = n - std::trunc(n);
  if (k < kParticleEmissionCap && fraction > 0.0 && !(Random_Real(1.0) > fraction)) ++k;
  if (k == 0) return;

  float cx = x0, cy = y0, wx = width, wy = 0.0f, hx = 0.0f, hy = height;
  if (system && system->globalSpace) {
    const float* m = system->transform;
    float px = x0 + system->x, py = y0 + system->y;
    cx = px * m[0] + py * m[4] + m[12];
    cy = px * m[1] + py * m[5] + m[13];
    wx = width * m[0];
    wy = width * m[1];
    hx = height * m[4];
    hy = height * m[5];
  }
  for (int64_t i = 0; i < k; ++i) {
    float u, v;
    for (;;) {
      u = Random_Distributed(0.0f, 1.0f, distribution);
      v = Random_Distributed(0.0f, 1.0f, distribution);
      if (distribution == 2 && shape != 3) {
        if (Random_Real(1.0) < 0.5)
          u = float(Random_Real(1.0));
        else
          v = float(Random_Real(1.0));
      }
      float du = u - 0.5f, dv = v - 0.5f;
      if (shape == 1 && du * du + dv * dv > 0.25f) continue;
      if (shape == 2 && std::fabs(du) + std::fabs(dv) > 0.5f) continue;
      break;
    }
    float s = shape == 3 ? u : v;
    Particles_Spawn(system, em, cx + u * wx + s * hx, cy + u * wy + s * hy, type, 1, false, 0);
  }
}

void Particles_StepLife(CParticleEmitter* em, CParticleSystem* system) {
  // The living particles move down in order, their records kept, however the pass ends
  // (a spawn error leaves no dead particle to die again).
  struct Compact {
    CParticleEmitter* em;
    ~Compact() {
      int32_t live = 0;
      for (int32_t i = 0; i < em->count; ++i)
        if (em->particles[size_t(i)]->alive)
          std::swap(em->particles[size_t(live++)], em->particles[size_t(i)]);
      em->count = live;
    }
  } compact{em};
  // Only the particles there before the pass: those it spawns wait for the next one.
  const int32_t born = em->count;
  for (int32_t i = 0; i < born; ++i) {
    CParticle* p = em->particles[size_t(i)];
    ++p->age;
    const CParticleType* t = ParticleType_Get(p->type);
    if (p->age >= p->life) {
      p->alive = 0;
      if (t && t->deathNumber != 0) {
        int64_t n = SpawnCount(t->deathNumber);
        if (n > 0) Particles_Spawn(system, em, p->x, p->y, t->deathType, n, false, 0);
      }
    }
    // The spawn may have replaced the type's record; look it up again.
    t = ParticleType_Get(p->type);
    if (!p->alive || !t || t->stepNumber == 0) continue;
    int64_t n = SpawnCount(t->stepNumber);
    if (n <= 0) continue;
    if (t->stepType == p->type) {
      Error_Report("Error: a particle cannot spawn another of the same type");
      return;
    }
    Particles_Spawn(system, em, p->x, p->y, t->stepType, n, false, 0);
  }
}

void Particles_StepMotion(CParticleEmitter* em) {
  for (int32_t i = 0; i < em->count; ++i) {
    CParticle& p = *em->particles[size_t(i)];
    const CParticleType* t = ParticleType_Get(p.type);
    if (!t) continue;
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed += t->speed.increase;
    if (p.speed < 0.0f) p.speed = 0.0f;
    p.direction += t->direction.increase;
    p.orientation += t->orientation.increase;
    if (t->gravity != 0.0f) {
      float d = p.direction * kPi / 180.0f, e = t->gravityDirection * kPi / 180.0f;
      float vx = p.speed * std::cos(d) + t->gravity * std::cos(e);
      float vy = -(p.speed * std::sin(d)) - t->gravity * std::sin(e);
      if (vx != 0.0f) {
        float a = std::atan2(vy, vx) * 180.0f / kPi;
        p.direction = a <= 0.0f ? -a : 360.0f - a;
      } else if (vy > 0.0f) {
        p.direction = 270.0f;
      } else if (vy < 0.0f) {
        p.direction = 90.0f;
      } // (0, 0): the direction stays as it was; the speed becomes 0
      p.direction -= std::floor(p.direction / 360.0f) * 360.0f;
      p.speed = std::sqrt(vx * vx + vy * vy);
    }
    int64_t age = p.age, seed = p.wiggleSeed;
    float f = Fold(float((age + 3 * seed) % 24) / 6.0f);
    float h = Fold(float((age + 4 * seed) % 20) / 5.0f);
    float angle = (p.direction + f * t->direction.wiggle) * kPi / 180.0f;
    float moving = p.speed + h * t->speed.wiggle;
    p.x += std::cos(angle) * moving;
    p.y -= std::sin(angle) * moving;
  }
}

void Particles_StepLook(CParticleEmitter* em) {
  for (int32_t i = 0; i < em->count; ++i) {
    CParticle& p = *em->particles[size_t(i)];
    const CParticleType* t = ParticleType_Get(p.type);
    if (!t) continue;
    p.xsize = std::max(0.0f, p.xsize + t->sizeX.increase);
    p.ysize = std::max(0.0f, p.ysize + t->sizeY.increase);
    UpdateColour(p);
    float a = p.life <= 0 ? 1.0f : 2.0f * float(p.age) / float(p.life);
    p.alpha = a < 1.0f ? (1.0f - a) * t->alpha[0] + a * t->alpha[1]
                       : (a - 1.0f) * t->alpha[2] + (2.0f - a) * t->alpha[1];
    CSprite* sprite = SpriteWithFrames(t, nullptr);
    if (!sprite) continue;
    if (!t->animate) {
      p.subimage = float(p.startSubimage);
    } else if (t->stretch) {
      float frames = sprite->m_sequence ? sprite->m_sequence->m_length : float(sprite->m_frameCount);
      if (p.life > 0) p.subimage = float(p.age) * frames / float(p.life) + float(p.startSubimage);
    } else {
      double r = sprite->m_sequence ? g_GameClock.GetFPS() : 1.0;
      if (r > 0.0) p.subimage += float(1.0 / r);
    }
  }
}

namespace {

// The step of a timer in its unit: one frame, or the frame's time in seconds.
double TimerStep(int32_t unit) {
  return unit == EMITTER_UNIT_FRAMES ? 1.0 : double(float(double(g_GameClock.Delta()) * 1e-6));
}

void RunTimers(CParticleSystem* ps, CParticleEmitter* em) {
  auto emit = [&] {
    if (em->exists && em->enabled)
      Emitter_EmitInRegion(ps, em, em->xmin, em->ymin, em->xmax - em->xmin, em->ymax - em->ymin, em->shape,
                           em->distribution, em->type, em->number);
  };
  if (em->delayRemaining > 0.0) {
    em->delayRemaining -= TimerStep(em->delayUnit);
    if (em->delayRemaining <= 0.0) emit();
  } else if (em->mode != EMITTER_MODE_BURST) {
    em->intervalRemaining -= TimerStep(em->intervalUnit);
    if (em->intervalRemaining <= 0.0) {
      emit();
      Emitter_RerollInterval(em);
    }
  }
  if (em->count == 0) em->draining = 0;
}

// Row-vector translation by (x, y).
void Translation(float m[16], float x, float y) {
  Matrix_Identity(m);
  m[12] = x;
  m[13] = y;
}

void ComputeTransform(CParticleSystem* ps) {
  float a[16], b[16], c[16], r[16];
  CLayerParticleElement* e = ParticleSystem_Element(ps, nullptr);
  if (!e) {
    Translation(a, -ps->xorigin, -ps->yorigin);
    Translation(b, -ps->x, -ps->y);
    Matrix_BuildRotationZ(r, ps->angle);
    Matrix_Multiply(c, a, b);
    Matrix_Multiply(ps->transform, c, r);
    ps->transform[12] += ps->x;
    ps->transform[13] += ps->y;
    return;
  }
  float s[16];
  Translation(a, -ps->x, -ps->y);
  Translation(b, -ps->xorigin, -ps->yorigin);
  Matrix_Identity(s);
  s[0] = e->m_xscale;
  s[5] = e->m_yscale;
  Matrix_BuildRotationZ(r, e->m_angle + ps->angle);
  float ab[16], abs_[16];
  Matrix_Multiply(ab, a, b);
  Matrix_Multiply(abs_, ab, s);
  Matrix_Multiply(ps->transform, abs_, r);
  ps->transform[12] += e->m_x + ps->x;
  ps->transform[13] += e->m_y + ps->y;
}

} // namespace

void ParticleSystem_Update(int32_t id) {
  CParticleSystem* ps = ParticleSystem_Get(id);
  if (!ps) return;
  ComputeTransform(ps);
  // By index: a spawn error leaves the loop, and no slot is added while it runs.
  for (size_t i = 0; i < ps->emitters.size(); ++i) {
    CParticleEmitter* em = ps->emitters[i];
    if (!em->enabled || !(em->exists || em->draining)) continue;
    Particles_StepLife(em, ps);
    Particles_StepMotion(em);
    Particles_StepLook(em);
    RunTimers(ps, em);
  }
}

// ---------------------------------------------------------------------------
// Drawing

void ParticleShapes_CreateTextures() {
  for (int32_t s = 0; s < kParticleShapeCount; ++s)
    if (!g_shapeTextures[s]) g_shapeTextures[s] = BuiltinImages_CreateTexture(s + 1);
  g_shapeTexturesMade = true;
}

void ParticleShapes_FindEmbedded() {
  for (int32_t s = 0; s < kParticleShapeCount; ++s) {
    const EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[s], true);
    g_shapeImages[s] = image ? image->entry : nullptr;
  }
}

void ParticleShapes_Free() {
  for (GRTexture*& t : g_shapeTextures) {
    GR_Texture_Free(t);
    t = nullptr;
  }
  std::fill(std::begin(g_shapeImages), std::end(g_shapeImages), nullptr);
  g_shapeTexturesMade = false;
}

namespace {

void ShapeQuad(GRTexture* texture, float cx, float cy, float xsize, float ysize, float angle, uint32_t colour,
               float alpha) {
  auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, texture, kFormat24, 6));
  if (!v) return;
  float hx = 32.0f * xsize, hy = 32.0f * ysize;
  float dx[4] = {-hx, hx, hx, -hx}, dy[4] = {-hy, -hy, hy, hy};
  if (std::fabs(angle) >= 0.0001f) {
    float a = angle * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    for (int32_t i = 0; i < 4; ++i) {
      float x = dx[i], y = dy[i];
      dx[i] = c * x + s * y;
      dy[i] = -s * x + c * y;
    }
  }
  const uint32_t* corners = Draw_GetQuadColours(colour, alpha);
  static constexpr int32_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int32_t i = 0; i < 6; ++i) {
    int32_t k = kOrder[i];
    v[i] = {kU[k], kV[k], corners[k], cx + dx[k], cy + dy[k], Graphics_DrawDepth};
  }
}

constexpr int32_t kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};

} // namespace

void ParticleSystem_DrawRange(CParticleSystem* ps, CParticleEmitter* em, int32_t from, int32_t to,
                              int32_t step, uint32_t colour, float alpha) {
  float ox = ps->globalSpace ? 0.0f : ps->x, oy = ps->globalSpace ? 0.0f : ps->y;
  int32_t kept[4];
  for (int32_t i = 0; i < 4; ++i)
    kept[i] = RenderStateManager::GetRenderState(kBlendStates[i]);
  auto restore = [&] {
    for (int32_t i = 0; i < 4; ++i)
      RenderStateManager::SetRenderState(kBlendStates[i], kept[i]);
  };
  bool additive = false;
  for (int32_t i = from; i != to; i += step) {
    const CParticle& p = *em->particles[size_t(i)];
    const CParticleType* t = ParticleType_Get(p.type);
    if (p.life <= 0 || !t) continue;
    bool spriteExists = false;
    CSprite* sprite = SpriteWithFrames(t, &spriteExists);
    if (spriteExists && !sprite) continue;
    if (!sprite && (t->shape < 0 || t->shape >= kParticleShapeCount)) continue;

    int64_t age = p.age, seed = p.wiggleSeed;
    float angle = p.orientation + (t->orientationRelative ? p.direction : 0.0f) +
                  DrawWiggle(age + 2 * seed) * t->orientation.wiggle;
    float size = DrawWiggle(age + seed);
    float xs = (p.xsize + size * t->sizeX.wiggle) * t->xscale,
          ys = (p.ysize + size * t->sizeY.wiggle) * t->yscale;

    if (t->additive && !additive) {
      Graphics_SetBlendMode(1);
      additive = true;
    } else if (!t->additive && additive) {
      restore();
      additive = false;
    }
    uint32_t c = Colour_Multiply(ps->colour, Colour_Multiply(p.colour, colour));
    float a = ps->alpha * p.alpha * alpha;
    if (sprite) {
      sprite->Draw(p.subimage, ox + p.x, oy + p.y, xs, ys, angle, c, a);
    } else if (const TexturePageEntry* image = g_shapeImages[t->shape]) {
      Graphics_DrawTPE(const_cast<TexturePageEntry*>(image), 32, 32, ox + p.x, oy + p.y, xs, ys,
                       angle * 0.01745329f, c, a);
    } else {
      ShapeQuad(g_shapeTextures[t->shape], std::trunc(ox + p.x), std::trunc(oy + p.y), xs, ys, angle, c, a);
    }
  }
  if (additive) restore();
}

void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha) {
  CParticleSystem* ps = ParticleSystem_Get(id);
  if (!ps) return;
  EnsureShapeTextures();
  float saved[16];
  if (ps->globalSpace) {
    float identity[16];
    Graphics_GetMatrix(kMatrixWorld, saved);
    Matrix_Identity(identity);
    Graphics_SetMatrix(kMatrixWorld, identity);
  }
  for (CParticleEmitter* em : ps->emitters) {
    if (!em->enabled) continue;
    if (ps->oldToNew)
      ParticleSystem_DrawRange(ps, em, 0, em->count, 1, colour, alpha);
    else
      ParticleSystem_DrawRange(ps, em, em->count - 1, -1, -1, colour, alpha);
  }
  if (ps->globalSpace) Graphics_SetMatrix(kMatrixWorld, saved);
}

namespace {
// Draws the system with the world matrix set to its transform, times the current
// world matrix when asked, and puts the world matrix back.
void DrawTransformed(CParticleSystem* ps, bool timesWorld, uint32_t colour, float alpha) {
  float saved[16], world[16];
  Graphics_GetMatrix(kMatrixWorld, saved);
  if (timesWorld)
    Matrix_Multiply(world, ps->transform, saved);
  else
    std::copy(ps->transform, ps->transform + 16, world);
  Graphics_SetMatrix(kMatrixWorld, world);
  ParticleSystem_Draw(ps->id, colour, alpha);
  Graphics_SetMatrix(kMatrixWorld, saved);
}
} // namespace

void ParticleElement_Draw(CLayerParticleElement* element) {
  CParticleSystem* ps = element ? ParticleSystem_Get(element->m_systemId) : nullptr;
  if (!ps || !ps->autoDraw) return;
  DrawTransformed(ps, false, element->m_blend, element->m_alpha);
}

void ParticleSystem_DrawIt(int32_t id) {
  if (CParticleSystem* ps = ParticleSystem_Get(id)) DrawTransformed(ps, true, 0xFFFFFF, 1.0f);
}
