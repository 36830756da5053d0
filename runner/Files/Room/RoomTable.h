// The room table: one template CRoom per room index (null for an empty slot), built
// from the ROOM chunk and never run, with the parallel name table and the room order
// of the general-information chunk; plus the run-time table of live copies, one slot
// per index, which the room switch fills and empties. Rooms made at run time
// (room_add, room_duplicate) are appended and never removed. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/DataReader.h"

class CInstance;
class CRoom;

// Empties the room table, the name table and the room order, and returns the GUI
// display settings to their defaults (before the chunks are read).
void Room_Init();
// Takes the room order the general-information chunk gave (its reader bounds the
// list). Always true.
bool Room_LoadOrder(const std::vector<int32_t>& order);
// The ROOM chunk loader of the main pass: builds one template per non-zero entry.
// False, with the reader's message reported, when the chunk's table itself is bad;
// a bad room entry leaves that slot empty (reported) and loading goes on.
bool Room_Load(const GameDataChunk& chunk);
// The start-up sequence's room preparation step: nothing to do. True.
bool Room_Prepare();
// Shut-down: deletes every record of both tables, the names and the order.
void Room_Free();

// Room_Count counts empty slots too; Room_CountExisting only non-null ones.
int32_t Room_Count();
int32_t Room_CountExisting();
bool Room_Exists(int32_t index);
// The template record; null out of range or for an empty slot.
CRoom* Room_GetFromIndex(int32_t index);
// The room's name; "<undefined>" when the room does not exist.
const char* Room_GetName(int32_t index);
// Sets the name of an existing room (the table keeps its own copy); tools and tests.
void Room_SetName(int32_t index, const char* name);
// The lowest index of an existing room named exactly name (case-sensitive); -1 none.
int32_t Room_Find(const char* name);
// Appends the index of every existing room, ascending.
void Room_ListIndices(std::vector<int32_t>* out);

// The room order.
const std::vector<int32_t>& Room_Order();
// The first and last entries of the order; -1 with an empty order.
int32_t Room_First();
int32_t Room_Last();
// The entry after the last occurrence of index in the order (the order's second entry
// when index is not found before the last entry); -1 with fewer than two entries.
int32_t Room_Next(int32_t index);

// room_add: a blank room named "__newroom<index>"; returns its index.
int32_t Room_Add();
// room_duplicate: a copy of the source's settings, layers and instance records (its
// own records); the new index, -1 when the source does not exist.
int32_t Room_Duplicate(int32_t source);
// room_assign: the slot of index takes a copy of source (instances made from the
// records); false when either room does not exist.
bool Room_Assign(int32_t index, int32_t source);

// Whether the game's first room has been entered (room copies and room_instance_add
// list the template's creation order only before). The room switch clears it when the
// game restarts.
extern bool g_FirstRoomEntered;
// Whether room is (a copy of) the first room of the room order.
bool Room_IsFirstInOrder(const CRoom* room);

// The run-time table: live copies, one slot per room index. Room_ResizeRunTime sets
// its length (new slots empty); Room_SetRunTime stores a room the table then owns
// (the previous occupant is not deleted: the caller clears and deletes it first);
// Room_FreeRunTime deletes every live copy and empties the table.
void Room_ResizeRunTime(int32_t count);
int32_t Room_RunTimeCount();
CRoom* Room_GetRunTime(int32_t index);
void Room_SetRunTime(int32_t index, CRoom* room);
void Room_FreeRunTime();

