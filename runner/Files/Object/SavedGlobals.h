// The globals section of a save-game stream: the format check (the variable chunk's
// global count), the global-variable flags table, and every variable of the global
// object with its binary value form, in the order of the object's variable map.
// Loading reads and checks the whole section before it changes anything.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Code/RValue.h"

class IBuffer;

// A section read and checked, not yet applied.
struct SavedGlobalsSection {
  std::vector<uint8_t> flags;
  std::vector<std::pair<int32_t, RValue>> values;
  int32_t savedCount = 0;
};

// Writes the section. Globals are read as scripts read them, so an unset global named
// like a built-in function is saved as that function's method value.
void Globals_SaveToBuffer(IBuffer* buffer);

// Reads the section. A different format count, or a section cut short or corrupt,
// reports "Save game format has changed" and gives false with nothing changed. A
// saved-global count that differs from the running game's is warned about with the
// same text and the load goes on. Objects and accessors come back without their
// object, so they never replace a global, whatever keepObjects says: a null object
// would crash its first use, and the runner's own object-holding globals (the
// keep-alive container) would be cut loose and collected.
bool Globals_LoadFromBuffer(IBuffer* buffer, bool keepObjects);
// The two halves of the load, for a reader that checks a whole saved game before it
// changes anything: the read (with its reports) and the apply.
bool Globals_ReadSection(IBuffer* buffer, SavedGlobalsSection* section);
void Globals_ApplySection(const SavedGlobalsSection& section);
