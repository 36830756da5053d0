// The saved-game record and the load queue. A load reads the whole record first: the
// general fields, the globals section, the cameras, every room into a fresh room
// record, and the virtual keys. Only when all of it is sound, and the saved current
// room is among the rooms read, is the running game replaced.
#include "Run/SaveGame.h"
#include "Run/RoomDraw.h"

#include <memory>
#include <string>
#include <vector>

#include "Base/GameHeader.h"
#include "Buffer/Buffer.h"
#include "Buffer/BufferTable.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "Object/CollisionTree.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/SavedGlobals.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Run/FrameDriver.h"
#include "Run/RoomSwitch.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

constexpr int32_t kFormatMark = 854;
constexpr int32_t kFileBufferSize = 131072;
constexpr size_t kVirtualKeyBytes = 2 * 2 + 9 * 4;

int32_t g_queuedLoad = -1;      // the buffer to restore at the next frame
int32_t g_ownedLoadBuffer = -1; // the buffer a file load made; set while one is queued

// Fields 1 to 18 of the record.
struct GeneralState {
  int32_t gameId = 0;
  int32_t room = -1;
  int32_t pendingRoom = -1;
  int32_t transitionKind = 0;
  int32_t score = 0;
  bool showScore = true, showScoreSet = false;
  std::string captionScore;
  int32_t lives = 0;
  bool showLives = false;
  std::string captionLives;
  double health = 0;
  bool showHealth = false;
  std::string captionHealth;
  int32_t cursorSprite = -1;
  int32_t frameCount = 0;
  bool drawEnabled = true;
};

std::string TextOf(const RValue& value) {
  const char* text = Value_CStringOrNull(&value);
  return text ? text : "";
}

void WriteGeneral(IBuffer* b) {
  const ScoreState& s = g_ScoreState;
  b->WriteS32(kFormatMark);
  b->WriteS32(int32_t(g_GameHeader.gameId[0]));
  b->WriteS32(g_CurrentRoomIndex);
  b->WriteS32(g_PendingRoomChange);
  b->WriteS32(s.transitionKind);
  b->WriteS32(s.score);
  b->WriteS32(s.showScore);
  b->WriteS32(s.showScoreSetByGame);
  b->WriteCString(TextOf(s.captionScore).c_str());
  b->WriteS32(s.lives);
  b->WriteS32(s.showLives);
  b->WriteCString(TextOf(s.captionLives).c_str());
  b->WriteF64(s.health);
  b->WriteS32(s.showHealth);
  b->WriteCString(TextOf(s.captionHealth).c_str());
  b->WriteS32(s.cursorSprite);
  b->WriteS32(int32_t(g_FrameTiming.frameCount));
  b->WriteS32(g_FrameTiming.drawEnabled);
}

bool ReadGeneral(IBuffer* b, GeneralState* g) {
  if (b->ReadS32() != kFormatMark) return false;
  g->gameId = b->ReadS32();
  g->room = b->ReadS32();
  g->pendingRoom = b->ReadS32();
  g->transitionKind = b->ReadS32();
  g->score = b->ReadS32();
  g->showScore = b->ReadS32() != 0;
  g->showScoreSet = b->ReadS32() != 0;
  g->captionScore = b->ReadCString();
  g->lives = b->ReadS32();
  g->showLives = b->ReadS32() != 0;
  g->captionLives = b->ReadCString();
  g->health = b->ReadF64();
  g->showHealth = b->ReadS32() != 0;
  g->captionHealth = b->ReadCString();
  g->cursorSprite = b->ReadS32();
  g->frameCount = b->ReadS32();
  g->drawEnabled = b->ReadS32() != 0;
  return !b->Overrun();
}

void ApplyGeneral(const GeneralState& g) {
  ScoreState& s = g_ScoreState;
  g_GameHeader.gameId[0] = uint32_t(g.gameId);
  g_PendingRoomChange = g.pendingRoom;
  s.transitionKind = g.transitionKind;
  s.score = g.score;
  s.showScore = g.showScore;
  s.showScoreSetByGame = g.showScoreSet;
  s.captionScore = RValue(g.captionScore.c_str());
  s.lives = g.lives;
  s.showLives = g.showLives;
  s.captionLives = RValue(g.captionLives.c_str());
  s.health = g.health;
  s.showHealth = g.showHealth;
  s.captionHealth = RValue(g.captionHealth.c_str());
  s.cursorSprite = g.cursorSprite;
  g_FrameTiming.frameCount = g.frameCount;
  g_FrameTiming.drawEnabled = g.drawEnabled;
}

