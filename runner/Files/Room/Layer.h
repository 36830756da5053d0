// The layer system: layers and their elements of nine kinds, kept in a room's
// depth-ordered layer list and its three id maps; records come from per-kind pools that
// never shrink, and go back to them reset to their defaults. Every layer of a room's
// list is in its layer map, every element of a layer in its element map, every
// instance element also in its instance-element map. Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "Object/ObjectBase.h"

class CInstance;
class CRoom;
class DataReader;
class IBuffer;
class CSequence;
struct CLayer;
struct CLayerElementBase;
struct CLayerInstanceElement;
struct CLayerTilemapElement;

// ---------------------------------------------------------------------------
// Records

// Layer kinds: 1 room layer; 2 and 4 layers owned by UI layers (collision spaces 1, 2).
constexpr int32_t kLayerKindRoom = 1;
constexpr int32_t kLayerKindUI = 2;
constexpr int32_t kLayerKindUIPanel = 4;

enum LayerElementKind : uint32_t {
  LAYER_ELEMENT_BACKGROUND = 1,
  LAYER_ELEMENT_INSTANCE = 2,
  LAYER_ELEMENT_OLD_TILEMAP = 3,
  LAYER_ELEMENT_SPRITE = 4,
  LAYER_ELEMENT_TILEMAP = 5,
  LAYER_ELEMENT_PARTICLE = 6,
  LAYER_ELEMENT_TILE = 7,
  LAYER_ELEMENT_SEQUENCE = 8,
  LAYER_ELEMENT_TEXT = 9,
};
// Bit of the element word set while a removal of the element is pending.
constexpr uint32_t kLayerElementRemovalPending = 0x10000;

// The head every element kind starts with.
struct CLayerElementBase {
  uint32_t m_type = 0; // the kind, with kLayerElementRemovalPending while a removal waits
  int32_t m_id = -1;
  bool m_runtimeMade = false;
  int32_t m_order = 0;          // ordering key in layers that are not room layers
  const char* m_name = nullptr; // borrowed
  CLayer* m_layer = nullptr;
  void* m_uiItem = nullptr; // the UI-layer item owning the element, if any
  // Left, top, right, bottom in the layer's space, drawn as a scissor; null: none.
  // Borrowed from whoever set it (a UI-layer item).
  const float* m_clipRect = nullptr;
  CLayerElementBase* m_next = nullptr;
  CLayerElementBase* m_prev = nullptr;

  uint32_t Kind() const { return m_type & ~kLayerElementRemovalPending; }
};

// The background record a background element owns.
struct CBackGM {
  bool visible = true;
  bool foreground = false;
  int32_t spriteIndex = -1;
  bool htiled = false;
  bool vtiled = false;
  float xscale = 1.0f;
  float yscale = 1.0f;
  bool stretch = false;
  int32_t blendColour = 0xFFFFFF;
  float blendAlpha = 1.0f;
  float imageIndex = 0.0f;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
};

struct CLayerBackgroundElement : CLayerElementBase {
  CLayerBackgroundElement() { m_type = LAYER_ELEMENT_BACKGROUND; }
  CBackGM* m_background = nullptr; // owned
};

struct CLayerInstanceElement : CLayerElementBase {
  CLayerInstanceElement() { m_type = LAYER_ELEMENT_INSTANCE; }
  int32_t m_instanceId = -1;
  CInstance* m_instance = nullptr; // null until the instance is attached
};

// A legacy tile record as the data holds it (48 bytes).
struct LegacyTileRecord {
  int32_t x, y;
  int32_t spriteIndex;
  int32_t sourceX, sourceY, width, height;
  int32_t depth, id;
  float xscale, yscale;
  uint32_t colour; // low 24 bits blend, high 8 bits alpha x 255
};
static_assert(sizeof(LegacyTileRecord) == 48);

// A list of legacy tile records: one block holding the count, the pointers and the
// records they point at.
struct LegacyTileList {
  int32_t count;
  LegacyTileRecord** pointers;
  LegacyTileRecord* records;
};
// A list of count records (zeroed), all in one memory-manager block; freed with
// MemoryManager::Free.
LegacyTileList* LegacyTileList_Make(int32_t count);

// A legacy tile prepared for drawing.
struct PreparedTile {
  float x = 0, y = 0;
  int32_t spriteIndex = -1;
  int32_t sourceX = 0, sourceY = 0, width = 0, height = 0;
  float depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  bool visible = true;
};

