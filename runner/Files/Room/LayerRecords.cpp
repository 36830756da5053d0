// Layer and element records: the per-kind pools (a first batch of 32 records, 256
// instance, 64 sprite and 1024 single-tile elements, then refills of a doubling size;
// never shrunk), the id counters, the effect info's deep copy, the
// layer's own contents and the collector proxy of its script values. A record taken
// from a pool always holds its kind's defaults.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

#include "Code/Conversions.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Room.h"
#include "Room/Layer.h"

namespace {

// A free list of records of one type, linked through their m_next; refilled with
// fresh records in batches of a doubling size. Batches are never freed.
template <typename T> class RecordPool {
public:
  explicit RecordPool(int32_t firstBatch = 32) : m_first(firstBatch), m_refill(firstBatch) {}
  T* Take() {
    if (!m_head) Refill();
    T* record = m_head;
    m_head = static_cast<T*>(record->m_next);
    record->m_next = nullptr;
    --m_count;
    return record;
  }
  // Destroys the record in place, makes it fresh and pushes it.
  void Give(T* record) {
    record->~T();
    new (record) T();
    record->m_next = m_head;
    m_head = record;
    ++m_count;
  }
  void Fill() {
    if (m_refill == m_first && !m_head) Refill();
  }
  int32_t FreeCount() const { return m_count; }
  int32_t RefillSize() const { return m_refill; }

private:
  void Refill() {
    T* batch = new T[size_t(m_refill)];
    for (int32_t i = m_refill; i-- > 0;) {
      batch[i].m_next = m_head;
      m_head = &batch[i];
    }
    m_count += m_refill;
    m_refill *= 2;
  }

  T* m_head = nullptr;
  int32_t m_count = 0;
  int32_t m_first;
  int32_t m_refill;
};

RecordPool<CLayer> g_layerPool;
RecordPool<CLayerBackgroundElement> g_backgroundPool;
RecordPool<CLayerInstanceElement> g_instancePool{256};
RecordPool<CLayerOldTilemapElement> g_oldTilemapPool;
RecordPool<CLayerSpriteElement> g_spritePool{64};
RecordPool<CLayerTilemapElement> g_tilemapPool;
RecordPool<CLayerParticleElement> g_particlePool;
RecordPool<CLayerTileElement> g_tilePool{1024};
RecordPool<CLayerSequenceElement> g_sequencePool;
RecordPool<CLayerTextElement> g_textPool;
RecordPool<TileBlock> g_blockPool;

int32_t g_layerIdCounter = 0; // the last id given out or the largest id of the data
int32_t g_elementIdCounter = 0;

// Runs visit with the pool of an element kind's record type.
template <typename F> void WithElementPool(uint32_t kind, F&& visit) {
  switch (kind) {
  case LAYER_ELEMENT_BACKGROUND:
    visit(g_backgroundPool);
    break;
  case LAYER_ELEMENT_INSTANCE:
    visit(g_instancePool);
    break;
  case LAYER_ELEMENT_OLD_TILEMAP:
    visit(g_oldTilemapPool);
    break;
  case LAYER_ELEMENT_SPRITE:
    visit(g_spritePool);
    break;
  case LAYER_ELEMENT_TILEMAP:
    visit(g_tilemapPool);
    break;
  case LAYER_ELEMENT_PARTICLE:
    visit(g_particlePool);
    break;
  case LAYER_ELEMENT_TILE:
    visit(g_tilePool);
    break;
  case LAYER_ELEMENT_SEQUENCE:
    visit(g_sequencePool);
    break;
  case LAYER_ELEMENT_TEXT:
    visit(g_textPool);
    break;
  default:
    break;
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Pools

void Layer_InitPools() {
  g_layerPool.Fill();
  for (uint32_t kind = LAYER_ELEMENT_BACKGROUND; kind <= LAYER_ELEMENT_TEXT; ++kind)
    WithElementPool(kind, [](auto& pool) { pool.Fill(); });
  g_blockPool.Fill();
}

CLayer* LayerPool_Take() { return g_layerPool.Take(); }

void LayerPool_Give(CLayer* layer) {
  assert(layer);
  g_layerPool.Give(layer);
}

CLayerBackgroundElement* LayerElement_AllocBackground() { return g_backgroundPool.Take(); }
CLayerInstanceElement* LayerElement_AllocInstance() { return g_instancePool.Take(); }
CLayerOldTilemapElement* LayerElement_AllocOldTilemap() { return g_oldTilemapPool.Take(); }
CLayerSpriteElement* LayerElement_AllocSprite() { return g_spritePool.Take(); }
CLayerTilemapElement* LayerElement_AllocTilemap() { return g_tilemapPool.Take(); }
CLayerParticleElement* LayerElement_AllocParticleSystem() { return g_particlePool.Take(); }
CLayerTileElement* LayerElement_AllocTile() { return g_tilePool.Take(); }
CLayerSequenceElement* LayerElement_AllocSequence() { return g_sequencePool.Take(); }
CLayerTextElement* LayerElement_AllocText() { return g_textPool.Take(); }

CLayerElementBase* LayerElement_Alloc(uint32_t kind) {
  CLayerElementBase* element = nullptr;
  WithElementPool(kind, [&](auto& pool) { element = pool.Take(); });
  return element;
}

void LayerElement_FreeInstance(CLayerInstanceElement* element) {
  if (element->m_type & kLayerElementRemovalPending) LayerElement_DropPendingRemoval(element);
  g_instancePool.Give(element);
}

void LayerElement_Free(CLayerElementBase* element) {
  if (!element) return;
  // A record going back to its pool must not stay queued for removal.
  if (element->m_type & kLayerElementRemovalPending) LayerElement_DropPendingRemoval(element);
  switch (element->Kind()) {
  case LAYER_ELEMENT_BACKGROUND: {
    auto* e = static_cast<CLayerBackgroundElement*>(element);
    delete e->m_background;
    break;
  }
  case LAYER_ELEMENT_OLD_TILEMAP: {
    auto* e = static_cast<CLayerOldTilemapElement*>(element);
    MemoryManager::Free(e->m_tiles);
    while (TileBlock* block = e->m_blocksHead) {
      e->m_blocksHead = block->m_next;
      TileBlockPool_Give(block);
    }
    break;
  }
  case LAYER_ELEMENT_TILEMAP: {
    auto* e = static_cast<CLayerTilemapElement*>(element);
    if (e->m_runBytes == 0) MemoryManager::Free(e->m_cells);
    break;
  }
  case LAYER_ELEMENT_TEXT: {
    auto* e = static_cast<CLayerTextElement*>(element);
    if (e->m_ownsText) MemoryManager::Free(const_cast<char*>(e->m_text));
    break;
  }
  default:
    break;
  }
  WithElementPool(element->Kind(), [&](auto& pool) {
    using T = std::remove_pointer_t<decltype(pool.Take())>;
    pool.Give(static_cast<T*>(element));
  });
}

TileBlock* TileBlockPool_Take() { return g_blockPool.Take(); }
void TileBlockPool_Give(TileBlock* block) { g_blockPool.Give(block); }

int32_t LayerPool_FreeCount(int32_t pool) {
  if (pool == 0) return g_layerPool.FreeCount();
  if (pool == 10) return g_blockPool.FreeCount();
  int32_t count = 0;
  WithElementPool(uint32_t(pool), [&](auto& p) { count = p.FreeCount(); });
  return count;
}

int32_t LayerPool_RefillSize(int32_t pool) {
  if (pool == 0) return g_layerPool.RefillSize();
  if (pool == 10) return g_blockPool.RefillSize();
  int32_t size = 0;
  WithElementPool(uint32_t(pool), [&](auto& p) { size = p.RefillSize(); });
  return size;
}

LegacyTileList* LegacyTileList_Make(int32_t count) {
  if (count < 0) count = 0;
  uint64_t size =
      sizeof(LegacyTileList) + uint64_t(count) * (sizeof(LegacyTileRecord*) + sizeof(LegacyTileRecord));
  auto* list = static_cast<LegacyTileList*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
  list->count = count;
  list->pointers = reinterpret_cast<LegacyTileRecord**>(list + 1);
  list->records = reinterpret_cast<LegacyTileRecord*>(list->pointers + count);
  for (int32_t i = 0; i < count; ++i)
    list->pointers[i] = &list->records[i];
  return list;
}

// ---------------------------------------------------------------------------
// Ids

int32_t Layer_NewId(const CRoom* room) {
  // The data may use ids up to the largest int: past it the ids start again at 1,
  // skipping those the room holds, rather than overflow.
  do
    g_layerIdCounter = g_layerIdCounter == INT32_MAX ? 1 : g_layerIdCounter + 1;
  while (room && room->m_layerMap.Find(g_layerIdCounter));
  return g_layerIdCounter;
}

void Layer_NoteDataId(int32_t id) {
  if (id > g_layerIdCounter) g_layerIdCounter = id;
}

int32_t LayerElement_NewId() { return g_elementIdCounter++; }

void LayerIds_ResetState() {
  g_layerIdCounter = 0;
  g_elementIdCounter = 0;
}

// ---------------------------------------------------------------------------
// Effect info

void LayerEffectParam_Free(CLayerEffectParam* param) {
  MemoryManager::Free(param->m_name);
  if (param->m_type == 4 && param->m_values) {
    char** texts = static_cast<char**>(param->m_values);
    for (int32_t i = 0; i < param->m_count; ++i)
      MemoryManager::Free(texts[i]);
  }
  MemoryManager::Free(param->m_values);
  *param = CLayerEffectParam{};
}

CLayerEffectInfo::CLayerEffectInfo(const CLayerEffectInfo& source)
    : m_name(String_Duplicate(source.m_name)), m_paramCount(source.m_paramCount),
      m_singleLayerOnly(source.m_singleLayerOnly) {
  if (m_paramCount <= 0) return;
  m_effectParams = new CLayerEffectParam[size_t(m_paramCount)];
  for (int32_t i = 0; i < m_paramCount; ++i) {
    const CLayerEffectParam& from = source.m_effectParams[i];
    CLayerEffectParam& to = m_effectParams[i];
    to.m_name = String_Duplicate(from.m_name);
    to.m_type = from.m_type;
    to.m_count = from.m_count;
    if (from.m_count <= 0 || !from.m_values) continue;
    switch (from.m_type) {
    case 1:
    case 2:
    case 3: {
      uint64_t bytes = uint64_t(from.m_count) * (from.m_type == 3 ? 1 : 4);
      to.m_values = MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
      std::memcpy(to.m_values, from.m_values, bytes);
      break;
    }
    case 4: {
      auto** texts = static_cast<char**>(
          MemoryManager::Alloc(uint64_t(from.m_count) * sizeof(char*), __FILE__, __LINE__, true));
      for (int32_t k = 0; k < from.m_count; ++k)
        texts[k] = String_Duplicate(static_cast<char* const*>(from.m_values)[k]);
      to.m_values = texts;
      break;
    }
    default: // an unknown type keeps its name, type and count, and no values
      break;
    }
  }
}

CLayerEffectInfo::~CLayerEffectInfo() {
  MemoryManager::Free(m_name);
  for (int32_t i = 0; i < m_paramCount && m_effectParams; ++i)
    LayerEffectParam_Free(&m_effectParams[i]);
  delete[] m_effectParams;
}

// ---------------------------------------------------------------------------
// The layer record

CLayer::~CLayer() { FreeContents(); }

void CLayer::FreeContents() {
  if (m_ownsName) MemoryManager::Free(m_name);
  m_name = nullptr;
  m_ownsName = false;
  delete m_effectInfo;
  m_effectInfo = nullptr;
  if (m_gcProxy) {
    // The proxy forgets its layer and leaves the container: the collector frees it.
    m_gcProxy->m_layer = nullptr;
    ObjectContainer_Remove(m_gcProxy);
    m_gcProxy = nullptr;
  }
  m_elements = LayerElementList{};
}

void CLayer::SetBeginScript(const RValue& value) { Layer_CopyScriptValue(this, &m_beginScript, &value); }
void CLayer::SetEndScript(const RValue& value) { Layer_CopyScriptValue(this, &m_endScript, &value); }
void CLayer::SetEffect(const RValue& value) { Layer_CopyScriptValue(this, &m_effect, &value); }

namespace {
// A script index of 0 or more (a number or a script reference), or a method value; a
// struct that is not a method names no script.
bool NamesScript(const RValue& value) {
  switch (value.Kind()) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return value.real >= 0.0;
  case VALUE_INT32:
    return value.v32 >= 0;
  case VALUE_INT64:
    return value.v64 >= 0;
  case VALUE_REF:
    return Value_RefIndex(&value) >= 0;
  case VALUE_OBJECT:
    return value.obj && value.obj->IsCallable();
  default:
    return false;
  }
}
} // namespace

bool CLayer::HasBeginScript() const { return NamesScript(m_beginScript); }
bool CLayer::HasEndScript() const { return NamesScript(m_endScript); }

// ---------------------------------------------------------------------------
// The collector proxy

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : KXObjectBase(0, VALUE_UNSET), m_layer(layer) {
  m_className = "LayerGCProxy";
  Register();
  m_kind = OBJECT_KIND_CONTAINER;
}

Layer_GCProxy::~Layer_GCProxy() {
  if (m_layer && m_layer->m_gcProxy == this) m_layer->m_gcProxy = nullptr;
}

bool Layer_GCProxy::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!MarkBase(bitmap, bitCount)) return false;
  if (m_layer) {
    Value_GCMark(&m_layer->m_beginScript);
    Value_GCMark(&m_layer->m_endScript);
    Value_GCMark(&m_layer->m_effect);
  }
  return true;
}

void Layer_GCProxy::Free(bool keepSmallMap) {
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

void Layer_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}

Layer_GCProxy* Layer_EnsureProxy(CLayer* layer) {
  if (!layer->m_gcProxy) {
    layer->m_gcProxy = new Layer_GCProxy(layer);
    ObjectContainer_Add(layer->m_gcProxy);
  }
  return layer->m_gcProxy;
}

void Layer_CopyScriptValue(CLayer* layer, RValue* destination, const RValue* source) {
  uint32_t kind = source->kind & KIND_MASK;
  if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && source->obj && layer) {
    StoreContainerScope scope(Layer_EnsureProxy(layer));
    Value_Assign(destination, source);
    return;
  }
  Value_Assign(destination, source);
}
