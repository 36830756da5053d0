// The two system stores, the system settings and their place on layers, persistence
// across rooms and the emitter slots with their timing draws. A system's layer element
// is found by id in the current room each time, so an element the room freed is
// simply missing, never dangling.
#include "Particle/ParticleSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Base/Random.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Particle/ParticleType.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/Room.h"

namespace {

std::vector<CParticleSystem*> g_array;  // indexed by id
std::vector<CParticleSystem*> g_listed; // sorted by id, ids above the array's
int32_t g_listCapacity = 2;
int32_t g_lastHit = -1; // index into g_listed of the last successful lookup
int32_t g_liveEmitters = 0;
std::vector<int32_t> g_depthMoves;
std::vector<int32_t> g_pendingDestroys;
// Names of the room layers persistent systems sat on, by system id, from room end to
// the next room start.
std::unordered_map<int32_t, std::string> g_roomLayerNames;

constexpr int32_t kMaxArrayId = kParticleSystemArrayIds - 1;

CLayerParticleElement* ElementOf(const CParticleSystem* ps, CLayer** layer = nullptr) {
  return ParticleSystem_Element(ps, layer);
}

void RemoveElement(CParticleSystem* ps) {
  if (ps->elementId >= 0 && Run_Room) Layer_RemoveElementById(Run_Room, ps->elementId, true, false, true);
  ps->elementId = -1;
}

// A new element bound to the system, added by add (which answers the element id or -1);
// an element that found no place goes back to its pool.
template <typename Add> void BindNewElement(CParticleSystem* ps, Add&& add) {
  CLayerParticleElement* e = LayerElement_AllocParticleSystem();
  e->m_systemId = ps->id;
  int32_t id = add(e);
  if (id < 0) {
    LayerElement_Free(e);
    ps->elementId = -1;
    return;
  }
  ps->elementId = id;
}

int32_t AddAtDepth(CParticleSystem* ps, CLayerParticleElement* e) {
  return Layer_AddElementAtDepth(Run_Room, int32_t(std::clamp(std::trunc(double(ps->depth)), -2.1e9, 2.1e9)),
                                 e, false, true);
}

void FreeName(CParticleEmitter* em) {
  if (em->name) MemoryManager::Free(em->name);
  em->name = nullptr;
}

void FreeParticles(CParticleEmitter* em) {
  for (CParticle* p : em->particles)
    delete p;
  em->particles.clear();
  em->particles.shrink_to_fit();
  em->count = 0;
}

void FreeEmitter(CParticleEmitter* em) {
  if (!em) return;
  if (em->exists) --g_liveEmitters;
  FreeParticles(em);
  FreeName(em);
  delete em;
}

void SetDefaults(CParticleSystem* ps) {
  for (CParticleEmitter* em : ps->emitters)
    FreeEmitter(em);
  ps->emitters.clear();
  CParticleSystem fresh;
  fresh.id = ps->id;
  fresh.elementId = ps->elementId;
  fresh.destroyAtRoomEnd = ps->destroyAtRoomEnd;
  *ps = std::move(fresh);
}

int32_t ListLowerBound(int32_t id) {
  auto it = std::lower_bound(g_listed.begin(), g_listed.end(), id,
                             [](const CParticleSystem* ps, int32_t key) { return ps->id < key; });
  return int32_t(it - g_listed.begin());
}

void ListRemove(int32_t at) {
  g_listed.erase(g_listed.begin() + at);
  if (g_lastHit == at)
    g_lastHit = -1;
  else if (g_lastHit > at)
    --g_lastHit;
  int32_t n = int32_t(g_listed.size());
  if (n > 0 && g_listCapacity / 4 >= n) g_listCapacity /= 2;
}

// Takes the system out of its store and frees it (its particles and emitters first).
void FreeSystem(CParticleSystem* ps) {
  for (CParticleEmitter* em : ps->emitters)
    FreeEmitter(em);
  ps->emitters.clear();
  if (ps->id > kMaxArrayId) {
    int32_t at = ListLowerBound(ps->id);
    if (at < int32_t(g_listed.size()) && g_listed[size_t(at)] == ps) ListRemove(at);
  } else if (ps->id >= 0 && size_t(ps->id) < g_array.size()) {
    g_array[size_t(ps->id)] = nullptr;
  }
  delete ps;
}

template <typename F> void With(int32_t id, F&& f) {
  if (CParticleSystem* ps = ParticleSystem_Get(id)) f(*ps);
}

template <typename F> void WithEmitter(int32_t system, int32_t index, F&& f) {
  if (CParticleEmitter* em = Emitter_Get(system, index); em && em->exists) f(*em);
}

// The remaining-time draw of delay and interval: lo, plus a whole number of frames
// below the range, or a real number of seconds within it. The range is held to int32
// before it becomes a frame count.
double DrawRemaining(double min, double max, int32_t unit) {
  double lo = std::min(min, max), hi = std::max(min, max), range = hi - lo;
  if (!(range != 0.0)) return lo;
  if (unit == EMITTER_UNIT_FRAMES) {
    double whole = std::trunc(std::min(range, double(INT32_MAX)));
    return lo + double(Random_Int(int32_t(whole)));
  }
  return lo + Random_Real(range);
}

} // namespace

