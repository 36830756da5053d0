// The texture group table (TGIN and run-time groups) and the texture load manager's
// request machines. Requests are stepped on the main thread; file reads and decodes
// run as jobs whose completions carry only the request id and publish their results
// under the lock with atomic state writes. Group and run-time file names are outside
// input: they are checked before any read, and reads go through the file places only.
#include "Graphics/TextureGroups.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureTable.h"
#include "Graphics/VertexBatch.h"
#include "IO/FilePlaces.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Sprite/ImageCodecs.h"

namespace {

std::vector<CTextureGroup> g_groups;
std::vector<int32_t> g_freeGroups;
// The manager is never deleted: job completions may look it up after a reset.
std::atomic<TextureLoadManager*> g_manager{nullptr};
TextureLoadManager* g_managerObject = nullptr;

// Texture request states.
enum : int32_t {
  kTexNew = 0,
  kTexPrepare = 1,
  kTexReading = 2,
  kTexDecode = 3,
  kTexDecoding = 4,
  kTexCreate = 5,
  kTexDecoded = 6,
  kTexUpload = 7,
  kTexDone = 8,
  kTexCancelled = 9,
  kTexFinished = 10,
  kTexBadSlot = 11,
  kTexNoFile = 12,
  kTexBadImage = 13
};
// Group request states.
enum : int32_t {
  kGroupNew = 0,
  kGroupWaiting = 1,
  kGroupDone = 2,
  kGroupCancelled = 3,
  kGroupFinished = 4,
  kGroupMissing = 5,
  kGroupFailed = 6
};

int32_t NextId(int32_t& counter) {
  int32_t id = counter;
  counter = counter == INT32_MAX ? 0 : counter + 1;
  return id;
}

void* IdToUser(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t UserToId(void* user) { return int32_t(reinterpret_cast<intptr_t>(user)); }

int32_t StageMipMode() { return RenderStateManager::GetAppliedSamplerState(0, SP_MIPENABLE); }

// Group lists in the game data: i32 count then the indices; 0 is no list.
const uint8_t* ReadList(DataReader& reader, uint32_t offset, const char* what, uint32_t group) {
  if (offset == 0) return nullptr;
  int32_t count = reader.I32At(offset);
  if (reader.Ok() &&
      (count < 0 || !reader.BytesAt(offset + 4, uint32_t(std::min<int64_t>(int64_t(count) * 4, UINT32_MAX)))))
    reader.Fail("TGIN chunk: the %s list of group %u at offset %u holds %d entries past the game data", what,
                group, offset, count);
  return reader.Ok() ? reader.BytesAt(offset, 4) : nullptr;
}

int32_t ListCount(const uint8_t* list) {
  if (!list) return 0;
  int32_t count;
  std::memcpy(&count, list, 4);
  return count;
}

} // namespace

// ---------------------------------------------------------------------------
// Group table

bool TextureGroups_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  int32_t version = reader.I32();
  if (reader.Ok() && version > 1) reader.Fail("TGIN chunk: version %d is not supported", version);
  uint32_t count = reader.Ok() ? reader.Count(4) : 0;
  std::vector<CTextureGroup> groups(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (!reader.BytesAt(at, 32)) break;
    CTextureGroup& g = groups[i];
    const char* name = reader.StringAt(reader.U32At(at));
    const char* directory = reader.StringAt(reader.U32At(at + 4));
    const char* extension = reader.StringAt(reader.U32At(at + 8));
    g.name = name ? name : "";
    g.directory = directory ? directory : "";
    g.extension = extension ? extension : "";
    g.kind = reader.I32At(at + 12);
    const uint8_t* textures = ReadList(reader, reader.U32At(at + 16), "texture", i);
    g.sprites = ReadList(reader, reader.U32At(at + 20), "sprite", i);
    g.fonts = ReadList(reader, reader.U32At(at + 24), "font", i);
    g.tilesets = ReadList(reader, reader.U32At(at + 28), "tileset", i);
    if (!reader.Ok()) break;
    g.textures.resize(size_t(ListCount(textures)));
    if (!g.textures.empty()) std::memcpy(g.textures.data(), textures + 4, g.textures.size() * 4);
    // Names of the group's files are built from these two; one that would leave the
    // program's places is refused with the file.
    std::string probe = (g.directory.empty() ? "" : g.directory + "/") + g.name + g.extension;
    if (!TextureGroup_PathAllowed(probe.c_str(), probe.size()))
      reader.Fail("TGIN chunk: group %u (record at offset %u) names files outside the game's folders", i, at);
    g.inUse = 1;
    g.loaded = g.kind == kGroupDefault;
  }
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  g_groups = std::move(groups);
  g_freeGroups.clear();
  return true;
}

