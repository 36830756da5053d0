// Room changes between frames and the end of the game, first form: one pending
// request (-1 none, a room index, -100 end, -200 restart, -400 end after an error),
// acted on by the frame driver after the frame. StartRoom enters a room from its
// record: the room's instances are made in creation order and get their pre-create
// and create events, then game start (first room), the room's creation code and room
// start. Persistent rooms and carried instances come with the full room table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Room/Room.h"

class CRoom;
struct RValue;

// Room change request codes (g_PendingRoomChange, Code/Script.h).
constexpr int32_t kRoomChangeNone = -1;
constexpr int32_t kRoomChangeEndGame = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoad = -300;
constexpr int32_t kRoomChangeEndAfterError = -400;

// A room as the game data describes it (what the room table will load from ROOM).
struct RoomRecord {
  bool exists = true; // false: an empty slot of the room table (counted, never entered)
  std::string name;
  int32_t width = 640;
  int32_t height = 480;
  int32_t speed = 60; // frames per second; 0 or less leaves the game clock's speed
  bool persistent = false;
  int32_t creationCode = -1;
  std::vector<RoomInstanceRecord> instances; // in creation order
};

// The room records and the room order (empty order: index order). Replaces what was
// set before; records hold their code records until cleared.
void RoomRecords_Set(std::vector<RoomRecord> rooms, std::vector<int32_t> order);
void RoomRecords_Clear();
// Room_Count counts empty slots too; Room_Exists is false for them.
int32_t Room_Count();
bool Room_Exists(int32_t index);
// The room's name, null when there is no such room.
const char* Room_GetName(int32_t index);
// The first room of the room order; -1 with no rooms.
int32_t Room_First();

// The current room's index (-1 before the first room) and whether it is persistent.
extern int32_t g_CurrentRoomIndex;
bool Room_CurrentIsPersistent();
// Makes a run-time room current (Run_Room).
void Room_SetCurrent(CRoom* room);

// Asks for a room (room_goto and its family). Ignored with a message once the game is
// ending; an index that names no room is reported and the game ends (-400).
void Room_RequestChange(int32_t index);
// The room after / before the index in the room order (empty slots skipped); -1 when
// the index is not in the order or is its last / first room.
int32_t Room_Next(int32_t index);
int32_t Room_Previous(int32_t index);
// Room_RequestChange of the room after / before the current one; past either end of
// the order "Moving to next room after the last room." / "Moving to previous room
// before the first room." is reported and the game ends (-400).
void Room_GotoNext();
void Room_GotoPrevious();
// Asks for the restart of the game (-200), printing "Game restarted".
void Game_Restart();
// Runs the game-end scripts (g_GameEndScripts, the HMEN chunk's list) once, with the
// global object as self and other (a second call while they run returns at once), and
// asks for the end of the game (-100).
void Game_RunEndScripts();
// game_end: with an argument, the exit code becomes it; runs the end scripts and
// prints "###game_end###<code>".
void Game_End(int32_t argc, const RValue* args);
// Hook the restart request runs (StartGame restarting, owned by the start-up code).
using GameRestartHook = void (*)();
void Game_SetRestartHook(GameRestartHook hook);

// Acts on the pending request after a frame; true when the game must stop running
// (it also clears g_Running then).
bool HandleRoomChangeRequest();
// Leaves the current room and enters another.
void SwitchRoom(int32_t index);
// Enters the room (first: the game's first room, which also runs game start).
void StartRoom(int32_t index, bool firstRoom);
// Leaves the current room: room end (and game end when the game is ending) events,
// then the room is freed.
void EndRoom(bool gameEnding);
// Ends the game: the current room is left with the game-end events and freed.
void EndGame();
