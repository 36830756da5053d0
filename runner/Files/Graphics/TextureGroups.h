// Texture groups and the texture load manager. Default groups (kind 0) live in the game
// data and are loaded for the whole run; dynamic groups (kind 1) keep their pages in
// files beside the game and load on demand or through LoadGroup, reading files and
// decoding images on job-manager workers and making GPU textures on the main thread,
// one state per request per frame. Job completions find their request by id under
// "TextureLoadMutex"; the table and the slots are touched on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/DataReader.h"

class CMutex;
struct CTexture;

// Status codes of TextureGroup_GetStatus.
constexpr int32_t kGroupStatusMissing = -1, kGroupStatusUnloaded = 0, kGroupStatusLoading = 1,
                  kGroupStatusLoaded = 2, kGroupStatusFetched = 3;
// Group kinds.
constexpr int32_t kGroupDefault = 0, kGroupDynamic = 1, kGroupRuntime = 3;
// The longest file path a texture request may build.
constexpr size_t kTexturePathLimit = 259;

struct CTextureGroup {
  std::string name, directory, extension;
  std::vector<std::string> fileNames; // run-time groups: one per texture ("" for none)
  int32_t kind = kGroupDefault;
  uint8_t inUse = 0, loaded = 0, fetched = 0, failed = 0;
  std::vector<int32_t> textures; // texture indices once remapped (page numbers before)
  // Sprite, font and tileset lists in the game data (count then indices), or null.
  const uint8_t* sprites = nullptr;
  const uint8_t* fonts = nullptr;
  const uint8_t* tilesets = nullptr;
};

// --- Group table -------------------------------------------------------------------
// TGIN: version (above 1 refused), count, record offsets; each record's strings and
// lists are checked against the file. False after a report; the table stays empty.
bool TextureGroups_Load(const GameDataChunk& chunk);
// After the pages are made: page numbers of every texture list become texture indices
// (-1 for a number that names no page).
void TextureGroups_RemapTextures(const std::vector<int32_t>& pageSlots);
// Each group's textures learn their group (and "__KX__" groups mark them internal).
void TextureGroups_AssignTextures();
int32_t TextureGroup_Count();
CTextureGroup* TextureGroup_Get(int32_t index);
CTextureGroup* TextureGroup_FindByName(const char* name, int32_t* index);
CTextureGroup* TextureGroup_FindByTexture(int32_t texture);
CTextureGroup* TextureGroup_Add(int32_t* index);
void TextureGroup_UpdateState(int32_t index);
void TextureGroup_UpdateStateOfTexture(int32_t texture);
int32_t TextureGroup_GetStatus(int32_t index);

// A group or run-time file name that may be read: relative, no ".." step, no NUL
// (length given), at most kTexturePathLimit characters.
bool TextureGroup_PathAllowed(const char* path, size_t length);

// --- Requests and the manager ------------------------------------------------------------
struct TextureLoadRequest {
  int32_t id = -1;
  int32_t textureIndex = -1;
  uint8_t kind = 1; // 1 load and upload, 0 load only
  std::string path;
  uint8_t* data = nullptr; // MemoryManager block
  int32_t size = 0;
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  int32_t decoder = -1;
  std::atomic<int32_t> state{0};
  std::atomic<uint8_t> cancelled{0};
  CTexture* slot = nullptr;
  TextureLoadRequest *next = nullptr, *prev = nullptr;
};

struct GroupLoadRequest {
  int32_t id = -1;
  int32_t groupIndex = -1;
  uint8_t kind = 1; // 1 fetch to the GPU, 0 load only
  std::atomic<int32_t> state{0};
  std::atomic<uint8_t> cancelled{0};
  GroupLoadRequest *next = nullptr, *prev = nullptr;
};

class TextureLoadManager {
public:
  TextureLoadManager();
  ~TextureLoadManager();
  void Init();

  bool LoadGroup(int32_t group, bool prefetch, bool asynchronous);
  bool UnloadGroup(int32_t group);
  void Update();

  bool StepTextureRequest(TextureLoadRequest* request, bool asynchronous);
  bool StepGroupRequest(GroupLoadRequest* request, bool asynchronous);
  int32_t FindGroupRequest(int32_t group, int32_t kind);
  GroupLoadRequest* FindGroupRequestById(int32_t id);
  TextureLoadRequest* FindTextureRequest(int32_t id);
  // A pending texture request of kind 1 for the texture, or null.
  TextureLoadRequest* FindTextureRequestFor(int32_t texture);
  void CancelGroupRequest(GroupLoadRequest* request, bool withTextures);
  void CancelGroupRequests(int32_t group, bool withTextures);
  void CancelTextureRequests(int32_t texture, bool withGroup);

  // Job completions (any thread).
  void OnFileLoaded(uint8_t* data, int32_t size, int32_t id);
  void OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t id);

  // New requests with the next ids (a counter past INT32_MAX starts again at 0).
  TextureLoadRequest* NewTextureRequest(int32_t texture, uint8_t kind);
  GroupLoadRequest* NewGroupRequest(int32_t group, uint8_t kind);
  // Frees a request that is on no list.
  static void FreeTextureRequest(TextureLoadRequest* request);

  void Lock();
  void Unlock();
  // Drops every request (their data freed) and puts the flags back.
  void Clear();

  bool implicitLoading = true;
  bool textureDebug = false;
  bool asynchronousLoading = true;
  int32_t fallbackSprite = -1;
  bool initialised = false;

private:
  void PrepareTexture(TextureLoadRequest* request, bool asynchronous);
  void StartDecode(TextureLoadRequest* request);
  void CreateTexture(TextureLoadRequest* request, bool withPixels);
  bool FinishTexture(TextureLoadRequest* request);
  void Append(TextureLoadRequest* request);
  void Append(GroupLoadRequest* request);
  void Unlink(TextureLoadRequest* request);
  void Unlink(GroupLoadRequest* request);

  TextureLoadRequest *m_textureHead = nullptr, *m_textureTail = nullptr;
  int32_t m_textureCount = 0;
  GroupLoadRequest *m_groupHead = nullptr, *m_groupTail = nullptr;
  int32_t m_groupCount = 0;
  int32_t m_nextTextureId = 0, m_nextGroupId = 0;
  CMutex* m_lock = nullptr;
};

// The runner's manager (made by start-up; null before).
TextureLoadManager* TextureLoadManager_Get();
void TextureLoadManager_Create();
// Scope-exit partner of a lookup under the manager's lock: nothing without a manager.
void TextureLoadManager_LeaveLock();
// The frame's step (the frame driver calls it before drawing).
void TextureLoadManager_Update();

// Empties the group table (the game data it points into is going).
void TextureGroups_FreeTable();
// The group table and the manager's requests and flags as a fresh process has them
// (the manager object and its lock stay: job completions may still look them up).
void TextureGroups_ResetState();
