// Extension packages named by the game data: their functions share the script
// function id space from 500000. No package is loaded until the extension loader
// fills the table, so every lookup misses.
#pragma once

#include <cstdint>

// The index of the extension function with this name, -1 when none.
int32_t Extension_FindFunctionId(const char* name);
// The name of extension function id (500000 + index), null when no package has it.
const char* Extension_GetFunctionName(int32_t id);
