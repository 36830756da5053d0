// A room's state in a saved game: settings, views, layers with their background,
// tilemap, sprite and tile elements, and both instance lists. The reader fills a fresh
// room and never touches the running one, so a record that turns out bad can be thrown
// away whole; the saved data is outside input, so every count is bounded by the bytes
// left before anything is made.
#include <cstring>
#include <string>

#include "Buffer/Buffer.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/Room.h"

namespace {

// A missing text is saved as the one-character text 4.
constexpr const char* kNoText = "\x04";

// The smallest bytes each saved record takes, for bounding counts.
constexpr size_t kLayerMinBytes = 4 + 1 + 4 + 16 + 4 * 6 + 4 * 4;
constexpr size_t kInstanceMinBytes = 4 * 20;
constexpr size_t kBackgroundBytes = 4 * 13;
constexpr size_t kTilemapMinBytes = 4 + 1 + 4 * 6;
constexpr size_t kSpriteBytes = 4 * 10;
constexpr size_t kTileBytes = 4 * 13;

void WriteText(IBuffer* b, const char* text) { b->WriteCString(text ? text : kNoText); }
void WriteFlag(IBuffer* b, bool on) { b->WriteS32(on ? 1 : 0); }

// A count read from the record, or -1 when it cannot be one: negative, or more records
// of at least minBytes than the bytes left hold.
int32_t ReadCount(IBuffer* b, size_t minBytes) {
  int32_t count = b->ReadS32();
  if (b->Overrun() || count < 0 || uint64_t(count) * minBytes > b->Remaining()) {
    b->MarkCorrupt();
    return -1;
  }
  return count;
}

template <typename Each> void ForElements(const CLayer* layer, uint32_t kind, Each each) {
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
    if (e->Kind() == kind) each(e);
}

int32_t CountElements(const CLayer* layer, uint32_t kind) {
  int32_t n = 0;
  ForElements(layer, kind, [&](CLayerElementBase*) { ++n; });
  return n;
}

// A script saved by index: -1 for a method (an object value), which cannot be saved.
int32_t ScriptIndex(const RValue& value) {
  return value.Kind() == VALUE_OBJECT ? -1 : int32_t(Value_GetReal(&value));
}

void WriteLayer(IBuffer* b, const CLayer* layer) {
  b->WriteS32(layer->m_id);
  WriteText(b, layer->m_name);
  b->WriteS32(layer->m_depth);
  for (float v : {layer->m_xoffset, layer->m_yoffset, layer->m_hspeed, layer->m_vspeed})
    b->WriteF32(v);
  WriteFlag(b, layer->m_visible);
  WriteFlag(b, layer->m_dynamic);
  b->WriteS32(ScriptIndex(layer->m_beginScript));
  b->WriteS32(ScriptIndex(layer->m_endScript));
  uint32_t effectKind = layer->m_effect.Kind();
  b->WriteS32(effectKind == VALUE_UNDEFINED || effectKind == VALUE_OBJECT ? -1
                                                                           : int32_t(Value_GetReal(&layer->m_effect)));
  b->WriteS32(layer->m_shaderID);

  b->WriteS32(CountElements(layer, LAYER_ELEMENT_BACKGROUND));
  ForElements(layer, LAYER_ELEMENT_BACKGROUND, [&](CLayerElementBase* e) {
    static const CBackGM kNone;
    const CBackGM& g = *(static_cast<CLayerBackgroundElement*>(e)->m_background ?: &kNone);
    WriteFlag(b, g.visible);
    WriteFlag(b, g.foreground);
    b->WriteS32(g.spriteIndex);
    WriteFlag(b, g.htiled);
    WriteFlag(b, g.vtiled);
    b->WriteF32(g.xscale);
    b->WriteF32(g.yscale);
    WriteFlag(b, g.stretch);
    b->WriteS32(g.blendColour);
    b->WriteF32(g.blendAlpha);
    b->WriteF32(g.imageIndex);
    b->WriteF32(g.imageSpeed);
    b->WriteS32(g.speedType);
  });
  b->WriteS32(CountElements(layer, LAYER_ELEMENT_TILEMAP));
  ForElements(layer, LAYER_ELEMENT_TILEMAP, [&](CLayerElementBase* e) {
    auto* t = static_cast<CLayerTilemapElement*>(e);
    b->WriteS32(t->m_tilesetIndex);
    WriteText(b, t->m_name);
    b->WriteF32(t->m_x);
    b->WriteF32(t->m_y);
    // Cells the element does not own as a plain array are saved as empty.
    bool plain = t->m_cells && t->m_runBytes == 0;
    int32_t width = plain ? t->m_width : 0, height = plain ? t->m_height : 0;
    b->WriteS32(width);
    b->WriteS32(height);
    b->WriteF32(t->m_animationTime);
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
      b->WriteU32(t->m_cells[i]);
    b->WriteU32(t->m_dataMask);
  });
  b->WriteS32(CountElements(layer, LAYER_ELEMENT_SPRITE));
  ForElements(layer, LAYER_ELEMENT_SPRITE, [&](CLayerElementBase* e) {
    auto* s = static_cast<CLayerSpriteElement*>(e);
    b->WriteS32(s->m_spriteIndex);
    b->WriteF32(s->m_imageSpeed);
    b->WriteS32(s->m_speedType);
    for (float v : {s->m_imageXScale, s->m_imageYScale, s->m_imageAngle})
      b->WriteF32(v);
    b->WriteU32(s->m_imageBlend);
    for (float v : {s->m_imageAlpha, s->m_x, s->m_y})
      b->WriteF32(v);
  });
  b->WriteS32(CountElements(layer, LAYER_ELEMENT_TILE));
  ForElements(layer, LAYER_ELEMENT_TILE, [&](CLayerElementBase* e) {
    auto* t = static_cast<CLayerTileElement*>(e);
    WriteFlag(b, t->m_visible);
    b->WriteS32(t->m_spriteIndex);
    b->WriteF32(t->m_x);
    b->WriteF32(t->m_y);
    b->WriteS32(t->m_width);
    b->WriteS32(t->m_height);
    for (float v : {t->m_xscale, t->m_yscale, t->m_angle})
      b->WriteF32(v);
    b->WriteU32(t->m_blend);
    b->WriteF32(t->m_alpha);
    b->WriteS32(t->m_xo);
    b->WriteS32(t->m_yo);
  });
}

// Each element read goes into the layer with a new id.
void AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element) {
  element->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, element, true);
}

