// The game data's texture pages (TXTR) and texture-page entries (TPAG): pages become
// texture slots in record order, and every entry's page number is rewritten in place
// from the record index to the slot's index. Every count, offset and size is checked
// against the chunk and the image first.
#pragma once

#include <cstdint>

#include "Base/DataReader.h"

// TPAG: checks the entry table, registers the entries as ones a script value may name
// and remembers them for the page rewrite. False after a report.
bool TPAG_Load(const GameDataChunk& chunk);
// TXTR: makes a slot per page record, then rewrites the entries of the TPAG chunk read
// before it. False after a report.
bool TXTR_Load(const GameDataChunk& chunk);
// After every chunk: the group tables name the pages' slots, the pages learn their
// groups, and the fallback image is looked up.
void TextureData_Finish();
// What the two loaders keep of an image, as a fresh process has it.
void TextureData_ResetState();
