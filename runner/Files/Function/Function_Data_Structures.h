// The data-structure family's direct entry points: what the game's native script
// functions, extension libraries and other runner parts call instead of going through
// the built-in table. Each takes slot indexes (no handle values) and does what its
// built-in does; the map entries take DsMutex.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

// Points ds_grid_set and ds_grid_get at their checked (true) or unchecked forms.
void DsGrid_SetChecked(bool checked);

// ds_grid_get / ds_grid_set on a grid given by its index, with the checks and
// warnings only while g_RuntimeChecks is on.
RValue* DsGrid_Get(RValue* result, int32_t gridIndex, int32_t x, int32_t y);
void DsGrid_Set(int32_t gridIndex, int32_t x, int32_t y, const RValue* value);
// ds_stack_create into result; ds_stack_push of values[1 .. count) onto the stack
// that values[0] names (checked as argument 1).
void DsStack_Create(RValue* result);
void DsStack_Push(int32_t count, RValue** values);
// ds_map_add on a map index: whether it added; a free or outside index reports
// "Data structure with index %d, does not exist".
bool DsMap_Add(int32_t mapIndex, const RValue* key, const RValue* value);
bool DsMap_AddValue(int32_t mapIndex, const char* key, const RValue* value);
// Adds a C-string key with a real, text or int64 value; an index naming no live map
// adds nothing (false).
bool DsMap_AddReal(int32_t mapIndex, const char* key, double value);
bool DsMap_AddString(int32_t mapIndex, const char* key, const char* text);
bool DsMap_AddInt64(int32_t mapIndex, const char* key, int64_t value);
// ds_map_add_list: the list index stored marked as an owned list.
bool DsMap_AddList(int32_t mapIndex, const char* key, int32_t listIndex);
// Appends a map index to a list, marked as an owned map.
void DsList_AddMap(int32_t listIndex, int32_t mapIndex);
void DsList_AddInt64(int32_t listIndex, int64_t value);
void DsList_Clear(int32_t listIndex);
void DsMap_Clear(int32_t mapIndex);
