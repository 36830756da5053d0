// The "Game.." family: the game-control built-ins (rooms and the end of the game) so
// far; instance creation, activation and the collision built-ins join this table.
#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Function/Function_Init.h"
#include "Run/RoomSwitch.h"

namespace {

void RoomGoto(const BuiltinCall& call) {
  Room_RequestChange(Arg_GetRefIndex(call.args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false));
}

void GameEnd(const BuiltinCall& call) { Game_End(call.argc, call.args); }

const BuiltinReg kGameBuiltins[] = {
    {"room_goto", 1, Builtin<&RoomGoto>},
    {"game_end", -1, Builtin<&GameEnd>},
};

} // namespace

void Function_Game_Init() { Function_AddTable(kGameBuiltins); }
