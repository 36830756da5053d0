// The one place handle checks read the size of handle tables that other modules own
// and that do not exist in this runner yet: surfaces, vertex buffers and formats,
// debug-view references, particle systems and types. Each reads 0 (nothing valid)
// until its module answers here.
#pragma once

#include <cstdint>

// The count of live slots of the table behind a handle type; 0 for a table that does
// not exist yet. Only the types named above are asked.
int32_t HandleTables_Count(int32_t refType);
