// The texture table's slots, their creation from every source, access for drawing and
// the used-size queries, and the set of texture-page entries a script value may name.
// Slot records are owned by the table; GPU textures by their slot unless borrowed. An
// entry address from a script is dereferenced only after it is found in the known set.
#include "Graphics/TextureTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/TextureGroups.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<CTexture*> g_slots;
std::vector<const TexturePageEntry*> g_knownEntries; // sorted by address
std::vector<EmbeddedImage> g_embedded;               // EMBI, pointing into the game data
const EmbeddedImage* g_fallbackImage = nullptr;

void ClearSlot(CTexture* slot) {
  *slot = CTexture{};
  slot->fileNumber = -1;
  slot->groupIndex = -1;
}

// Sizes a slot from its GPU texture (or from what the creation call reported).
void SizeFrom(CTexture* slot, int32_t width, int32_t height, int32_t gpuWidth, int32_t gpuHeight) {
  slot->width = int16_t(width);
  slot->height = int16_t(height);
  slot->gpuWidth = int16_t(gpuWidth);
  slot->gpuHeight = int16_t(gpuHeight);
  slot->invGPUWidth = gpuWidth > 0 ? 1.0f / float(gpuWidth) : 1.0f;
  slot->invGPUHeight = gpuHeight > 0 ? 1.0f / float(gpuHeight) : 1.0f;
}

// A new slot holding texture (null gives -1 and takes no slot).
int32_t SlotFor(GRTexture* texture, int32_t width, int32_t height) {
  if (!texture) return -1;
  int32_t index = Texture_AllocSlot();
  CTexture* slot = g_slots[size_t(index)];
  slot->texture = texture;
  texture->textureIndex = index;
  SizeFrom(slot, width, height, texture->width, texture->height);
  return index;
}

void UnloadSlot(CTexture* slot) {
  if (slot->texture && !slot->borrowed) GR_Texture_Free(slot->texture);
  slot->texture = nullptr;
  slot->borrowed = 0;
  if (CTextureGroup* group = TextureGroup_Get(slot->groupIndex)) group->loaded = group->fetched = 0;
  if (slot->fileNumber == -1) slot->valid = 0;
}

// Used width or height of the slot a value names: pick reads the image's size and the
// inverse GPU size of the same side.
template <typename Pick> float UsedSize(int64_t value, Pick pick) {
  if (value == -1) return 1.0f;
  int32_t index = Texture_FromValue(value);
  CTexture* slot = index >= 0 ? Texture_Get(index, true, false, false, true) : nullptr;
  return slot ? pick(slot) : 1.0f;
}

} // namespace

int32_t Texture_Count() { return int32_t(g_slots.size()); }

// The first free slot, or a new one at the end.
int32_t Texture_AllocSlot() {
  size_t i = 0;
  while (i < g_slots.size() && g_slots[i]->valid)
    ++i;
  if (i == g_slots.size()) g_slots.push_back(new CTexture);
  ClearSlot(g_slots[i]);
  g_slots[i]->valid = 1;
  return int32_t(i);
}

CTexture* Texture_GetIfValid(int32_t index) {
  if (index < 0 || size_t(index) >= g_slots.size() || !g_slots[size_t(index)]->valid) return nullptr;
  return g_slots[size_t(index)];
}

int32_t Texture_CreateFromData(const uint8_t* blob, uint32_t size, bool flag) {
  if (!blob) {
    int32_t index = Texture_AllocSlot();
    SizeFrom(g_slots[size_t(index)], 1, 1, 1, 1);
    return index;
  }
  GRTextureInfo info{};
  GRTexture* texture = Texture_DecodeImage(blob, size, &info, kTexFormatRGBA8, flag);
  return SlotFor(texture, info.width, info.height);
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, uint32_t size,
                                 uint32_t format, uint32_t flags) {
  uint64_t raw = uint64_t(uint32_t(std::max(width, 0))) * uint32_t(std::max(height, 0)) *
                 uint32_t(Surface_FormatBytesPerPixel(format));
  GRTextureInfo info{};
  GRTexture* texture =
      (size == raw || (flags & kTexCreateRawCopy))
          ? GR_Texture_CreateFromPixels(data, size, width, height, &info, format, flags)
          : Texture_DecodeImage(static_cast<const uint8_t*>(data), size, &info, kTexFormatRGBA8, false);
  return SlotFor(texture, width, height);
}

