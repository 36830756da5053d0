// Particle systems, their emitters and the particles they hold. Systems live in two
// stores: an array indexed by id for ids 0 to 0x7FFFFF, and a list sorted by id for the
// larger ids callers give. An emitter is a slot of its system; a slot is reused once its
// emitter neither exists nor still drains particles. Particle records are reused: a
// list keeps its records beyond its count. Main thread only, inside the frame.
#pragma once

#include <cstdint>
#include <vector>

struct CLayer;
struct CLayerParticleElement;

constexpr int32_t kParticleSystemArrayIds = 0x800000; // ids below this index the array
// The most particles one emission (or spawn) makes; larger requests are cut to it.
constexpr int32_t kParticleEmissionCap = 100000;

struct CParticle {
  uint8_t alive;
  int32_t type;
  int32_t age, life;
  float x, y, xprevious, yprevious;
  float speed, direction, orientation;
  int32_t colourMode;
  uint32_t colours[6];
  uint32_t colour;
  float alpha;
  float xsize, ysize;
  int32_t startSubimage;
  float subimage;
  int32_t wiggleSeed;
};

enum EmitterMode : int32_t { EMITTER_MODE_NONE = -1, EMITTER_MODE_STREAM = 0, EMITTER_MODE_BURST = 1 };
enum EmitterUnit : int32_t { EMITTER_UNIT_SECONDS = 0, EMITTER_UNIT_FRAMES = 1 };

struct CParticleEmitter {
  // Entries below count are the particles, oldest first; records above it wait for reuse
  // (null until first needed).
  std::vector<CParticle*> particles;
  int32_t count = 0;
  uint8_t exists = 0, draining = 0;
  char* name = nullptr; // owned
  uint8_t enabled = 1;
  int32_t mode = EMITTER_MODE_NONE;
  float number = 0.0f;  // per emission; -n: one particle with a chance of 1 in n
  uint8_t relative = 0; // number scaled by the region's area
  double delayMin = 0, delayMax = 0, delayRemaining = 0;
  int32_t delayUnit = EMITTER_UNIT_FRAMES;
  double intervalMin = 0, intervalMax = 0, intervalRemaining = 0;
  int32_t intervalUnit = EMITTER_UNIT_FRAMES;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t distribution = 0; // 0 linear, 1 Gaussian, 2 inverse Gaussian
  int32_t shape = 0;        // 0 rectangle, 1 ellipse, 2 diamond, 3 line
  int32_t type = 0;
};

struct CParticleSystem {
  int32_t id = -1;
  int32_t assetIndex = -1;
  std::vector<CParticleEmitter*> emitters;
  uint8_t oldToNew = 1;
  float depth = 0;
  float xorigin = 0, yorigin = 0;
  float x = 0, y = 0;
  uint8_t autoUpdate = 1, autoDraw = 1;
  uint32_t colour = 0xFFFFFF;
  float alpha = 1;
  float angle = 0;
  uint8_t globalSpace = 0;
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row vectors on the left
  int32_t elementId = -1;
  uint8_t destroyAtRoomEnd = 0;
};

// ---------------------------------------------------------------------------
// Stores and lifecycle

CParticleSystem* ParticleSystem_Get(int32_t id);
bool ParticleSystem_Exists(int32_t id);
// id -1: the lowest free array id. A given id must lie above 0x7FFFFF and be free; any
// other is refused (-1).
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element, int32_t id);
// On the layer of that id in the target room of the layer functions, or on a managed
// layer of depth 0 of the current room for layer -1; -1 when the layer is missing.
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent, int32_t id);
// Frees particles and emitters and restores the defaults (id, element and persistence
// stay); with move, an element away from depth 0 goes to depth 0 of the current room.
void ParticleSystem_Reset(int32_t id, bool move);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();
int32_t ParticleSystem_SlotCount();
int32_t ParticleSystem_Stats(int32_t* highest, int32_t* slots);
// The sorted list's capacity (starts at 2, doubles when full, halves when a quarter
// would do).
int32_t ParticleSystem_ListCapacity();
// Queued destruction: the system goes at the next deferred-change pass.
void ParticleSystem_DestroyDeferred(int32_t id);
// The deferred-change pass: pending layer moves, then pending destructions.
void ParticleSystem_ProcessDeferred();