bool ReadElements(CRoom* room, CLayer* layer, IBuffer* b) {
  int32_t n = ReadCount(b, kBackgroundBytes);
  for (int32_t i = 0; i < n; ++i) {
    CLayerBackgroundElement* e = LayerElement_AllocBackground();
    e->m_background = new CBackGM;
    CBackGM& g = *e->m_background;
    g.visible = b->ReadS32() != 0;
    g.foreground = b->ReadS32() != 0;
    g.spriteIndex = b->ReadS32();
    g.htiled = b->ReadS32() != 0;
    g.vtiled = b->ReadS32() != 0;
    g.xscale = b->ReadF32();
    g.yscale = b->ReadF32();
    g.stretch = b->ReadS32() != 0;
    g.blendColour = b->ReadS32();
    g.blendAlpha = b->ReadF32();
    g.imageIndex = b->ReadF32();
    g.imageSpeed = b->ReadF32();
    g.speedType = b->ReadS32();
    AddElement(room, layer, e);
  }
  n = n < 0 ? -1 : ReadCount(b, kTilemapMinBytes);
  for (int32_t i = 0; i < n; ++i) {
    CLayerTilemapElement* t = LayerElement_AllocTilemap();
    t->m_tilesetIndex = b->ReadS32();
    std::string name = b->ReadCString();
    t->m_x = b->ReadF32();
    t->m_y = b->ReadF32();
    int32_t width = b->ReadS32(), height = b->ReadS32();
    t->m_animationTime = b->ReadF32();
    // width x height cells must be in the record before the storage is made.
    uint64_t cells = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    if (b->Overrun() || width < 0 || height < 0 || cells * 4 + 4 > b->Remaining()) {
      LayerElement_Free(t);
      b->MarkCorrupt();
      return false;
    }
    t->m_width = width;
    t->m_height = height;
    if (cells) {
      t->m_cells = static_cast<uint32_t*>(MEM_ALLOC(cells * 4));
      for (uint64_t c = 0; c < cells; ++c)
        t->m_cells[c] = b->ReadU32();
    }
    t->m_dataMask = b->ReadU32();
    (void)name; // element names of tilemaps are the room data's; a restored one has none
    AddElement(room, layer, t);
  }
  n = n < 0 ? -1 : ReadCount(b, kSpriteBytes);
  for (int32_t i = 0; i < n; ++i) {
    CLayerSpriteElement* s = LayerElement_AllocSprite();
    s->m_spriteIndex = b->ReadS32();
    s->m_imageSpeed = b->ReadF32();
    s->m_speedType = b->ReadS32();
    s->m_imageXScale = b->ReadF32();
    s->m_imageYScale = b->ReadF32();
    s->m_imageAngle = b->ReadF32();
    s->m_imageBlend = b->ReadU32();
    s->m_imageAlpha = b->ReadF32();
    s->m_x = b->ReadF32();
    s->m_y = b->ReadF32();
    AddElement(room, layer, s);
  }
  n = n < 0 ? -1 : ReadCount(b, kTileBytes);
  for (int32_t i = 0; i < n; ++i) {
    CLayerTileElement* t = LayerElement_AllocTile();
    t->m_visible = b->ReadS32() != 0;
    t->m_spriteIndex = b->ReadS32();
    t->m_x = b->ReadF32();
    t->m_y = b->ReadF32();
    t->m_width = b->ReadS32();
    t->m_height = b->ReadS32();
    t->m_xscale = b->ReadF32();
    t->m_yscale = b->ReadF32();
    t->m_angle = b->ReadF32();
    t->m_blend = b->ReadU32();
    t->m_alpha = b->ReadF32();
    t->m_xo = b->ReadS32();
    t->m_yo = b->ReadS32();
    AddElement(room, layer, t);
  }
  return n >= 0 && !b->Overrun();
}

