// CRC-32 without final inversion over byte ranges and texts.
#include "Base/CRC32.h"

#include <gtest/gtest.h>

TEST(CRC32, KnownValuesAndEmptyInputs) {
  EXPECT_EQ(CRC32("abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
  // The complement of the standard CRC-32 check value of "123456789" (0xCBF43926).
  EXPECT_EQ(CRC32_String("123456789"), ~0xCBF43926u);
  EXPECT_EQ(CRC32("abc", 0), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32("abc", -1), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
  // Bytes past a zero count for the range form only.
  EXPECT_EQ(CRC32_String("a\0b"), CRC32("a", 1));
  EXPECT_NE(CRC32("a\0b", 3), CRC32("a", 1));
}
