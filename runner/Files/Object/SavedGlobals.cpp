// Saved globals. The reader collects the whole section into temporaries and checks
// every count against the bytes left before it touches the flags table or the global
// object, so a foreign, short or hostile stream leaves the running game as it was.
#include "Object/SavedGlobals.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Buffer/ValueStream.h"
#include "Code/Exception.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Platform/MemoryManager.h"
#include "Variable/VariableAccess.h"

namespace {

constexpr const char* kFormatChanged = "Save game format has changed";
// The smallest saved global: its id and its kind word.
constexpr size_t kMinEntryBytes = 8;

std::vector<int32_t> GlobalIds() {
  std::vector<int32_t> ids;
  if (g_GlobalObject && g_GlobalObject->m_varMap)
    for (const auto& entry : *g_GlobalObject->m_varMap)
      if (entry.value) ids.push_back(entry.key);
  return ids;
}

bool FitsCount(int32_t count, const IBuffer* buffer, size_t bytesEach) {
  return !buffer->Overrun() && count >= 0 && uint64_t(count) <= buffer->Remaining() / bytesEach;
}

void ReplaceFlagsTable(const std::vector<uint8_t>& flags) {
  MemoryManager::Free(g_GlobalVarFlags);
  g_GlobalVarFlags = nullptr;
  g_GlobalVarFlagCount = int32_t(flags.size());
  if (flags.empty()) return;
  g_GlobalVarFlags = static_cast<uint8_t*>(MEM_ALLOC(flags.size()));
  std::memcpy(g_GlobalVarFlags, flags.data(), flags.size());
}

} // namespace

void Globals_SaveToBuffer(IBuffer* buffer) {
  buffer->WriteS32(g_VarChunkGlobalCount);
  buffer->WriteS32(g_GlobalVarFlagCount);
  for (int32_t i = 0; i < g_GlobalVarFlagCount; ++i)
    buffer->WriteS32(g_GlobalVarFlags[i]);
  // Ids first: reading a global may make method values, which must not meet a map
  // being walked.
  std::vector<int32_t> ids = GlobalIds();
  buffer->WriteS32(int32_t(ids.size()));
  for (int32_t id : ids) {
    RValue value;
    Variable_GetGlobal(id, ARRAY_INDEX_WHOLE, &value, false, false);
    buffer->WriteS32(id);
    Value_WriteToBuffer(&value, buffer);
  }
}

bool Globals_ReadSection(IBuffer* buffer, SavedGlobalsSection* section) {
  int32_t formatCount = buffer->ReadS32();
  if (buffer->Overrun() || formatCount != g_VarChunkGlobalCount) {
    Error_Report("%s", kFormatChanged);
    return false;
  }

  int32_t flagCount = buffer->ReadS32();
  bool sound = FitsCount(flagCount, buffer, 4);
  std::vector<uint8_t>& flags = section->flags;
  if (sound) {
    flags.resize(size_t(flagCount));
    for (uint8_t& flag : flags)
      flag = buffer->ReadS32() != 0;
  }
  int32_t savedCount = sound ? buffer->ReadS32() : 0;
  sound = sound && FitsCount(savedCount, buffer, kMinEntryBytes);
  std::vector<std::pair<int32_t, RValue>>& saved = section->values;
  if (sound) {
    saved.reserve(size_t(savedCount));
    for (int32_t i = 0; i < savedCount && !buffer->Overrun(); ++i) {
      int32_t id = buffer->ReadS32();
      saved.emplace_back(id, RValue());
      Value_ReadFromBuffer(&saved.back().second, buffer);
    }
    sound = !buffer->Overrun();
  }
  if (!sound) {
    Error_Report("%s", kFormatChanged);
    return false;
  }
  section->savedCount = savedCount;
  return true;
}

void Globals_ApplySection(const SavedGlobalsSection& section) {
  int32_t runningCount = g_GlobalObject ? g_GlobalObject->VariableCount() : 0;
  ReplaceFlagsTable(section.flags);
  for (const auto& [id, value] : section.values) {
    uint32_t kind = value.Kind();
    if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) continue;
    Variable_SetGlobal(id, ARRAY_INDEX_WHOLE, &value);
  }
  if (section.savedCount != runningCount) Error_ShowWarning("%s", kFormatChanged);
}

bool Globals_LoadFromBuffer(IBuffer* buffer, bool keepObjects) {
  (void)keepObjects;
  SavedGlobalsSection section;
  if (!Globals_ReadSection(buffer, &section)) return false;
  Globals_ApplySection(section);
  return true;
}
