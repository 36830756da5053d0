// Texture and texture-group built-ins of the resource family: residency, prefetch and
// flush of single textures, groups and sprites' frames, group lists, loads and modes.
// A texture value is a slot index, or an entry address only when the runner made the
// entry (Texture_FromValue); anything else names no texture. Problems other than a
// wrong argument count go to the debug console and leave the stated result.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Function/ResourceRows.h"
#include "Function/SpriteArgs.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Graphics/VertexBatch.h"
#include "Sprite/Sprite.h"

namespace {

int32_t TextureOfArg(const BuiltinCall& c) {
  return c.argc < 1 ? -1 : Texture_FromValue(Arg_GetPtrOrNumber(c.args, 0));
}

// A group named by a string argument; null for another kind, or (after the line) an
// unknown name.
CTextureGroup* GroupOfArg(const BuiltinCall& c, const char* notFound, int32_t* index) {
  if (c.argc < 1 || c.args[0].Kind() != VALUE_STRING) return nullptr;
  const char* name = Arg_GetString(c.args, 0);
  CTextureGroup* group = TextureGroup_FindByName(name, index);
  if (!group && notFound) DebugConsole->Output(notFound, name);
  return group;
}

// A texture the table owns (external ones, such as a borrowed fallback, are left alone).
CTexture* OwnTexture(int32_t index) {
  CTexture* t = Texture_GetIfValid(index);
  return t && t->HasOwnTexture() ? t : nullptr;
}

bool Resident(int32_t index) {
  const CTexture* t = OwnTexture(index);
  return t && (t->texture->flags & kTexUploaded);
}

int32_t MipMode() { return RenderStateManager::GetAppliedSamplerState(0, SP_MIPENABLE); }

// Fetches (loading when needed) and uploads a texture; false when it names none.
bool PrefetchTexture(int32_t index) {
  if (!Texture_GetIfValid(index)) return false;
  Texture_Get(index, false, false, false, false);
  if (CTexture* t = OwnTexture(index)) GR_Texture_Prefetch(t->texture, MipMode());
  return true;
}

void FlushTexture(int32_t index) {
  if (CTexture* t = OwnTexture(index)) GR_Texture_Flush(t->texture);
}

void TextureIsReady(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (c.argc >= 1 && c.args[0].Kind() == VALUE_STRING) {
    CTextureGroup* group = GroupOfArg(c, "texture_is_ready(): Texture group %s not found\n", nullptr);
    if (!group) return;
    for (int32_t t : group->textures)
      if (!Resident(t)) return;
    Value_AssignReal(c.result, 1.0);
    return;
  }
  if (Resident(TextureOfArg(c))) Value_AssignReal(c.result, 1.0);
}

void TexturePrefetch(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc >= 1 && c.args[0].Kind() == VALUE_STRING) {
    int32_t index = -1;
    CTextureGroup* group = GroupOfArg(c, "texture_prefetch(): Texture group %s not found\n", &index);
    if (!group) return;
    for (int32_t t : group->textures)
      PrefetchTexture(t);
    TextureGroup_UpdateState(index);
    return;
  }
  int32_t texture = TextureOfArg(c);
  if (PrefetchTexture(texture)) TextureGroup_UpdateStateOfTexture(texture);
}

void TextureFlush(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  TextureLoadManager* manager = TextureLoadManager_Get();
  if (c.argc >= 1 && c.args[0].Kind() == VALUE_STRING) {
    int32_t index = -1;
    CTextureGroup* group = GroupOfArg(c, "texture_flush(): Texture group %s not found\n", &index);
    if (!group) return;
    if (manager) manager->CancelGroupRequests(index, false);
    for (int32_t t : group->textures)
      FlushTexture(t);
    return;
  }
  int32_t texture = TextureOfArg(c);
  if (texture < 0) return;
  if (manager) manager->CancelTextureRequests(texture, true);
  FlushTexture(texture);
}

bool TextureGroupExists(const BuiltinCall& c) { return GroupOfArg(c, nullptr, nullptr) != nullptr; }

enum class GroupList { Textures, Sprites, Fonts, Tilesets };

struct GroupListBuiltin {
  GroupList list;
  const char* error;
  int32_t refType;
};

std::vector<int32_t> GameDataList(const uint8_t* list) {
  std::vector<int32_t> out;
  if (!list) return out;
  int32_t count;
  std::memcpy(&count, list, 4);
  out.resize(size_t(count > 0 ? count : 0));
  if (!out.empty()) std::memcpy(out.data(), list + 4, out.size() * 4);
  return out;
}

