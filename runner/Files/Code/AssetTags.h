// Asset tags: the tag-name table (text -> the tag's one interned pointer) and the
// asset-tag table (asset key -> its tags in the order added). Both are CHashMaps, so
// queries that list assets answer in the table's slot order. Tags from the game data
// point into the loaded image; tags first named by a script are copies kept until the
// tables are reset. Two tags are the same tag exactly when their pointers are equal.
#pragma once

#include <cstdint>

struct GameDataChunk;

struct AssetTagEntry {
  int32_t count = 0;
  int32_t capacity = 0;
  const char** tags = nullptr; // interned pointers; removal moves the last into the gap
};

// The asset key of the tables: kind in the top byte, the index's low 24 bits below.
inline uint32_t Tags_AssetKey(int32_t index, int32_t kind) {
  return (uint32_t(kind) << 24) | (uint32_t(index) & 0xFFFFFF);
}

// Reads the TAGS chunk into fresh tables. A version other than 1 prints its message
// and leaves both tables empty (false); so does a chunk that does not fit the image,
// after its error report.
bool Tags_LoadChunk(const GameDataChunk& chunk);
// Replaces each name by its interned pointer, in place and in order, dropping unknown
// names; with create, an unknown non-empty name becomes a new tag. Answers the count kept.
int32_t Tags_Resolve(const char** names, int32_t count, bool create);
bool Tags_AddToAsset(int32_t index, int32_t kind, const char** names, int32_t count);
bool Tags_AssetHasTags(int32_t index, int32_t kind, const char** names, int32_t count, bool all);
bool Tags_RemoveFromAsset(int32_t index, int32_t kind, const char** names, int32_t count);
bool Tags_ClearAsset(int32_t index, int32_t kind);
const AssetTagEntry* Tags_GetAssetEntry(int32_t index, int32_t kind);
// New arrays (MEM_FREE by the caller) of the names or ids of the assets carrying any of
// the names, in table order; null when no name is a tag. kindFilter -1: every kind.
const char** Tags_GetAssetNames(const char** names, int32_t count, int32_t* n);
// With kinds, a parallel array (MEM_FREE too) of each id's asset kind. Script ids are
// run-time ids (100000 and up) whatever the filter.
int32_t* Tags_GetAssetIds(const char** names, int32_t kindFilter, int32_t count, int32_t* n,
                          int32_t** kinds = nullptr);
// Empty tables, as before any game data (game end and tests).
void Tags_ResetState();