// A block's count as read, sound only when its items can all lie in what is left, so
// a bad count is caught before anything is read or allocated for it.
bool CountFits(IBuffer* b, int32_t count, size_t itemBytes) {
  return !b->Overrun() && count >= 0 && size_t(count) * itemBytes <= b->Remaining();
}

// Virtual keys: none exist yet; a saved block's keys are skipped.
void WriteVirtualKeys(IBuffer* b) {
  b->WriteS32(kFormatMark);
  b->WriteS32(0);
}
bool ReadVirtualKeys(IBuffer* b) {
  if (b->ReadS32() != kFormatMark) return false;
  int32_t count = b->ReadS32();
  if (!CountFits(b, count, kVirtualKeyBytes)) return false;
  for (size_t skip = size_t(count) * kVirtualKeyBytes; skip >= 4; skip -= 4)
    b->ReadS32();
  return !b->Overrun();
}

void WriteGame(IBuffer* b) {
  WriteGeneral(b);
  Globals_SaveToBuffer(b);
  g_CameraManager.Serialise(b);
  int32_t rooms = Room_RunTimeCount();
  b->WriteS32(rooms);
  b->WriteS32(g_InstanceCounter);
  b->WriteS32(g_GameHeader.secondIdCounter);
  for (int32_t i = 0; i < rooms; ++i) {
    CRoom* room = Room_GetRunTime(i);
    b->WriteS32(room ? 1 : 0);
    if (room) room->WriteState(b);
  }
  WriteVirtualKeys(b);
}

// A room read from a record that is not (yet) the running game's: its instances leave
// the keep-alive container for the collector, without events, when it is dropped.
void DropUnused(CRoom* room) {
  if (!room) return;
  for (RoomInstanceList* list : {&room->m_active, &room->m_deactivated}) {
    for (CInstance* instance = list->head; instance;) {
      CInstance* next = instance->m_roomNext;
      instance->m_roomNext = instance->m_roomPrevious = nullptr;
      if (g_GCEnabled) ObjectContainer_Remove(instance);
      instance = next;
    }
    *list = RoomInstanceList{};
  }
  delete room;
}

struct ReadRooms {
  std::vector<CRoom*> rooms; // by room index; null where the record has no state
  int32_t instanceCounter = 0;
  int32_t secondCounter = 0;
  ~ReadRooms() {
    for (CRoom* room : rooms)
      DropUnused(room);
  }
};

bool ReadRoomStates(IBuffer* b, ReadRooms* read) {
  int32_t count = b->ReadS32();
  read->instanceCounter = b->ReadS32();
  read->secondCounter = b->ReadS32();
  if (!CountFits(b, count, 4)) return false;
  read->rooms.assign(size_t(count), nullptr);
  for (CRoom*& room : read->rooms) {
    int32_t present = b->ReadS32();
    if (b->Overrun()) return false;
    if (!present) continue;
    room = new CRoom();
    if (!room->ReadState(b)) return false;
  }
  return true;
}

// Replaces the running rooms by those read; the saved current room becomes current.
void ApplyRooms(ReadRooms* read, int32_t currentIndex) {
  if (CRoom* current = Run_Room) {
    Persistent_CollectFromRoom(false);
    current->FreeInstances(true);
    current->FreeDeactivatedInstances(true);
  }
  Room_SetCurrent(nullptr);
  g_InstanceCounter = read->instanceCounter;
  g_GameHeader.secondIdCounter = read->secondCounter;
  int32_t count = int32_t(read->rooms.size());
  for (int32_t i = 0; i < Room_RunTimeCount(); ++i)
    if (CRoom* old = Room_GetRunTime(i)) {
      Room_SetRunTime(i, nullptr);
      old->Clear();
      delete old;
    }
  // The saved current room holds its UI layers as saved: the parked ones (the old
  // current room's among them) would come back beside them under the same ids.
  Layer_FreeDetached();
  Room_ResizeRunTime(count);
  for (int32_t i = 0; i < count; ++i) {
    Room_SetRunTime(i, read->rooms[size_t(i)]);
    read->rooms[size_t(i)] = nullptr; // the table owns it now
  }
  CRoom* room = Room_GetRunTime(currentIndex);
  g_CurrentRoomIndex = currentIndex;
  Room_SetCurrent(room);
  g_CameraManager.UpdateViewCameras(); // the restored room's views name restored cameras
  room->EnterRestoredState();
  Layer_AttachUILayers(room);
  Persistent_PlaceInRoom();
  CollisionTree_Rebuild(false);
  Room_SizeDisplay(); // the loaded room's drawing area, as at room start
}

