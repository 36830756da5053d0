// The room table, its name table and the room order, the ROOM chunk loader, the
// run-time room table, and the room editing behind room_add, room_duplicate and
// room_assign. Templates are owned here from loading to Room_Free (or Room_Init for
// another file); the run-time table owns the live copies the room switch stores.
#include "Room/RoomTable.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "Code/Exception.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Room/Room.h"

bool g_FirstRoomEntered = false;

namespace {

// The name of a room made at run time ("__newroom" and its index).
constexpr const char* kNewRoomName = "__newroom%d";

struct RoomTable {
  std::vector<CRoom*> rooms; // owning; null for an empty slot
  std::vector<char*> names;  // owned copies (memory manager), parallel to rooms
  std::vector<int32_t> order;
  std::vector<CRoom*> runTime; // owning; live copies
  // Templates room_assign replaced: rooms made from them may still share their
  // records, entry and code, so they are deleted only with the whole table.
  std::vector<CRoom*> retired;
};
RoomTable g_table;

constexpr auto CopyName = MemoryManager_StrDup;

void SetNameAt(size_t index, const char* name) {
  MEM_FREE(g_table.names[index]);
  g_table.names[index] = CopyName(name);
}

// The GUI display settings a new game starts with (display_set_gui_size and its
// family). The display module that keeps them is not part of this runner yet.
void RoomDisplay_ResetGui() {}

void FreeRooms(std::vector<CRoom*>* rooms) {
  // Each deletion clears the room (Clean Up for what it still holds); a room leaves
  // the table first, so code its clean-up runs never finds a deleted room there.
  while (!rooms->empty()) {
    CRoom* room = rooms->back();
    rooms->pop_back();
    delete room;
  }
}

// Takes the template at index out of the table; it is kept aside until the table is
// emptied, since rooms copied from it share its records, entry and code records.
void RetireTemplate(size_t index) {
  if (CRoom* old = g_table.rooms[index]) g_table.retired.push_back(old);
  g_table.rooms[index] = nullptr;
}

// A new slot at the end of both tables, named for a room made at run time.
int32_t AppendSlot(CRoom* room) {
  int32_t index = int32_t(g_table.names.size());
  char name[128];
  std::snprintf(name, sizeof name, kNewRoomName, index);
  g_table.names.push_back(CopyName(name));
  g_table.rooms.resize(g_table.names.size(), nullptr);
  g_table.rooms[size_t(index)] = room;
  return index;
}

} // namespace

// ---------------------------------------------------------------------------
// Loading and freeing

namespace {

void DropAllTemplates() {
  FreeRooms(&g_table.rooms);
  FreeRooms(&g_table.retired);
  for (char*& name : g_table.names)
    MEM_FREE(name);
  g_table.names.clear();
}

} // namespace

void Room_Init() {
  DropAllTemplates();
  g_table.order.clear();
  g_FirstRoomEntered = false;
  RoomDisplay_ResetGui();
}

bool Room_LoadOrder(const std::vector<int32_t>& order) {
  g_table.order = order;
  return true;
}

bool Room_Load(const GameDataChunk& chunk) {
  DropAllTemplates(); // the order came with the general information: it stays
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  uint32_t table = reader.Position();
  g_table.rooms.assign(count, nullptr);
  g_table.names.assign(count, nullptr);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t entry = reader.U32At(table + 4 * i);
    if (entry == 0) continue; // an empty slot
    CRoom* room = new CRoom();
    g_table.rooms[i] = room;
    if (room->LoadFromChunk(reader, chunk, entry)) g_table.names[i] = CopyName(room->m_name);
  }
  // Room copies below the cameras the data's views made belong to the data.
  g_CameraManager.MarkSearchStart();
  if (reader.Ok()) return true;
  // Bad data leaves no rooms rather than a table that is partly built.
  DropAllTemplates();
  Error_ReportText(reader.Error());
  return false;
}

bool Room_Prepare() { return true; }

void Room_Free() {
  Room_FreeRunTime();
  Room_Init();
}

// ---------------------------------------------------------------------------
// Look-ups

int32_t Room_Count() { return int32_t(g_table.rooms.size()); }

int32_t Room_CountExisting() {
  int32_t count = 0;
  for (CRoom* room : g_table.rooms)
    if (room) ++count;
  return count;
}

