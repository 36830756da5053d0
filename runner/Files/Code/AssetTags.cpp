// The tag manager: both tables, the TAGS chunk and the tag operations. Every offset
// and count of the chunk is checked against the image before use.
#include "Code/AssetTags.h"

#include <cstring>
#include <vector>

#include "Base/DataReader.h"
#include "Code/AssetNames.h"
#include "Code/Exception.h"
#include "Code/RValue.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Platform/HashMap.h"

namespace {

constexpr uint32_t kTagsVersion = 1;
constexpr int32_t kFirstListSize = 256;

using TagNameMap = CHashMap<StringKeyTraits, const char*>;
using AssetTagMap = CHashMap<IntKeyTraits, AssetTagEntry*>;

struct TagState {
  TagNameMap* names = nullptr;
  AssetTagMap* assets = nullptr;
  std::vector<char*> ownedNames; // tags first named by scripts
};
TagState g_tags;

void FreeEntry(AssetTagEntry* entry) {
  if (!entry) return;
  MEM_FREE(entry->tags);
  delete entry;
}

void FreeTables() {
  if (g_tags.assets)
    for (const auto& slot : *g_tags.assets)
      FreeEntry(slot.value);
  delete g_tags.assets;
  delete g_tags.names;
  for (char* name : g_tags.ownedNames)
    MEM_FREE(name);
  g_tags = TagState{};
}

void EnsureTables() {
  if (g_tags.names) return;
  g_tags.names = new TagNameMap(8);
  g_tags.assets = new AssetTagMap(8);
}

int32_t Key(int32_t index, int32_t kind) { return int32_t(Tags_AssetKey(index, kind)); }

AssetTagEntry* FindEntry(int32_t index, int32_t kind) {
  if (index < 0 || !g_tags.assets) return nullptr;
  AssetTagEntry** entry = g_tags.assets->Find(Key(index, kind));
  return entry ? *entry : nullptr;
}

// A later entry for the same asset replaces the earlier one.
void PutEntry(int32_t key, AssetTagEntry* entry) {
  if (AssetTagEntry** old = g_tags.assets->Find(key)) {
    FreeEntry(*old);
    *old = entry;
    return;
  }
  g_tags.assets->Insert(key, entry);
}

// The interned pointer of a text, entering it with its own pointer when it is new.
const char* Intern(const char* text) {
  if (const char** known = g_tags.names->Find(text)) return *known;
  g_tags.names->Insert(text, text);
  return text;
}

bool EntryHas(const AssetTagEntry* entry, const char* tag) {
  for (int32_t i = 0; i < entry->count; ++i)
    if (entry->tags[i] == tag) return true;
  return false;
}

bool EntryHasAny(const AssetTagEntry* entry, const char* const* tags, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (EntryHas(entry, tags[i])) return true;
  return false;
}

// The tagged assets in slot order: each entry of the kind (any with -1) carrying one of
// the resolved names goes to emit(index, kind).
template <typename Emit> bool WalkTagged(const char** names, int32_t count, int32_t kindFilter, Emit emit) {
  int32_t resolved = Tags_Resolve(names, count, false);
  if (resolved == 0) return false;
  for (const auto& slot : *g_tags.assets) {
    int32_t kind = int32_t(uint32_t(slot.key) >> 24);
    if (kindFilter != -1 && kind != kindFilter) continue;
    if (EntryHasAny(slot.value, names, resolved)) emit(slot.key & 0xFFFFFF, kind);
  }
  return true;
}

// Grows a result array by doubling from its first size.
template <typename T> void Append(T*& list, int32_t& n, int32_t& capacity, T value) {
  if (n == capacity) {
    capacity = capacity ? capacity * 2 : kFirstListSize;
    list = static_cast<T*>(MemoryManager::ReAlloc(list, sizeof(T) * size_t(capacity), __FILE__, __LINE__, false));
  }
  list[n++] = value;
}

// A tagged script of the game data is keyed by its script index, which the built-in
// range of the script kind would misname; its name is the script's own.
const char* TaggedAssetName(int32_t index, int32_t kind) {
  if (kind == ASSET_SCRIPT && index < kAssetFirstScriptId) return Script_Exists(index) ? Script_GetName(index) : nullptr;
  return Asset_GetName(index, kind);
}

} // namespace

bool Tags_LoadChunk(const GameDataChunk& chunk) {
  FreeTables();
  EnsureTables();
  DataReader reader(chunk);
  uint32_t version = reader.U32();
  if (reader.Ok() && version != kTagsVersion) {
    OutputConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version), int32_t(kTagsVersion));
    return false;
  }
  uint32_t tagCount = reader.Count(4);
  for (uint32_t i = 0; i < tagCount && reader.Ok(); ++i)
    if (const char* tag = reader.StringAt(reader.U32())) Intern(tag);
  uint32_t entryCount = reader.Count(4);
  for (uint32_t i = 0; i < entryCount && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    uint32_t key = reader.U32At(at);
    uint32_t k = reader.U32At(at + 4);
    // The tag offsets must lie in the image before the array is made.
    if (!reader.Ok() || !reader.BytesAt(at + 8, k > 0x3FFFFFFF ? 0xFFFFFFFF : k * 4)) {
      reader.Fail("TAGS: asset entry at offset %u does not fit the data", at);
      break;
    }
    auto* entry = new AssetTagEntry;
    entry->tags = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * (k ? k : 1)));
    for (uint32_t t = 0; t < k && reader.Ok(); ++t)
      if (const char* tag = reader.StringAt(reader.U32At(at + 8 + t * 4))) entry->tags[entry->count++] = Intern(tag);
    entry->capacity = int32_t(k);
    PutEntry(int32_t(key), entry);
  }
  if (reader.Ok()) return true;
  FreeTables(); // empty before the report, which may throw
  EnsureTables();
  Error_ReportText(reader.Error());
  return false;
}

