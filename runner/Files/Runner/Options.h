// Runner options: the game file's OPTN chunk (option flags, named constants, the
// game's version) and options.ini beside the game file. Command-line switches that
// name the same setting win over options.ini; the OPTN sleep margin is read after the
// command line and wins over -sleepmargin. Settings owned by other modules are set in
// place (g_ArrayCopyOnWrite, g_StrictNumberParse, g_MethodOtherIsCaller, collision
// compatibility, the sleep margin, the error handler's options). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/DataReader.h"
#include "Base/RunnerOptions.h"

class IniFile;

// Back to the settings the main pass starts from: flag settings of bits 0-5, 15 and
// 20-22 off, show cursor and Alt+Enter switching on, error boxes on (undoing
// -noerrors), window colour 0xFFFFFF, no constants.
void Options_Reset();
// Every option at its default (those of options.ini too), published to the modules
// that own them, and no pre-graphics hook.
void Options_ResetState();
// Reads the OPTN chunk. False for the new layout with a version other than 2 (the
// settings then keep their reset values) and, after a report, for a chunk or constant
// that does not lie inside the file.
bool OPTN_Load(const GameDataChunk& chunk);
// Applies options.ini (null: nothing). Keys whose switch was given are left alone.
void Options_ApplyIni(const IniFile* ini);

// The extension module's pre-graphics initialisation: called for each section of
// options.ini with a PreGraphicsInitFile key, with that library and the section's
// PreGraphicsInitArg ("" when absent). None until the extension module installs it.
using PreGraphicsInitHook = void (*)(const char* library, const char* argument);
PreGraphicsInitHook Options_SetPreGraphicsInitHook(PreGraphicsInitHook hook);
// The value of a kept constant by name, null when absent.
const char* Options_FindConstant(const char* name);