bool Room_Exists(int32_t index) {
  return index >= 0 && index < Room_Count() && g_table.rooms[size_t(index)] != nullptr;
}

CRoom* Room_GetFromIndex(int32_t index) {
  return index >= 0 && index < Room_Count() ? g_table.rooms[size_t(index)] : nullptr;
}

const char* Room_GetName(int32_t index) {
  if (!Room_Exists(index)) return "<undefined>";
  const char* name = g_table.names[size_t(index)];
  return name ? name : "";
}

void Room_SetName(int32_t index, const char* name) {
  if (!Room_Exists(index)) return;
  SetNameAt(size_t(index), name);
  CRoom* room = g_table.rooms[size_t(index)];
  MEM_FREE(room->m_name);
  room->m_name = CopyName(name);
}

int32_t Room_Find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < Room_Count(); ++i) {
    const char* own = g_table.names[size_t(i)];
    if (g_table.rooms[size_t(i)] && own && std::strcmp(own, name) == 0) return i;
  }
  return -1;
}

void Room_ListIndices(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < Room_Count(); ++i)
    if (g_table.rooms[size_t(i)]) out->push_back(i);
}

const std::vector<int32_t>& Room_Order() { return g_table.order; }

int32_t Room_First() { return g_table.order.empty() ? -1 : g_table.order.front(); }

int32_t Room_Last() { return g_table.order.empty() ? -1 : g_table.order.back(); }

int32_t Room_Next(int32_t index) {
  const std::vector<int32_t>& order = g_table.order;
  if (order.size() < 2) return -1;
  for (size_t i = order.size() - 1; i-- > 0;)
    if (order[i] == index) return order[i + 1];
  return order[1];
}

bool Room_IsFirstInOrder(const CRoom* room) {
  CRoom* first = Room_GetFromIndex(Room_First());
  return room && first && (room == first || (room->m_entry && room->m_entry == first->m_entry));
}

// ---------------------------------------------------------------------------
// Rooms made at run time

int32_t Room_Add() {
  CRoom* room = new CRoom();
  room->MakeBlankEntry(30);
  int32_t index = AppendSlot(room);
  room->m_name = CopyName(g_table.names[size_t(index)]);
  return index;
}

int32_t Room_Duplicate(int32_t source) {
  if (!Room_Exists(source)) return -1;
  CRoom* room = new CRoom();
  room->m_madeAtRunTime = true;
  room->CopyFrom(g_table.rooms[size_t(source)], false, false);
  int32_t index = AppendSlot(room);
  room->m_name = CopyName(g_table.names[size_t(index)]);
  return index;
}

bool Room_Assign(int32_t index, int32_t source) {
  if (!Room_Exists(index) || !Room_Exists(source)) return false;
  if (index == source) return true;
  CRoom* room = new CRoom();
  // The template keeps the source's records: the instances are made from them when
  // the room is entered, never in a template that is not being played.
  room->CopyFrom(g_table.rooms[size_t(source)], false, false);
  room->m_name = CopyName(g_table.names[size_t(index)]);
  RetireTemplate(size_t(index));
  g_table.rooms[size_t(index)] = room;
  return true;
}

// ---------------------------------------------------------------------------
// The run-time table

void Room_ResizeRunTime(int32_t count) {
  if (count < 0) count = 0;
  // Slots cut off would lose their rooms: they are deleted.
  while (int32_t(g_table.runTime.size()) > count) {
    delete g_table.runTime.back();
    g_table.runTime.pop_back();
  }
  g_table.runTime.resize(size_t(count), nullptr);
}

int32_t Room_RunTimeCount() { return int32_t(g_table.runTime.size()); }

CRoom* Room_GetRunTime(int32_t index) {
  return index >= 0 && index < Room_RunTimeCount() ? g_table.runTime[size_t(index)] : nullptr;
}

void Room_SetRunTime(int32_t index, CRoom* room) {
  assert(index >= 0);
  if (index >= Room_RunTimeCount()) g_table.runTime.resize(size_t(index) + 1, nullptr);
  g_table.runTime[size_t(index)] = room;
}

void Room_FreeRunTime() { FreeRooms(&g_table.runTime); }