// Reads count instances into the list; the deactivated ones are flagged as held there.
// They join no object list until their room becomes the current one.
bool ReadInstances(CRoom* room, IBuffer* b, bool deactivated) {
  int32_t n = ReadCount(b, kInstanceMinBytes);
  for (int32_t i = 0; i < n && !b->Overrun(); ++i) {
    auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
    if (g_GCEnabled) ObjectContainer_Add(instance);
    instance->Deserialise(b, false);
    if (deactivated) {
      instance->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
      room->m_deactivated.Append(instance);
    } else {
      room->m_active.Append(instance);
    }
  }
  return n >= 0 && !b->Overrun();
}

} // namespace

void CRoom::WriteState(IBuffer* b) {
  if (m_physicsWorld) Error_Report("ERROR: game_save unavailable for rooms using physics");
  WriteText(b, m_caption);
  b->WriteS32(m_width);
  b->WriteS32(m_height);
  b->WriteS32(m_speed);
  WriteFlag(b, m_persistent);
  WriteText(b, m_creationCodeText);
  WriteFlag(b, m_enableViews);
  static const CView kNoView;
  for (const CView* view : m_views) {
    const CView& v = view ? *view : kNoView;
    WriteFlag(b, v.visible);
    for (float f : {v.viewX, v.viewY, v.viewW, v.viewH})
      b->WriteS32(int32_t(f)); // truncated toward zero
    for (int32_t i : {v.portX, v.portY, v.portW, v.portH})
      b->WriteS32(i);
    b->WriteF32(v.angle);
    for (int32_t i : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.objectFollowed, v.reserved, v.cameraId})
      b->WriteS32(i);
  }
  b->WriteS32(m_layerCount);
  for (const CLayer* layer = m_layersHead; layer; layer = layer->m_next)
    WriteLayer(b, layer);
  for (RoomInstanceList* list : {&m_active, &m_deactivated}) {
    b->WriteS32(list->count);
    for (CInstance* instance = list->head; instance; instance = instance->m_roomNext)
      instance->Serialise(b);
  }
}