// 32 prepared tiles, the first m_used of them in use (pooled).
struct TileBlock {
  static constexpr int32_t kTiles = 32;
  PreparedTile m_tiles[kTiles];
  int32_t m_used = 0;
  TileBlock* m_next = nullptr;
  TileBlock* m_prev = nullptr;
};

struct CLayerOldTilemapElement : CLayerElementBase {
  CLayerOldTilemapElement() { m_type = LAYER_ELEMENT_OLD_TILEMAP; }
  LegacyTileList* m_tiles = nullptr; // owned
  int32_t m_tileCount = 0;
  TileBlock* m_blocksHead = nullptr;
  TileBlock* m_blocksTail = nullptr;
  int32_t m_blockCount = 0;
};

struct CLayerSpriteElement : CLayerElementBase {
  CLayerSpriteElement() { m_type = LAYER_ELEMENT_SPRITE; }
  int32_t m_spriteIndex = -1;
  float m_sequenceHeadPosition = 0.0f;
  float m_sequenceHeadDirection = 1.0f;
  float m_imageIndex = 0.0f;
  float m_imageSpeed = 1.0f;
  int32_t m_speedType = 0;
  float m_imageXScale = 1.0f;
  float m_imageYScale = 1.0f;
  float m_imageAngle = 0.0f;
  uint32_t m_imageBlend = 0xFFFFFFFF;
  float m_imageAlpha = 1.0f;
  float m_x = 0.0f;
  float m_y = 0.0f;
  uint8_t m_flags[2] = {0, 0};
};

struct CLayerTilemapElement : CLayerElementBase {
  CLayerTilemapElement() { m_type = LAYER_ELEMENT_TILEMAP; }
  int32_t m_tilesetIndex = -1;
  float m_x = 0.0f;
  float m_y = 0.0f;
  int32_t m_width = 0;
  int32_t m_height = 0;
  float m_animationTime = 0.0f;
  // width x height cells the element owns (m_runBytes 0), or the run-length data of
  // the room data (never freed), m_runBytes long: what decodes to the cell count.
  uint32_t* m_cells = nullptr;
  uint32_t m_dataMask = 0x7FFFFFFF;
  uint32_t m_runBytes = 0;
  int32_t m_colmask = -1; // sprite whose masks the tile tests use; -1: the tile set's
};

struct CLayerParticleElement : CLayerElementBase {
  CLayerParticleElement() { m_type = LAYER_ELEMENT_PARTICLE; }
  int32_t m_systemId = -1;
  int32_t m_asset = -1;
  float m_xscale = 1.0f;
  float m_yscale = 1.0f;
  float m_angle = 0.0f;
  uint32_t m_blend = 0xFFFFFF;
  float m_alpha = 1.0f;
  float m_x = 0.0f;
  float m_y = 0.0f;
};

struct CLayerTileElement : CLayerElementBase {
  CLayerTileElement() { m_type = LAYER_ELEMENT_TILE; }
  bool m_visible = false;
  int32_t m_spriteIndex = -1;
  float m_x = 0.0f;
  float m_y = 0.0f;
  int32_t m_width = 0;
  int32_t m_height = 0;
  float m_xscale = 1.0f;
  float m_yscale = 1.0f;
  float m_angle = 0.0f;
  uint32_t m_blend = 0xFFFFFFFF;
  float m_alpha = 1.0f;
  int32_t m_xo = 0;
  int32_t m_yo = 0;
};

struct CLayerSequenceElement : CLayerElementBase {
  CLayerSequenceElement() { m_type = LAYER_ELEMENT_SEQUENCE; }
  int32_t m_sequenceIndex = -1;
  int32_t m_instanceIndex = -1;
  float m_imageSpeed = 1.0f;
  int32_t m_speedType = 0;
  float m_xscale = 1.0f;
  float m_yscale = 1.0f;
  float m_angle = 0.0f;
  uint32_t m_blend = 0xFFFFFFFF;
  float m_alpha = 1.0f;
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_headPosition = 0.0f;
};

