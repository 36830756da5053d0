// The byte stream: little-endian values, its hexadecimal form, and reads that stop at
// the bytes it holds.
#include "IO/ByteStream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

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

} // namespace
