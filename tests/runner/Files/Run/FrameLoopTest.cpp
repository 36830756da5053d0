// The frame loop end to end, in process: a game file from the data writer with one
// object whose Create and Step events are native functions, started by the start-up
// sequence and run by the main loop until its Step calls game_end at frame 10. Create
// runs once, Step every frame, and the end prints "###game_end###0".
#include <gtest/gtest.h>

#include <string>

#include "Code/GameScript.h"
#include "GameRunFixture.h"
#include "Run/RoomSwitch.h"
#include "Runner/StartRunner.h"
#include "datawriter/DataWriter.h"

namespace {
int32_t g_creates = 0;
int32_t g_steps = 0;
} // namespace

RIL_FUNC(game_end);

RIL_EVENT(obj_fr_e2e, Create, 0) {
  Line(1);
  ++g_creates;
}
RIL_EVENT(obj_fr_e2e, Step, 0) {
  Line(1);
  if (++g_steps == 10) Call(f_game_end);
}

namespace {

TEST(FrameLoop, GameEndsFromItsStepEventAtFrameTen) {
  g_creates = g_steps = 0;
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  gen8.gameSpeed = 240.0f; // ten frames in a short time
  DataWriter::RoomDef room;
  room.name = "rm_e2e";
  room.instances.push_back(DataWriter::RoomInstanceDef{});
  runtest::GameRun run = runtest::RunGameFile(__FILE__, runtest::OneObjectGame("obj_fr_e2e", gen8, {room}),
                                              StartupHooks{}, [] { EXPECT_EQ(g_creates, 1); });

  runtest::ExpectEndedByGameEnd(run);
  EXPECT_EQ(g_creates, 1);
  EXPECT_EQ(g_steps, 10);
  EXPECT_EQ(run.frameCount, 9) << "the tenth frame ends in the room change";
}

} // namespace