int32_t Texture_CreateFromImage(const uint8_t* blob, uint32_t size) {
  GRTextureInfo info{};
  GRTexture* texture = Texture_DecodeImage(blob, size, &info, kTexFormatRGBA8, false);
  return SlotFor(texture, info.width, info.height);
}

int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha) {
  if (width <= 0 || height <= 0 || !alpha) return -1;
  size_t count = size_t(width) * size_t(height);
  auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(count * 4));
  for (size_t i = 0; i < count; ++i)
    pixels[i] = uint32_t(alpha[i]) << 24 | 0xFFFFFFu;
  int32_t index = SlotFor(GR_Texture_Create(width, height, 0, 0, kTexFormatRGBA8), width, height);
  CTexture* slot = Texture_Get(index, false, true, true, true);
  bool copied =
      slot && Graphics::CopySurface(slot->texture, width, height, pixels, count * 4, kTexFormatRGBA8);
  MEM_FREE(pixels);
  if (copied) return index;
  Texture_Unload(index);
  return -1;
}

int32_t Texture_CreateBlank(int32_t width, int32_t height, bool renderTarget, bool withDepth,
                            uint32_t format) {
  uint32_t flags = renderTarget ? (withDepth ? 10u : 2u) : 0u;
  if (format == 7 || format == 8) flags += 4;
  return SlotFor(GR_Texture_Create(width, height, 0, flags, format), width, height);
}

bool Texture_EnsureLoaded(int32_t index, bool assumeReady, bool force, bool synchronous, bool viaGroup) {
  CTexture* slot = Texture_GetIfValid(index);
  if (!slot) return false;
  bool ready = slot->HasOwnTexture();
  TextureLoadManager* manager = TextureLoadManager_Get();
  if (!manager || (!force && !slot->internal && !manager->implicitLoading)) return assumeReady || ready;
  bool asynchronous = !synchronous && manager->asynchronousLoading;
  CTextureGroup* group = viaGroup ? TextureGroup_Get(slot->groupIndex) : nullptr;
  if (group && group->kind == kGroupDynamic) {
    if (group->loaded) return true;
    if (manager->FindGroupRequest(slot->groupIndex, 1) < 0) {
      GroupLoadRequest* request = manager->NewGroupRequest(slot->groupIndex, 1);
      manager->StepGroupRequest(request, asynchronous);
      if (!asynchronous) delete request;
      ready = slot->HasOwnTexture();
    }
  } else if (!ready && !manager->FindTextureRequestFor(index)) {
    TextureLoadRequest* request = manager->NewTextureRequest(index, 1);
    manager->StepTextureRequest(request, asynchronous);
    if (!asynchronous) TextureLoadManager::FreeTextureRequest(request);
    ready = slot->HasOwnTexture();
  }
  return assumeReady || ready;
}

namespace {

// The slot borrows the fallback's GPU texture when that one is drawable.
CTexture* BorrowFrom(CTexture* slot, int32_t fallback, bool assumeReady) {
  if (!Texture_EnsureLoaded(fallback, assumeReady, true, false, false)) return nullptr;
  CTexture* lender = Texture_GetIfValid(fallback);
  if (!lender || !lender->HasOwnTexture() || lender == slot) return nullptr;
  slot->texture = lender->texture;
  slot->borrowed = 1;
  return slot;
}

} // namespace

CTexture* Texture_Get(int32_t index, bool assumeReady, bool force, bool synchronous, bool viaGroup) {
  CTexture* slot = Texture_GetIfValid(index);
  if (!slot) return nullptr;
  if (Texture_EnsureLoaded(index, assumeReady, force, synchronous, viaGroup)) return slot;
  if (slot->HasOwnTexture()) {
    DebugConsole->Output("State error for texture %d\n", index);
    return slot;
  }
  // A lent texture is taken afresh at every access: the lender may have been unloaded.
  if (slot->borrowed) {
    slot->texture = nullptr;
    slot->borrowed = 0;
  }
  // The fallback sprite's first frame comes with sprites; the game's own fallback
  // image stands in meanwhile.
  if (g_fallbackImage && g_fallbackImage->entry)
    return BorrowFrom(slot, g_fallbackImage->entry->texture, false);
  return nullptr;
}