struct CLayerTextElement : CLayerElementBase {
  CLayerTextElement() { m_type = LAYER_ELEMENT_TEXT; }
  float m_x = 0.0f;
  float m_y = 0.0f;
  int32_t m_fontIndex = -1;
  float m_xscale = 1.0f;
  float m_yscale = 1.0f;
  float m_angle = 0.0f;
  uint32_t m_blend = 0xFFFFFF;
  float m_alpha = 1.0f;
  float m_xorigin = 0.0f;
  float m_yorigin = 0.0f;
  int32_t m_origin = 0;
  const char* m_text = nullptr; // borrowed from the data unless m_ownsText
  uint32_t m_alignment = 0;     // h_align in the low byte, v_align in the next
  float m_charSpacing = 0.0f;
  float m_lineSpacing = 0.0f;
  float m_paragraphSpacing = 0.0f;
  float m_frameWidth = -1.0f;
  float m_frameHeight = -1.0f;
  bool m_wrap = false;
  int32_t m_wrapMode = 0;
  bool m_ownsText = false;
};

// One effect parameter: type 1 f32 values, 2 i32, 3 one-byte bools, 4 owned texts.
struct CLayerEffectParam {
  char* m_name = nullptr;
  int32_t m_type = 0;
  int32_t m_count = 0;
  void* m_values = nullptr;
};

// The effect a layer's data gives it: type name and parameters, all owned.
struct CLayerEffectInfo {
  CLayerEffectInfo() = default;
  // A deep copy.
  explicit CLayerEffectInfo(const CLayerEffectInfo& source);
  ~CLayerEffectInfo();
  CLayerEffectInfo& operator=(const CLayerEffectInfo&) = delete;

  char* m_name = nullptr;
  int32_t m_paramCount = 0;
  CLayerEffectParam* m_effectParams = nullptr;
  bool m_singleLayerOnly = false;
};
// Frees what a parameter owns and leaves it empty.
void LayerEffectParam_Free(CLayerEffectParam* param);

class Layer_GCProxy;

struct LayerElementList {
  CLayerElementBase* head = nullptr;
  CLayerElementBase* tail = nullptr;
  int32_t count = 0;
  int32_t freeMode = 1;
};

struct CLayer {
  CLayer() = default;
  // Frees what the record owns (FreeContents).
  ~CLayer();
  CLayer(const CLayer&) = delete;
  CLayer& operator=(const CLayer&) = delete;

  // Frees the name (when the layer owns it), the effect info, the proxy link and the
  // element list (the elements themselves are the room's to remove).
  void FreeContents();
  // The script setters of a restored layer (value stored through the proxy's barrier).
  void SetBeginScript(const RValue& value);
  void SetEndScript(const RValue& value);
  // Whether a slot names a script to run: an index of 0 or more, or a method value.
  bool HasBeginScript() const;
  bool HasEndScript() const;
  // The layer's effect: an effect struct, or undefined to clear it (stored the same way).
  void SetEffect(const RValue& value);
  // Around drawing a UI layer of kind 2: its elements, placed from (0, 0), cover the
  // port of the view being drawn (views on); the active camera's begin and end scripts
  // run around it either way. Other kinds: nothing.
  void BeginViewSpaceDraw();
  void EndViewSpaceDraw();

  int32_t m_id = -1;
  int32_t m_depth = 0;
  float m_xoffset = 0.0f;
  float m_yoffset = 0.0f;
  float m_hspeed = 0.0f;
  float m_vspeed = 0.0f;
  bool m_visible = true;
  bool m_removing = false;
  bool m_dynamic = false; // managed: made by the runner for the instances of one depth
  int32_t m_layerType = kLayerKindRoom;
  // Owned when m_ownsName; else a text of the room data, used in place. Ownership is
  // recorded rather than judged by the address, so freeing never depends on which
  // image is loaded at the time.
  char* m_name = nullptr;
  bool m_ownsName = false;
  RValue m_beginScript{-1};
  RValue m_endScript{-1};
  bool m_effectEnabled = true;
  bool m_effectToBeEnabled = true;
  RValue m_effect = Value_MakeUndefined();
  CLayerEffectInfo* m_effectInfo = nullptr;
  int32_t m_shaderID = -1;
  LayerElementList m_elements;
  CLayer* m_next = nullptr;
  CLayer* m_prev = nullptr;
  Layer_GCProxy* m_gcProxy = nullptr;
  // Held between BeginViewSpaceDraw and EndViewSpaceDraw: the viewport and the active
  // camera's view rectangle (x, y, width, height) to put back.
  int32_t m_savedViewport[4] = {};
  float m_savedCameraView[4] = {};
};

