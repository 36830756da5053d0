// Extension function table: empty until extension packages are loaded.
#include "Extension/Extension.h"

int32_t Extension_FindFunctionId(const char*) { return -1; }

const char* Extension_GetFunctionName(int32_t) { return nullptr; }