// ---------------------------------------------------------------------------
// Stores

CParticleSystem* ParticleSystem_Get(int32_t id) {
  if (id < 0) return nullptr;
  if (id <= kMaxArrayId) return size_t(id) < g_array.size() ? g_array[size_t(id)] : nullptr;
  if (g_lastHit >= 0 && size_t(g_lastHit) < g_listed.size() && g_listed[size_t(g_lastHit)]->id == id)
    return g_listed[size_t(g_lastHit)];
  int32_t at = ListLowerBound(id);
  if (at >= int32_t(g_listed.size()) || g_listed[size_t(at)]->id != id) return nullptr;
  g_lastHit = at;
  return g_listed[size_t(at)];
}

bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Get(id) != nullptr; }
int32_t ParticleSystem_ListCapacity() { return g_listCapacity; }

int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element, int32_t id) {
  if (id != -1 && (id <= kMaxArrayId || ParticleSystem_Exists(id))) {
    DebugConsole->Output("ParticleSystem_Create: id %d cannot be given to a new particle system\n", id);
    return -1;
  }
  auto* ps = new CParticleSystem();
  if (id == -1) {
    size_t slot = std::find(g_array.begin(), g_array.end(), nullptr) - g_array.begin();
    if (slot == g_array.size()) {
      if (slot >= size_t(kParticleSystemArrayIds)) {
        delete ps;
        DebugConsole->Output("ParticleSystem_Create: no free particle system id\n");
        return -1;
      }
      g_array.push_back(nullptr);
    }
    ps->id = int32_t(slot);
    g_array[slot] = ps;
  } else {
    ps->id = id;
    if (int32_t(g_listed.size()) == g_listCapacity) g_listCapacity *= 2;
    int32_t at = ListLowerBound(id);
    g_listed.insert(g_listed.begin() + at, ps);
    if (g_lastHit >= at) ++g_lastHit;
  }
  if (element) {
    element->m_systemId = ps->id;
    ps->elementId = element->m_id;
    if (layerId != -1 && element->m_layer) ps->depth = float(element->m_layer->m_depth);
  }
  ps->destroyAtRoomEnd = !persistent;
  return ps->id;
}

int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent, int32_t id) {
  CLayerParticleElement* e = LayerElement_AllocParticleSystem();
  int32_t added = -1;
  if (layerId == -1) {
    added = Layer_AddElementAtDepth(Run_Room, 0, e, false, true);
  } else {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_GetFromId(room, layerId);
    if (!room || !layer) {
      LayerElement_Free(e);
      return -1;
    }
    if (room != Run_Room) {
      added = Layer_AddElementAtDepth(Run_Room, 0, e, false, true);
    } else if ((added = Layer_AddElement(room, layer, e, false)) < 0) {
      LayerElement_Free(e);
      return -1;
    }
  }
  if (added < 0) {
    // No current room to hold it: the system waits for the next room start.
    LayerElement_Free(e);
    e = nullptr;
  }
  int32_t made = ParticleSystem_Create(e ? layerId : -1, persistent, e, id);
  if (made < 0 && e) Layer_RemoveElementById(Run_Room, e->m_id, true, false, true);
  return made;
}

void ParticleSystem_Reset(int32_t id, bool move) {
  CParticleSystem* ps = ParticleSystem_Get(id);
  if (!ps) return;
  SetDefaults(ps);
  if (!move) return;
  CLayer* layer = nullptr;
  CLayerParticleElement* e = ElementOf(ps, &layer);
  if (e && layer && layer->m_depth == 0) return;
  RemoveElement(ps);
  BindNewElement(ps, [&](CLayerParticleElement* fresh) { return AddAtDepth(ps, fresh); });
}

void ParticleSystem_Destroy(int32_t id) {
  CParticleSystem* ps = ParticleSystem_Get(id);
  if (!ps) return;
  SetDefaults(ps);
  RemoveElement(ps);
  FreeSystem(ps);
}

