// A room's layers: the depth-ordered list (UI kinds first, then room layers, each group
// ascending, new layers after equal depths), element order inside layers, the three id
// maps, managed layers made for instances placed by depth, depth moves and merges,
// removal, the room-start and room-end passes and the detached UI layers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/LayerHooks.h"
#include "Room/Room.h"

namespace {

// Layers the UI layers own while no room holds them, linked through m_next/m_prev.
CLayer* g_detachedHead = nullptr;
CLayer* g_detachedTail = nullptr;
int32_t g_detachedCount = 0;

// The instance that runs layer scripts as self.
CInstance* g_scriptSelf = nullptr;

// Elements whose removal waits for the end of the event group.
std::vector<CLayerElementBase*> g_pendingRemovals;

bool IsRoomLayer(const CLayer* layer) { return layer->m_layerType == kLayerKindRoom; }

// Held in the room's deactivated list: such instance elements stay at a room layer's tail.
bool HeldDeactivated(const CInstance* instance) {
  return instance && (instance->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
}

bool IsInstanceElement(const CLayerElementBase* e) { return e->Kind() == LAYER_ELEMENT_INSTANCE; }
CInstance* InstanceOf(const CLayerElementBase* e) {
  return IsInstanceElement(e) ? static_cast<const CLayerInstanceElement*>(e)->m_instance : nullptr;
}
bool IsActiveInstanceElement(const CLayerElementBase* e) {
  return IsInstanceElement(e) && !HeldDeactivated(InstanceOf(e));
}

// An instance's depth as a layer depth: truncated toward zero, saturated, NaN as 0.
int32_t LayerDepthOf(float depth) {
  if (std::isnan(depth)) return 0;
  if (depth >= 2147483520.0f) return INT32_MAX;
  if (depth <= -2147483648.0f) return INT32_MIN;
  return int32_t(depth);
}

// --- the room's layer list

void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* before) {
  layer->m_next = before;
  layer->m_prev = before ? before->m_prev : room->m_layersTail;
  if (layer->m_prev)
    layer->m_prev->m_next = layer;
  else
    room->m_layersHead = layer;
  if (before)
    before->m_prev = layer;
  else
    room->m_layersTail = layer;
  ++room->m_layerCount;
}

void LinkLayerAfter(CRoom* room, CLayer* layer, CLayer* after) {
  LinkLayerBefore(room, layer, after ? after->m_next : room->m_layersHead);
}

void UnlinkLayer(CRoom* room, CLayer* layer) {
  if (layer->m_prev)
    layer->m_prev->m_next = layer->m_next;
  else
    room->m_layersHead = layer->m_next;
  if (layer->m_next)
    layer->m_next->m_prev = layer->m_prev;
  else
    room->m_layersTail = layer->m_prev;
  layer->m_next = layer->m_prev = nullptr;
  --room->m_layerCount;
}

// Where a new layer of that kind and depth goes: before the returned layer (null: tail).
CLayer* InsertionPoint(const CRoom* room, int32_t depth, int32_t kind) {
  for (CLayer* l = room->m_layersHead; l; l = l->m_next) {
    if (kind == kLayerKindRoom) {
      if (IsRoomLayer(l) && l->m_depth > depth) return l;
    } else if (l->m_depth > depth || IsRoomLayer(l)) {
      return l;
    }
  }
  return nullptr;
}

// The first room layer of that depth (managed only, when asked), walking from the head
// and giving up at the first room layer of a greater depth. UI-kind layers are passed
// over: they stand before the room layers in their own depth order, so one of a greater
// depth says nothing about the room layers after it.
CLayer* FindLayerAtDepth(const CRoom* room, int32_t depth, bool managedOnly) {
  for (CLayer* l = room->m_layersHead; l; l = l->m_next) {
    if (!IsRoomLayer(l)) {
      if (!managedOnly && l->m_depth == depth) return l;
      continue;
    }
    if (l->m_depth > depth) return nullptr;
    if (l->m_depth == depth && (!managedOnly || l->m_dynamic)) return l;
  }
  return nullptr;
}

// --- a layer's element list

void LinkElementBefore(CLayer* layer, CLayerElementBase* element, CLayerElementBase* before) {
  LayerElementList& list = layer->m_elements;
  element->m_next = before;
  element->m_prev = before ? before->m_prev : list.tail;
  if (element->m_prev)
    element->m_prev->m_next = element;
  else
    list.head = element;
  if (before)
    before->m_prev = element;
  else
    list.tail = element;
  element->m_layer = layer;
  ++list.count;
}

void UnlinkElement(CLayer* layer, CLayerElementBase* element) {
  LayerElementList& list = layer->m_elements;
  if (element->m_prev)
    element->m_prev->m_next = element->m_next;
  else
    list.head = element->m_next;
  if (element->m_next)
    element->m_next->m_prev = element->m_prev;
  else
    list.tail = element->m_prev;
  element->m_next = element->m_prev = nullptr;
  --list.count;
}

// Moves an element of a room layer to its head or tail.
void MoveElementToEnd(CLayer* layer, CLayerElementBase* element, bool toTail) {
  UnlinkElement(layer, element);
  LinkElementBefore(layer, element, toTail ? nullptr : layer->m_elements.head);
}

void MapElement(CRoom* room, CLayerElementBase* element) {
  room->m_elementMap.Insert(element->m_id, element);
  if (IsInstanceElement(element)) {
    auto* e = static_cast<CLayerInstanceElement*>(element);
    room->m_instanceElementMap.Insert(e->m_instanceId, e);
  }
}

// Takes an element out of the room's maps (the instance-element entry only when it is
// this element's) and out of the last-hit cache.
void UnmapElement(CRoom* room, CLayerElementBase* element) {
  CLayerElementBase** mapped = room->m_elementMap.Find(element->m_id);
  if (mapped && *mapped == element) room->m_elementMap.Remove(element->m_id);
  if (room->m_lastElementLookup == element) room->m_lastElementLookup = nullptr;
  if (IsInstanceElement(element)) {
    auto* e = static_cast<CLayerInstanceElement*>(element);
    CLayerInstanceElement** entry = room->m_instanceElementMap.Find(e->m_instanceId);
    if (entry && *entry == e) room->m_instanceElementMap.Remove(e->m_instanceId);
  }
}

void ForgetLayer(CInstance* instance) {
  instance->LeaveLayer();
  instance->m_layer = -1;
}

// The instance takes its place on the layer through the element (flag, layer id,
// collision space); the element counts as made.
void AttachInstance(CLayer* layer, CLayerInstanceElement* element, CInstance* instance) {
  element->m_instance = instance;
  instance->PlaceOnLayer(layer->m_id, layer->m_layerType);
  element->m_runtimeMade = true;
}

// A legacy tile list becomes prepared tiles in blocks of 32.
void PrepareOldTiles(CLayerOldTilemapElement* element) {
  LegacyTileList* list = element->m_tiles;
  element->m_tileCount = list ? list->count : 0;
  TileBlock* block = nullptr;
  for (int32_t i = 0; i < element->m_tileCount; ++i) {
    if (!block || block->m_used == TileBlock::kTiles) {
      block = TileBlockPool_Take();
      block->m_prev = element->m_blocksTail;
      if (element->m_blocksTail)
        element->m_blocksTail->m_next = block;
      else
        element->m_blocksHead = block;
      element->m_blocksTail = block;
      ++element->m_blockCount;
    }
    const LegacyTileRecord& r = *list->pointers[i];
    PreparedTile& t = block->m_tiles[block->m_used++];
    t.x = float(r.x);
    t.y = float(r.y);
    t.spriteIndex = r.spriteIndex;
    t.sourceX = r.sourceX;
    t.sourceY = r.sourceY;
    t.width = r.width;
    t.height = r.height;
    t.depth = float(r.depth);
    t.id = r.id;
    t.xscale = r.xscale;
    t.yscale = r.yscale;
    t.blend = r.colour & 0xFFFFFF;
    t.alpha = float(r.colour >> 24) / 255.0f;
    t.visible = true;
  }
}

void ReleaseOldTiles(CLayerOldTilemapElement* element) {
  while (TileBlock* block = element->m_blocksHead) {
    element->m_blocksHead = block->m_next;
    TileBlockPool_Give(block);
  }
  element->m_blocksTail = nullptr;
  element->m_blockCount = 0;
}

// Merges a managed layer into a managed target of its new depth, then gives it up.
void MergeInto(CRoom* room, CLayer* layer, CLayer* target) {
  // Anchors in the target, taken before anything moves.
  CLayerElementBase* firstOriginal = target->m_elements.head;
  CLayerElementBase* afterActive = firstOriginal;
  while (afterActive && IsActiveInstanceElement(afterActive))
    afterActive = afterActive->m_next;
  CLayerElementBase* firstDeactivated = target->m_elements.head;
  while (firstDeactivated &&
         !(IsInstanceElement(firstDeactivated) && HeldDeactivated(InstanceOf(firstDeactivated))))
    firstDeactivated = firstDeactivated->m_next;

  while (CLayerElementBase* e = layer->m_elements.head) {
    UnlinkElement(layer, e);
    CLayerElementBase* before;
    if (IsInstanceElement(e)) {
      if (CInstance* instance = InstanceOf(e)) instance->m_layer = target->m_id;
      before = HeldDeactivated(InstanceOf(e)) ? firstDeactivated : firstOriginal;
    } else {
      before = afterActive;
    }
    LinkElementBefore(target, e, before);
  }
  UnlinkLayer(room, layer);
  room->m_layerMap.Remove(layer->m_id);
  layer->FreeContents();
  LayerPool_Give(layer);
}

void PushDetached(CLayer* layer) {
  layer->m_next = nullptr;
  layer->m_prev = g_detachedTail;
  if (g_detachedTail)
    g_detachedTail->m_next = layer;
  else
    g_detachedHead = layer;
  g_detachedTail = layer;
  ++g_detachedCount;
}

// Takes a UI-kind layer out of the room (list and maps) onto the detached list.
void DetachLayer(CRoom* room, CLayer* layer) {
  UnlinkLayer(room, layer);
  room->m_layerMap.Remove(layer->m_id);
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
    UnmapElement(room, e);
  PushDetached(layer);
}

// The elements of a layer, for walks whose steps may unlink elements.
std::vector<CLayerElementBase*> Snapshot(const CLayer* layer) {
  std::vector<CLayerElementBase*> elements;
  elements.reserve(size_t(std::max(layer->m_elements.count, 0)));
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
    elements.push_back(e);
  return elements;
}

} // namespace

