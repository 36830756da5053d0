// Loads a small native script table for tests: registers the native entries, builds
// a SCPT chunk naming them, loads and prepares it. The chunk's image stays with the
// caller (the script table points into it) until Script_Free.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Code/NativeScript.h"
#include "Code/Script.h"
#include "Runner/GameData.h"
#include "datawriter/DataWriter.h"

namespace testvalues {

template <size_t N>
::testing::AssertionResult LoadNativeScripts(NativeScriptEntry (&entries)[N],
                                             const std::vector<DataWriter::ScriptDef>& scripts,
                                             std::vector<uint8_t>* image) {
  NativeGameLink tables{};
  tables.scriptCount = int32_t(N);
  tables.scripts = entries;
  NativeGame_Register(tables);
  NativeGame_Init(&g_NativeGame);
  DataWriter::FormWriter file;
  DataWriter::BuildSCPT(file, scripts);
  *image = file.Build();
  auto placed = file.Find("SCPT");
  if (!placed) return ::testing::AssertionFailure() << "no SCPT chunk";
  if (!Script_Load(
          GameDataChunk{image->data(), uint32_t(image->size()), placed->offset, placed->length, "SCPT"}))
    return ::testing::AssertionFailure() << "SCPT did not load";
  if (!Script_Prepare()) return ::testing::AssertionFailure() << "scripts did not prepare";
  return ::testing::AssertionSuccess();
}

// No native scripts, as at start.
inline void UnloadNativeScripts() {
  NativeGame_Register(NativeGameLink{});
  NativeGame_Init(&g_NativeGame);
}

} // namespace testvalues