void TextureGroups_RemapTextures(const std::vector<int32_t>& pageSlots) {
  for (CTextureGroup& g : g_groups)
    for (int32_t& texture : g.textures)
      // A number naming no page names no texture (rather than whichever slot has it).
      texture = texture >= 0 && size_t(texture) < pageSlots.size() ? pageSlots[size_t(texture)] : -1;
}

void TextureGroups_AssignTextures() {
  for (size_t i = 0; i < g_groups.size(); ++i) {
    const CTextureGroup& g = g_groups[i];
    if (!g.inUse) continue;
    bool internal = g.name.compare(0, 6, "__KX__") == 0;
    int32_t number = 0;
    for (int32_t texture : g.textures)
      if (CTexture* slot = Texture_GetIfValid(texture)) {
        slot->groupIndex = int32_t(i);
        slot->numberInGroup = number++;
        slot->internal = internal;
      }
  }
}

int32_t TextureGroup_Count() { return int32_t(g_groups.size()); }

CTextureGroup* TextureGroup_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_groups.size() || !g_groups[size_t(index)].inUse) return nullptr;
  return &g_groups[size_t(index)];
}

CTextureGroup* TextureGroup_FindByName(const char* name, int32_t* index) {
  if (!name) return nullptr;
  for (size_t i = 0; i < g_groups.size(); ++i)
    if (g_groups[i].inUse && strcasecmp(g_groups[i].name.c_str(), name) == 0) {
      if (index) *index = int32_t(i);
      return &g_groups[i];
    }
  return nullptr;
}

CTextureGroup* TextureGroup_FindByTexture(int32_t texture) {
  for (CTextureGroup& g : g_groups)
    if (g.inUse)
      for (int32_t t : g.textures)
        if (t == texture) return &g;
  return nullptr;
}

CTextureGroup* TextureGroup_Add(int32_t* index) {
  if (g_freeGroups.empty()) {
    size_t old = g_groups.size();
    g_groups.resize(old + 5);
    for (size_t i = old; i < g_groups.size(); ++i)
      g_freeGroups.push_back(int32_t(i));
  }
  int32_t number = g_freeGroups.front();
  g_freeGroups.erase(g_freeGroups.begin());
  CTextureGroup& g = g_groups[size_t(number)];
  if (g.inUse) DebugConsole->Output("Trying to reuse texture group ID %d which is still in use!\n", number);
  g = CTextureGroup{};
  g.inUse = 1;
  if (index) *index = number;
  return &g;
}

void TextureGroup_UpdateState(int32_t index) {
  CTextureGroup* g = TextureGroup_Get(index);
  if (!g) return;
  g->loaded = g->fetched = 1;
  g->failed = 0;
  for (int32_t texture : g->textures) {
    CTexture* slot = Texture_GetIfValid(texture);
    if (slot && slot->HasOwnTexture()) {
      if (!(slot->texture->flags & kTexUploaded)) g->fetched = 0;
      continue;
    }
    if (slot && slot->loadError == -1) g->failed = 1;
    g->loaded = g->fetched = 0;
    break;
  }
}

void TextureGroup_UpdateStateOfTexture(int32_t texture) {
  if (CTexture* slot = Texture_GetIfValid(texture)) TextureGroup_UpdateState(slot->groupIndex);
}

int32_t TextureGroup_GetStatus(int32_t index) {
  CTextureGroup* g = TextureGroup_Get(index);
  if (!g) return kGroupStatusMissing;
  if (g->fetched) return kGroupStatusFetched;
  TextureLoadManager* manager = TextureLoadManager_Get();
  if (!manager) return kGroupStatusMissing;
  manager->Lock();
  int32_t id = manager->FindGroupRequest(index, 0);
  int32_t status = id < 0 ? (g->loaded ? kGroupStatusLoaded : kGroupStatusUnloaded)
                   : manager->FindGroupRequestById(id)
                       ? (g->loaded ? kGroupStatusLoaded : kGroupStatusLoading)
                       : kGroupStatusUnloaded;
  manager->Unlock();
  return status;
}

