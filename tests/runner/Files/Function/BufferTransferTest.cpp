// Buffer digests, Base64, compression and files through the built-ins, with the save
// area and the bundle in a temporary folder: standard digests over used and whole
// ranges (wrapping too), Base64 round trips, zlib round trips and failures (a stream
// that would inflate past its limit included), and saves and loads by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

#include "Buffer/BufferTable.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Platform/MemoryManager.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"

namespace {

using testvalues::Str;
using testvalues::Num;

using testplaces::TempPlaces;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;

std::vector<std::string> g_debug;

class BufferTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
    Function_Init();
    g_debug.clear();
    Console_SetHook([](const char* text) { g_debug.push_back(text); });
  }
  void TearDown() override { places.reset(); }

  // A buffer of a kind holding the bytes from offset 0.
  static RValue Holding(const std::string& bytes, int32_t size, int32_t type = eBuffer_Fixed) {
    RValue b = CallBuiltin("buffer_create", {Num(size), Num(type), Num(1)});
    for (unsigned char c : bytes)
      CallBuiltin("buffer_write", {b, Num(eBuffer_U8), Num(c)});
    return b;
  }
  static IBuffer* Of(const RValue& handle) { return Buffer_Get(Value_RefIndex(&handle)); }
  static std::string Text(const RValue& v) { return Value_CStringOrEmpty(&v); }
  static std::string Contents(const RValue& handle) {
    IBuffer* b = Of(handle);
    return b ? std::string(reinterpret_cast<const char*>(b->Data()), size_t(b->Size())) : "";
  }
  std::unique_ptr<TempPlaces> places;
};

TEST_F(BufferTransfer, DigestsOfUsedAndWholeRanges) {
  RValue abc = Holding("abc", 3);
  EXPECT_EQ(Text(CallBuiltin("buffer_md5", {abc, Num(0), Num(-1)})), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Text(CallBuiltin("buffer_sha1", {abc, Num(0), Num(-1)})), "a9993e364706816aba3e25717850c26c9cd0d89d");
  RValue digits = Holding("123456789", 9);
  EXPECT_EQ(CallBuiltin("buffer_crc32", {digits, Num(0), Num(-1)}).real, 873187033.0);

  // Size -1: the digests take the whole buffer, the Base64 text only the used part.
  RValue sixteen = Holding("abc", 16);
  EXPECT_EQ(Text(CallBuiltin("buffer_md5", {sixteen, Num(0), Num(-1)})),
            Text(CallBuiltin("buffer_md5", {Holding(std::string("abc") + std::string(13, '\0'), 16), Num(0),
                                            Num(-1)})));
  EXPECT_EQ(Text(CallBuiltin("buffer_base64_encode", {sixteen, Num(0), Num(-1)})), "YWJj");

  // A wrap buffer's range continues from 0 after the end.
  RValue wrap = Holding("abcd", 4, eBuffer_Wrap);
  EXPECT_EQ(Text(CallBuiltin("buffer_md5", {wrap, Num(2), Num(4)})),
            Text(CallBuiltin("buffer_md5", {Holding("cdab", 4), Num(0), Num(-1)})));
  EXPECT_EQ(CallBuiltin("buffer_md5", {Holding("", 0, eBuffer_Grow), Num(0), Num(-1)}).Kind(),
            uint32_t(VALUE_UNDEFINED));
}

TEST_F(BufferTransfer, Base64RoundTrips) {
  RValue two = Holding("ab", 2);
  RValue text = CallBuiltin("buffer_base64_encode", {two, Num(0), Num(2)});
  EXPECT_EQ(Text(text), "YWI=");
  RValue back = CallBuiltin("buffer_base64_decode", {text});
  ASSERT_NE(Of(back), nullptr);
  EXPECT_EQ(Of(back)->Type(), eBuffer_Grow);
  EXPECT_EQ(Of(back)->Size(), 2);
  EXPECT_EQ(Of(back)->UsedSize(), 2);
  EXPECT_EQ(Contents(back), "ab");
  EXPECT_EQ(Value_RefIndex(&(const RValue&)CallBuiltin("buffer_base64_decode", {Str("!!")})), -1);
  // Into a fixed buffer too small: what fits is kept, and the decode still counts.
  RValue small = Holding("", 2);
  CallBuiltin("buffer_base64_decode_ext", {small, Str("YWJj"), Num(1)});
  EXPECT_EQ(Contents(small), std::string("\0a", 2));
}

TEST_F(BufferTransfer, CompressionRoundTripsAndFailures) {
  RValue zeros = CallBuiltin("buffer_create", {Num(100000), Num(eBuffer_Fixed), Num(8)});
  CallBuiltin("buffer_fill", {zeros, Num(0), Num(eBuffer_U8), Num(0), Num(100000)});
  RValue packed = CallBuiltin("buffer_compress", {zeros, Num(0), Num(-1)});
  ASSERT_NE(Of(packed), nullptr);
  EXPECT_LT(Of(packed)->Size(), 1000);
  RValue unpacked = CallBuiltin("buffer_decompress", {packed});
  ASSERT_NE(Of(unpacked), nullptr);
  EXPECT_EQ(Of(unpacked)->Type(), eBuffer_Fixed);
  EXPECT_EQ(Of(unpacked)->Alignment(), 8);
  EXPECT_EQ(Of(unpacked)->UsedSize(), 100000);
  EXPECT_EQ(Contents(unpacked).substr(0, 100000), std::string(100000, '\0'));

  // Junk, a cut stream and an empty buffer give the no-buffer reference.
  g_debug.clear();
  RValue junk = CallBuiltin("buffer_decompress", {Holding("not zlib", 8)});
  EXPECT_EQ(Value_RefIndex(&junk), -1);
  ASSERT_EQ(g_debug.size(), 1u);
  EXPECT_EQ(g_debug[0].rfind("inflate failed with error:-3 ", 0), 0u) << g_debug[0];
  std::string whole = Contents(packed);
  RValue cut = CallBuiltin("buffer_decompress", {Holding(whole.substr(0, whole.size() / 2), int32_t(whole.size() / 2))});
  EXPECT_EQ(Value_RefIndex(&cut), -1);
  EXPECT_EQ(Value_RefIndex(&(const RValue&)CallBuiltin("buffer_compress", {Holding("", 8), Num(0), Num(-1)})), -1);
  EXPECT_EQ(CallBuiltinError("buffer_compress", {Num(30), Num(0), Num(-1)}),
            "Error in buffer_compress(): Illegal Buffer Index");
}