void ParticleSystem_DestroyAll() {
  while (!g_listed.empty())
    ParticleSystem_Destroy(g_listed.back()->id);
  for (size_t i = g_array.size(); i-- > 0;)
    if (g_array[i]) ParticleSystem_Destroy(int32_t(i));
  g_array.clear();
  g_array.shrink_to_fit();
  g_listCapacity = 2;
  g_lastHit = -1;
}

int32_t ParticleSystem_SlotCount() { return int32_t(g_array.size() + g_listed.size()); }

int32_t ParticleSystem_Stats(int32_t* highest, int32_t* slots) {
  int32_t live = int32_t(g_listed.size()),
          top = g_listed.empty() ? -1 : int32_t(g_array.size() + g_listed.size()) - 1;
  for (size_t i = 0; i < g_array.size(); ++i)
    if (g_array[i]) {
      ++live;
      if (g_listed.empty()) top = int32_t(i);
    }
  if (highest) *highest = top;
  if (slots) *slots = ParticleSystem_SlotCount();
  return live;
}

void ParticleSystem_DestroyDeferred(int32_t id) {
  if (std::find(g_pendingDestroys.begin(), g_pendingDestroys.end(), id) == g_pendingDestroys.end())
    g_pendingDestroys.push_back(id);
}

void ParticleSystem_ProcessDeferred() {
  // Swapped out first: an apply or a destroy may queue again.
  std::vector<int32_t> moves, destroys;
  moves.swap(g_depthMoves);
  destroys.swap(g_pendingDestroys);
  for (int32_t id : moves)
    ParticleSystem_ApplyDepth(id);
  for (int32_t id : destroys)
    ParticleSystem_Destroy(id);
}

// ---------------------------------------------------------------------------
// Settings

void ParticleSystem_SetPosition(int32_t id, float x, float y) {
  With(id, [&](CParticleSystem& ps) {
    ps.x = x;
    ps.y = y;
  });
}
void ParticleSystem_SetAngle(int32_t id, float degrees) {
  With(id, [&](CParticleSystem& ps) { ps.angle = degrees; });
}
void ParticleSystem_SetColour(int32_t id, uint32_t colour, float alpha) {
  With(id, [&](CParticleSystem& ps) {
    ps.colour = colour;
    ps.alpha = alpha;
  });
}
void ParticleSystem_SetAutoUpdate(int32_t id, bool on) {
  With(id, [&](CParticleSystem& ps) { ps.autoUpdate = on; });
}
void ParticleSystem_SetAutoDraw(int32_t id, bool on) {
  With(id, [&](CParticleSystem& ps) { ps.autoDraw = on; });
}
void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew) {
  With(id, [&](CParticleSystem& ps) { ps.oldToNew = oldToNew; });
}
void ParticleSystem_SetGlobalSpace(int32_t id, bool on) {
  With(id, [&](CParticleSystem& ps) { ps.globalSpace = on; });
}
void ParticleSystem_SetMatrix(int32_t id, const float m[16]) {
  With(id, [&](CParticleSystem& ps) { std::copy(m, m + 16, ps.transform); });
}

// ---------------------------------------------------------------------------
// Layers

void ParticleSystem_SetDepth(int32_t id, float depth) {
  With(id, [&](CParticleSystem& ps) {
    ps.depth = depth;
    if (std::find(g_depthMoves.begin(), g_depthMoves.end(), id) == g_depthMoves.end())
      g_depthMoves.push_back(id);
  });
}

void ParticleSystem_ApplyDepth(int32_t id) {
  With(id, [&](CParticleSystem& ps) {
    RemoveElement(&ps);
    BindNewElement(&ps, [&](CLayerParticleElement* e) { return AddAtDepth(&ps, e); });
  });
}

void ParticleSystem_SetLayer(int32_t id, int32_t layerId) {
  With(id, [&](CParticleSystem& ps) {
    RemoveElement(&ps);
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_GetFromId(room, layerId);
    BindNewElement(&ps, [&](CLayerParticleElement* e) {
      if (layer && room == Run_Room) {
        ps.depth = float(layer->m_depth);
        return Layer_AddElement(room, layer, e, false);
      }
      return AddAtDepth(&ps, e);
    });
  });
}

CLayerParticleElement* ParticleSystem_Element(const CParticleSystem* ps, CLayer** layer) {
  if (layer) *layer = nullptr;
  if (!ps || ps->elementId < 0 || !Run_Room) return nullptr;
  CLayer* holder = nullptr;
  CLayerElementBase* e = Layer_GetElementFromId(Run_Room, ps->elementId, &holder);
  if (!e || e->Kind() != LAYER_ELEMENT_PARTICLE) return nullptr;
  if (layer) *layer = holder;
  return static_cast<CLayerParticleElement*>(e);
}