template <const GroupListBuiltin& B> void TextureGroupGetList(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  if (c.argc != 1) {
    Error_Report("%s", B.error);
    return;
  }
  const CTextureGroup* group = GroupOfArg(c, nullptr, nullptr);
  if (!group) return;
  std::vector<int32_t> items = B.list == GroupList::Textures ? group->textures
                               : B.list == GroupList::Sprites ? GameDataList(group->sprites)
                               : B.list == GroupList::Fonts   ? GameDataList(group->fonts)
                                                              : GameDataList(group->tilesets);
  for (int32_t i = 0; i < int32_t(items.size()); ++i) {
    RValue item;
    if (B.list == GroupList::Textures) {
      item.kind = VALUE_PTR;
      item.ptr = reinterpret_cast<void*>(intptr_t(items[size_t(i)]));
    } else {
      Value_InitRef(&item, B.refType, items[size_t(i)]);
    }
    Array_SetElement(c.result, &item, i);
  }
}

constexpr GroupListBuiltin kGroupTextures{GroupList::Textures,
                                          "texturegroup_get_textures() - needs the name of the texture group", 0};
constexpr GroupListBuiltin kGroupSprites{
    GroupList::Sprites, "texturegroup_get_sprites() - needs the name of the texture group", REFTYPE_SPRITE};
constexpr GroupListBuiltin kGroupFonts{GroupList::Fonts, "texturegroup_get_fonts() - needs the name of the texture group",
                                       REFTYPE_FONT};
constexpr GroupListBuiltin kGroupTilesets{
    GroupList::Tilesets, "texturegroup_get_tilesets() - needs the name of the texture group", REFTYPE_TILESET};

void TextureGroupGetNames(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  int32_t count = 0;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i)
    if (const CTextureGroup* group = TextureGroup_Get(i); group && group->inUse) {
      RValue name;
      Value_SetString(&name, group->name.c_str());
      Array_SetElement(c.result, &name, count++);
    }
}

void TextureGroupLoad(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  int32_t index = -1;
  if (!GroupOfArg(c, "texturegroup_load(): Texture group \"%s\" not found\n", &index)) return;
  bool prefetch = c.argc < 2 || Arg_GetBool(c.args, 1);
  TextureLoadManager* manager = TextureLoadManager_Get();
  if (manager && manager->LoadGroup(index, prefetch, manager->asynchronousLoading))
    Value_AssignReal(c.result, 0.0);
}

void TextureGroupUnload(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  int32_t index = -1;
  if (!GroupOfArg(c, "texturegroup_load(): Texture group %s not found\n", &index)) return;
  TextureLoadManager* manager = TextureLoadManager_Get();
  if (manager && manager->UnloadGroup(index)) Value_AssignReal(c.result, 0.0);
}

void TextureGroupGetStatus(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  int32_t index = -1;
  if (!GroupOfArg(c, "texturegroup_load(): Texture group %s not found\n", &index)) return;
  int32_t status = TextureGroup_GetStatus(index);
  if (status < 0) {
    DebugConsole->Output("texturegroup_load(): Texture group %s status can't be determined\n",
                         Arg_GetString(c.args, 0));
    return;
  }
  Value_AssignReal(c.result, double(status));
}

void TextureGroupSetMode(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  TextureLoadManager* manager = TextureLoadManager_Get();
  if (!manager) return;
  if (c.argc >= 1) manager->implicitLoading = !Arg_GetBool(c.args, 0);
  // The debug overlay's texture-group view is not built yet; the flag is kept for it.
  if (c.argc >= 2) manager->textureDebug = Arg_GetBool(c.args, 1);
  if (c.argc >= 3) {
    int32_t sprite = Arg_GetInt32(c.args, 2);
    if (!Sprite_Exists(sprite)) {
      DebugConsole->Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                           sprite);
      sprite = -1;
    }
    manager->fallbackSprite = sprite;
  }
}

double TextureDebugMessages(int32_t level) {
  GR_Texture_SetDebugLevel(level);
  return -1;
}

// Sprite textures: every frame's texture, for prefetch or flush.
struct SpriteTextureOp {
  bool flush;
  bool multi;
  const char* name;
};

enum class SpriteVisit { Done, Missing, Stop };

