// SHA-1 against the RFC's vectors (fed whole and in pieces), the machine-bound
// header of saved maps (pinned values, other machines, short and null data),
// DsMutex made on first use and held across threads, and Value_CopyAddRef by kind.
#include "Support/DsSupport.h"

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Object/GC.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Support/Sha1.h"

namespace {

std::string DigestText(const std::string& data, size_t piece) {
  Sha1Context context;
  Sha1_Reset(&context);
  for (size_t at = 0; at < data.size(); at += piece)
    Sha1_Input(&context, data.data() + at, std::min(piece, data.size() - at));
  uint32_t digest[5];
  Sha1_Result(&context, digest);
  char text[41];
  for (int i = 0; i < 5; ++i)
    std::snprintf(text + 8 * i, 9, "%08x", digest[i]);
  return text;
}

TEST(Sha1, MatchesTheStandardVectorsInAnyPieces) {
  const struct {
    std::string data;
    const char* digest;
  } kCases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : kCases)
    for (size_t piece : {size_t(1), size_t(55), size_t(64), size_t(1000000)}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(DigestText(c.data, piece), c.digest);
    }
}

std::string HeaderFor(const char* id) {
  char* header = DsSecure_MakeHeaderFor(id);
  std::string text = header;
  MemoryManager::Free(header);
  return text;
}

TEST(DsSecure, HeaderIsPinnedPerMachineId) {
  const struct {
    const char* id;
    const char* header;
  } kCases[] = {
      {"NOT SUPPORTED", "a337808353b637e69f621f789f0239af6f3a9482bd1be1711f0da3c86f0d17a7ff5e881598663efb"},
      // An unreadable id is the same as "NOT SUPPORTED".
      {"", "a337808353b637e69f621f789f0239af6f3a9482bd1be1711f0da3c86f0d17a7ff5e881598663efb"},
      {"0123456789abcdef0123456789abcdef",
       "eb78bc743792957daa7cf369968d6b47022f4fed29cd4378fcaac8b10d5622aedb0eed4b2b0e6d49"},
      // A byte above 0x7F picks a position from the end instead of one before the text.
      {"ab\xff"
       "cd",
       "522c03fe843fbbb38404fa80432b2f4bc8e13a6e5ec35941a498099908336f6420b27b7a11300912"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(HeaderFor(c.id), c.header);
  }
}

TEST(DsSecure, CheckAcceptsThisMachineOnly) {
  char* mine = DsSecure_MakeHeader();
  ASSERT_EQ(std::strlen(mine), 80u);
  std::string saved = std::string(mine) + "{\"map body\":1}";
  EXPECT_TRUE(DsSecure_CheckHeader(saved.c_str()));
  std::string other =
      HeaderFor(Machine_GetUniqueId() == "other-machine" ? "another-machine" : "other-machine");
  EXPECT_FALSE(DsSecure_CheckHeader(other.c_str()));
  // Shorter than a header: the comparison stops at the end of the data.
  EXPECT_FALSE(DsSecure_CheckHeader(std::string(mine, 40).c_str()));
  EXPECT_FALSE(DsSecure_CheckHeader(""));
  EXPECT_FALSE(DsSecure_CheckHeader(nullptr));
  MemoryManager::Free(mine);
}

TEST(DsMutex, MadeOnFirstEnterAndHeldAcrossThreads) {
  int marker = 7;
  EXPECT_EQ(DsMutex_Enter(&marker), &marker);
  CMutex* lock = Mutex_FindNamed("DsMutex");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(DsMutex_Enter(42), 42); // recursive: the same lock again
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = lock->TryEnter(); }).join();
  EXPECT_FALSE(otherGotIt);
  DsMutex_Leave();
  DsMutex_Leave();
  std::thread([&] {
    otherGotIt = lock->TryEnter();
    if (otherGotIt) lock->Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
  EXPECT_EQ(Mutex_FindNamed("DsMutex"), lock);
}

// The bits copied first, as the data structures do before Value_CopyAddRef.
RValue BitCopy(const RValue& source) {
  RValue copy;
  std::memcpy(static_cast<void*>(&copy), &source, sizeof copy);
  return copy;
}

TEST(ValueCopyAddRef, TakesTheReferencesOfOwningKindsOnly) {
  RValue number(3.0);
  RValue untouched;
  untouched.v64 = 0x55;
  untouched.kind = VALUE_INT64;
  Value_CopyAddRef(&untouched, &number);
  EXPECT_EQ(untouched.v64, 0x55);
  EXPECT_EQ(untouched.kind, uint32_t(VALUE_INT64));

  RValue text("shared");
  RValue textCopy = BitCopy(text);
  Value_CopyAddRef(&textCopy, &text);
  EXPECT_EQ(text.str->refCount, 2);

  bool copyOnWrite = g_ArrayCopyOnWrite;
  g_ArrayCopyOnWrite = true;
  RValue array;
  Value_MakeArray(&array);
  int32_t before = array.arr->refCount;
  RValue arrayCopy = BitCopy(array);
  Value_CopyAddRef(&arrayCopy, &array);
  EXPECT_EQ(array.arr->refCount, before + 1);
  arrayCopy = RValue();
  g_ArrayCopyOnWrite = copyOnWrite;

  if (!g_GlobalObject) GC_InitGlobalObject();
  RValue object;
  Value_InitObject(&object, Struct_Create());
  RValue objectCopy = BitCopy(object);
  Value_CopyAddRef(&objectCopy, &object);
  EXPECT_EQ(objectCopy.obj, object.obj);
}

} // namespace