int32_t ParticleSystem_GetLayer(int32_t id) {
  CLayer* layer = nullptr;
  ElementOf(ParticleSystem_Get(id), &layer);
  return layer ? layer->m_id : -1;
}

void ParticleSystem_RoomEnd() {
  g_roomLayerNames.clear();
  std::vector<CParticleSystem*> all;
  for (CParticleSystem* ps : g_array)
    if (ps) all.push_back(ps);
  all.insert(all.end(), g_listed.begin(), g_listed.end());
  for (CParticleSystem* ps : all) {
    CLayer* layer = nullptr;
    CLayerParticleElement* e = ElementOf(ps, &layer);
    bool roomLayer = e && layer && !layer->m_dynamic;
    if (ps->destroyAtRoomEnd) {
      // An element of the room's own data stays with the room, unbound.
      if (roomLayer) {
        e->m_systemId = -1;
        ps->elementId = -1;
      }
      ParticleSystem_Destroy(ps->id);
      continue;
    }
    if (roomLayer && layer->m_name) g_roomLayerNames[ps->id] = layer->m_name;
    RemoveElement(ps);
  }
}

void ParticleSystem_RoomStart() {
  std::vector<CParticleSystem*> all;
  for (CParticleSystem* ps : g_array)
    if (ps) all.push_back(ps);
  all.insert(all.end(), g_listed.begin(), g_listed.end());
  for (CParticleSystem* ps : all) {
    if (ps->elementId != -1) continue;
    auto named = g_roomLayerNames.find(ps->id);
    BindNewElement(ps, [&](CLayerParticleElement* e) {
      if (named != g_roomLayerNames.end() && Run_Room) {
        CLayer* layer = Layer_GetFromName(Run_Room, named->second.c_str());
        if (!layer)
          layer = Layer_Create(Run_Room, int32_t(std::clamp(std::trunc(double(ps->depth)), -2.1e9, 2.1e9)),
                               named->second.c_str(), kLayerKindRoom);
        int32_t added = Layer_AddElement(Run_Room, layer, e, false);
        if (added >= 0) return added;
      }
      return AddAtDepth(ps, e);
    });
  }
  g_roomLayerNames.clear();
}

void ParticleSystem_ClearParticles(int32_t id) {
  With(id, [&](CParticleSystem& ps) {
    for (CParticleEmitter* em : ps.emitters)
      FreeParticles(em);
  });
}

int32_t ParticleSystem_CountParticles(int32_t id) {
  int64_t total = 0;
  With(id, [&](CParticleSystem& ps) {
    for (CParticleEmitter* em : ps.emitters)
      total += em->count;
  });
  return int32_t(std::min<int64_t>(total, INT32_MAX));
}

void ParticleSystem_ClearEmitters(int32_t id) {
  With(id, [&](CParticleSystem& ps) {
    for (CParticleEmitter* em : ps.emitters)
      FreeEmitter(em);
    ps.emitters.clear();
  });
}

// ---------------------------------------------------------------------------
// Emitters

CParticleEmitter* Emitter_Get(int32_t system, int32_t index) {
  CParticleSystem* ps = ParticleSystem_Get(system);
  if (!ps || index < 0 || size_t(index) >= ps->emitters.size()) return nullptr;
  return ps->emitters[size_t(index)];
}

int32_t Emitter_Create(int32_t system) {
  CParticleSystem* ps = ParticleSystem_Get(system);
  if (!ps) return -1;
  size_t slot = 0;
  while (slot < ps->emitters.size() && (ps->emitters[slot]->exists || ps->emitters[slot]->draining))
    ++slot;
  if (slot == ps->emitters.size()) ps->emitters.push_back(new CParticleEmitter());
  ps->emitters[slot]->exists = 1;
  ++g_liveEmitters;
  Emitter_Reset(system, int32_t(slot));
  return int32_t(slot);
}

void Emitter_Reset(int32_t system, int32_t index) {
  WithEmitter(system, index, [&](CParticleEmitter& em) {
    FreeName(&em);
    CParticleEmitter fresh;
    fresh.particles.swap(em.particles);
    fresh.count = em.count;
    fresh.exists = em.exists;
    em = std::move(fresh);
  });
}

void Emitter_Destroy(int32_t system, int32_t index) {
  WithEmitter(system, index, [&](CParticleEmitter& em) {
    FreeName(&em);
    em.exists = 0;
    em.draining = 1;
    --g_liveEmitters;
  });
}

