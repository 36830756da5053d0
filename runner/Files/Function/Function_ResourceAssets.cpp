// Asset and tag built-ins of the resource family: listing the assets of a kind, names
// to handles and kinds, and reading and changing asset tags. Tag queries answer in the
// tag table's order, which the game relies on for its pools. Main thread only; every
// misuse is a script error that ends the call.
#include <vector>

#include "Code/Array.h"
#include "Code/AssetNames.h"
#include "Code/AssetTags.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Script.h"
#include "Function/Function_Resource.h"
#include "Function/ResourceRows.h"
#include "Graphics/Shader.h"
#include "Object/ObjectResource.h"
#include "Path/Path.h"
#include "Platform/MemoryManager.h"
#include "Room/RoomTable.h"
#include "Sprite/Font.h"
#include "Sprite/Sprite.h"

namespace {

void AppendHandle(RValue* array, int32_t* count, int32_t kind, int32_t index) {
  RValue handle;
  Value_InitRef(&handle, REFTYPE_FAMILY_ASSET + kind, index);
  Array_SetElement(array, &handle, (*count)++);
}

// Kinds whose table is a run of slots, some empty: the indices of the used ones.
struct SlotTable {
  int32_t kind;
  int32_t (*count)();
  bool (*exists)(int32_t);
};
const SlotTable kSlotTables[] = {
    {ASSET_ROOM, Room_Count, Room_Exists},
    {ASSET_PATH, Path_Count, Path_Exists},
    {ASSET_FONT, Font_GetCount, Font_Exists},
    {ASSET_SHADER, Shader_Count, Shader_Exists},
};

// The existing assets of a kind in their owner's order. Sounds, timelines, sequences,
// curves, particle systems and tile sets have no table here yet, so none.
void ListAssets(int32_t kind, std::vector<int32_t>* ids) {
  switch (kind) {
  case ASSET_OBJECT: Object_GetUserIndices(ids); return;
  case ASSET_SCRIPT: Script_GetIds(ids); return;
  case ASSET_SPRITE: Sprite_ListIndices(ids); return;
  default: break;
  }
  for (const SlotTable& table : kSlotTables)
    if (table.kind == kind)
      for (int32_t i = 0, n = table.count(); i < n; ++i)
        if (table.exists(i)) ids->push_back(i);
}

void AssetGetIds(const BuiltinCall& c, int32_t kind) {
  std::vector<int32_t> ids;
  ListAssets(kind, &ids);
  Value_MakeArray(c.result);
  int32_t count = 0;
  for (int32_t id : ids)
    AppendHandle(c.result, &count, kind, id);
}

// An asset handle's index (as a number) or kind; -1 for another handle; any other
// value is looked up as a name.
template <bool kWantKind> void AssetGetIndexOrType(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc < 1) return;
  const RValue& arg = c.args[0];
  if (arg.Kind() == VALUE_REF) {
    int32_t type = Value_RefType(&arg);
    if ((type & 0xFF000000) == REFTYPE_FAMILY_ASSET)
      Value_AssignReal(c.result, kWantKind ? double(type & 0xFF) : double(Value_RefIndex(&arg)));
    return;
  }
  int32_t kind = -1;
  int32_t index = Asset_GetIndexAndKind(Arg_GetString(c.args, 0), &kind);
  if (index < 0) return;
  if (kWantKind)
    Value_AssignReal(c.result, double(kind));
  else
    Value_AssignRef(c.result, REFTYPE_FAMILY_ASSET + kind, index);
}

enum class TagOp { Add, Remove, Clear, Get, HasAll, HasAny };

struct TagBuiltin {
  TagOp op;
  const char* name;     // in the messages
  const char* listName; // under which the tag list is read
  bool takesTags;
};

// The asset argument: a name, an asset handle, or a number with the kind argument.
// False after the script error.
bool ReadAsset(const BuiltinCall& c, const TagBuiltin& b, int32_t* index, int32_t* kind) {
  int32_t fewest = b.takesTags ? 2 : 1;
  if (c.argc != fewest && c.argc != fewest + 1) {
    Error_Report("%s() - wrong number of arguments", b.name);
    return false;
  }
  bool hasKind = c.argc == fewest + 1;
  const RValue& arg = c.args[0];
  *index = -1;
  *kind = -1;
  bool named = true;
  if (arg.Kind() == VALUE_STRING) {
    *index = Asset_GetIndexAndKind(Arg_GetString(c.args, 0), kind);
  } else if (int64_t payload = Asset_FromHandle(&arg, kind); *kind >= 0) {
    *index = int32_t(uint32_t(uint64_t(payload)));
  } else {
    named = false;
    if (!hasKind) {
      Error_Report("%s() - asset type argument is required for numeric asset indexes", b.name);
      return false;
    }
    *index = Arg_GetInt32(c.args, 0);
  }
  if (!hasKind) return true;
  int32_t given = Arg_GetInt32(c.args, fewest);
  if (!named) {
    *kind = given;
  } else if (*index >= 0 && given != *kind) {
    const char* assetName = Asset_GetName(*index, *kind);
    Error_Report("%s() - asset '%s' is a %s, but optional asset type argument specified a %s", b.name,
                 assetName ? assetName : "", AssetKind_GetName(*kind), AssetKind_GetName(given));
    return false;
  }
  return true;
}