bool TextureGroup_PathAllowed(const char* path, size_t length) {
  if (!path || length == 0 || length > kTexturePathLimit || std::memchr(path, 0, length)) return false;
  if (path[0] == '/' || path[0] == '\\' || (length >= 2 && path[1] == ':')) return false;
  for (size_t start = 0; start <= length;) {
    size_t end = start;
    while (end < length && path[end] != '/' && path[end] != '\\')
      ++end;
    if (end - start == 2 && path[start] == '.' && path[start + 1] == '.') return false;
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The manager

TextureLoadManager::TextureLoadManager() = default;

TextureLoadManager::~TextureLoadManager() {
  Clear();
  if (m_lock) Mutex_Destroy(&m_lock);
}

void TextureLoadManager::Init() {
  if (!m_lock) Mutex_Init(&m_lock, "TextureLoadMutex");
  initialised = true;
}

void TextureLoadManager::Lock() {
  if (m_lock) Mutex_Enter(m_lock);
}
void TextureLoadManager::Unlock() {
  if (m_lock) Mutex_Leave(m_lock);
}

namespace {

// A request with the next id of its counter (taken under the manager's lock).
template <typename Request>
Request* MakeRequest(TextureLoadManager* manager, int32_t& counter, uint8_t kind) {
  auto* request = new Request;
  manager->Lock();
  request->id = NextId(counter);
  manager->Unlock();
  request->kind = kind;
  return request;
}

// The first request of a list that matches, looked for under the manager's lock.
template <typename Request, typename Match>
Request* FindLocked(TextureLoadManager* manager, Request* const& head, Match match) {
  manager->Lock();
  Request* found = head;
  while (found && !match(*found))
    found = found->next;
  manager->Unlock();
  return found;
}

} // namespace

TextureLoadRequest* TextureLoadManager::NewTextureRequest(int32_t texture, uint8_t kind) {
  auto* request = MakeRequest<TextureLoadRequest>(this, m_nextTextureId, kind);
  request->textureIndex = texture;
  return request;
}

GroupLoadRequest* TextureLoadManager::NewGroupRequest(int32_t group, uint8_t kind) {
  auto* request = MakeRequest<GroupLoadRequest>(this, m_nextGroupId, kind);
  request->groupIndex = group;
  return request;
}

void TextureLoadManager::FreeTextureRequest(TextureLoadRequest* request) {
  MEM_FREE(request->data);
  if (request->pixels) Image_FreePixels(request->pixels);
  delete request;
}

template <typename Request>
void LinkAtTail(Request* request, Request*& head, Request*& tail, int32_t& count) {
  request->prev = tail;
  request->next = nullptr;
  (tail ? tail->next : head) = request;
  tail = request;
  ++count;
}
template <typename Request>
void UnlinkFrom(Request* request, Request*& head, Request*& tail, int32_t& count) {
  (request->prev ? request->prev->next : head) = request->next;
  (request->next ? request->next->prev : tail) = request->prev;
  request->next = request->prev = nullptr;
  --count;
}

void TextureLoadManager::Append(TextureLoadRequest* r) {
  Lock();
  LinkAtTail(r, m_textureHead, m_textureTail, m_textureCount);
  Unlock();
}
void TextureLoadManager::Append(GroupLoadRequest* r) {
  Lock();
  LinkAtTail(r, m_groupHead, m_groupTail, m_groupCount);
  Unlock();
}
void TextureLoadManager::Unlink(TextureLoadRequest* r) {
  UnlinkFrom(r, m_textureHead, m_textureTail, m_textureCount);
}
void TextureLoadManager::Unlink(GroupLoadRequest* r) {
  UnlinkFrom(r, m_groupHead, m_groupTail, m_groupCount);
}

TextureLoadRequest* TextureLoadManager::FindTextureRequest(int32_t id) {
  return FindLocked(this, m_textureHead, [id](const TextureLoadRequest& r) { return r.id == id; });
}

TextureLoadRequest* TextureLoadManager::FindTextureRequestFor(int32_t texture) {
  return FindLocked(this, m_textureHead, [texture](const TextureLoadRequest& r) {
    return r.textureIndex == texture && r.kind == 1 && r.state < kTexFinished;
  });
}

GroupLoadRequest* TextureLoadManager::FindGroupRequestById(int32_t id) {
  return FindLocked(this, m_groupHead, [id](const GroupLoadRequest& r) { return r.id == id; });
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, int32_t kind) {
  // Pending: not yet ended (an ended request stays listed until the next frame).
  GroupLoadRequest* found = FindLocked(this, m_groupHead, [group, kind](const GroupLoadRequest& r) {
    return r.groupIndex == group && r.state <= kGroupWaiting && (kind != 1 || r.kind == 1);
  });
  return found ? found->id : -1;
}

void TextureLoadManager::CancelGroupRequest(GroupLoadRequest* request, bool withTextures) {
  request->cancelled = 1;
  if (!withTextures) return;
  if (CTextureGroup* g = TextureGroup_Get(request->groupIndex))
    for (int32_t texture : g->textures)
      CancelTextureRequests(texture, false);
}

void TextureLoadManager::CancelGroupRequests(int32_t group, bool withTextures) {
  Lock();
  for (GroupLoadRequest* r = m_groupHead; r; r = r->next)
    if (r->groupIndex == group) CancelGroupRequest(r, withTextures);
  Unlock();
}

void TextureLoadManager::CancelTextureRequests(int32_t texture, bool withGroup) {
  Lock();
  for (TextureLoadRequest* r = m_textureHead; r; r = r->next)
    if (r->textureIndex == texture) r->cancelled = 1;
  if (withGroup)
    if (CTexture* slot = Texture_GetIfValid(texture))
      for (GroupLoadRequest* r = m_groupHead; r; r = r->next)
        if (r->groupIndex == slot->groupIndex) r->cancelled = 1;
  Unlock();
}

void TextureLoadManager::OnFileLoaded(uint8_t* data, int32_t size, int32_t id) {
  Lock();
  TextureLoadRequest* r = FindTextureRequest(id);
  if (r && r->state == kTexReading) {
    if (data && size > 0) {
      r->data = data;
      r->size = size;
      data = nullptr;
      r->state.exchange(r->kind == 1 ? kTexDecode : kTexCreate);
    } else {
      r->state.exchange(kTexNoFile);
    }
  }
  Unlock();
  MEM_FREE(data); // nobody waits for it
}

void TextureLoadManager::OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t id) {
  Lock();
  TextureLoadRequest* r = FindTextureRequest(id);
  if (r && r->state == kTexDecoding) {
    if (pixels) {
      r->pixels = pixels;
      r->width = width;
      r->height = height;
      pixels = nullptr;
      r->state.exchange(kTexDecoded);
    } else {
      r->state.exchange(kTexBadImage);
    }
  }
  Unlock();
  if (pixels) Image_FreePixels(pixels);
}

namespace {

void FileLoaded(uint8_t* data, int32_t length, void* user) {
  if (TextureLoadManager* manager = TextureLoadManager_Get())
    manager->OnFileLoaded(data, length, UserToId(user));
  else
    MEM_FREE(data);
}

void ImageDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user, bool) {
  if (TextureLoadManager* manager = TextureLoadManager_Get())
    manager->OnImageDecoded(pixels, width, height, UserToId(user));
  else if (pixels)
    Image_FreePixels(pixels);
}

// The file a texture of the slot's group is kept in, "" when it names none it may read.
std::string TexturePath(const CTexture* slot, int32_t textureIndex) {
  char path[kTexturePathLimit + 64];
  const CTextureGroup* g = TextureGroup_Get(slot->groupIndex);
  if (!g) {
    std::snprintf(path, sizeof path, "texture_%d.kxtex", slot->fileNumber);
  } else if (g->kind == kGroupRuntime) {
    size_t p = 0;
    while (p < g->textures.size() && g->textures[p] != textureIndex)
      ++p;
    std::string name = p < g->fileNames.size() ? g->fileNames[p] : std::string();
    if (!TextureGroup_PathAllowed(name.data(), name.size())) return {};
    return name;
  } else if (!g->directory.empty()) {
    std::snprintf(path, sizeof path, "%s/%s_%d%s", g->directory.c_str(), g->name.c_str(), slot->numberInGroup,
                  g->extension.c_str());
  } else {
    std::snprintf(path, sizeof path, "%s_%d%s", g->name.c_str(), slot->numberInGroup, g->extension.c_str());
  }
  size_t length = std::strlen(path);
  return TextureGroup_PathAllowed(path, length) ? std::string(path, length) : std::string();
}

// The asynchronous decoders in one shape (the flag the Qoif and JPEG forms take is not
// used for textures).
int64_t DecodePng(const uint8_t* d, uint32_t n, ImageDecodeCallback c, void* u) { return PNG_DecodeAsync(d, n, c, u); }
int64_t DecodeQoif(const uint8_t* d, uint32_t n, ImageDecodeCallback c, void* u) {
  return Qoif_DecodeAsync(d, n, c, u, false);
}
int64_t DecodeGif(const uint8_t* d, uint32_t n, ImageDecodeCallback c, void* u) { return GIF_DecodeAsync(d, n, c, u); }
int64_t DecodeJpeg(const uint8_t* d, uint32_t n, ImageDecodeCallback c, void* u) {
  return JPEG_DecodeAsync(d, n, c, u, false);
}

bool ImageIs(const uint8_t* data, int32_t size, const char* magic, size_t length) {
  return size >= int32_t(length) && std::memcmp(data, magic, length) == 0;
}

} // namespace

