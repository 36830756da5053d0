// Input through the whole frame loop: the frame's input update runs before the step,
// so a key the Step event of one frame presses reaches the keyboard group of the next
// frame; holding it runs its Keyboard event every frame and its press and release
// events once.
#include <gtest/gtest.h>

#include <string>

#include "Code/GameScript.h"
#include "GameRunFixture.h"
#include "IO/WindowInput.h"
#include "Runner/StartRunner.h"
#include "datawriter/DataWriter.h"

namespace {
int32_t g_frame = 0;
std::string g_events;
} // namespace

RIL_FUNC(game_end);

RIL_EVENT(obj_in_game, Keyboard, 65) { g_events += std::to_string(g_frame + 1) + ":key "; }
RIL_EVENT(obj_in_game, KeyPress, 65) { g_events += std::to_string(g_frame + 1) + ":press "; }
RIL_EVENT(obj_in_game, KeyRelease, 65) { g_events += std::to_string(g_frame + 1) + ":release "; }
RIL_EVENT(obj_in_game, Step, 0) {
  Line(1);
  switch (++g_frame) {
  case 1:
    IO_WindowKeyDown('A', false);
    break;
  case 3:
    IO_WindowKeyUp('A');
    break;
  case 5:
    Call(f_game_end);
    break;
  }
}

namespace {

TEST(InputGame, AKeyHeldOverFramesRunsItsEventsInTheNextFrames) {
  g_frame = 0;
  g_events.clear();
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  gen8.gameSpeed = 240.0f;
  DataWriter::FormWriter file;
  DataWriter::BuildGEN8(file, gen8);
  DataWriter::ObjectDef object;
  object.name = "obj_in_game";
  object.events = {DataWriter::EventDef{5, 65, runtest::NativeIndex("ril_Object_obj_in_game_Keyboard_65")},
                   DataWriter::EventDef{9, 65, runtest::NativeIndex("ril_Object_obj_in_game_KeyPress_65")},
                   DataWriter::EventDef{10, 65, runtest::NativeIndex("ril_Object_obj_in_game_KeyRelease_65")},
                   DataWriter::EventDef{3, 0, runtest::NativeIndex("ril_Object_obj_in_game_Step_0")}};
  DataWriter::BuildOBJT(file, {object}, gen8.version);
  DataWriter::RoomDef room;
  room.name = "rm_in_game";
  room.instances.push_back(DataWriter::RoomInstanceDef{});
  DataWriter::BuildROOM(file, {room});
  runtest::GameRun run = runtest::RunGameFile(__FILE__, file.Build());

  runtest::ExpectEndedByGameEnd(run);
  EXPECT_EQ(g_events, "2:key 2:press 3:key 4:release ");
}

} // namespace
