// The ds map's hash table and the runner services built on it. Nodes and entries come
// from the memory manager (through new); a chain is doubly linked, so unlinking is
// constant time, and the stored hash is compared before the value comparison.
#include "DataStructures/DsMap.h"

#include <cstdarg>
#include <cstring>

#include "Base/CRC32.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Support/ValueCompare.h"

namespace {
constexpr int32_t kDefaultBuckets = 256;

uint32_t HashBytes(const void* bytes) { return CRC32(bytes, 8); }
} // namespace

CDS_Map::CDS_Map(int32_t buckets) {
  CRC32_InitTable();
  if (buckets <= 0) buckets = kDefaultBuckets;
  m_table.buckets = new DsMapBucket[size_t(buckets)]();
  m_table.mask = buckets - 1;
}

CDS_Map::~CDS_Map() {
  Clear();
  delete[] m_table.buckets;
}

uint32_t CDS_Map::KeyHash(const RValue* key) {
  switch (key->kind & KIND_MASK) {
  case VALUE_REAL:
    return HashBytes(&key->real);
  case VALUE_STRING:
    return CRC32_String(key->str ? key->str->text : nullptr);
  case VALUE_ARRAY:
  case VALUE_PTR:
  case VALUE_VEC3:
  case VALUE_OBJECT:
  case VALUE_VEC4:
  case VALUE_VEC44:
  case VALUE_ACCESSOR:
    return HashBytes(&key->v64);
  case VALUE_UNDEFINED:
  case VALUE_UNSET:
    return 0;
  default: {
    double d = Value_GetReal(key);
    return HashBytes(&d);
  }
  }
}

DsMapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const {
  for (DsMapNode* n = m_table.buckets[hash & uint32_t(m_table.mask)].first; n; n = n->next)
    if (n->hash == hash && Value_Compare(&n->entry->key, key, Ds_Precision, false) == 0) return n;
  return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue* key) const {
  DsMapNode* n = FindNode(key, KeyHash(key));
  return n ? n->entry : nullptr;
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash) {
  Ds_EnsureProxy(m_proxy, DS_KIND_MAP, this, key, value);
  auto* entry = new DsMapEntry;
  {
    DsStoreScope scope(m_proxy);
    Value_InitCopy(&entry->key, key);
    Value_InitCopy(&entry->value, value);
  }
  auto* node = new DsMapNode{nullptr, nullptr, hash, entry};
  DsMapBucket& bucket = m_table.buckets[hash & uint32_t(m_table.mask)];
  node->prev = bucket.last;
  if (bucket.last)
    bucket.last->next = node;
  else
    bucket.first = node;
  bucket.last = node;
  ++m_table.count;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
  uint32_t hash = KeyHash(key);
  if (FindNode(key, hash)) return false;
  Append(key, value, hash);
  return true;
}

bool CDS_Map::AddKeyValue(const char* key, double real, const char* text) {
  RValue k(key);
  RValue v = text ? RValue(text) : RValue(real);
  return Add(&k, &v);
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous) {
  uint32_t kind = key->kind & KIND_MASK;
  if (kind == VALUE_VEC3 || kind == VALUE_VEC4 || kind == VALUE_VEC44 || kind == VALUE_ACCESSOR ||
      kind == VALUE_NULL || kind == VALUE_ITERATOR || kind > VALUE_REF)
    Error_Report("Illegal key type for ds_map");
  uint32_t hash = KeyHash(key);
  DsMapNode* node = FindNode(key, hash);
  if (!node) {
    if (previous) *previous = *value;
    Append(key, value, hash);
    return;
  }
  if (previous) *previous = node->entry->value;
  Ds_StoreValue(m_proxy, DS_KIND_MAP, this, &node->entry->key, key);
  Ds_StoreValue(m_proxy, DS_KIND_MAP, this, &node->entry->value, value);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  uint32_t hash = KeyHash(key);
  if (DsMapNode* node = FindNode(key, hash)) {
    Ds_StoreValue(m_proxy, DS_KIND_MAP, this, &node->entry->value, value);
    return true;
  }
  Append(key, value, hash);
  return false;
}

void CDS_Map::Unlink(DsMapNode* node) {
  DsMapBucket& bucket = m_table.buckets[node->hash & uint32_t(m_table.mask)];
  (node->prev ? node->prev->next : bucket.first) = node->next;
  (node->next ? node->next->prev : bucket.last) = node->prev;
  delete node->entry;
  delete node;
  --m_table.count;
}

