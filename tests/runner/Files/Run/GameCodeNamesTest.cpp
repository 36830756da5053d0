// Names the game code declares are bound when the game loads, and one that binds to
// nothing fails the load with every such name in the report, instead of failing only
// when the line using it runs. This file is its own small game: a misspelt built-in,
// a misspelt asset and a script that isn't in the file, beside names that do bind.
#include <gtest/gtest.h>

#include <string>

#include "Code/GameScript.h"
#include "GameRunFixture.h"
#include "datawriter/DataWriter.h"

RIL_FUNC(instance_destroy);
RIL_FUNC(instance_destory);
RIL_VAR(names_hp);
RIL_ASSET(obj_names_wall);
RIL_ASSET(obj_names_wal);
RIL_ASSET(scr_names_missing);

namespace {
int32_t g_creates = 0;
}

RIL_EVENT(obj_names_wall, Create, 0) { ++g_creates; }

namespace {

TEST(GameCodeNames, AMisspeltNameFailsTheLoadNamingIt) {
  g_creates = 0;
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  DataWriter::RoomDef room;
  room.name = "rm_names";
  room.instances.push_back(DataWriter::RoomInstanceDef{});
  DataWriter::FormWriter file;
  DataWriter::BuildGEN8(file, gen8);
  DataWriter::ObjectDef wall;
  wall.name = "obj_names_wall";
  wall.events = {DataWriter::EventDef{0, 0, runtest::NativeIndex("ril_Object_obj_names_wall_Create_0")}};
  DataWriter::BuildOBJT(file, {wall}, gen8.version);
  DataWriter::BuildROOM(file, {room});

  runtest::GameRun run = runtest::RunGameFile(__FILE__, file.Build());
  EXPECT_FALSE(run.started);
  EXPECT_EQ(g_creates, 0) << "nothing of the game ran";
  EXPECT_NE(run.output.find("The game code names what the game does not have:\n"
                            "function instance_destory\n"
                            "asset obj_names_wal\n"
                            "asset scr_names_missing\n"),
            std::string::npos)
      << run.output;
  // The names that bound are not reported and hold their ids.
  EXPECT_EQ(run.output.find("instance_destroy\n"), std::string::npos);
  EXPECT_EQ(run.output.find("obj_names_wall\n"), std::string::npos);
  EXPECT_EQ(obj_names_wall.Id(), 0);
  EXPECT_GE(f_instance_destroy.Id(), 0);
  EXPECT_GE(v_names_hp.Id(), 0);
  EXPECT_EQ(obj_names_wal.Id(), -1);
}

} // namespace