// One sprite: its frames' textures prefetched (the group of the last one recomputed)
// or flushed. Stop for sprites whose textures cannot be handled, after their line.
SpriteVisit VisitSprite(const SpriteTextureOp& op, int32_t index) {
  const CSprite* s = Sprite_Get(index);
  if (!s) {
    DebugConsole->Output("%s: Sprite id %d not found\n", op.name, index);
    return SpriteVisit::Missing;
  }
  if (s->m_kind == SPRITE_KIND_SWF || s->m_kind == SPRITE_KIND_SVG) {
    DebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", op.name, index);
    return SpriteVisit::Stop;
  }
  if (s->m_kind == SPRITE_KIND_SKELETAL) {
    // No skeleton data is read yet, so no atlas textures to handle.
    DebugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", op.name, index);
    return SpriteVisit::Stop;
  }
  int32_t last = -1;
  for (int32_t f = 0; f < s->m_frameCount; ++f) {
    int32_t texture = Texture_FromValue(int64_t(s->GetTexturePageEntry(f)));
    if (op.flush)
      FlushTexture(texture);
    else if (PrefetchTexture(texture))
      last = texture;
  }
  if (last >= 0) TextureGroup_UpdateStateOfTexture(last);
  return SpriteVisit::Done;
}

template <const SpriteTextureOp& Op> void SpriteTextures(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc < 1) return;
  // No queued drawing may use a texture about to be released.
  if (Op.flush) VertexBuilder_Flush();
  if (!Op.multi) {
    int32_t index = SpriteArg_Index(c.args, 0, true);
    SpriteVisit visit = VisitSprite(Op, index);
    if (visit != SpriteVisit::Stop) Value_AssignReal(c.result, 0.0);
    return;
  }
  if (c.args[0].Kind() != VALUE_ARRAY) {
    DebugConsole->Output("%s: parameter should be array of sprite indices\n", Op.name);
    return;
  }
  const ValueArray* array = c.args[0].arr;
  if (!array || !array->items) {
    DebugConsole->Output("%s: array parameter invalid\n", Op.name);
    return;
  }
  for (int32_t i = 0; i < array->length; ++i)
    if (VisitSprite(Op, SpriteArg_Index(array->items, i, true)) == SpriteVisit::Stop) return;
  Value_AssignReal(c.result, 0.0);
}

constexpr SpriteTextureOp kPrefetch{false, false, "sprite_prefetch"};
constexpr SpriteTextureOp kPrefetchMulti{false, true, "sprite_prefetch_multi"};
constexpr SpriteTextureOp kFlush{true, false, "sprite_flush"};
constexpr SpriteTextureOp kFlushMulti{true, true, "sprite_flush_multi"};

const BuiltinReg kSpriteTextureRows[] = {
    {"sprite_prefetch", 1, Builtin<&SpriteTextures<kPrefetch>>},
    {"sprite_prefetch_multi", 1, Builtin<&SpriteTextures<kPrefetchMulti>>},
    {"sprite_flush", 1, Builtin<&SpriteTextures<kFlush>>},
    {"sprite_flush_multi", 1, Builtin<&SpriteTextures<kFlushMulti>>},
};

const BuiltinReg kTextureRows[] = {
    {"texture_is_ready", 1, Builtin<&TextureIsReady>},
    {"texture_prefetch", 1, Builtin<&TexturePrefetch>},
    {"texture_flush", 1, Builtin<&TextureFlush>},
    {"texturegroup_get_textures", 1, Builtin<&TextureGroupGetList<kGroupTextures>>},
    {"texturegroup_get_sprites", 1, Builtin<&TextureGroupGetList<kGroupSprites>>},
    {"texturegroup_get_fonts", 1, Builtin<&TextureGroupGetList<kGroupFonts>>},
    {"texturegroup_get_tilesets", 1, Builtin<&TextureGroupGetList<kGroupTilesets>>},
    {"texturegroup_get_names", 0, Builtin<&TextureGroupGetNames>},
    {"texturegroup_load", -1, Builtin<&TextureGroupLoad>},
    {"texturegroup_unload", 1, Builtin<&TextureGroupUnload>},
    {"texturegroup_get_status", 1, Builtin<&TextureGroupGetStatus>},
    {"texturegroup_set_mode", -1, Builtin<&TextureGroupSetMode>},
    {"texturegroup_exists", 1, Builtin<&TextureGroupExists>},
    {"texture_debug_messages", 1, Builtin<&TextureDebugMessages>},
};

} // namespace

const ResourceRows g_ResourceSpriteTextureRows{kSpriteTextureRows};
const ResourceRows g_ResourceTextureRows{kTextureRows};
