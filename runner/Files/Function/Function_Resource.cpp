// The resource family's registration and the per-kind asset lookup. Each kind answers
// from its own table; kinds whose tables the runner does not keep yet (sounds,
// timelines, sequences, curves, particle systems, tile sets) have no assets to find.
#include "Function/Function_Resource.h"

#include <cstring>

#include "Code/Array.h"
#include "Code/AssetNames.h"
#include "Code/Builtins.h"
#include "Code/Function.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Function/ResourceRows.h"
#include "Graphics/Shader.h"
#include "Object/ObjectResource.h"
#include "Path/Path.h"
#include "Platform/MemoryManager.h"
#include "Room/RoomTable.h"
#include "Sprite/Font.h"
#include "Sprite/Sprite.h"

namespace {

// Built-in function names: the first table entry named exactly so. Names starting
// with "@@" are the runner's own and never found by name.
int32_t FindBuiltin(const char* name) {
  if (std::strncmp(name, "@@", 2) == 0) return -1;
  for (int32_t i = 0, n = Function_Count(); i < n; ++i) {
    const char* entry = Function_GetEntry(i)->name;
    if (entry && std::strcmp(entry, name) == 0) return i;
  }
  return -1;
}

const char* ScriptName(int32_t index) {
  if (index >= kAssetFirstScriptId) return Script_Exists(index) ? Script_GetName(index) : nullptr;
  return index < Function_Count() ? Function_GetEntry(index)->name : nullptr;
}

const char* LookupName(int32_t index, int32_t kind) {
  switch (kind) {
  case ASSET_OBJECT: return Object_Exists(index) ? Object_GetName(index) : nullptr;
  case ASSET_SPRITE: return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
  case ASSET_ROOM: return Room_Exists(index) ? Room_GetName(index) : nullptr;
  case ASSET_PATH: return Path_Exists(index) ? Path_GetName(index) : nullptr;
  case ASSET_SCRIPT: return ScriptName(index);
  case ASSET_SHADER: return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
  case ASSET_FONT: return Font_Exists(index) ? Font_GetName(index) : nullptr;
  default: return nullptr;
  }
}

int32_t LookupIndex(int32_t kind, const char* name) {
  switch (kind) {
  case ASSET_OBJECT: return Object_FindByName(name);
  case ASSET_SPRITE: return Sprite_FindByName(name);
  case ASSET_ROOM: return Room_Find(name);
  case ASSET_PATH: return Path_FindByName(name);
  case ASSET_SCRIPT: {
    int32_t id = Script_FindId(name);
    return id >= 0 ? id : FindBuiltin(name);
  }
  case ASSET_SHADER: return Shader_FindByName(name);
  case ASSET_FONT: return Font_Find(name);
  default: return -1;
  }
}

const AssetLookup kLookup = {LookupName, LookupIndex};

// Kept for scripts that still call them: the runner clears the window with the room's
// own colour.
double NothingToDo() { return 0; }

const BuiltinReg kRoomBackgroundRows[] = {
    {"room_set_background_color", 3, Builtin<&NothingToDo>},
    {"room_set_background_colour", 3, Builtin<&NothingToDo>},
};

} // namespace

void Function_Resource_InstallLookup() { Asset_SetLookup(&kLookup); }

// The family's blocks in registration order. Fonts, paths, timelines, objects, the
// rest of rooms, curves, sequences and effects take their places as they land.
void Function_Resource_Init() {
  const ResourceRows blocks[] = {
      g_ResourceSpriteQueryRows,   g_ResourceSpriteSetRows, g_ResourceSpriteFileRows, g_ResourceSpriteTextureRows,
      g_ResourceSpriteSpeedRows,   g_ResourceTextureRows,   g_ResourceScriptRows,
      ResourceRows(kRoomBackgroundRows), g_ResourceAssetRows, g_ResourceTagRows,
  };
  for (const ResourceRows& block : blocks)
    Function_AddTable(block.rows, block.count);
}

const char** Arg_GetStringList(const RValue* args, int32_t i, const char* functionName, int32_t* count) {
  *count = 0;
  const RValue& arg = args[i];
  if (arg.Kind() == VALUE_STRING) {
    auto** list = static_cast<const char**>(MEM_ALLOC(sizeof(const char*)));
    list[0] = Arg_GetString(args, i);
    *count = 1;
    return list;
  }
  if (arg.Kind() != VALUE_ARRAY) {
    DebugConsole->Output("%s: parameter %d should be string or array of strings\n", functionName, i + 1);
    return nullptr;
  }
  const ValueArray* array = arg.arr;
  if (!array || !array->items) {
    DebugConsole->Output("%s: array parameter %d invalid\n", functionName, i + 1);
    return nullptr;
  }
  auto** list = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * size_t(array->length)));
  for (int32_t k = 0; k < array->length; ++k)
    if (array->items[k].Kind() == VALUE_STRING) list[(*count)++] = Value_CStringOrEmpty(&array->items[k]);
  return list;
}