void TextureLoadManager::PrepareTexture(TextureLoadRequest* r, bool asynchronous) {
  if (r->cancelled) return void(r->state.exchange(kTexCancelled));
  if (!r->slot) return void(r->state.exchange(kTexBadSlot));
  if (r->slot->HasOwnTexture()) return void(r->state.exchange(r->kind == 1 ? kTexUpload : kTexDone));
  r->path = TexturePath(r->slot, r->textureIndex);
  if (r->path.empty()) {
    DebugConsole->Output("Texture %d: its file name is refused\n", r->textureIndex);
    return void(r->state.exchange(kTexNoFile));
  }
  if (File_ExistsInSaveArea(r->path.c_str())) {
    r->data = File_LoadFromSaveArea(r->path.c_str(), &r->size);
  } else if (asynchronous) {
    // The state is set before the job may complete.
    r->state.exchange(kTexReading);
    if (!File_LoadAsync(r->path.c_str(), FileLoaded, IdToUser(r->id))) r->state.exchange(kTexNoFile);
    return;
  } else {
    r->data = File_LoadFromBundle(r->path.c_str(), &r->size);
  }
  if (!r->data) return void(r->state.exchange(kTexNoFile));
  r->state.exchange(asynchronous && r->kind == 1 ? kTexDecode : kTexCreate);
}

