// The data-file writer: the FORM container's lengths, STRG's layout and the fix-ups
// of string and label references, the chunk builders' layouts and the container faults.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datawriter/DataWriter.h"
#include "datawriter/LayerWriter.h"

namespace {

using namespace DataWriter;

uint32_t U32(const std::vector<uint8_t>& file, uint32_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | file.at(at + uint32_t(i));
  return v;
}

const char* Text(const std::vector<uint8_t>& file, uint32_t at) {
  return reinterpret_cast<const char*>(&file.at(at));
}

TEST(DataWriter, ContainerAndChunkHeaders) {
  FormWriter w;
  w.AddChunk("GEN8").U32(7);
  w.AddChunk("EMPT");
  std::vector<uint8_t> file = w.Build();
  ASSERT_EQ(file.size(), 8u + 12u + 8u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  EXPECT_EQ(U32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "GEN8");
  EXPECT_EQ(U32(file, 12), 4u);
  EXPECT_EQ(U32(file, 16), 7u);
  EXPECT_EQ(U32(file, 24), 0u) << "an empty chunk has length 0";
  EXPECT_FALSE(w.Find("STRG")) << "no texts, no STRG";
  EXPECT_EQ(w.Find("EMPT")->offset, 28u);
  EXPECT_THROW(w.AddChunk("TOOLONG"), std::invalid_argument);
}

TEST(DataWriter, StringsAndLabelsResolveToFileOffsets) {
  FormWriter w;
  Chunk& a = w.AddChunk("AAAA");
  a.String("hello");
  Chunk& b = w.AddChunk("BBBB");
  Label target = b.Here();
  b.U32(0xCAFE);
  a.Ref(target);     // forward, into another chunk
  a.String("hello"); // stored once
  a.String("");
  a.NullRef();
  w.PlaceStrings();
  std::vector<uint8_t> file = w.Build();

  auto strg = w.Find("STRG");
  auto aa = w.Find("AAAA");
  auto bb = w.Find("BBBB");
  ASSERT_TRUE(strg && aa && bb);
  EXPECT_GT(strg->offset, bb->offset) << "placed where asked";
  EXPECT_EQ(U32(file, 4), file.size() - 8);

  // STRG: count, then offsets of u32 length + text + NUL entries.
  ASSERT_EQ(U32(file, strg->offset), 2u);
  uint32_t first = U32(file, strg->offset + 4);
  EXPECT_EQ(U32(file, first), 5u);
  EXPECT_STREQ(Text(file, first + 4), "hello");
  uint32_t second = U32(file, strg->offset + 8);
  EXPECT_EQ(U32(file, second), 0u);
  EXPECT_STREQ(Text(file, second + 4), "");

  // References name the text's first character and the label's absolute place.
  EXPECT_EQ(U32(file, aa->offset), first + 4);
  EXPECT_EQ(U32(file, U32(file, aa->offset + 4)), 0xCAFEu);
  EXPECT_EQ(U32(file, aa->offset + 4), bb->offset);
  EXPECT_EQ(U32(file, aa->offset + 8), first + 4);
  EXPECT_EQ(U32(file, aa->offset + 12), second + 4);
  EXPECT_EQ(U32(file, aa->offset + 16), 0u);

  // A plain patch over a reference replaces it.
  a.PatchU32(4, 99);
  file = w.Build();
  EXPECT_EQ(U32(file, w.Find("AAAA")->offset + 4), 99u);
}

TEST(DataWriter, ScptAndGlobLayouts) {
  FormWriter w;
  BuildSCPT(w, {{"ril_Script_a", 3}, ScriptDef::Missing(), {std::nullopt, int32_t(0x80000001u)}});
  BuildGLOB(w, {4, -1});
  std::vector<uint8_t> file = w.Build();
  ASSERT_TRUE(w.Find("STRG")) << "strings go last by default";
  EXPECT_GT(w.Find("STRG")->offset, w.Find("GLOB")->offset);

  uint32_t scpt = w.Find("SCPT")->offset;
  ASSERT_EQ(U32(file, scpt), 3u);
  uint32_t r0 = U32(file, scpt + 4);
  EXPECT_EQ(U32(file, scpt + 8), 0u) << "the empty slot";
  uint32_t r2 = U32(file, scpt + 12);
  EXPECT_STREQ(Text(file, U32(file, r0)), "ril_Script_a");
  EXPECT_EQ(U32(file, r0 + 4), 3u);
  EXPECT_EQ(U32(file, r2), 0u) << "no name";
  EXPECT_EQ(U32(file, r2 + 4), 0x80000001u);

  uint32_t glob = w.Find("GLOB")->offset;
  EXPECT_EQ(w.Find("GLOB")->length, 12u);
  EXPECT_EQ(U32(file, glob), 2u);
  EXPECT_EQ(U32(file, glob + 4), 4u);
  EXPECT_EQ(U32(file, glob + 8), 0xFFFFFFFFu);
}

} // namespace

namespace {

float F32(const std::vector<uint8_t>& file, uint32_t at) {
  uint32_t bits = U32(file, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The room entry's fields at their offsets, with the lists it points at.
TEST(DataWriter, RoomLayout) {
  FormWriter w;
  RoomDef room;
  room.name = "rm_a";
  room.caption = "Cap";
  room.width = 320;
  room.height = 200;
  room.speed = 30;
  room.creationCode = 5;
  room.flags = 3;
  room.roomVersion = 4;
  RoomInstanceDef inst;
  inst.x = 16;
  inst.y = -8;
  inst.objectIndex = 2;
  inst.id = 100007;
  inst.colour = 0x80FF0000u;
  inst.preCreationCode = 9;
  room.instances = {inst};
  room.creationOrder = {100007};
  BuildROOM(w, {RoomDef::Missing(), room});
  std::vector<uint8_t> file = w.Build();
  uint32_t chunk = w.Find("ROOM")->offset;
  EXPECT_EQ(U32(file, chunk), 2u);
  EXPECT_EQ(U32(file, chunk + 4), 0u) << "a missing room has offset 0";
  uint32_t e = U32(file, chunk + 8);
  EXPECT_STREQ(Text(file, U32(file, e)), "rm_a");
  EXPECT_STREQ(Text(file, U32(file, e + 4)), "Cap");
  EXPECT_EQ(U32(file, e + 8), 320u);
  EXPECT_EQ(U32(file, e + 12), 200u);
  EXPECT_EQ(U32(file, e + 16), 30u);
  EXPECT_EQ(U32(file, e + 32), 5u);
  EXPECT_EQ(U32(file, e + 36), 3u | 4u << 16) << "flags u16, then the room format i16";
  for (uint32_t list : {40u, 44u, 52u, 92u, 96u})
    EXPECT_EQ(U32(file, U32(file, e + list)), 0u) << "empty list at " << list;
  uint32_t instances = U32(file, e + 48);
  ASSERT_EQ(U32(file, instances), 1u);
  uint32_t r = U32(file, instances + 4);
  EXPECT_EQ(U32(file, r), 16u);
  EXPECT_EQ(int32_t(U32(file, r + 4)), -8);
  EXPECT_EQ(U32(file, r + 8), 2u);
  EXPECT_EQ(U32(file, r + 12), 100007u);
  EXPECT_EQ(int32_t(U32(file, r + 16)), -1);
  EXPECT_EQ(F32(file, r + 20), 1.0f);
  EXPECT_EQ(U32(file, r + 36), 0x80FF0000u);
  EXPECT_EQ(U32(file, r + 44), 9u);
  uint32_t order = U32(file, e + 56);
  EXPECT_EQ(U32(file, order), 1u);
  EXPECT_EQ(U32(file, order + 4), 100007u);
  EXPECT_EQ(F32(file, e + 84), 10.0f);
}

// Views are 56-byte records; layers and sequences get their blocks; the fault switch
// writes empty lists as offset 0 and can misstate the instance block's count.
TEST(DataWriter, RoomViewsLayersSequencesAndFaults) {
  FormWriter w;
  RoomDef room;
  room.views.resize(2);
  room.views[1].visible = true;
  room.views[1].viewX = 5;
  room.views[1].portH = 240;
  room.views[1].objectFollowed = 3;
  room.layers.resize(1);
  room.layers[0].id = 4;
  room.sequences = {7, 8};
  RoomDef bare;
  bare.faults.emptyListsAsZero = true;
  bare.faults.instanceCount = 99;
  BuildROOM(w, {room, bare});
  std::vector<uint8_t> file = w.Build();
  uint32_t chunk = w.Find("ROOM")->offset;
  uint32_t e = U32(file, chunk + 4);
  uint32_t views = U32(file, e + 44);
  ASSERT_EQ(U32(file, views), 2u);
  uint32_t v = U32(file, views + 8);
  EXPECT_EQ(U32(file, views + 8) - U32(file, views + 4), 56u);
  EXPECT_EQ(U32(file, v), 1u);
  EXPECT_EQ(U32(file, v + 4), 5u);
  EXPECT_EQ(U32(file, v + 32), 240u);
  EXPECT_EQ(U32(file, v + 36), 32u);
  EXPECT_EQ(U32(file, v + 52), 3u);
  EXPECT_EQ(U32(file, U32(file, e + 92)), 1u) << "one layer record";
  uint32_t sequences = U32(file, e + 96);
  EXPECT_EQ(U32(file, sequences), 2u);
  EXPECT_EQ(U32(file, sequences + 8), 8u);

  uint32_t b = U32(file, chunk + 8);
  for (uint32_t list : {40u, 44u, 52u, 56u, 92u, 96u})
    EXPECT_EQ(U32(file, b + list), 0u) << list;
  EXPECT_EQ(U32(file, U32(file, b + 48)), 99u);
}

TEST(DataWriter, Gen8AndOptnLayouts) {
  FormWriter w;
  Gen8Def gen8;
  gen8.version = 14;
  gen8.roomOrder = {4, 5};
  gen8.gameSpeed = 45.0f;
  gen8.windowWidth = 1024;
  BuildGEN8(w, gen8);
  OptnDef optn;
  optn.flags = 0x1234567890ull;
  optn.windowColour = 0xABCDEF;
  optn.constants = {{"n", "v"}};
  BuildOPTN(w, optn);
  std::vector<uint8_t> file = w.Build();
  uint32_t g = w.Find("GEN8")->offset;
  EXPECT_EQ(file[g + 1], 14);
  EXPECT_EQ(U32(file, g + 60), 1024u);
  EXPECT_EQ(U32(file, g + 128), 2u);
  EXPECT_EQ(U32(file, g + 136), 5u);
  EXPECT_EQ(F32(file, g + 172 + 8), 45.0f);
  EXPECT_EQ(w.Find("GEN8")->length, 176u + 8u);
  uint32_t o = w.Find("OPTN")->offset;
  EXPECT_EQ(int32_t(U32(file, o)), -1);
  EXPECT_EQ(U32(file, o + 4), 2u);
  EXPECT_EQ(U32(file, o + 8), 0x34567890u);
  EXPECT_EQ(U32(file, o + 12), 0x12u);
  EXPECT_EQ(U32(file, o + 20), 0xABCDEFu);
  EXPECT_EQ(U32(file, o + 60), 1u);
  EXPECT_STREQ(Text(file, U32(file, o + 64)), "n");
  EXPECT_STREQ(Text(file, U32(file, o + 68)), "v");
}

TEST(DataWriter, FaultsBreakOnlyWhatTheyName) {
  FormWriter w;
  w.AddChunk("GEN8").U32(7);
  std::vector<uint8_t> good = w.Build();
  std::vector<uint8_t> longer = w.Build(FormWriter::Faults{2, "", 0});
  EXPECT_EQ(longer.size(), good.size());
  EXPECT_EQ(U32(longer, 4), good.size() - 8 + 2);
  std::vector<uint8_t> unknown = w.Build(FormWriter::Faults{0, "ZZZZ", 0});
  EXPECT_EQ(unknown.size(), good.size() + 12);
  EXPECT_EQ(std::string(unknown.end() - 12, unknown.end() - 8), "ZZZZ");
  EXPECT_EQ(U32(unknown, 4), unknown.size() - 8);
  EXPECT_EQ(w.Build(), good) << "a fault is not kept for the next build";
  std::vector<uint8_t> cut = w.Build(FormWriter::Faults{0, "", 2});
  EXPECT_EQ(cut.size(), good.size() - 2);
  EXPECT_EQ(U32(cut, 4), cut.size() - 8) << "the container matches; the chunk's own length does not";
  EXPECT_EQ(U32(cut, 12), 4u);
}

} // namespace