int32_t Tags_Resolve(const char** names, int32_t count, bool create) {
  EnsureTables();
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = names[i];
    if (!name) continue;
    const char** known = g_tags.names->Find(name);
    if (known) {
      names[kept++] = *known;
    } else if (create && *name) {
      char* copy = String_Duplicate(name);
      g_tags.ownedNames.push_back(copy);
      g_tags.names->Insert(copy, copy);
      names[kept++] = copy;
    }
  }
  return kept;
}

bool Tags_AddToAsset(int32_t index, int32_t kind, const char** names, int32_t count) {
  if (index < 0) return false;
  EnsureTables();
  AssetTagEntry* entry = FindEntry(index, kind);
  if (!entry) {
    entry = new AssetTagEntry;
    g_tags.assets->Insert(Key(index, kind), entry);
  }
  int32_t resolved = Tags_Resolve(names, count, true);
  if (entry->count + resolved > entry->capacity) {
    int32_t size = entry->count + resolved;
    auto* grown = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * size_t(size)));
    if (entry->count) std::memcpy(grown, entry->tags, sizeof(const char*) * size_t(entry->count));
    MEM_FREE(entry->tags);
    entry->tags = grown;
    entry->capacity = size;
  }
  bool added = false;
  for (int32_t i = 0; i < resolved; ++i) {
    if (EntryHas(entry, names[i])) continue;
    entry->tags[entry->count++] = names[i];
    added = true;
  }
  return added;
}

bool Tags_AssetHasTags(int32_t index, int32_t kind, const char** names, int32_t count, bool all) {
  const AssetTagEntry* entry = FindEntry(index, kind);
  if (!entry) return false;
  int32_t resolved = Tags_Resolve(names, count, false);
  if (all && resolved < count) return false;
  for (int32_t i = 0; i < resolved; ++i) {
    bool has = EntryHas(entry, names[i]);
    if (all && !has) return false;
    if (!all && has) return true;
  }
  return all;
}

bool Tags_RemoveFromAsset(int32_t index, int32_t kind, const char** names, int32_t count) {
  AssetTagEntry* entry = FindEntry(index, kind);
  if (!entry) return false;
  int32_t resolved = Tags_Resolve(names, count, false);
  bool removed = false;
  for (int32_t i = 0; i < resolved; ++i)
    for (int32_t t = 0; t < entry->count; ++t)
      if (entry->tags[t] == names[i]) {
        entry->tags[t] = entry->tags[--entry->count];
        removed = true;
        break;
      }
  return removed;
}

bool Tags_ClearAsset(int32_t index, int32_t kind) {
  AssetTagEntry* entry = FindEntry(index, kind);
  if (!entry) return false;
  entry->count = 0;
  return true;
}

const AssetTagEntry* Tags_GetAssetEntry(int32_t index, int32_t kind) { return FindEntry(index, kind); }

const char** Tags_GetAssetNames(const char** names, int32_t count, int32_t* n) {
  *n = 0;
  const char** list = nullptr;
  int32_t capacity = 0;
  bool any = WalkTagged(names, count, -1, [&](int32_t index, int32_t kind) {
    if (const char* name = TaggedAssetName(index, kind)) Append(list, *n, capacity, name);
  });
  if (any && !list) list = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * kFirstListSize));
  return list;
}

int32_t* Tags_GetAssetIds(const char** names, int32_t kindFilter, int32_t count, int32_t* n,
                          int32_t** kinds) {
  *n = 0;
  int32_t* list = nullptr;
  int32_t* kindList = nullptr;
  int32_t capacity = 0, kindCapacity = 0;
  bool any = WalkTagged(names, count, kindFilter, [&](int32_t index, int32_t kind) {
    int32_t id = index;
    // The game data keys scripts by script index; scripts run by id.
    if (kind == ASSET_SCRIPT) {
      int32_t found = -1;
      id = Asset_GetIndexAndKind(Script_GetName(index), &found);
    }
    if (kinds) {
      int32_t kept = *n;
      Append(kindList, kept, kindCapacity, kind);
    }
    Append(list, *n, capacity, id);
  });
  if (any && !list) list = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * kFirstListSize));
  if (kinds) {
    if (list && !kindList) kindList = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * kFirstListSize));
    *kinds = kindList;
  }
  return list;
}

void Tags_ResetState() { FreeTables(); }