// Settings; each does nothing for an id that names no system.
void ParticleSystem_SetPosition(int32_t id, float x, float y);
void ParticleSystem_SetAngle(int32_t id, float degrees);
void ParticleSystem_SetColour(int32_t id, uint32_t colour, float alpha);
void ParticleSystem_SetAutoUpdate(int32_t id, bool on);
void ParticleSystem_SetAutoDraw(int32_t id, bool on);
void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_SetGlobalSpace(int32_t id, bool on);
void ParticleSystem_SetMatrix(int32_t id, const float m[16]);
void ParticleSystem_SetDepth(int32_t id, float depth);
void ParticleSystem_ApplyDepth(int32_t id);
void ParticleSystem_SetLayer(int32_t id, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t id);
// The system's layer element in the current room and, when asked, its layer; null
// when it has none there.
CLayerParticleElement* ParticleSystem_Element(const CParticleSystem* system, CLayer** layer);
// Room end destroys the systems that are not persistent and takes the others off the
// room, remembering their named layers; room start puts them back on a layer.
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();

void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_CountParticles(int32_t id);
void ParticleSystem_ClearEmitters(int32_t id);

// ---------------------------------------------------------------------------
// Emitters

CParticleEmitter* Emitter_Get(int32_t system, int32_t index);
int32_t Emitter_Create(int32_t system);
void Emitter_Reset(int32_t system, int32_t index);
void Emitter_Destroy(int32_t system, int32_t index);
void Emitter_DestroyAll(int32_t system);
bool Emitter_Exists(int32_t system, int32_t index);
void Emitter_SetEnabled(int32_t system, int32_t index, bool on);
void Emitter_SetRelative(int32_t system, int32_t index, bool on);
void Emitter_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                       int32_t shape, int32_t distribution);
void Emitter_SetDelay(int32_t system, int32_t index, double min, double max, int32_t unit);
void Emitter_SetInterval(int32_t system, int32_t index, double min, double max, int32_t unit);
void Emitter_Stream(int32_t system, int32_t index, int32_t type, float number);
void Emitter_Burst(int32_t system, int32_t index, int32_t type, float number);
void Emitter_RerollDelay(CParticleEmitter* emitter);
void Emitter_RerollInterval(CParticleEmitter* emitter);
// Existing emitters over all systems.
int32_t Emitter_LiveCount();

// ---------------------------------------------------------------------------
// Simulation and drawing

float Random_Distributed(float lo, float hi, int32_t distribution);
// Appends n particles of the type at (x, y); with useColour each has the fixed colour.
void Particles_Spawn(CParticleSystem* system, CParticleEmitter* emitter, float x, float y, int32_t type,
                     int64_t n, bool useColour, uint32_t colour);
void Particles_Create(int32_t system, float x, float y, int32_t type, int64_t n);
void Particles_CreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int64_t n);
void Emitter_EmitInRegion(CParticleSystem* system, CParticleEmitter* emitter, float x0, float y0, float width,
                          float height, int32_t shape, int32_t distribution, int32_t type, float number);
void Particles_StepLife(CParticleEmitter* emitter, CParticleSystem* system);
void Particles_StepMotion(CParticleEmitter* emitter);
void Particles_StepLook(CParticleEmitter* emitter);
void ParticleSystem_Update(int32_t id);
// Every system with automatic update, array first, then the sorted list.
void ParticleSystem_UpdateAll();
void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha);
void ParticleSystem_DrawRange(CParticleSystem* system, CParticleEmitter* emitter, int32_t from, int32_t to,
                              int32_t step, uint32_t colour, float alpha);
// A particle-system layer element: its system under the system's transform, when it
// exists and draws automatically.
void ParticleElement_Draw(CLayerParticleElement* element);
// The system's transform times the current world matrix, in white at alpha 1.
void ParticleSystem_DrawIt(int32_t id);

// The shapes' built-in textures (made on first use when start-up has not made them),
// and the embedded images that replace them, looked up once the images are read.
void ParticleShapes_CreateTextures();
void ParticleShapes_FindEmbedded();
void ParticleShapes_Free();

// Start-up and shutdown: every type and system gone.
void Particles_Init();
void Particles_Shutdown();
// All particle state as a fresh process has it: systems, emitters, types, pending
// lists and the shape textures freed (rooms are not touched).
void Particles_ResetState();
