// Asset kinds and the lookups between an asset's index and its name over every kind.
// Each kind answers from its own table; those tables live in higher layers, so the
// resource family installs one lookup here (Function_Resource_InstallLookup) and
// value texts and handle parsing reach it through this header. Main thread.
#pragma once

#include <cstdint>

struct RValue;

enum AssetKind : int32_t {
  ASSET_OBJECT = 0,
  ASSET_SPRITE = 1,
  ASSET_SOUND = 2,
  ASSET_ROOM = 3,
  ASSET_PATH = 4,
  ASSET_SCRIPT = 5,
  ASSET_FONT = 6,
  ASSET_TIMELINE = 7,
  ASSET_SHADER = 8,
  ASSET_SEQUENCE = 9,
  ASSET_ANIMCURVE = 10,
  ASSET_PARTICLE_SYSTEM = 11,
  ASSET_TILEMAP = 12, // tilemap handles carry it; no asset table, so no names
  ASSET_TILESET = 13,
};
constexpr int32_t kAssetKindCount = 14;
// Script indices from here up are script ids; below are built-in function indices.
constexpr int32_t kAssetFirstScriptId = 100000;

// The per-kind answers. name: the name of an existing asset or null. find: the index
// of the first asset of that kind named exactly so, or -1 (scripts: script ids first,
// then built-in function indices).
struct AssetLookup {
  const char* (*name)(int32_t index, int32_t kind);
  int32_t (*find)(int32_t kind, const char* name);
};
// Installed once by the process (and the test main); never reset.
void Asset_SetLookup(const AssetLookup* lookup);

// The asset's name (owned by its table); null for a negative index, an asset that
// does not exist, kind 12 and unknown kinds.
const char* Asset_GetName(int32_t index, int32_t kind);
// The index of the first asset of that kind named exactly so; -1 when none.
int32_t Asset_FindIndex(int32_t kind, const char* name);
// The first asset of any kind named so, trying the kinds in the runner's fixed order
// (object, sprite, sound, tile set, path, font, timeline, script, room, shader,
// sequence, curve, particle system); -1 and kind untouched when none.
int32_t Asset_GetIndexAndKind(const char* name, int32_t* kind);
// "object", "sprite", ... ; "unknown" for kind 12 and any other number.
const char* AssetKind_GetName(int32_t kind);
// An asset handle's payload (its low 32 bits are the index) with its kind stored;
// -1 with kind untouched for any other value.
int64_t Asset_FromHandle(const RValue* value, int32_t* kind);