void Emitter_DestroyAll(int32_t system) {
  CParticleSystem* ps = ParticleSystem_Get(system);
  if (!ps) return;
  for (size_t i = ps->emitters.size(); i-- > 0;)
    Emitter_Destroy(system, int32_t(i));
}

bool Emitter_Exists(int32_t system, int32_t index) {
  CParticleEmitter* em = Emitter_Get(system, index);
  return em && em->exists;
}

void Emitter_SetEnabled(int32_t system, int32_t index, bool on) {
  WithEmitter(system, index, [&](CParticleEmitter& em) { em.enabled = on; });
}
void Emitter_SetRelative(int32_t system, int32_t index, bool on) {
  WithEmitter(system, index, [&](CParticleEmitter& em) { em.relative = on; });
}

void Emitter_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                       int32_t shape, int32_t distribution) {
  WithEmitter(system, index, [&](CParticleEmitter& em) {
    em.xmin = xmin;
    em.xmax = xmax;
    em.ymin = ymin;
    em.ymax = ymax;
    em.shape = shape;
    em.distribution = distribution;
  });
}

void Emitter_SetDelay(int32_t system, int32_t index, double min, double max, int32_t unit) {
  WithEmitter(system, index, [&](CParticleEmitter& em) {
    em.delayMin = min;
    em.delayMax = max;
    em.delayUnit = unit;
    Emitter_RerollDelay(&em);
  });
}

void Emitter_SetInterval(int32_t system, int32_t index, double min, double max, int32_t unit) {
  WithEmitter(system, index, [&](CParticleEmitter& em) {
    em.intervalMin = min;
    em.intervalMax = max;
    em.intervalUnit = unit;
    Emitter_RerollInterval(&em);
  });
}

void Emitter_RerollDelay(CParticleEmitter* em) {
  em->delayRemaining = DrawRemaining(em->delayMin, em->delayMax, em->delayUnit);
}
void Emitter_RerollInterval(CParticleEmitter* em) {
  em->intervalRemaining = DrawRemaining(em->intervalMin, em->intervalMax, em->intervalUnit);
}

void Emitter_Stream(int32_t system, int32_t index, int32_t type, float number) {
  CParticleSystem* ps = ParticleSystem_Get(system);
  if (!ps) {
    DebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
    return;
  }
  if (index < 0 || size_t(index) >= ps->emitters.size()) {
    DebugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
    return;
  }
  CParticleEmitter* em = ps->emitters[size_t(index)];
  em->number = number;
  em->type = type;
}

void Emitter_Burst(int32_t system, int32_t index, int32_t type, float number) {
  CParticleSystem* ps = ParticleSystem_Get(system);
  CParticleEmitter* em = Emitter_Get(system, index);
  if (!em || !em->exists || !em->enabled) return;
  Emitter_EmitInRegion(ps, em, em->xmin, em->ymin, em->xmax - em->xmin, em->ymax - em->ymin, em->shape,
                       em->distribution, type, number);
}

int32_t Emitter_LiveCount() { return g_liveEmitters; }

// ---------------------------------------------------------------------------
// Lifecycle

void Particles_Init() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}

void Particles_Shutdown() {
  for (CParticleSystem* ps : g_array)
    if (ps) ParticleSystem_ClearEmitters(ps->id);
  for (CParticleSystem* ps : g_listed)
    ParticleSystem_ClearEmitters(ps->id);
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  ParticleShapes_Free();
}

void ParticleSystem_UpdateAll() {
  // Ids first: the walk stays sound whatever an update does to the stores.
  std::vector<int32_t> ids;
  for (CParticleSystem* ps : g_array)
    if (ps && ps->autoUpdate) ids.push_back(ps->id);
  for (CParticleSystem* ps : g_listed)
    if (ps->autoUpdate) ids.push_back(ps->id);
  for (int32_t id : ids)
    ParticleSystem_Update(id);
}

// Frees the records only: the rooms holding their elements are reset on their own.
void Particles_ResetState() {
  std::vector<CParticleSystem*> all(g_listed);
  for (CParticleSystem* ps : g_array)
    if (ps) all.push_back(ps);
  for (CParticleSystem* ps : all)
    FreeSystem(ps);
  g_array = {};
  g_listed = {};
  g_listCapacity = 2;
  g_lastHit = -1;
  g_liveEmitters = 0;
  g_depthMoves = {};
  g_pendingDestroys = {};
  g_roomLayerNames.clear();
  ParticleType_DestroyAll();
  ParticleShapes_Free();
}
