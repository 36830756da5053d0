// Room changes between frames, the carried persistent instances and the end of the
// game. One pending request (-1 none, a room index, -100 end, -200 restart, -400 end
// after an error) is acted on by the frame driver after the frame. Entering a room
// makes its live copy from the template (or takes back the kept copy of a persistent
// room); leaving it carries persistent and UI-layer instances to the next room and
// keeps or frees the live copy. Main thread only.
#pragma once

#include <cstdint>

#include "Code/Script.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"

class CInstance;
class CRoom;
struct RValue;

// The current room's index (-1 with no current room).
extern int32_t g_CurrentRoomIndex;
// Set when StartRoom has finished entering a room; cleared when a room is left.
extern bool g_RoomStarted;

// Asks for a room (room_goto and its family). Once the game is ending the request is
// refused with "Unable to change room when exiting the game". An index that names no
// room is reported ("Unexisting room number: <index>") and ends the game (-400); a
// script that catches that report leaves the request as it was before the call.
void Room_RequestChange(int32_t index);
// The entry before the first occurrence of index in the room order (looking from its
// second entry); the order's second-to-last entry when index is not found there; -1
// with fewer than two entries.
int32_t Room_Previous(int32_t index);
// Room_RequestChange of the room after / before the current one in the room order; in
// the last / first room "Moving to next room after the last room." / "Moving to
// previous room before the first room." is reported and the game ends (-400).
void Room_GotoNext();
void Room_GotoPrevious();

// Asks for the restart of the game (-200).
void Game_RequestRestart();
// Runs the game-end scripts (g_GameEndScripts, the HMEN chunk's list) once, with the
// global object as self and other (a second call while they run returns at once), and
// asks for the end of the game (-100).
void Game_RunEndScripts();
// game_end: with an argument, the exit code becomes it; runs the end scripts and
// prints "###game_end###<code>".
void Game_End(int32_t argc, const RValue* args);
// What a restart runs after the game ended: StartGame restarting, installed by the
// start-up wiring. Without one the first room of the order is entered again.
using GameRestartHook = void (*)();
void Game_SetRestartHook(GameRestartHook hook);
// Where the notices for the debugger link go ("Game restarted", "Room switch from
// <room> to <room>", kind 2) until the link itself takes them; null drops them.
using DebuggerMessageHook = void (*)(int32_t kind, const char* text);
void Room_SetDebuggerMessageHook(DebuggerMessageHook hook);
// Hands a notice to that hook (nothing without one).
void DebuggerLink_Message(int32_t kind, const char* text);

// Acts on the pending request after a frame; true when the game must stop running
// (g_Running is then cleared).
bool HandleRoomChangeRequest();
// Leaves the current room and enters another (a request for a room that does not
// exist is dropped: the game stays where it is).
void SwitchRoom(int32_t index);
// Enters the room: a new live copy with its instances' pre-create and create events,
// game start (first room), the room's creation code and room start; a persistent room
// entered again is taken back as it was left and runs room start only.
void StartRoom(int32_t index, bool firstRoom);
// Leaves the current room: room end (and game end and the persistent instances' clean
// up when the game is ending) events, carried instances collected, then the live copy
// is kept (persistent room, its instances out of the runner's lists) or freed.
void EndRoom(bool gameEnding);
// Ends the game: UI layers reset, the room left as the game ends, every live copy
// freed, the game's run-time state released.
void EndGame();

// The instances carried from the room being left to the next: persistent ones (when
// includePersistent) that are alive, and every instance on a UI layer. A persistent
// room hands them over; the room's destroyed instances are removed. The carried list
// and placing it in the next room are the room record's (Room/Room.h).
void Persistent_CollectFromRoom(bool includePersistent);
// The rooms and everything they hold go (carried instances, live rooms, the room table,
// layers let go of), without room or game-end events; no room is current, none entered,
// no change pending, no restart hook. Instances go to the collector.
void RoomSwitch_ResetState();

// Applies the activation-change set to the current room now and empties it.
void Room_ApplyPendingActivations();
