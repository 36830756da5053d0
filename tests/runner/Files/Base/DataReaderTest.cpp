// The bounded game data reader: reads at the image's very end, the first failure
// kept (later reads give 0), sequential reads held inside the chunk, counts checked
// against what is left, strings that must end inside the image.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Base/DataReader.h"

namespace {

std::vector<uint8_t> Image() {
  // 0: u32 2 | 4: u32 0x11223344 | 8: "ab\0" | 11: 'x' (no terminator after it)
  return {2, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 'a', 'b', 0, 'x'};
}

TEST(DataReader, AbsoluteReadsStopAtTheImageEnd) {
  std::vector<uint8_t> image = Image();
  GameDataChunk chunk{image.data(), uint32_t(image.size()), 0, 8, "TEST"};

  DataReader r(chunk);
  EXPECT_EQ(r.U32At(4), 0x11223344u);
  EXPECT_EQ(r.U16At(4), 0x3344u);
  EXPECT_EQ(r.U8At(11), uint8_t('x'));
  EXPECT_EQ(r.U32At(8), 0x7800'6261u) << "the last whole word";
  EXPECT_STREQ(r.StringAt(8), "ab");
  EXPECT_EQ(r.StringAt(0), nullptr) << "0 is no text";
  EXPECT_TRUE(r.Ok());

  struct BadRead {
    const char* what;
    bool (*read)(DataReader& r);
    const char* message;
  };
  const BadRead cases[] = {
      {"word one byte short", [](DataReader& r) { return r.U32At(9) == 0; },
       "TEST chunk: 4 bytes at offset 9 lie outside the game data (12 bytes)"},
      {"offset near 4 GiB", [](DataReader& r) { return r.U32At(0xFFFFFFFE) == 0; }, "offset 4294967294"},
      {"bytes past the end", [](DataReader& r) { return r.BytesAt(4, 9) == nullptr; }, "9 bytes at offset 4"},
      {"string without terminator", [](DataReader& r) { return r.StringAt(11) == nullptr; },
       "TEST chunk: string at offset 11 is not terminated inside the game data"},
      {"string past the end", [](DataReader& r) { return r.StringAt(12) == nullptr; }, "string at offset 12"},
  };
  for (const BadRead& c : cases) {
    DataReader bad(chunk);
    EXPECT_TRUE(c.read(bad)) << c.what;
    EXPECT_FALSE(bad.Ok()) << c.what;
    EXPECT_NE(std::strstr(bad.Error(), c.message), nullptr) << c.what << ": " << bad.Error();
    // Sticky: later good reads give 0 and keep the first message.
    EXPECT_EQ(bad.U32At(0), 0u) << c.what;
    EXPECT_NE(std::strstr(bad.Error(), c.message), nullptr) << c.what;
  }
}

TEST(DataReader, CountsAndChunkBounds) {
  std::vector<uint8_t> image = Image();
  {
    // Count 2 with 4 bytes left: two 4-byte records do not fit.
    DataReader r(GameDataChunk{image.data(), uint32_t(image.size()), 0, 8, "SCPT"});
    EXPECT_EQ(r.Count(4), 0u);
    EXPECT_NE(std::strstr(r.Error(), "SCPT chunk: count 2 at offset 0"), nullptr) << r.Error();
  }
  {
    // Two 2-byte records fit; the cursor then walks to the chunk's end and no further.
    DataReader r(GameDataChunk{image.data(), uint32_t(image.size()), 0, 8, "SCPT"});
    EXPECT_EQ(r.Count(2), 2u);
    EXPECT_EQ(r.U32(), 0x11223344u);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(r.U32(), 0u) << "the bytes after the chunk are not its own";
    EXPECT_FALSE(r.Ok());
  }
  {
    DataReader r(GameDataChunk{image.data(), uint32_t(image.size()), 8, 8, "GLOB"});
    EXPECT_FALSE(r.Ok()) << "a chunk running past the image";
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(r.U32(), 0u);
  }
  {
    DataReader r(GameDataChunk{nullptr, 100, 0, 4, "GLOB"});
    EXPECT_FALSE(r.Ok()) << "no image at all";
  }
}

} // namespace