// ---------------------------------------------------------------------------
// Layers

void Layer_InsertIntoRoom(CRoom* room, CLayer* layer) {
  LinkLayerBefore(room, layer, InsertionPoint(room, layer->m_depth, layer->m_layerType));
  room->m_layerMap.Insert(layer->m_id, layer);
}

void Layer_AppendToRoom(CRoom* room, CLayer* layer) {
  LinkLayerBefore(room, layer, nullptr);
  room->m_layerMap.Insert(layer->m_id, layer);
}

int32_t Layer_KindFromName(const char* name) {
  if (name && std::strstr(name, "gui_gui_layer")) return kLayerKindUIPanel;
  if (name && std::strstr(name, "gui_layer")) return kLayerKindUI;
  return kLayerKindRoom;
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind) {
  Layer_InitPools();
  CLayer* layer = LayerPool_Take();
  layer->m_id = Layer_NewId(room);
  layer->m_depth = depth;
  layer->m_layerType = kind;
  if (name) {
    layer->m_name = String_Duplicate(name);
    layer->m_ownsName = true;
  }
  if (room) Layer_InsertIntoRoom(room, layer);
  return layer;
}

CLayer* Layer_CreateManaged(CRoom* room, int32_t depth) {
  Layer_InitPools();
  CLayer* layer = LayerPool_Take();
  layer->m_id = Layer_NewId(room);
  layer->m_depth = depth;
  layer->m_dynamic = true;
  if (room) Layer_InsertIntoRoom(room, layer);
  return layer;
}

