// Asset names by kind and index. Until each asset family keeps a table of its own,
// the loaders register every asset's name here and Asset_GetName answers from it.
// Names are owned copies. Scripts (kind 5) are numbered in two ranges: built-in
// function indices below 100000 and script ids (script index + 100000) from there.
// Main thread.
#pragma once

#include <cstdint>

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

// The name of the asset of that kind and index; null for a negative index, for
// kind 12 or an unknown kind, and for an index at which no name was registered.
// A loader may register "<undefined>" for an entry it holds without a name.
const char* Asset_GetName(int32_t index, int32_t kind);
// The index of the first asset of that kind with exactly that name; -1 when none
// (scripts answer with their id, 100000 and up).
int32_t Asset_FindIndex(int32_t kind, const char* name);
// Registers a copy of the asset's name; a null name removes it. The kind must have
// names and the index must not be negative.
void Asset_SetName(int32_t index, int32_t kind, const char* name);
// Forgets every name (game end and restart).
void Asset_ClearNames();
