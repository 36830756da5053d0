// Temporary stand-ins for the layer system while it is being built; each goes as soon
// as its real definition lands.
#include "Room/Layer.h"
#include "Room/Room.h"

void Layer_InitPools() {}
CLayer* Layer_Create(CRoom*, int32_t, const char*, int32_t) { return nullptr; }
CLayer* Layer_CreateManaged(CRoom*, int32_t) { return nullptr; }
CLayer* Layer_GetFromId(CRoom*, int32_t) { return nullptr; }
CLayer* Layer_GetFromName(CRoom*, const char*) { return nullptr; }
CLayerElementBase* Layer_GetElementFromId(CRoom*, int32_t, CLayer**) { return nullptr; }
CLayerInstanceElement* LayerInstanceMap_Find(CRoom*, int32_t) { return nullptr; }
void Layer_AddInstance(CRoom*, CLayer*, CInstance*, int32_t) {}
void Layer_PlaceInstance(CRoom*, CInstance*) {}
void Layer_InstanceDepthChanged(CRoom*, CInstance*) {}
void Layer_PlaceInstanceElement(CRoom*, CInstance*) {}
void Layer_RemoveInstance(CRoom*, CLayer*, CInstance*) {}
void Layer_RemoveElementById(CRoom*, int32_t, bool, bool, bool) {}
void Layer_ReleaseRoomRuntime(CRoom*) {}
void Layer_FreeAll(CRoom*) {}
void Layer_AttachUILayers(CRoom*) {}
void Layer_DetachUILayers(CRoom*) {}
bool Layer_BuildFromData(CRoom*, DataReader&, uint32_t) { return true; }
void Layer_CopyAll(CRoom*, const CRoom*) {}
void Layer_UpdateAll(CRoom*) {}
void CRoom::InstantiateLayers() {}
void CRoom::RemoveLayerElement(CLayer*, CLayerElementBase*, bool, bool) {}
void CRoom::RemoveLayer(int32_t) {}
void CRoom::RemoveInstanceFromLayer(CInstance*) {}