CLayer* Layer_GetFromId(CRoom* room, int32_t id) {
  if (!room) return nullptr;
  CLayer** layer = room->m_layerMap.Find(id);
  return layer ? *layer : nullptr;
}

CLayer* Layer_GetFromName(CRoom* room, const char* name) {
  if (!room || !name) return nullptr;
  for (CLayer* l = room->m_layersHead; l; l = l->m_next)
    if (l->m_name && strcasecmp(l->m_name, name) == 0) return l;
  return nullptr;
}

CLayerElementBase* Layer_GetElementFromId(CRoom* room, int32_t id, CLayer** outLayer) {
  if (outLayer) *outLayer = nullptr;
  if (!room) return nullptr;
  CLayerElementBase* element = room->m_lastElementLookup;
  if (!element || element->m_id != id) {
    CLayerElementBase** found = room->m_elementMap.Find(id);
    if (!found) return nullptr;
    element = *found;
    room->m_lastElementLookup = element;
  }
  if (outLayer) *outLayer = element->m_layer;
  return element;
}

CLayerInstanceElement* LayerInstanceMap_Find(CRoom* room, int32_t instanceId) {
  if (!room) return nullptr;
  CLayerInstanceElement** found = room->m_instanceElementMap.Find(instanceId);
  return found ? *found : nullptr;
}