CLayer* Layer_ReadState(CRoom* room, IBuffer* b) {
  CLayer* layer = LayerPool_Take();
  layer->m_layerType = kLayerKindRoom;
  layer->m_id = b->ReadS32();
  layer->m_name = MemoryManager_StrDup(b->ReadCString().c_str());
  layer->m_ownsName = true;
  layer->m_depth = b->ReadS32();
  layer->m_xoffset = b->ReadF32();
  layer->m_yoffset = b->ReadF32();
  layer->m_hspeed = b->ReadF32();
  layer->m_vspeed = b->ReadF32();
  layer->m_visible = b->ReadS32() != 0;
  layer->m_dynamic = b->ReadS32() != 0;
  RValue begin(double(b->ReadS32())), end(double(b->ReadS32())), effect(double(b->ReadS32()));
  layer->SetBeginScript(begin);
  layer->SetEndScript(end);
  if (begin.real >= 0 || end.real >= 0) Layer_EnsureScriptSelf(); // layer scripts run with it as self
  if (effect.real >= 0) layer->SetEffect(effect);
  layer->m_shaderID = b->ReadS32();
  if (b->Overrun()) {
    LayerPool_Give(layer);
    return nullptr;
  }
  // The record holds no kind: UI layers are known again by their names, as when made.
  layer->m_layerType = Layer_KindFromName(layer->m_name);
  // Restored layers keep their ids: new ones must come above every id read.
  Layer_NoteDataId(layer->m_id);
  Layer_InsertIntoRoom(room, layer);
  return ReadElements(room, layer, b) ? layer : nullptr;
}

bool CRoom::ReadState(IBuffer* b) {
  MEM_FREE(m_caption);
  m_caption = MemoryManager_StrDup(b->ReadCString().c_str());
  m_width = b->ReadS32();
  m_height = b->ReadS32();
  m_speed = b->ReadS32();
  m_persistent = b->ReadS32() != 0;
  MEM_FREE(m_creationCodeText);
  m_creationCodeText = MemoryManager_StrDup(b->ReadCString().c_str());
  m_enableViews = b->ReadS32() != 0;
  for (CView* view : m_views) {
    CView v;
    v.visible = b->ReadS32() != 0;
    for (float* f : {&v.viewX, &v.viewY, &v.viewW, &v.viewH})
      *f = float(b->ReadS32());
    for (int32_t* i : {&v.portX, &v.portY, &v.portW, &v.portH})
      *i = b->ReadS32();
    v.angle = b->ReadF32();
    for (int32_t* i : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.objectFollowed, &v.reserved, &v.cameraId})
      *i = b->ReadS32();
    if (view) *view = v;
  }
  int32_t layers = ReadCount(b, kLayerMinBytes);
  for (int32_t i = 0; i < layers; ++i)
    if (!Layer_ReadState(this, b)) return false;
  return layers >= 0 && ReadInstances(this, b, false) && ReadInstances(this, b, true);
}

void CRoom::EnterRestoredState() {
  for (CLayer* layer = m_layersHead; layer; layer = layer->m_next)
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
      uint32_t kind = e->Kind();
      if (kind == LAYER_ELEMENT_BACKGROUND || kind == LAYER_ELEMENT_TILEMAP || kind == LAYER_ELEMENT_SPRITE)
        LayerElement_Instantiate(this, layer, e);
    }
  for (CInstance* instance = m_active.head; instance; instance = instance->m_roomNext) {
    instance->JoinObjectLists();
    if (!Instance_FindById(instance->m_id)) InstanceMap_Add(instance);
    instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    instance->UpdateBoundingBox();
    Layer_PlaceInstance(this, instance);
  }
  for (CInstance* instance = m_deactivated.head; instance; instance = instance->m_roomNext) {
    if (!Instance_FindById(instance->m_id)) InstanceMap_Add(instance);
    Layer_PlaceInstance(this, instance);
  }
}