GRTexture* Texture_GetGPUTexture(int32_t index) {
  CTexture* slot = Texture_Get(index, false, false, false, true);
  return slot && !slot->borrowed ? slot->texture : nullptr;
}

bool Texture_IsFormatSupported(uint32_t format) { return GR_Texture_IsFormatSupported(format); }

void TexturePageEntry_Register(const TexturePageEntry* entry) {
  auto at = std::lower_bound(g_knownEntries.begin(), g_knownEntries.end(), entry);
  if (at == g_knownEntries.end() || *at != entry) g_knownEntries.insert(at, entry);
}

void TexturePageEntry_Unregister(const TexturePageEntry* entry) {
  auto at = std::lower_bound(g_knownEntries.begin(), g_knownEntries.end(), entry);
  if (at != g_knownEntries.end() && *at == entry) g_knownEntries.erase(at);
}

const TexturePageEntry* TexturePageEntry_FromValue(int64_t value) {
  auto* entry = reinterpret_cast<const TexturePageEntry*>(uintptr_t(value));
  auto at = std::lower_bound(g_knownEntries.begin(), g_knownEntries.end(), entry);
  return at != g_knownEntries.end() && *at == entry ? entry : nullptr;
}

int32_t Texture_FromValue(int64_t value) {
  if (value >= 0 && value < int64_t(g_slots.size()))
    return Texture_GetIfValid(int32_t(value)) ? int32_t(value) : -1;
  const TexturePageEntry* entry = value > 0 ? TexturePageEntry_FromValue(value) : nullptr;
  return entry ? entry->texture : -1;
}

float Texture_GetUsedWidth(int64_t value) {
  return UsedSize(value, [](const CTexture* slot) { return float(slot->width) * slot->invGPUWidth; });
}

float Texture_GetUsedHeight(int64_t value) {
  return UsedSize(value, [](const CTexture* slot) { return float(slot->height) * slot->invGPUHeight; });
}

void Texture_Unload(int32_t index) {
  if (index < 0 || size_t(index) >= g_slots.size()) return;
  UnloadSlot(g_slots[size_t(index)]);
}

void Texture_FlushAll(bool all) {
  for (CTexture* slot : g_slots)
    if (slot->HasOwnTexture() && (all || !(slot->texture->flags & kTexKeep)))
      GR_Texture_ReleaseGPU(slot->texture);
}

void Texture_FreeAll() {
  for (CTexture* slot : g_slots)
    UnloadSlot(slot);
  Texture_ClearTable();
}

void Texture_ClearTable() {
  for (CTexture* slot : g_slots)
    delete slot;
  std::vector<CTexture*>().swap(g_slots);
}

void TextureTable_ResetState() {
  Texture_FreeAll();
  std::vector<const TexturePageEntry*>().swap(g_knownEntries);
  EmbeddedImages_Free();
}

bool EmbeddedImages_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  int32_t version = reader.I32();
  if (!reader.Ok() || version != 1) return true; // ignored, as the format says
  uint32_t count = reader.Count(8);
  std::vector<EmbeddedImage> images;
  images.reserve(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t nameAt = reader.U32(), entryAt = reader.U32();
    const char* name = reader.StringAt(nameAt);
    const uint8_t* entry = entryAt ? reader.BytesAt(entryAt, sizeof(TexturePageEntry)) : nullptr;
    if (reader.Ok() && (!name || !entry))
      reader.Fail("EMBI chunk: image %u at offset %u has no %s", i, chunk.offset + 8 + 8 * i,
                  name ? "entry" : "name");
    if (reader.Ok()) images.push_back({name, reinterpret_cast<const TexturePageEntry*>(entry)});
  }
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  g_embedded = std::move(images);
  g_fallbackImage = nullptr;
  return true;
}

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial) {
  if (!name) return nullptr;
  for (const EmbeddedImage& image : g_embedded)
    if (partial ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
      return &image;
  return nullptr;
}

void EmbeddedImages_FindFallback() { g_fallbackImage = EmbeddedImage_Find("fallbacktexture", true); }

void EmbeddedImages_Free() {
  std::vector<EmbeddedImage>().swap(g_embedded);
  g_fallbackImage = nullptr;
}