// ---------------------------------------------------------------------------
// Elements

void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool append) {
  if (!layer || !element) return;
  CLayerElementBase* before = nullptr; // null: the tail
  if (!append) {
    if (IsRoomLayer(layer)) {
      if (IsInstanceElement(element)) {
        before = layer->m_elements.head;
      } else {
        before = layer->m_elements.head;
        while (before && IsActiveInstanceElement(before))
          before = before->m_next;
      }
    } else {
      before = layer->m_elements.head;
      while (before && before->m_order >= element->m_order)
        before = before->m_next;
    }
  }
  LinkElementBefore(layer, element, before);
  if (room) MapElement(room, element);
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool instantiate) {
  if (!room || !layer || !element) return -1;
  element->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, element, false);
  if (instantiate) LayerElement_Instantiate(room, layer, element);
  return element->m_id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool instantiate,
                                bool managedOnly) {
  if (!room || !element) return -1;
  CLayer* layer = FindLayerAtDepth(room, depth, managedOnly);
  if (!layer) {
    if (!managedOnly) return -1;
    layer = Layer_CreateManaged(room, depth);
  }
  return Layer_AddElement(room, layer, element, instantiate);
}

// ---------------------------------------------------------------------------
// Instances on layers

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t order) {
  if (!room || !layer || !instance || (instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  CLayerInstanceElement* element = LayerInstanceMap_Find(room, instance->m_id);
  if (element && element->m_instance) {
    DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->m_id);
    return;
  }
  bool reused = element != nullptr;
  if (!reused) {
    Layer_InitPools();
    element = LayerElement_AllocInstance();
    element->m_id = LayerElement_NewId();
    element->m_instanceId = instance->m_id;
    element->m_order = order;
  } else if (element->m_layer != layer) {
    // An element read from the data onto another layer follows the instance, so that
    // the instance's layer id and the layer holding its element never disagree.
    if (element->m_layer) UnlinkElement(element->m_layer, element);
    reused = false;
  }
  AttachInstance(layer, element, instance);
  instance->m_depth = float(layer->m_depth);
  if (!reused) {
    Layer_InsertElement(room, layer, element, HeldDeactivated(instance));
  } else if (IsRoomLayer(layer) &&
             (instance->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVATED_LIST))) {
    MoveElementToEnd(layer, element, HeldDeactivated(instance));
  }
}