void AssetTags(const BuiltinCall& c, const TagBuiltin& b) {
  if (b.op == TagOp::Get)
    Value_MakeArray(c.result);
  else
    Value_AssignReal(c.result, 0.0);
  int32_t index, kind;
  if (!ReadAsset(c, b, &index, &kind)) return;
  if (b.op == TagOp::Get) {
    const AssetTagEntry* entry = Tags_GetAssetEntry(index, kind);
    int32_t n = entry ? entry->count : 0;
    for (int32_t i = 0; i < n; ++i) {
      RValue tag;
      Value_SetString(&tag, entry->tags[i]);
      Array_SetElement(c.result, &tag, i);
    }
    return;
  }
  if (b.op == TagOp::Clear) {
    Value_AssignReal(c.result, Tags_ClearAsset(index, kind) ? 1.0 : 0.0);
    return;
  }
  int32_t count = 0;
  const char** tags = Arg_GetStringList(c.args, 1, b.listName, &count);
  if (!tags) return;
  bool done = false;
  switch (b.op) {
  case TagOp::Add: done = Tags_AddToAsset(index, kind, tags, count); break;
  case TagOp::Remove: done = Tags_RemoveFromAsset(index, kind, tags, count); break;
  case TagOp::HasAll: done = Tags_AssetHasTags(index, kind, tags, count, true); break;
  case TagOp::HasAny: done = Tags_AssetHasTags(index, kind, tags, count, false); break;
  default: break;
  }
  MEM_FREE(tags);
  Value_AssignReal(c.result, done ? 1.0 : 0.0);
}

constexpr TagBuiltin kGetTags{TagOp::Get, "asset_get_tags", "asset_get_tags", false};
constexpr TagBuiltin kAddTags{TagOp::Add, "asset_add_tags", "asset_add_tags", true};
constexpr TagBuiltin kRemoveTags{TagOp::Remove, "asset_remove_tags", "asset_remove_tags", true};
constexpr TagBuiltin kHasTags{TagOp::HasAll, "asset_has_tags", "asset_has_tag", true};
constexpr TagBuiltin kHasAnyTag{TagOp::HasAny, "asset_has_any_tag", "asset_has_tag", true};
constexpr TagBuiltin kClearTags{TagOp::Clear, "asset_clear_tags", "asset_clear_tags", false};

template <const TagBuiltin& B> void TagBuiltinOf(const BuiltinCall& c) { AssetTags(c, B); }

// The tag searches: the result starts as an empty array; then the argument count and
// the tag list (argument 0). Null when there is nothing to search for.
const char** TagSearchList(const BuiltinCall& c, const char* name, int32_t argc, int32_t* count) {
  Value_MakeArray(c.result);
  *count = 0;
  if (c.argc != argc) {
    Error_Report("%s() - wrong number of arguments", name);
    return nullptr;
  }
  return Arg_GetStringList(c.args, 0, name, count);
}

void TagGetAssetIds(const BuiltinCall& c) {
  int32_t count = 0;
  const char** tags = TagSearchList(c, "tag_get_asset_ids", 2, &count);
  if (!tags) return;
  int32_t kind = Arg_GetInt32(c.args, 1);
  int32_t n = 0;
  int32_t* kinds = nullptr;
  int32_t* ids = Tags_GetAssetIds(tags, kind, count, &n, &kinds);
  MEM_FREE(tags);
  // Each handle carries its own asset's kind, so a search over every kind (-1) still
  // gives handles of real asset types.
  int32_t made = 0;
  for (int32_t i = 0; i < n; ++i)
    AppendHandle(c.result, &made, kinds[i], ids[i]);
  MEM_FREE(ids);
  MEM_FREE(kinds);
}

void TagGetAssets(const BuiltinCall& c) {
  int32_t count = 0;
  const char** tags = TagSearchList(c, "tag_get_assets", 1, &count);
  if (!tags) return;
  int32_t n = 0;
  const char** names = Tags_GetAssetNames(tags, count, &n);
  MEM_FREE(tags);
  for (int32_t i = 0; i < n; ++i) {
    RValue name;
    Value_SetString(&name, names[i]);
    Array_SetElement(c.result, &name, i);
  }
  MEM_FREE(names);
}

const BuiltinReg kAssetRows[] = {
    {"asset_get_index", 1, Builtin<&AssetGetIndexOrType<false>>},
    {"asset_get_type", 1, Builtin<&AssetGetIndexOrType<true>>},
    {"asset_get_ids", 1, Builtin<&AssetGetIds>},
};

const BuiltinReg kTagRows[] = {
    {"tag_get_asset_ids", 2, Builtin<&TagGetAssetIds>},
    {"tag_get_assets", 1, Builtin<&TagGetAssets>},
    {"asset_get_tags", 1, Builtin<&TagBuiltinOf<kGetTags>>},
    {"asset_add_tags", 2, Builtin<&TagBuiltinOf<kAddTags>>},
    {"asset_remove_tags", 2, Builtin<&TagBuiltinOf<kRemoveTags>>},
    {"asset_has_tags", 2, Builtin<&TagBuiltinOf<kHasTags>>},
    {"asset_has_any_tag", 2, Builtin<&TagBuiltinOf<kHasAnyTag>>},
    {"asset_clear_tags", 1, Builtin<&TagBuiltinOf<kClearTags>>},
};

} // namespace

const ResourceRows g_ResourceAssetRows{kAssetRows};
const ResourceRows g_ResourceTagRows{kTagRows};
