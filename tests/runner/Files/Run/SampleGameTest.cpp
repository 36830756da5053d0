// A small game written the way game files are: one umbrella header, ids and assets
// declared by name, events in the short forms, no line numbers. The player's step
// event is the script
//   x += hspeed * global.timeMultiplier;
//   var hit = instance_place(x, y, obj_bullet);
//   if (hit != noone) { player_hurt(hit.damage); stats.hits += 1; with (hit) instance_destroy(); }
// The data writer builds its file (two objects, a room, its scripts), the start-up
// loads it and binds every name, and the main loop runs it until it ends itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/GameScript.h"
#include "GameRunFixture.h"
#include "Sprite/Sprite.h"
#include "datawriter/DataWriter.h"

RIL_VAR(x);
RIL_VAR(y);
RIL_VAR(hspeed);
RIL_VAR(hp);
RIL_VAR(stats);
RIL_VAR(hits);
RIL_VAR(damage);
RIL_VAR(steps);
RIL_VAR(timeMultiplier);
RIL_FUNC(instance_place);
RIL_FUNC(instance_destroy);
RIL_FUNC(instance_number);
RIL_FUNC(game_end);
RIL_ASSET(obj_bullet);
RIL_ASSET(player_hurt); // the script, as a value

namespace {
// What the player held when the game ended itself.
struct EndState {
  double x = -1, hp = -1, hits = -1, steps = -1, bullets = -1;
  bool hurtIsAScript = false;
};
EndState g_end;
double Real(const RValue& v) { return v.real; }
} // namespace

// Stats(): a constructor.
RIL_SCRIPT(Stats) {
  Constructor();
  Self(v_hits) = 0;
}

// player_hurt(amount)
RIL_SCRIPT(player_hurt) { Self(v_hp) -= Arg(0); }

RIL_EVENT(obj_sample_player, Create, 0) {
  Global(v_timeMultiplier) = 2;
  Self(v_x) = 0;
  Self(v_y) = 0;
  Self(v_hspeed) = 4;
  Self(v_hp) = 10;
  Self(v_steps) = 0;
  Self(v_stats) = New(ril_Script_Stats);
}

RIL_EVENT(obj_sample_player, Step, 0) {
  Self(v_x) += Self(v_hspeed) * Global(v_timeMultiplier);
  var hit = Call(f_instance_place, Self(v_x), Self(v_y), obj_bullet);
  if (hit != noone) {
    CallScript(ril_Script_player_hurt, Field(hit, v_damage));
    Self(v_stats, v_hits) += 1;
    With(hit, [&] { Call(f_instance_destroy); });
  }
}

// End of each step: counts it, and ends the game once no bullet is left.
RIL_EVENT(obj_sample_player, Step, 2) {
  Self(v_steps) += 1;
  if (Call(f_instance_number, obj_bullet) == 0 || Self(v_steps) == 50) {
    g_end = EndState{Real(Self(v_x)),
                     Real(Self(v_hp)),
                     Real(Self(v_stats, v_hits)),
                     Real(Self(v_steps)),
                     Real(Call(f_instance_number, obj_bullet)),
                     player_hurt.Id() >= 100000};
    Call(f_game_end);
  }
}

RIL_EVENT(obj_sample_bullet, Create, 0) { Self(v_damage) = 3; }

namespace {

int32_t g_sprite = -1;

// The file: the player and two bullets in a row, each with a 16 x 16 box (sprite 0,
// which the test makes after the load, as the file holds no sprites).
std::vector<uint8_t> SampleGame() {
  DataWriter::FormWriter file;
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  gen8.gameSpeed = 240.0f;
  DataWriter::BuildGEN8(file, gen8);
  auto object = [](const char* name) {
    DataWriter::ObjectDef def;
    def.name = name;
    def.spriteIndex = 0;
    return def;
  };
  DataWriter::ObjectDef player = object("obj_sample_player");
  player.events = {DataWriter::EventDef{0, 0, runtest::NativeIndex("ril_Object_obj_sample_player_Create_0")},
                   DataWriter::EventDef{3, 0, runtest::NativeIndex("ril_Object_obj_sample_player_Step_0")},
                   DataWriter::EventDef{3, 2, runtest::NativeIndex("ril_Object_obj_sample_player_Step_2")}};
  DataWriter::ObjectDef bullet = object("obj_bullet");
  bullet.events = {DataWriter::EventDef{0, 0, runtest::NativeIndex("ril_Object_obj_sample_bullet_Create_0")}};
  DataWriter::BuildOBJT(file, {player, bullet}, gen8.version);
  DataWriter::BuildSCPT(file, {{std::string("Stats"), runtest::NativeIndex("ril_Script_Stats")},
                               {std::string("player_hurt"), runtest::NativeIndex("ril_Script_player_hurt")}});
  DataWriter::RoomDef room;
  room.name = "rm_sample";
  auto at = [](int32_t objectIndex, int32_t x, int32_t id) {
    DataWriter::RoomInstanceDef def;
    def.objectIndex = objectIndex;
    def.x = x;
    def.id = id;
    return def;
  };
  room.instances = {at(0, 0, 100001), at(1, 20, 100002), at(1, 60, 100003)};
  DataWriter::BuildROOM(file, {room});
  return file.Build();
}

void MakeBoxSprite() {
  g_sprite = Sprite_AddEmpty("spr_box");
  CSprite* sprite = Sprite_Get(g_sprite);
  sprite->m_width = sprite->m_height = 16;
  sprite->m_bboxRight = sprite->m_bboxBottom = 15.0f;
  sprite->m_frameCount = 1;
}

// hspeed is the built-in one: the step event moves the player 8 and its motion 4 more
// after it. Its box meets the first bullet (x 20) at x 8 in step 1 and the second
// (x 60) at x 56 in step 5: two hits of 3 each; the game ends after step 5 at x 60.
TEST(ShortFormGame, StepEventPlaysThrough) {
  g_end = EndState{};
  StartupHooks hooks;
  hooks.audioInit = MakeBoxSprite;
  runtest::GameRun run = runtest::RunGameFile(__FILE__, SampleGame(), hooks);
  runtest::ExpectEndedByGameEnd(run);
  EXPECT_EQ(g_sprite, 0);
  EXPECT_EQ(g_end.steps, 5.0);
  EXPECT_EQ(g_end.x, 60.0);
  EXPECT_EQ(g_end.hits, 2.0);
  EXPECT_EQ(g_end.hp, 4.0);
  EXPECT_EQ(g_end.bullets, 0.0);
  EXPECT_TRUE(g_end.hurtIsAScript) << "player_hurt bound to its script id";
}

} // namespace