void TextureLoadManager::StartDecode(TextureLoadRequest* r) {
  using DecodeFn = int64_t (*)(const uint8_t*, uint32_t, ImageDecodeCallback, void*);
  static const struct {
    const char* magic;
    size_t length;
    int32_t decoder;
    DecodeFn decode;
  } kDecoders[] = {
      {"\x89PNG", 4, 1, DecodePng}, {"fioq", 4, 2, DecodeQoif},        {"2zoq", 4, 2, DecodeQoif},
      {"GIF8", 4, 3, DecodeGif},    {"\xFF\xD8\xFF", 3, 4, DecodeJpeg},
  };
  for (const auto& d : kDecoders)
    if (ImageIs(r->data, r->size, d.magic, d.length)) {
      r->decoder = d.decoder;
      // The state is set before the job may complete; a job that cannot start makes
      // the texture on the main thread instead.
      r->state.exchange(kTexDecoding);
      if (d.decode(r->data, uint32_t(r->size), ImageDecoded, IdToUser(r->id)) < 0)
        r->state.exchange(kTexCreate);
      return;
    }
  if (ImageIs(r->data, r->size, "\x13\xAB\xA1\x5C", 4)) r->decoder = 5;
  r->state.exchange(kTexCreate);
}

void TextureLoadManager::CreateTexture(TextureLoadRequest* r, bool withPixels) {
  if (textureDebug)
    DebugConsole->Output("Loaded texture - %s - %d(%08x)\n", r->path.c_str(), r->size, r->size);
  GRTextureInfo info{};
  GRTexture* t = Texture_DecodeImage(r->data, uint32_t(r->size), &info, kTexFormatRGBA8, false);
  if (t) {
    r->data = nullptr; // the texture keeps its source image
    CTexture* slot = r->slot;
    t->textureIndex = r->textureIndex;
    slot->width = int16_t(info.width), slot->height = int16_t(info.height);
    slot->gpuWidth = int16_t(t->width), slot->gpuHeight = int16_t(t->height);
    slot->invGPUWidth = t->width > 0 ? 1.0f / float(t->width) : 1.0f;
    slot->invGPUHeight = t->height > 0 ? 1.0f / float(t->height) : 1.0f;
    slot->texture = t;
    slot->borrowed = 0;
    if (slot->mipCount != 0) {
      t->flags |= kTexMarkedMips;
      t->mipLimit = slot->mipCount;
    }
    if (withPixels) GR_Texture_UploadPixels(t, r->pixels, r->width, r->height, StageMipMode());
  } else {
    MEM_FREE(r->data);
    r->data = nullptr;
  }
  if (r->pixels) Image_FreePixels(r->pixels);
  r->pixels = nullptr;
  r->state.exchange(withPixels || r->kind != 1 ? kTexDone : kTexUpload);
}