// Reads the whole record, then applies it; false with nothing changed when any part
// is unsound.
bool RestoreFrom(IBuffer* b, bool fromFile) {
  (void)fromFile; // file and buffer loads restore alike: objects are never restored
  GeneralState general;
  SavedGlobalsSection globals;
  ReadRooms rooms;
  if (!ReadGeneral(b, &general)) return false;
  if (!Globals_ReadSection(b, &globals)) return false;
  // The cameras are checked here and read again once the rest has proved sound.
  int32_t cameras = b->Position();
  if (!CCameraManager::CheckSerialised(b) || !ReadRoomStates(b, &rooms) || !ReadVirtualKeys(b)) return false;
  int32_t current = general.room;
  if (current < 0 || current >= int32_t(rooms.rooms.size()) || !rooms.rooms[size_t(current)]) return false;

  int32_t end = b->Position();
  ApplyGeneral(general);
  Globals_ApplySection(globals);
  b->Seek(eBuffer_SeekStart, cameras);
  g_CameraManager.Deserialise(b);
  b->Seek(eBuffer_SeekStart, end);
  ApplyRooms(&rooms, current);
  return true;
}

// A file load is still queued: a second load is refused until it has run.
bool LoadAlreadyQueued() {
  if (g_ownedLoadBuffer == -1) return false;
  DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
  return true;
}

void DeleteOwnedBuffer() {
  if (g_ownedLoadBuffer >= 0) Buffer_Delete(g_ownedLoadBuffer);
  g_ownedLoadBuffer = -1;
}

} // namespace

void SaveGame_SaveFile(const char* fileName) {
  int32_t index = Buffer_Create(kFileBufferSize, eBuffer_Grow, 1);
  IBuffer* buffer = index >= 0 ? Buffer_Get(index) : nullptr;
  if (!buffer) return;
  WriteGame(buffer);
  if (!File_SaveToSaveArea(fileName, buffer->Data(), buffer->Position()))
    DebugConsole->Output("WARNING: Game save failed, %s could not be written\n", fileName ? fileName : "");
  Buffer_Delete(index);
}

bool SaveGame_SaveBuffer(int32_t bufferIndex) {
  IBuffer* buffer = Buffer_Get(bufferIndex);
  if (!buffer) return false;
  WriteGame(buffer);
  return true;
}

void SaveGame_LoadFile(const char* fileName) {
  if (!fileName) {
    DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
    return;
  }
  std::string path = File_ExistsInSaveArea(fileName) ? File_SaveAreaPath(fileName)
                     : File_ExistsInBundle(fileName) ? File_BundlePath(fileName)
                                                     : std::string();
  int32_t length = 0;
  uint8_t* data = path.empty() ? nullptr : File_LoadWhole(path.c_str(), &length);
  if (!data) {
    // A name found nowhere has no resolved path: the warning names it as given.
    DebugConsole->Output("WARNING: Game load failed, %s not found\n", path.empty() ? fileName : path.c_str());
    return;
  }
  int32_t index = Buffer_Create(length > 0 ? length : 1, eBuffer_Grow, 1);
  IBuffer* buffer = index >= 0 ? Buffer_Get(index) : nullptr;
  if (buffer) {
    buffer->WriteBytes(data, 1, length);
    buffer->Seek(eBuffer_SeekStart, 0);
  }
  MemoryManager::Free(data);
  if (!buffer) return;
  if (LoadAlreadyQueued()) {
    Buffer_Delete(index);
    return;
  }
  g_queuedLoad = index;
  g_ownedLoadBuffer = index;
}

bool SaveGame_LoadBuffer(int32_t bufferIndex) {
  if (LoadAlreadyQueued()) return false;
  if (!Buffer_Get(bufferIndex)) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
    return false;
  }
  g_queuedLoad = bufferIndex;
  return true;
}

bool SaveGame_RunQueued() {
  if (g_queuedLoad < 0) return false;
  IBuffer* buffer = Buffer_Get(g_queuedLoad);
  bool fromFile = g_ownedLoadBuffer >= 0;
  g_queuedLoad = -1;
  // The owned buffer goes whatever happens, reports that throw included.
  struct OwnedBuffer {
    ~OwnedBuffer() { DeleteOwnedBuffer(); }
  } owned;
  if (!buffer) return false;
  if (buffer->Position() != 0) buffer->Seek(eBuffer_SeekStart, 0);
  return RestoreFrom(buffer, fromFile);
}

void SaveGame_ResetState() {
  g_queuedLoad = -1;
  g_ownedLoadBuffer = -1;
}
