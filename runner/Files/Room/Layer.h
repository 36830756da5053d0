// The layer system: layers and their elements of nine kinds, kept in a room's
// depth-ordered layer list and its three id maps; records come from per-kind pools.
// (Interface first; the records are defined below as the layer system is built.)
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class DataReader;
struct CLayer;
struct CLayerElementBase;
struct CLayerInstanceElement;

// Fills every pool with its first batch on first use.
void Layer_InitPools();

// A new layer with a new id, inserted into the room's list and layer map (room may be
// null: the layer is only made).
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind);
CLayer* Layer_CreateManaged(CRoom* room, int32_t depth);
// Look-ups; null when none (or for a null room).
CLayer* Layer_GetFromId(CRoom* room, int32_t id);
CLayer* Layer_GetFromName(CRoom* room, const char* name);
CLayerElementBase* Layer_GetElementFromId(CRoom* room, int32_t id, CLayer** outLayer);
CLayerInstanceElement* LayerInstanceMap_Find(CRoom* room, int32_t instanceId);

// Instances on layers.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t order);
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_PlaceInstanceElement(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveElementById(CRoom* room, int32_t id, bool removeEmptiedManaged, bool destroyInstance,
                             bool dropPendingRemoval);

// Room lifecycle.
// Releases the run-time objects of the room layers' elements (room end).
void Layer_ReleaseRoomRuntime(CRoom* room);
// Empties the room's layers and maps (UI-kind layers go to the detached list).
void Layer_FreeAll(CRoom* room);
void Layer_AttachUILayers(CRoom* room);
void Layer_DetachUILayers(CRoom* room);

// Room data: builds a template room's layers from the layer list block at blockOffset
// (an image offset; 0: none). False, with the reader failed, on bad data.
bool Layer_BuildFromData(CRoom* room, DataReader& reader, uint32_t blockOffset);
// Replaces the destination's layers by copies of the source's.
void Layer_CopyAll(CRoom* destination, const CRoom* source);

// The per-step layer animation pass over the room.
void Layer_UpdateAll(CRoom* room);
