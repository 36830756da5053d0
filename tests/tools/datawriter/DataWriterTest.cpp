// The data-file writer: the FORM container's lengths, STRG's layout and the fix-ups
// of string and label references, and the SCPT and GLOB builders' layouts.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datawriter/DataWriter.h"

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