void Layer_PlaceInstance(CRoom* room, CInstance* instance) {
  if (!room || !instance || (instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  CLayer* layer = instance->m_layer >= 0 ? Layer_GetFromId(room, instance->m_layer) : nullptr;
  if (!layer) {
    int32_t depth = LayerDepthOf(instance->m_depth);
    layer = FindLayerAtDepth(room, depth, true);
    if (!layer) layer = Layer_CreateManaged(room, depth);
  }
  Layer_AddInstance(room, layer, instance, 0);
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
  if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  CLayer* layer = Layer_GetFromId(room, instance->m_layer);
  if (!layer) return;
  int32_t depth = LayerDepthOf(instance->m_depth);
  if (depth == layer->m_depth) return;
  if (std::llabs(int64_t(depth) - int64_t(layer->m_depth)) < 20 && layer->m_dynamic &&
      layer->m_elements.count == 1) {
    if (InstanceOf(layer->m_elements.head) == instance) Layer_SetDepth(room, layer, depth, true);
    return;
  }
  Layer_RemoveInstance(room, layer, instance);
  instance->m_layer = -1;
  Layer_PlaceInstance(room, instance);
}

void Layer_PlaceInstanceElement(CRoom* room, CInstance* instance) {
  if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  CLayer* layer = Layer_GetFromId(room, instance->m_layer);
  if (!layer || !IsRoomLayer(layer)) return;
  CLayerInstanceElement* element = LayerInstanceMap_Find(room, instance->m_id);
  if (!element || element->m_layer != layer) return;
  MoveElementToEnd(layer, element, HeldDeactivated(instance));
}

void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance) {
  if (!room || !layer || !instance) return;
  CLayerInstanceElement* element = LayerInstanceMap_Find(room, instance->m_id);
  if (!element) {
    // No element holds it: nothing to unlink, but the instance must not claim a layer.
    ForgetLayer(instance);
    return;
  }
  if (element->m_layer != layer) {
    DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->m_id,
                         layer->m_id);
    return;
  }
  UnmapElement(room, element);
  UnlinkElement(layer, element);
  LayerElement_FreeInstance(element);
  ForgetLayer(instance);
  if (layer->m_dynamic && layer->m_elements.count == 0) room->RemoveLayer(layer->m_id);
}

void Layer_RemoveElementById(CRoom* room, int32_t id, bool removeEmptiedManaged, bool destroyInstance,
                             bool dropPendingRemoval) {
  if (!room) return;
  CLayer* layer = nullptr;
  CLayerElementBase* element = Layer_GetElementFromId(room, id, &layer);
  if (!element || !layer) return;
  int32_t layerId = layer->m_id;
  room->RemoveLayerElement(layer, element, destroyInstance, dropPendingRemoval);
  if (!removeEmptiedManaged) return;
  // Looked up again: a destroy event run by the removal may have changed the layers.
  layer = Layer_GetFromId(room, layerId);
  if (layer && layer->m_dynamic && layer->m_elements.count == 0) room->RemoveLayer(layerId);
}

void Layer_MoveElement(CRoom* room, CLayerElementBase* element, CLayer* target) {
  CLayer* from = element ? element->m_layer : nullptr;
  if (!room || !element || !target || from == target) return;
  // An emptied managed layer stays: the element may come back to it.
  if (from) UnlinkElement(from, element);
  CInstance* instance = element->m_type == LAYER_ELEMENT_INSTANCE ? InstanceOf(element) : nullptr;
  if (instance) instance->PlaceOnLayer(target->m_id, target->m_layerType);
  Layer_InsertElement(room, target, element, false);
  if (instance && IsRoomLayer(target)) MoveElementToEnd(target, element, HeldDeactivated(instance));
}

void LayerElement_QueueRemoval(CLayerElementBase* element) {
  if (!element || (element->m_type & kLayerElementRemovalPending)) return;
  element->m_type |= kLayerElementRemovalPending;
  g_pendingRemovals.push_back(element);
}

