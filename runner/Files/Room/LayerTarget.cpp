// The room the layer built-ins act on and the forced draw depth, with the few layer
// operations only those built-ins need: moving an element between layers and giving a
// data tilemap cells of its own. A targeted room that is not running as a persistent
// copy is changed through its template record, which the room copies when entered.
#include <cstdint>
#include <cstring>

#include "Code/Arguments.h"
#include "Code/Conversions.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Room/TilemapCollision.h"

int32_t g_LayerTargetRoom = -1;
bool g_LayerForceDrawDepth = false;
float g_LayerForcedDepth = 0.0f;

CRoom* Layer_GetTargetRoom() {
  if (g_LayerTargetRoom == -1) return Run_Room;
  CRoom* live = Room_GetRunTime(g_LayerTargetRoom);
  if (live && live->m_persistent) return live;
  CRoom* record = Room_GetFromIndex(g_LayerTargetRoom);
  return record ? record : Run_Room;
}

CLayer* Layer_FromArg(CRoom* room, const RValue* args, int32_t i) {
  if (args[i].Kind() == VALUE_STRING) return Layer_GetFromName(room, Arg_GetString(args, i));
  int32_t id = Arg_GetRefIndex(args, i, REFTYPE_LAYER, 0, static_cast<const void* const*>(nullptr), true, false);
  return Layer_GetFromId(room, id);
}

void Layer_DestroyElementById(CRoom* room, int32_t id) {
  if (!room) return;
  if (!Layer_TargetIsCurrent(room)) {
    Layer_RemoveElementById(room, id, true, false, true);
    return;
  }
  CLayer* layer = nullptr;
  CLayerElementBase* element = Layer_GetElementFromId(room, id, &layer);
  if (element && layer) LayerElement_QueueRemoval(element);
}

bool Layer_TargetIsCurrent(const CRoom* room) { return room && room == Run_Room; }

void LayerTarget_ResetState() {
  g_LayerTargetRoom = -1;
  g_LayerForceDrawDepth = false;
  g_LayerForcedDepth = 0.0f;
  g_TileGlobalMask = 0x7FFFFFFF;
}

bool Tilemap_EnsureOwnedCells(CLayerTilemapElement* tilemap) {
  if (!tilemap->m_cells || tilemap->m_runBytes == 0) return tilemap->m_cells != nullptr;
  int64_t cells = int64_t(tilemap->m_width) * tilemap->m_height;
  uint32_t* owned = nullptr;
  if (cells > 0) {
    owned = static_cast<uint32_t*>(MemoryManager::Alloc(uint64_t(cells) * 4, __FILE__, __LINE__, true));
    Tile_DecodeRuns(reinterpret_cast<const uint8_t*>(tilemap->m_cells), tilemap->m_runBytes, owned,
                    int32_t(cells));
  }
  // The run data belongs to the game data image and is never freed.
  tilemap->m_cells = owned;
  tilemap->m_runBytes = 0;
  return owned != nullptr;
}
