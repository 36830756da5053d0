// Asset lookups: the kind table and the order a bare name is tried in; the answers
// come from the installed per-kind lookup.
#include "Code/AssetNames.h"

#include "Code/Conversions.h"
#include "Code/RValue.h"

namespace {

const AssetLookup* g_lookup = nullptr;

const char* const kKindNames[kAssetKindCount] = {
    "object", "sprite", "sound", "room", "path", "script", "font", "timeline", "shader",
    "sequence", "animation curve", "particle system", "unknown", "tile set",
};

// A name shared by two kinds resolves to the earlier kind here.
const int32_t kSearchOrder[] = {
    ASSET_OBJECT, ASSET_SPRITE, ASSET_SOUND,  ASSET_TILESET,  ASSET_PATH,      ASSET_FONT,
    ASSET_TIMELINE, ASSET_SCRIPT, ASSET_ROOM, ASSET_SHADER, ASSET_SEQUENCE, ASSET_ANIMCURVE,
    ASSET_PARTICLE_SYSTEM,
};

bool HasNames(int32_t kind) { return kind >= 0 && kind < kAssetKindCount && kind != ASSET_TILEMAP; }

} // namespace

void Asset_SetLookup(const AssetLookup* lookup) { g_lookup = lookup; }

const char* Asset_GetName(int32_t index, int32_t kind) {
  if (index < 0 || !HasNames(kind) || !g_lookup) return nullptr;
  return g_lookup->name(index, kind);
}

int32_t Asset_FindIndex(int32_t kind, const char* name) {
  if (!name || !HasNames(kind) || !g_lookup) return -1;
  return g_lookup->find(kind, name);
}

int32_t Asset_GetIndexAndKind(const char* name, int32_t* kind) {
  for (int32_t k : kSearchOrder) {
    int32_t index = Asset_FindIndex(k, name);
    if (index >= 0) {
      *kind = k;
      return index;
    }
  }
  return -1;
}

const char* AssetKind_GetName(int32_t kind) {
  return kind >= 0 && kind < kAssetKindCount ? kKindNames[kind] : "unknown";
}

int64_t Asset_FromHandle(const RValue* value, int32_t* kind) {
  if (value->Kind() != VALUE_REF) return -1;
  int32_t type = Value_RefType(value);
  if (type < REFTYPE_OBJECT || type > REFTYPE_TILESET) return -1;
  *kind = type & 0xFF;
  return value->v64;
}