void LayerElement_DropPendingRemoval(CLayerElementBase* element) {
  auto it = std::find(g_pendingRemovals.begin(), g_pendingRemovals.end(), element);
  if (it != g_pendingRemovals.end()) g_pendingRemovals.erase(it);
}

void Layer_ProcessPendingRemovals(CRoom* room) {
  // One at a time from the front: a removal that takes others with it (an emptied
  // managed layer) drops them from the list first.
  while (!g_pendingRemovals.empty()) {
    CLayerElementBase* element = g_pendingRemovals.front();
    g_pendingRemovals.erase(g_pendingRemovals.begin());
    element->m_type &= ~kLayerElementRemovalPending;
    if (room && element->m_layer) Layer_RemoveElementById(room, element->m_id, true, false, false);
  }
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge) {
  if (!room || !layer || layer->m_depth == depth) return;
  auto mergeTarget = [&](CLayer* l) {
    return merge && layer->m_dynamic && l->m_dynamic && l->m_depth == depth;
  };
  if (depth < layer->m_depth) {
    CLayer* stop = layer->m_prev;
    while (stop && stop->m_depth >= depth && stop->m_layerType == layer->m_layerType) {
      if (mergeTarget(stop)) return MergeInto(room, layer, stop);
      stop = stop->m_prev;
    }
    UnlinkLayer(room, layer);
    LinkLayerAfter(room, layer, stop);
  } else {
    CLayer* stop = layer->m_next;
    while (stop && stop->m_depth <= depth && stop->m_layerType == layer->m_layerType) {
      if (mergeTarget(stop)) return MergeInto(room, layer, stop);
      stop = stop->m_next;
    }
    UnlinkLayer(room, layer);
    LinkLayerBefore(room, layer, stop);
  }
  layer->m_depth = depth;
}

// ---------------------------------------------------------------------------
// Run-time objects

void LayerElement_Instantiate(CRoom* room, CLayer* layer, CLayerElementBase* element) {
  if (!element || element->m_runtimeMade) return;
  uint32_t kind = element->Kind();
  if (kind < LAYER_ELEMENT_BACKGROUND || kind > LAYER_ELEMENT_TEXT) return;
  if (!layer) layer = element->m_layer;
  switch (kind) {
  case LAYER_ELEMENT_INSTANCE: {
    auto* e = static_cast<CLayerInstanceElement*>(element);
    CInstance* instance = Instance_FindById(e->m_instanceId);
    if (!instance || !layer) return;
    if (room && (instance->m_instanceFlags & INSTANCE_ON_LAYER)) {
      // On a layer through another element: that element goes.
      if (CLayer* current = Layer_GetFromId(room, instance->m_layer)) {
        for (CLayerElementBase* other = current->m_elements.head; other; other = other->m_next) {
          if (other != e && InstanceOf(other) == instance) {
            UnmapElement(room, other);
            UnlinkElement(current, other);
            LayerElement_FreeInstance(static_cast<CLayerInstanceElement*>(other));
            break;
          }
        }
      }
      room->m_instanceElementMap.Insert(e->m_instanceId, e);
    }
    AttachInstance(layer, e, instance);
    return;
  }
  case LAYER_ELEMENT_OLD_TILEMAP:
    PrepareOldTiles(static_cast<CLayerOldTilemapElement*>(element));
    break;
  case LAYER_ELEMENT_PARTICLE:
    LayerHook_MakeParticleSystem(room, layer, static_cast<CLayerParticleElement*>(element));
    break;
  case LAYER_ELEMENT_SEQUENCE: {
    auto* e = static_cast<CLayerSequenceElement*>(element);
    int32_t instanceId = -1;
    if (!LayerHook_MakeSequenceInstance(room, e, &instanceId)) {
      DebugConsole->Output("Couldn't create new sequence instance for layer element\n");
      return;
    }
    e->m_instanceIndex = instanceId;
    if (room) room->AddSequenceElement(e->m_id);
    break;
  }
  default: // backgrounds, sprites, tilemaps, tiles and texts need nothing
    break;
  }
  element->m_runtimeMade = true;
}