TEST_F(BufferTransfer, InflateStopsAtItsLimit) {
  // A small stream that inflates to 1 MB, refused under a 100,000-byte limit.
  std::vector<uint8_t> zeros(1 << 20, 0), packed(compressBound(uLong(zeros.size())));
  uLongf packedLength = uLongf(packed.size());
  ASSERT_EQ(compress(packed.data(), &packedLength, zeros.data(), uLong(zeros.size())), Z_OK);
  int32_t length = -1;
  g_debug.clear();
  EXPECT_EQ(Buffer_Inflate(packed.data(), int32_t(packedLength), 100000, &length), nullptr);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(g_debug.size(), 1u);
  EXPECT_EQ(g_debug[0].rfind("inflate failed with error:", 0), 0u);
  uint8_t* all = Buffer_Inflate(packed.data(), int32_t(packedLength), 1 << 20, &length);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(length, 1 << 20);
  MemoryManager::Free(all);
}

TEST_F(BufferTransfer, SavesAndLoadsByName) {
  RValue b = Holding("hello", 16);
  EXPECT_EQ(CallBuiltin("buffer_save", {b, Str("sub/h.bin")}).real, 0.0);
  EXPECT_EQ(TempPlaces::Read(places->saveArea + "sub/h.bin"), "hello");
  CallBuiltin("buffer_save_ext", {b, Str("part.bin"), Num(1), Num(3)});
  EXPECT_EQ(TempPlaces::Read(places->saveArea + "part.bin"), "ell");

  RValue loaded = CallBuiltin("buffer_load", {Str("sub/h.bin")});
  ASSERT_NE(Of(loaded), nullptr);
  EXPECT_EQ(Of(loaded)->Type(), eBuffer_Grow);
  EXPECT_EQ(Of(loaded)->Alignment(), 1);
  EXPECT_EQ(Of(loaded)->Size(), 5);
  EXPECT_EQ(Of(loaded)->UsedSize(), 5);
  EXPECT_EQ(Of(loaded)->Position(), 0);

  TempPlaces::Write(places->bundle + "empty.bin", "");
  RValue empty = CallBuiltin("buffer_load", {Str("empty.bin")});
  ASSERT_NE(Of(empty), nullptr);
  EXPECT_EQ(Of(empty)->Size(), 0);

  g_debug.clear();
  for (const char* name : {"missing.bin", "http://example.invalid/x.bin", "../../outside.bin"}) {
    RValue missing = CallBuiltin("buffer_load", {Str(name)});
    EXPECT_EQ(missing.Kind(), uint32_t(VALUE_REAL)) << name;
    EXPECT_EQ(missing.real, -1.0) << name;
  }
  EXPECT_EQ(g_debug.front(), "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");
}

TEST_F(BufferTransfer, PartialLoadsAndWrappingLoads) {
  TempPlaces::Write(places->saveArea + "twelve.bin", "0123456789AB");
  TempPlaces::Write(places->saveArea + "eight.bin", "01234567");
  TempPlaces::Write(places->bundle + "ten.bin", "0123456789");
  RValue b = Holding("", 8);
  CallBuiltin("buffer_load_partial", {b, Str("twelve.bin"), Num(10), Num(5), Num(0)});
  EXPECT_EQ(Contents(b), std::string("AB\0\0\0\0\0\0", 8));
  EXPECT_EQ(Of(b)->UsedSize(), 2);
  RValue c = Holding("", 8);
  CallBuiltin("buffer_load_partial", {c, Str("eight.bin"), Num(10), Num(5), Num(0)});
  EXPECT_EQ(Of(c)->UsedSize(), 0);

  RValue wrap = Holding("", 8, eBuffer_Wrap);
  CallBuiltin("buffer_load_ext", {wrap, Str("ten.bin"), Num(6)});
  EXPECT_EQ(Contents(wrap), "23456789");
  EXPECT_EQ(Of(wrap)->Data()[6], '8');

  RValue grow = Holding("", 2, eBuffer_Grow);
  CallBuiltin("buffer_load_ext", {grow, Str("ten.bin"), Num(4)});
  EXPECT_EQ(Of(grow)->Size(), 14);
}

TEST_F(BufferTransfer, FilesOverTheLengthLimitAreRefused) {
  // A sparse file of 3 GB: its length does not fit 32 bits.
  std::string path = places->saveArea + "huge.bin";
  TempPlaces::Write(path, "");
  ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
  RValue huge = CallBuiltin("buffer_load", {Str("huge.bin")});
  EXPECT_EQ(huge.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(huge.real, -1.0);
}

} // namespace