// Makes a layer's script values visible to the collector: kept alive in the object
// container, it marks its layer's begin script, end script and effect.
class Layer_GCProxy : public KXObjectBase {
public:
  explicit Layer_GCProxy(CLayer* layer);
  ~Layer_GCProxy() override;

  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;

  CLayer* m_layer;
};
// The layer's proxy, made (and kept alive) when missing.
Layer_GCProxy* Layer_EnsureProxy(CLayer* layer);
// Stores a layer script or effect value: strings and arrays get a reference, objects
// pass the write barrier with the layer's proxy (made when needed) as the container.
void Layer_CopyScriptValue(CLayer* layer, RValue* destination, const RValue* source);

// ---------------------------------------------------------------------------
// Pools and ids

// Fills every pool with its first batch on first use.
void Layer_InitPools();
// A layer record with the defaults (refilled in doubling batches when empty).
CLayer* LayerPool_Take();
// Resets a layer record to its defaults and returns it to the pool.
void LayerPool_Give(CLayer* layer);
// Elements of each kind with their start values; Free resets one and returns it.
CLayerBackgroundElement* LayerElement_AllocBackground();
CLayerInstanceElement* LayerElement_AllocInstance();
CLayerOldTilemapElement* LayerElement_AllocOldTilemap();
CLayerSpriteElement* LayerElement_AllocSprite();
CLayerTilemapElement* LayerElement_AllocTilemap();
CLayerParticleElement* LayerElement_AllocParticleSystem();
CLayerTileElement* LayerElement_AllocTile();
CLayerSequenceElement* LayerElement_AllocSequence();
CLayerTextElement* LayerElement_AllocText();
// An element of a kind (1 to 9), null for any other.
CLayerElementBase* LayerElement_Alloc(uint32_t kind);
void LayerElement_FreeInstance(CLayerInstanceElement* element);
// Frees what an element of any kind owns, resets it and returns it to its pool.
void LayerElement_Free(CLayerElementBase* element);
TileBlock* TileBlockPool_Take();
void TileBlockPool_Give(TileBlock* block);
// Records waiting in a pool (tests and diagnostics): kind 0 the layer pool, 1 to 9 the
// element pools, 10 the tile-block pool.
int32_t LayerPool_FreeCount(int32_t pool);
// The next refill size of a pool (same numbering).
int32_t LayerPool_RefillSize(int32_t pool);

// Ids: a new layer id is one above both the counter and the data's largest id; past
// the largest int it starts again at 1, skipping the ids room holds.
int32_t Layer_NewId(const CRoom* room = nullptr);
// Raises the largest layer id seen in the data.
void Layer_NoteDataId(int32_t id);
int32_t LayerElement_NewId();
// Both id counters back at 0.
void LayerIds_ResetState();

// ---------------------------------------------------------------------------
// Layers of a room

// A new layer with a new id, inserted into the room's list and layer map (room may be
// null: the layer is only made).
// The kind a layer's name asks for: "gui_gui_layer" in it a UI panel layer, else
// "gui_layer" a UI layer, else a room layer (no name too).
int32_t Layer_KindFromName(const char* name);
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind);
CLayer* Layer_CreateManaged(CRoom* room, int32_t depth);
// Links a layer into the room's list by kind and depth (after equal depths) and maps it.
void Layer_InsertIntoRoom(CRoom* room, CLayer* layer);
// A layer of a saved game, read, inserted into the room and given its elements (new
// element ids); null for a record cut short or corrupt. The id counter is raised to
// the layer's id.
CLayer* Layer_ReadState(CRoom* room, IBuffer* buffer);
// Links a layer at the tail of the room's list and maps it (copies keep their order).
void Layer_AppendToRoom(CRoom* room, CLayer* layer);
// Look-ups; null when none (or for a null room).
CLayer* Layer_GetFromId(CRoom* room, int32_t id);
CLayer* Layer_GetFromName(CRoom* room, const char* name);
CLayerElementBase* Layer_GetElementFromId(CRoom* room, int32_t id, CLayer** outLayer);
CLayerInstanceElement* LayerInstanceMap_Find(CRoom* room, int32_t instanceId);

// Elements.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool append);
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool instantiate);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool instantiate,
                                bool managedOnly);