// The checks every state from 3 on makes first; false when they ended the request.
bool TextureLoadManager::FinishTexture(TextureLoadRequest* r) {
  int32_t ended = r->cancelled ? kTexCancelled : !r->slot ? kTexBadSlot : -1;
  if (ended < 0 && r->slot->HasOwnTexture())
    ended = r->kind == 1 && r->state != kTexDecoded ? kTexUpload : kTexDone;
  if (ended < 0 && !r->data) ended = kTexNoFile;
  if (ended < 0) return true;
  MEM_FREE(r->data);
  r->data = nullptr;
  if (r->pixels) Image_FreePixels(r->pixels);
  r->pixels = nullptr;
  r->state.exchange(ended);
  return false;
}

bool TextureLoadManager::StepTextureRequest(TextureLoadRequest* r, bool asynchronous) {
  for (;;) {
    int32_t state = r->state;
    switch (state) {
    case kTexNew:
      r->slot = Texture_GetIfValid(r->textureIndex);
      r->state.exchange(r->slot ? kTexPrepare : kTexBadSlot);
      if (asynchronous) Append(r);
      break;
    case kTexPrepare:
      PrepareTexture(r, asynchronous);
      break;
    case kTexReading:
    case kTexDecoding:
      // Waiting for a job; a synchronous request never starts one.
      return true;
    case kTexDecode:
      if (FinishTexture(r)) StartDecode(r);
      break;
    case kTexCreate:
    case kTexDecoded:
      if (FinishTexture(r)) CreateTexture(r, state == kTexDecoded);
      break;
    case kTexUpload:
      if (r->cancelled) {
        r->state.exchange(kTexCancelled);
        break;
      }
      if (r->slot->HasOwnTexture()) GR_Texture_Prefetch(r->slot->texture, StageMipMode());
      r->state.exchange(kTexDone);
      break;
    case kTexDone:
    case kTexCancelled:
      if (r->slot) TextureGroup_UpdateStateOfTexture(r->textureIndex);
      r->state.exchange(kTexFinished);
      return r->slot != nullptr;
    case kTexFinished:
      return false;
    default: // the failures
      if (r->slot) {
        if (state == kTexNoFile || state == kTexBadImage) r->slot->loadError = -1;
        TextureGroup_UpdateStateOfTexture(r->textureIndex);
      }
      r->state.exchange(kTexFinished);
      return false;
    }
    if (asynchronous) return r->state != kTexFinished;
  }
}