void LayerElement_Release(CRoom* room, CLayerElementBase* element) {
  if (!element || !element->m_runtimeMade) return;
  switch (element->Kind()) {
  case LAYER_ELEMENT_INSTANCE: {
    auto* e = static_cast<CLayerInstanceElement*>(element);
    if (e->m_instance) ForgetLayer(e->m_instance);
    e->m_instance = nullptr;
    break;
  }
  case LAYER_ELEMENT_OLD_TILEMAP:
    ReleaseOldTiles(static_cast<CLayerOldTilemapElement*>(element));
    break;
  case LAYER_ELEMENT_SEQUENCE: {
    auto* e = static_cast<CLayerSequenceElement*>(element);
    if (room) room->RemoveSequenceElement(e->m_id);
    LayerHook_FreeSequenceInstance(e->m_instanceIndex);
    e->m_instanceIndex = -1;
    break;
  }
  default:
    break;
  }
  element->m_runtimeMade = false;
}

// ---------------------------------------------------------------------------
// Room operations

void CRoom::InstantiateLayers() {
  for (CLayer* layer = m_layersHead; layer; layer = layer->m_next)
    for (CLayerElementBase* e : Snapshot(layer))
      if (e->m_layer == layer) LayerElement_Instantiate(this, layer, e);

  for (RoomInstanceList* list : {&m_active, &m_deactivated})
    for (CInstance* instance = list->head; instance; instance = instance->m_roomNext)
      if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) Layer_PlaceInstance(this, instance);

  std::vector<int32_t> unattached;
  for (CLayer* layer = m_layersHead; layer; layer = layer->m_next)
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
      if (IsInstanceElement(e) && !InstanceOf(e)) unattached.push_back(e->m_id);
  for (int32_t id : unattached)
    Layer_RemoveElementById(this, id, true, false, false);

  for (CLayer* layer = m_layersHead; layer; layer = layer->m_next) {
    if (!IsRoomLayer(layer)) continue;
    int32_t visits = layer->m_elements.count;
    CLayerElementBase* e = layer->m_elements.tail;
    for (; e && visits-- > 0;) {
      CLayerElementBase* previous = e->m_prev;
      if (HeldDeactivated(InstanceOf(e))) MoveElementToEnd(layer, e, true);
      e = previous;
    }
  }
}

void CRoom::RemoveLayerElement(CLayer* layer, CLayerElementBase* element, bool destroyInstance,
                               bool dropPendingRemoval) {
  if (!layer || !element) return;
  if (dropPendingRemoval) {
    LayerElement_DropPendingRemoval(element);
    element->m_type &= ~kLayerElementRemovalPending;
  }
  CInstance* instance = InstanceOf(element);
  UnmapElement(this, element);
  LayerElement_Release(this, element);
  UnlinkElement(layer, element);
  element->m_layer = nullptr;
  uint32_t kind = element->Kind();
  if (kind < LAYER_ELEMENT_BACKGROUND || kind > LAYER_ELEMENT_TEXT) {
    Error_Report("Trying to remove layer element of unknown type: %d\n", int32_t(kind));
    return;
  }
  LayerElement_Free(element);
  if (instance) {
    ForgetLayer(instance);
    if (destroyInstance) Instance_DestroyWithEvents(instance);
  }
}

void CRoom::RemoveLayer(int32_t layerId) {
  CLayer* layer = Layer_GetFromId(this, layerId);
  if (!layer || layer->m_removing) return;
  layer->m_removing = true;
  while (CLayerElementBase* e = layer->m_elements.head)
    RemoveLayerElement(layer, e, true, true);
  UnlinkLayer(this, layer);
  m_layerMap.Remove(layerId);
  layer->FreeContents();
  LayerPool_Give(layer);
}

