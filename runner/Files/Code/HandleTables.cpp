// Stand-in answers for the handle tables that are not built yet: every count is 0, so
// every handle of those types reads as invalid.
#include "Code/HandleTables.h"

int32_t HandleTables_Count(int32_t) { return 0; }
