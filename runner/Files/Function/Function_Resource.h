// The resource family: run-time access to assets (sprites, fonts, scripts, paths,
// objects, rooms, curves, sequences, effects, tags) and the per-kind asset lookup
// that value texts, JSON and handle parsing reach through Code/AssetNames.
#pragma once

#include <cstdint>

struct RValue;

// Installs the per-kind asset lookup (once, at process start; never reset).
void Function_Resource_InstallLookup();

// Argument i as a string or an array of strings: a new array (freed by the caller
// with MEM_FREE) of the texts, which stay owned by the values; count is how many.
// Null, after a note on the debug console, for anything else.
const char** Arg_GetStringList(const RValue* args, int32_t i, const char* functionName, int32_t* count);