void CRoom::RemoveInstanceFromLayer(CInstance* instance) {
  if (!instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  if (CLayer* layer = Layer_GetFromId(this, instance->m_layer))
    Layer_RemoveInstance(this, layer, instance);
  else
    ForgetLayer(instance);
}

// ---------------------------------------------------------------------------
// Room lifecycle

void Layer_ReleaseRoomRuntime(CRoom* room) {
  if (!room) return;
  for (CLayer* layer = room->m_layersHead; layer; layer = layer->m_next) {
    if (!IsRoomLayer(layer)) continue;
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
      LayerElement_Release(room, e);
  }
  if (g_scriptSelf) {
    GC_SetRunnerHeldObject(0, nullptr);
    // With the collector on it frees the instance once nothing holds it.
    if (!g_GCEnabled) delete g_scriptSelf;
    g_scriptSelf = nullptr;
  }
}

void Layer_FreeAll(CRoom* room) {
  if (!room) return;
  CLayer* layer = room->m_layersHead;
  while (layer) {
    CLayer* next = layer->m_next;
    if (IsRoomLayer(layer)) {
      while (CLayerElementBase* e = layer->m_elements.head)
        room->RemoveLayerElement(layer, e, false, true);
      UnlinkLayer(room, layer);
      layer->FreeContents();
      LayerPool_Give(layer);
    } else {
      DetachLayer(room, layer);
    }
    layer = next;
  }
  room->m_layerMap.Reset(8);
  room->m_elementMap.Reset(8);
  room->m_instanceElementMap.Reset(8);
  room->m_lastElementLookup = nullptr;
}

void Layer_DetachUILayers(CRoom* room) {
  if (!room) return;
  CLayer* layer = room->m_layersHead;
  while (layer) {
    CLayer* next = layer->m_next;
    if (!IsRoomLayer(layer)) DetachLayer(room, layer);
    layer = next;
  }
}

void Layer_AttachUILayers(CRoom* room) {
  if (!room) return;
  // From the last parked back to the first, so layers of one kind group and depth come
  // back in the reverse of their parking order.
  while (CLayer* layer = g_detachedTail) {
    g_detachedTail = layer->m_prev;
    if (g_detachedTail)
      g_detachedTail->m_next = nullptr;
    else
      g_detachedHead = nullptr;
    --g_detachedCount;
    layer->m_next = layer->m_prev = nullptr;
    Layer_InsertIntoRoom(room, layer);
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
      MapElement(room, e);
      if (e->Kind() == LAYER_ELEMENT_SEQUENCE) room->AddSequenceElement(e->m_id);
    }
  }
}

int32_t Layer_DetachedCount() { return g_detachedCount; }

void Layer_FreeDetached() {
  while (CLayer* layer = g_detachedHead) {
    g_detachedHead = layer->m_next;
    while (CLayerElementBase* e = layer->m_elements.head) {
      if (CInstance* instance = InstanceOf(e)) ForgetLayer(instance);
      LayerElement_Release(nullptr, e);
      UnlinkElement(layer, e);
      LayerElement_Free(e);
    }
    layer->FreeContents();
    LayerPool_Give(layer);
  }
  g_detachedTail = nullptr;
  g_detachedCount = 0;
}

CInstance* Layer_EnsureScriptSelf() {
  if (!g_scriptSelf) {
    g_scriptSelf = new CInstance(0.0f, 0.0f, 0, -1, false);
    GC_SetRunnerHeldObject(0, g_scriptSelf);
  }
  return g_scriptSelf;
}

CInstance* Layer_ScriptSelf() { return g_scriptSelf; }

void Layer_ResetState() {
  Layer_FreeDetached();
  g_pendingRemovals.clear();
  if (g_scriptSelf) GC_SetRunnerHeldObject(0, nullptr);
  g_scriptSelf = nullptr;
  LayerIds_ResetState();
  LayerTarget_ResetState();
  LayerHook_SetFontCount(nullptr);
}