void CDS_Map::Delete(const RValue* key) {
  if (DsMapNode* node = FindNode(key, KeyHash(key))) Unlink(node);
}

void CDS_Map::FreeEntries() {
  for (int32_t b = m_table.mask; b >= 0; --b) {
    DsMapBucket& bucket = m_table.buckets[b];
    for (DsMapNode* n = bucket.first; n;) {
      DsMapNode* next = n->next;
      delete n->entry;
      delete n;
      --m_table.count;
      n = next;
    }
    bucket.first = bucket.last = nullptr;
  }
}

void CDS_Map::Clear() {
  DsMutexScope lock;
  m_clearing = true;
  ForEach([](DsMapEntry* e) { Ds_DestroyMarked(&e->value); });
  FreeEntries();
  m_clearing = false;
  Ds_DetachProxy(m_proxy);
}

DsMapNode* CDS_Map::NextNode(const DsMapNode* node) const {
  if (node->next) return node->next;
  for (int32_t b = int32_t(node->hash & uint32_t(m_table.mask)) + 1; b <= m_table.mask; ++b)
    if (m_table.buckets[b].first) return m_table.buckets[b].first;
  return nullptr;
}

DsMapNode* CDS_Map::PrevNode(const DsMapNode* node) const {
  if (node->prev) return node->prev;
  for (int32_t b = int32_t(node->hash & uint32_t(m_table.mask)) - 1; b >= 0; --b)
    if (m_table.buckets[b].last) return m_table.buckets[b].last;
  return nullptr;
}

DsMapEntry* CDS_Map::FindFirst() const {
  for (int32_t b = 0; b <= m_table.mask; ++b)
    if (m_table.buckets[b].first) return m_table.buckets[b].first->entry;
  return nullptr;
}

DsMapEntry* CDS_Map::FindLast() const {
  for (int32_t b = m_table.mask; b >= 0; --b)
    if (m_table.buckets[b].last) return m_table.buckets[b].last->entry;
  return nullptr;
}

DsMapEntry* CDS_Map::FindNext(const RValue* key) const {
  DsMapNode* node = FindNode(key, KeyHash(key));
  DsMapNode* next = node ? NextNode(node) : nullptr;
  return next ? next->entry : nullptr;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue* key) const {
  for (int32_t b = 0; b <= m_table.mask; ++b)
    for (DsMapNode* n = m_table.buckets[b].first; n; n = n->next)
      if (Value_Compare(&n->entry->key, key, Ds_Precision, false) == 0) {
        DsMapNode* prev = PrevNode(n);
        return prev ? prev->entry : nullptr;
      }
  return nullptr;
}

void CDS_Map::Assign(const CDS_Map* source) {
  if (source == this) return;
  FreeEntries();
  if (source->m_proxy && !m_proxy) m_proxy = new DS_GCProxy(DS_KIND_MAP, this);
  source->ForEach([&](const DsMapEntry* e) { Append(&e->key, &e->value, KeyHash(&e->key)); });
}

// ---------------------------------------------------------------------------
// Runner services

int32_t DsMap_CreateFromPairs(int32_t count, ...) {
  auto* map = new CDS_Map();
  va_list args;
  va_start(args, count);
  for (int32_t i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    double real = va_arg(args, double);
    const char* text = va_arg(args, const char*);
    map->AddKeyValue(key, real, text);
  }
  va_end(args);
  return DsTable_Insert(g_DsMapTable, map);
}

namespace {
template <typename Add> bool AddChecked(int32_t index, const char* key, Add add) {
  if (!key) return false;
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(index);
  return map && add(map);
}
} // namespace

bool DsMap_AddRealChecked(int32_t index, const char* key, double real) {
  return AddChecked(index, key, [&](CDS_Map* m) { return m->AddKeyValue(key, real); });
}

bool DsMap_AddBoolChecked(int32_t index, const char* key, uint8_t value) {
  return AddChecked(index, key, [&](CDS_Map* m) {
    RValue k(key), v(value != 0);
    return m->Add(&k, &v);
  });
}

CDS_Map* DsMap_Get(int32_t index) {
  DsMutexScope lock;
  return g_DsMapTable.At(index);
}

void DsMap_DestroyChecked(int32_t index, bool quiet) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(index);
  if (map) {
    g_DsMapTable.entries[index] = nullptr;
    delete map;
  } else if (!quiet) {
    DebugConsole->Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
  }
}
