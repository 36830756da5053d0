// Seeds: complete small games in each header layout, each options layout, variable
// and function references with their chains, old-format code, the container faults
// the writer can make, and the inputs of faults fuzzing found (kept as regressions).
#include "GameDataSeeds.h"

#include <cmath>
#include <cstdint>

#include "datawriter/DataWriter.h"
#include "datawriter/FontWriter.h"
#include "datawriter/LayerWriter.h"
#include "datawriter/TextureWriter.h"

namespace {

using namespace DataWriter;

void AddGame(FormWriter& file, uint8_t version) {
  Gen8Def gen8;
  gen8.version = version;
  gen8.roomOrder = {0, 1};
  BuildGEN8(file, gen8);
  OptnDef optn;
  optn.flags = 1ull << 29 | 1ull << 35;
  optn.constants = {
      {"@@SleepMargin", "2"}, {"@@DrawColour", "0xFF00FF"}, {"@@VersionMajor", "1"}, {"Key", "v"}};
  BuildOPTN(file, optn);
  ObjectDef parent;
  parent.name = "obj_parent";
  parent.events = {EventDef{0, 0, 1}, EventDef{3, 0, 2}, EventDef{4, 1, 3}};
  ObjectDef child;
  child.name = "obj_child";
  child.parentIndex = 0;
  child.shapePoints = {{0, 0}, {1, 1}};
  BuildOBJT(file, {parent, child, ObjectDef::Missing()}, version);
  BuildSCPT(file,
            {ScriptDef{"scr_one", 0}, ScriptDef::Missing(), ScriptDef{"scr_two", int32_t(0x80000001u)}});
  BuildGLOB(file, {0});
  RoomDef room;
  room.name = "rm_one";
  room.instances = {RoomInstanceDef{}, RoomInstanceDef{}};
  room.instances[1].id = 100002;
  room.creationOrder = {100002, 100001};
  BuildROOM(file, {room, RoomDef::Missing()});
  Chunk& hmen = file.AddChunk("HMEN");
  hmen.U32(1);
  hmen.U32(0);
  Chunk& feat = file.AddChunk("FEAT");
  feat.U32(1);
  feat.String("feature");
  TexturePageEntryDef onSecond;
  onSecond.page = 1;
  Chunk& tpag = BuildTPAG(file, {TexturePageEntryDef{}, onSecond});
  FontDef font;
  font.entry = tpag.At(TPAGEntryOffset(2, 0));
  GlyphDef a, b;
  a.ch = 'A', a.w = 3, a.h = 5, a.shift = 4;
  b.ch = 'B', b.w = 3, b.h = 6, b.shift = 4, b.kerning = {{'A', -1}};
  font.glyphs = {a, b};
  BuildFONT(file, {font, FontDef::Missing()}, version);
  TexturePageDef raw, external;
  raw.image = PageImage::Raw;
  raw.rgba.assign(4, 0xFF);
  external.image = PageImage::External;
  BuildTXTR(file, {raw, external});
}

// Variable and function references over a blob of instruction words, in the format
// the header's version selects; old formats also get a CODE entry to renumber.
void AddReferences(FormWriter& file, bool newFormat) {
  Chunk& code = file.AddChunk("CODE");
  code.U32(1);
  uint32_t table = code.Size();
  code.U32(0);
  code.PatchRef(table, code.Here());
  code.String("code_one");
  code.I32(16);
  uint32_t words = code.Size() + (newFormat ? 12 : 0);
  if (newFormat) {
    code.U32(0);
    code.I32(8); // bytecode 8 bytes after this field
    code.U32(0);
  }
  code.U32(0x45000000u | 0x40000000u); // an instruction with an operand
  code.U32(0xA0000000u | 8);
  code.U32(0x12000000u);
  code.U32(0xA0000000u);

  Chunk& vari = file.AddChunk("VARI");
  if (newFormat) {
    vari.U32(1);
    vari.U32(2);
    vari.U32(0);
  }
  vari.String("var_a");
  if (newFormat) {
    vari.I32(0);
    vari.I32(-5);
  }
  vari.U32(2);
  vari.Ref(code.At(words - 4 + 4)); // the occurrence's operand is 4 bytes further
  vari.String("var_local");
  if (newFormat) {
    vari.I32(3);
    vari.I32(-6);
  }
  vari.U32(0);
  vari.U32(0);
  vari.Zeros(20);

  Chunk& func = file.AddChunk("FUNC");
  if (newFormat) func.U32(1);
  func.String("scr_one");
  func.U32(1);
  func.Ref(code.At(words + 8));
}

std::vector<uint8_t> Game(uint8_t version, bool references, const FormWriter::Faults& faults = {}) {
  FormWriter file;
  AddGame(file, version);
  if (references) AddReferences(file, version >= 15);
  return file.Build(faults);
}

// A physics room in a game whose speed does not fit an integer.
std::vector<uint8_t> PhysicsGame(float gameSpeed) {
  FormWriter file;
  Gen8Def gen8;
  gen8.gameSpeed = gameSpeed;
  gen8.roomOrder = {0};
  BuildGEN8(file, gen8);
  RoomDef room;
  room.name = "rm_physics";
  room.physics = true;
  room.gravityY = NAN;
  BuildROOM(file, {room});
  return file.Build();
}

// A room whose data layer takes the largest id, then a layer made while loading (the
// sequence layer) and one more data room.
std::vector<uint8_t> LargestLayerId() {
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  RoomDef room;
  room.name = "rm_layers";
  LayerDef layer;
  layer.name = "top";
  layer.id = INT32_MAX;
  room.layers = {layer};
  room.sequences = {0};
  BuildROOM(file, {room, room});
  return file.Build();
}

// A variable chain over its own name (the fix-up writes over the name's NUL).
std::vector<uint8_t> ChainOverItsName() {
  FormWriter file;
  file.PlaceStrings();
  BuildGEN8(file, Gen8Def{});
  BuildChainOverItsName(file);
  return file.Build();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> GameDataSeeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  for (uint8_t version : {1, 7, 8, 10, 11, 12, 13, 14, 17})
    seeds.emplace_back("game_v" + std::to_string(version), Game(version, false));
  seeds.emplace_back("references_v17", Game(17, true));
  seeds.emplace_back("references_v14", Game(14, true));

  FormWriter::Faults shortForm;
  shortForm.formLengthDelta = -1;
  seeds.emplace_back("fault_form_short", Game(17, false, shortForm));
  FormWriter::Faults unknown;
  unknown.unknownChunk = "ZZZZ";
  seeds.emplace_back("fault_unknown_chunk", Game(17, false, unknown));
  FormWriter::Faults cut;
  cut.truncateBy = 5;
  seeds.emplace_back("fault_truncated", Game(17, true, cut));

  for (int32_t marker : {0, -1}) {
    FormWriter file;
    BuildGEN8(file, Gen8Def{});
    OptnDef optn;
    optn.marker = marker;
    optn.layoutVersion = marker < 0 ? 3 : 2;
    BuildOPTN(file, optn);
    seeds.emplace_back(marker < 0 ? "options_version3" : "options_old_layout", file.Build());
  }
  seeds.emplace_back("physics_speed_nan", PhysicsGame(NAN));
  seeds.emplace_back("physics_speed_huge", PhysicsGame(3e9f));
  seeds.emplace_back("layer_id_largest", LargestLayerId());
  seeds.emplace_back("chain_over_its_name", ChainOverItsName());
  FormWriter empty;
  seeds.emplace_back("empty_form", empty.Build());
  return seeds;
}