bool TextureLoadManager::StepGroupRequest(GroupLoadRequest* r, bool asynchronous) {
  for (;;) {
    CTextureGroup* g = TextureGroup_Get(r->groupIndex);
    switch (int32_t(r->state)) {
    case kGroupNew:
      if (g) {
        for (int32_t texture : std::vector<int32_t>(g->textures)) {
          if (texture < 0 || texture >= Texture_Count()) continue;
          TextureLoadRequest* t = NewTextureRequest(texture, r->kind);
          StepTextureRequest(t, asynchronous);
          if (!asynchronous) FreeTextureRequest(t);
        }
      }
      r->state.exchange(g ? kGroupWaiting : kGroupMissing);
      if (asynchronous) Append(r);
      break;
    case kGroupWaiting:
      if (r->cancelled)
        r->state.exchange(kGroupCancelled);
      else if (!g)
        r->state.exchange(kGroupMissing);
      else if (g->failed)
        r->state.exchange(kGroupFailed);
      else if (g->loaded && (r->kind == 0 || g->fetched))
        r->state.exchange(kGroupDone);
      // Every texture of a synchronous request has ended: a group they left neither
      // loaded nor failed would otherwise be waited for for ever.
      else if (!asynchronous)
        r->state.exchange(kGroupFailed);
      else
        return true;
      break;
    case kGroupDone:
    case kGroupCancelled:
      r->state.exchange(kGroupFinished);
      return true;
    case kGroupFinished:
      return false;
    default:
      r->state.exchange(kGroupFinished);
      return false;
    }
    if (asynchronous) return true;
  }
}

bool TextureLoadManager::LoadGroup(int32_t group, bool prefetch, bool asynchronous) {
  CTextureGroup* g = TextureGroup_Get(group);
  if (!g) {
    DebugConsole->Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
    return false;
  }
  if (g->kind == kGroupDefault) {
    DebugConsole->Output("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with "
                         "texturegroup_load() - \"%s\" is of type Default\n",
                         g->name.c_str());
    return true;
  }
  if (g->loaded && (!prefetch || g->fetched)) return true;
  if (FindGroupRequest(group, prefetch ? 1 : 0) >= 0) return false;
  GroupLoadRequest* r = NewGroupRequest(group, prefetch ? 1 : 0);
  bool result = StepGroupRequest(r, asynchronous);
  if (asynchronous) return result;
  delete r;
  g = TextureGroup_Get(group);
  return g && g->loaded && (!prefetch || g->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t group) {
  CTextureGroup* g = TextureGroup_Get(group);
  if (!g) {
    DebugConsole->Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
    return false;
  }
  if (g->kind == kGroupDefault) {
    DebugConsole->Output(
        "TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
        g->name.c_str());
    return false;
  }
  CancelGroupRequests(group, true);
  VertexBuilder_Flush();
  for (int32_t texture : g->textures)
    if (Texture_GetIfValid(texture)) Texture_Unload(texture);
  TextureGroup_UpdateState(group);
  return true;
}

void TextureLoadManager::Update() {
  Lock();
  for (TextureLoadRequest* r = m_textureHead; r;) {
    TextureLoadRequest* next = r->next;
    StepTextureRequest(r, true);
    if (r->state == kTexFinished) {
      Unlink(r);
      FreeTextureRequest(r);
    }
    r = next;
  }
  // Sprite load requests are stepped here once sprites bring them.
  for (GroupLoadRequest* r = m_groupHead; r;) {
    GroupLoadRequest* next = r->next;
    StepGroupRequest(r, true);
    if (r->state == kGroupFinished) {
      Unlink(r);
      delete r;
    }
    r = next;
  }
  Unlock();
}

void TextureLoadManager::Clear() {
  Lock();
  while (m_textureHead) {
    TextureLoadRequest* r = m_textureHead;
    Unlink(r);
    FreeTextureRequest(r);
  }
  while (m_groupHead) {
    GroupLoadRequest* r = m_groupHead;
    Unlink(r);
    delete r;
  }
  m_nextTextureId = m_nextGroupId = 0;
  implicitLoading = true;
  textureDebug = false;
  asynchronousLoading = true;
  fallbackSprite = -1;
  Unlock();
}

TextureLoadManager* TextureLoadManager_Get() { return g_manager.load(); }

void TextureLoadManager_Create() {
  if (!g_managerObject) g_managerObject = new TextureLoadManager;
  g_managerObject->Init();
  g_manager.store(g_managerObject);
}

void TextureLoadManager_LeaveLock() {
  if (TextureLoadManager* manager = TextureLoadManager_Get()) manager->Unlock();
}

void TextureLoadManager_Update() {
  if (TextureLoadManager* manager = TextureLoadManager_Get()) manager->Update();
}

void TextureGroups_FreeTable() {
  std::vector<CTextureGroup>().swap(g_groups);
  std::vector<int32_t>().swap(g_freeGroups);
}

void TextureGroups_ResetState() {
  TextureGroups_FreeTable();
  g_manager.store(nullptr);
  if (g_managerObject) g_managerObject->Clear();
}
