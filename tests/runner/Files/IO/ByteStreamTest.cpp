// The byte stream: little-endian values, its hexadecimal form, reads that stop at the
// bytes it holds, seeks that never go below the start, and inflating a carried block.
#include "IO/ByteStream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Platform/MemoryManager.h"

namespace {

std::string Take(char* text) {
  std::string out = text ? text : "<null>";
  MemoryManager::Free(text);
  return out;
}

TEST(ByteStream, WritesLittleEndianAndPrintsUpperCaseHex) {
  ByteStream s;
  ByteStream_Init(&s, 0);
  EXPECT_EQ(Take(ByteStream_ToHex(&s)), "<null>");
  ByteStream_WriteInt32(&s, 303);
  ByteStream_WriteDouble(&s, 1.0);
  ByteStream_WriteString(&s, "ab");
  ByteStream_WriteInt64(&s, -2);
  EXPECT_EQ(Take(ByteStream_ToHex(&s)), "2F010000000000000000F03F020000006162FEFFFFFFFFFFFFFF");
  ByteStream_Free(&s);
}

TEST(ByteStream, ReadsStopAtTheBytesHeld) {
  ByteStream s;
  ByteStream_Init(&s, 0);
  // Lower case reads alike; "zz" ends the digits, and so would an odd last one.
  ByteStream_FromHex(&s, "0a000000ff0500000068697A7Azz12");
  EXPECT_EQ(ByteStream_GetSize(&s), 13);
  EXPECT_EQ(ByteStream_ReadInt32(&s), 10);
  EXPECT_EQ(uint8_t(ByteStream_ReadInt32(&s) & 0xFF), 0xFF);
  // A string announced longer than what is left gives only what is there.
  ByteStream_Seek(&s, 4, 0);
  uint8_t byte = 0;
  EXPECT_EQ(ByteStream_ReadBytes(&s, &byte, 1), 1);
  char* text = ByteStream_ReadString(&s);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hizz");
  MemoryManager::Free(text);
  EXPECT_EQ(ByteStream_ReadInt64(&s), 0);
  EXPECT_EQ(ByteStream_ReadDouble(&s), 0.0);
  EXPECT_EQ(ByteStream_ReadString(&s), nullptr);
  ByteStream_FromHex(&s, "123");
  EXPECT_EQ(ByteStream_GetSize(&s), 1);
  ByteStream_Free(&s);
}

TEST(ByteStream, SeeksClampBelowTheStartAndHexStopsAtTheEnd) {
  ByteStream s;
  ByteStream_Init(&s, 0);
  ByteStream_WriteInt32(&s, 1);
  ByteStream_WriteInt32(&s, 258);
  EXPECT_EQ(Take(ByteStream_ToHex(&s)), "0100000002010000");
  EXPECT_EQ(ByteStream_Seek(&s, -3, 0), 0);
  EXPECT_EQ(ByteStream_Seek(&s, 2, 1), 2);
  EXPECT_EQ(ByteStream_Seek(&s, -100, 1), 0);
  EXPECT_EQ(ByteStream_Seek(&s, INT64_MIN, 2), 0);
  EXPECT_EQ(ByteStream_Seek(&s, 5, 7), 0); // unknown origin: unmoved
  // Past the end: reads give nothing, the hex form only what is held, and a write
  // fills the gap with zeros.
  EXPECT_EQ(ByteStream_Seek(&s, 4, 2), ByteStream_GetSize(&s) + 4);
  EXPECT_EQ(ByteStream_ReadInt32(&s), 0);
  EXPECT_EQ(Take(ByteStream_ToHex(&s)).size(), size_t(ByteStream_GetSize(&s)) * 2);
  EXPECT_EQ(ByteStream_Seek(&s, INT64_MAX, 0), INT64_MAX);
  ByteStream_WriteInt32(&s, 7); // no room can be made there: nothing happens
  EXPECT_EQ(ByteStream_Seek(&s, 10, 0), 10);
  ByteStream_WriteBytes(&s, "\x7F", 1);
  ByteStream_Seek(&s, 0, 0);
  uint8_t bytes[11];
  EXPECT_EQ(ByteStream_ReadBytes(&s, bytes, 11), 11);
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 0);
  EXPECT_EQ(bytes[10], 0x7F);
  ByteStream_Free(&s);
}

std::string Deflate(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           uLong(text.size()));
  out.resize(size);
  return out;
}

// What ByteStream_Decompress makes of a source: the inflated bytes (or "<null>") and
// the source's position afterwards.
std::pair<std::string, int64_t> Inflate(const std::string& source, int64_t start = 0) {
  ByteStream s;
  ByteStream_Init(&s, 0);
  ByteStream_WriteBytes(&s, source.data(), int64_t(source.size()));
  ByteStream_Seek(&s, start, 0);
  ByteStream* out = ByteStream_Decompress(&s);
  std::string text = "<null>";
  if (out) {
    EXPECT_EQ(out->position, 0);
    text.assign(reinterpret_cast<char*>(out->buffer), size_t(out->capacity));
  }
  ByteStream_Delete(out);
  int64_t position = s.position;
  ByteStream_Free(&s);
  return {text, position};
}

std::string Length(uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

TEST(ByteStream, DecompressReadsALengthOrTheWholeSource) {
  std::string text(40000, 'x'); // more than one 16 KB piece of output
  for (size_t i = 0; i < text.size(); i += 7)
    text[i] = char('a' + i % 26);
  std::string z = Deflate(text);
  // Length-prefixed, after two leading bytes; the position ends after the data.
  auto framed = Inflate("ab" + Length(uint32_t(z.size())) + z + "tail", 2);
  EXPECT_EQ(framed.first, text);
  EXPECT_EQ(framed.second, int64_t(2 + 4 + z.size()));
  // A length of 0 hands the whole source to zlib, length field included, so only a
  // source that is one zlib stream from its first byte inflates.
  EXPECT_EQ(Inflate(Length(0) + z).first, "<null>");
  auto whole = Inflate(z, int64_t(z.size())); // a source already at its end
  EXPECT_EQ(whole.first, text);
  EXPECT_EQ(whole.second, int64_t(z.size()));
  // A length beyond the bytes left is cut to them: the stream is then short.
  EXPECT_EQ(Inflate(Length(0x7FFFFFFF) + z.substr(0, z.size() / 2)).first, "<null>");
  EXPECT_EQ(Inflate(Length(uint32_t(z.size())) + z.substr(0, z.size() - 1)).first, "<null>");
  std::string corrupt = z;
  corrupt[5] = char(corrupt[5] ^ 0x55);
  EXPECT_EQ(Inflate(Length(uint32_t(z.size())) + corrupt).first, "<null>");
}

} // namespace
