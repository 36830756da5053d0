// Narrowing wide texts: low bytes kept, no conversion.
#include "Base/NarrowText.h"

#include <gtest/gtest.h>

#include "Platform/MemoryManager.h"

TEST(NarrowText, KeepsTheLowByteOfEachUnit) {
  char* narrow = Text_NarrowCopy(u"C:\\g\u00e9\u0141.win");
  EXPECT_STREQ(narrow, "C:\\g\xe9\x41.win");
  MEM_FREE(narrow);
  narrow = Text_NarrowCopy(u"");
  EXPECT_STREQ(narrow, "");
  MEM_FREE(narrow);
  EXPECT_EQ(Text_NarrowCopy(nullptr), nullptr);
}
