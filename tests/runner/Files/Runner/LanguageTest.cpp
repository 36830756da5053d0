// The LANG chunk: the table it fills, no languages, and counts that overrun the chunk.
#include "Runner/Language.h"

#include <gtest/gtest.h>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Runtime/Runtime.h"
#include "datawriter/DataWriter.h"

namespace {

class LanguageTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
  bool Load(int32_t languages, int32_t keys, int32_t written) {
    DataWriter::FormWriter file;
    DataWriter::Chunk& chunk = file.AddChunk("LANG");
    chunk.U32(1);
    chunk.I32(languages);
    chunk.I32(keys);
    for (int32_t i = 0; i < written; ++i)
      chunk.String("k" + std::to_string(i));
    for (int32_t l = 0; l < languages && written == keys; ++l) {
      chunk.String("lang" + std::to_string(l));
      chunk.String("region" + std::to_string(l));
      for (int32_t i = 0; i < keys; ++i)
        chunk.String("text" + std::to_string(l) + "_" + std::to_string(i));
    }
    m_image = file.Build();
    auto placed = file.Find("LANG");
    return Language_LoadChunk(GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, "LANG"});
  }
  std::vector<uint8_t> m_image;
};

TEST_F(LanguageTest, FillsTheTable) {
  ASSERT_TRUE(Load(2, 3, 3));
  const LanguageTable& table = Language_Table();
  EXPECT_EQ(table.current, 0);
  ASSERT_EQ(table.keys.size(), 3u);
  EXPECT_STREQ(table.keys[2], "k2");
  ASSERT_EQ(table.languages.size(), 2u);
  EXPECT_STREQ(table.languages[1].heading[0], "lang1");
  EXPECT_STREQ(table.languages[1].texts[2], "text1_2");
}

TEST_F(LanguageTest, NoLanguagesOrCountsPastTheChunk) {
  ASSERT_TRUE(Load(0, 3, 3));
  EXPECT_EQ(Language_Table().current, -1);
  // 0x40000000 x (2 + 0x40000000) words would overflow 32 bits: refused, nothing kept.
  EXPECT_THROW(Load(0x40000000, 0x40000000, 0), KXRILException);
  EXPECT_EQ(Language_Table().current, -1);
  EXPECT_TRUE(Language_Table().languages.empty());
}

} // namespace