// Instances on layers.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t order);
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_PlaceInstanceElement(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveElementById(CRoom* room, int32_t id, bool removeEmptiedManaged, bool destroyInstance,
                             bool dropPendingRemoval);
// Moves an element to another layer of the room, re-entering it in the maps; an
// instance takes the layer's id and collision space but keeps its depth.
void Layer_MoveElement(CRoom* room, CLayerElementBase* element, CLayer* target);
// Moves a layer to a new depth; with merge a managed layer joins a managed layer of
// that depth.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);

// Removals asked for during events wait for the end of the event group: a queued
// element carries kLayerElementRemovalPending until it is removed or dropped.
void LayerElement_QueueRemoval(CLayerElementBase* element);
void LayerElement_DropPendingRemoval(CLayerElementBase* element);
// The deferred pass: each queued element loses its pending bit and leaves the room.
void Layer_ProcessPendingRemovals(CRoom* room);

// Run-time objects of elements.
void LayerElement_Instantiate(CRoom* room, CLayer* layer, CLayerElementBase* element);
void LayerElement_Release(CRoom* room, CLayerElementBase* element);

// Room lifecycle.
// Releases the run-time objects of the room layers' elements (room end).
void Layer_ReleaseRoomRuntime(CRoom* room);
// Empties the room's layers and maps (UI-kind layers go to the detached list).
void Layer_FreeAll(CRoom* room);
void Layer_AttachUILayers(CRoom* room);
void Layer_DetachUILayers(CRoom* room);
// The number of layers on the detached list.
int32_t Layer_DetachedCount();
// Frees every detached layer with its elements (game end, shutdown).
void Layer_FreeDetached();
// The layer system as a fresh process has it: no detached layers, no pending element
// removals, no layer-script instance (the collector frees it), ids from 0 and no tile
// set lookup. The record pools keep their batches: they are never freed and hand out
// fresh records.
void Layer_ResetState();
// The placeholder instance that runs layer scripts as self, made when missing.
CInstance* Layer_EnsureScriptSelf();
CInstance* Layer_ScriptSelf();

// ---------------------------------------------------------------------------
// The layer built-ins' room and draw depth

// The room index the layer built-ins act on (-1: the current room).
extern int32_t g_LayerTargetRoom;
// While forced, every layer draws at the forced depth.
extern bool g_LayerForceDrawDepth;
extern float g_LayerForcedDepth;
// The current room while the target is -1; else the room's running copy when it is
// persistent, its template otherwise, and the current room when no room has the index.
CRoom* Layer_GetTargetRoom();
bool Layer_TargetIsCurrent(const CRoom* room);
// The layer a built-in's argument i names in the room: a string by name (ignoring
// case), anything else as a layer id or layer handle (other handles are reported).
CLayer* Layer_FromArg(CRoom* room, const RValue* args, int32_t i);
// Removes the element of that id whatever its kind: after the event group in the
// current room (until then the kind word carries the pending bit), at once in another,
// taking an emptied managed layer with it.
void Layer_DestroyElementById(CRoom* room, int32_t id);
void LayerTarget_ResetState();
// Decodes a data tilemap's run-length cells into cells it owns (the data stays
// untouched); false when the tilemap has no cells.
bool Tilemap_EnsureOwnedCells(CLayerTilemapElement* tilemap);

// ---------------------------------------------------------------------------
// Room data

// Builds a template room's layers from the layer list block at blockOffset (an image
// offset; 0: none). False, with the reader failed, on bad data.
bool Layer_BuildFromData(CRoom* room, DataReader& reader, uint32_t blockOffset);
// Replaces the destination's layers by copies of the source's.
void Layer_CopyAll(CRoom* destination, const CRoom* source);
// Decodes run-length cell data (at most sourceLength bytes) into cellCount cells;
// never writes past them. A stream that yields another count is reported on the debug
// console. Returns the number of cells the runs described.
int32_t Tile_DecodeRuns(const uint8_t* source, uint32_t sourceLength, uint32_t* destination,
                        int32_t cellCount);

// ---------------------------------------------------------------------------
// The step

// The per-step layer animation pass over the room.
void Layer_UpdateAll(CRoom* room);
// 0 when the sprite does not exist, else its frame count (a skeletal sprite: 1).
int32_t Sprite_GetFrameCount(int32_t spriteIndex);
// The deferred pass: every instance queued for a depth change goes to its new layer.
void Layer_ProcessDepthChanges();
