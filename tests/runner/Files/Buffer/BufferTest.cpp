// Buffer objects: aligned and wrapping typed writes and reads, growth, seeks, the half
// conversion, peek/poke/fill/copy bounds (also with offsets near 2^31, where 32-bit
// sums would wrap), resizes, string reads that stop at the end, and fast buffers.
#include "Buffer/Buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"
#include "support/TestValues.h"

namespace {

using testvalues::Str;
using testvalues::Num;

std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.Size()}; }

class Buffers : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
  static int32_t Write(IBuffer& b, int32_t type, double v) {
    RValue value = Num(v);
    return b.Write(type, &value);
  }
  static uint16_t Half(IBuffer& b, int32_t at) {
    uint16_t h;
    std::memcpy(&h, b.Data() + at, 2);
    return h;
  }
};

TEST_F(Buffers, AlignedWritesLandOnTheAlignment) {
  Buffer_Standard fixed(8, eBuffer_Fixed, 4);
  EXPECT_EQ(Write(fixed, eBuffer_U8, 0xAB), 0);
  EXPECT_EQ(Write(fixed, eBuffer_U32, 0x01020304), 0);
  EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0xAB, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(fixed.Position(), 8);
  EXPECT_EQ(fixed.UsedSize(), 8);

  // At 3 of 6 bytes: aligned to 4, then no room; the aligned position stays.
  Buffer_Standard six(6, eBuffer_Fixed, 4);
  six.Seek(eBuffer_SeekStart, 3);
  EXPECT_EQ(Write(six, eBuffer_U32, 1), -2);
  EXPECT_EQ(six.Position(), 4);
  EXPECT_EQ(six.UsedSize(), 0);

  // A 6-byte wrap buffer: u16 values at 0, 4, then 2 (stream offset 8).
  Buffer_Standard wrap(6, eBuffer_Wrap, 4);
  Write(wrap, eBuffer_U16, 0x1111);
  Write(wrap, eBuffer_U16, 0x2222);
  EXPECT_EQ(wrap.Position(), 0);
  EXPECT_EQ(wrap.WrapPhase(), 2);
  Write(wrap, eBuffer_U16, 0x3333);
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{0x11, 0x11, 0x33, 0x33, 0x22, 0x22}));

  // An 8-byte wrap buffer at 6: a u32 across the end.
  Buffer_Standard eight(8, eBuffer_Wrap, 1);
  eight.Seek(eBuffer_SeekStart, 6);
  Write(eight, eBuffer_U32, 0x04030201);
  EXPECT_EQ(Bytes(eight), (std::vector<uint8_t>{3, 4, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(eight.Position(), 2);
}

TEST_F(Buffers, GrowBuffersDoubleUntilTheValueFits) {
  Buffer_Standard empty(0, eBuffer_Grow, 1);
  EXPECT_EQ(Write(empty, eBuffer_U32, 7), 0);
  EXPECT_EQ(empty.Size(), 4);
  Buffer_Standard five(5, eBuffer_Grow, 1);
  five.Seek(eBuffer_SeekStart, 4);
  EXPECT_EQ(Write(five, eBuffer_U64, 1), 0);
  EXPECT_EQ(five.Size(), 20);
  EXPECT_EQ(five.UsedSize(), 12);
  // A size beyond 2^31 - 1 is refused and leaves the buffer as it was.
  five.Seek(eBuffer_SeekStart, INT_MAX - 2);
  EXPECT_EQ(Write(five, eBuffer_U64, 1), -1);
  EXPECT_EQ(five.Size(), 20);
  RValue text = Str("abc");
  EXPECT_EQ(five.Write(eBuffer_String, &text), -1);
}

TEST_F(Buffers, ReadsGiveTheirKindsAndFailPastTheEnd) {
  Buffer_Standard b(8, eBuffer_Fixed, 1);
  Write(b, eBuffer_S8, -2);
  Write(b, eBuffer_U32, 4000000000.0);
  b.Seek(eBuffer_SeekStart, 0);
  RValue v;
  EXPECT_EQ(b.Read(eBuffer_S8, &v), 0);
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_INT32));
  EXPECT_EQ(v.v32, -2);
  b.Read(eBuffer_U32, &v);
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_INT64));
  EXPECT_EQ(v.v64, 4000000000LL);
  b.Seek(eBuffer_SeekStart, 6);
  EXPECT_EQ(b.Read(eBuffer_U32, &v), -1);
  EXPECT_EQ(v.real, -3.0);
  EXPECT_EQ(b.Seek(eBuffer_SeekStart, 1000), 1000);
  EXPECT_EQ(Write(b, eBuffer_U8, 1), -2);
  EXPECT_EQ(b.Read(eBuffer_Bool, &v), -1);

  Buffer_Standard wrap(8, eBuffer_Wrap, 1);
  wrap.Seek(eBuffer_SeekStart, 1);
  EXPECT_EQ(wrap.Seek(eBuffer_SeekRelative, -3), 6);
  EXPECT_EQ(wrap.Seek(eBuffer_SeekEnd, 3), 5);
  Buffer_Standard none(0, eBuffer_Wrap, 1);
  EXPECT_EQ(Write(none, eBuffer_U8, 1), -2);
  EXPECT_EQ(none.Read(eBuffer_U8, &v), -1);
  EXPECT_EQ(none.Seek(eBuffer_SeekRelative, 5), 0);
}

TEST_F(Buffers, StringsAndTextStopAtTheEnd) {
  Buffer_Standard b(16, eBuffer_Grow, 1);
  RValue abc = Str("abc");
  b.Write(eBuffer_Text, &abc);
  EXPECT_EQ(b.Position(), 3);
  b.Write(eBuffer_String, &abc);
  EXPECT_EQ(b.Position(), 7);
  b.Seek(eBuffer_SeekStart, 3);
  std::string text;
  ASSERT_TRUE(b.ReadString(&text));
  EXPECT_EQ(text, "abc");

  // No terminator before the end: the text up to the end, position one past it, and
  // the next typed read fails.
  Buffer_Standard cut(3, eBuffer_Fixed, 1);
  cut.Write(eBuffer_Text, &abc);
  cut.Seek(eBuffer_SeekStart, 1);
  RValue v;
  EXPECT_EQ(cut.Read(eBuffer_String, &v), 0);
  EXPECT_STREQ(Value_CStringOrEmpty(&v), "bc");
  EXPECT_EQ(cut.Position(), 4);
  EXPECT_EQ(cut.Read(eBuffer_U8, &v), -1);
  RValue peeked;
  cut.Peek(2, eBuffer_String, &peeked);
  EXPECT_STREQ(Value_CStringOrEmpty(&peeked), "c");
  EXPECT_EQ(cut.WriteString(nullptr), -2);
}

TEST_F(Buffers, HalfPrecisionConversions) {
  struct Case {
    double value;
    uint16_t half;
  } cases[] = {
      {65520, 0x7C00}, {65519, 0x7BFF},        {2049, 0x6801},     {1.0, 0x3C00},
      {1.00048828125, 0x3C01}, {1.5 * 0x1p-24, 0x0001}, {1e-10, 0x0000}, {-0.0, 0x8000},
      {-1e9, 0xFC00},  {INFINITY, 0x7C00},     {NAN, 0x7E00},      {0x1p-14, 0x0400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Half_FromDouble(c.value), c.half) << c.value;
  EXPECT_TRUE(std::isnan(Half_ToFloat(0x7C01)));
  EXPECT_EQ(Half_ToFloat(0x0001), 0x1p-24f);
  EXPECT_EQ(Half_ToFloat(0xFC00), -INFINITY);
  Buffer_Standard b(4, eBuffer_Fixed, 2);
  Write(b, eBuffer_F16, 65520);
  EXPECT_EQ(Half(b, 0), 0x7C00);
}

TEST_F(Buffers, PeekPokeFillAndCopyStayInsideTheBuffer) {
  Buffer_Standard b(16, eBuffer_Fixed, 1);
  RValue one = Num(1), untouched = Num(42);
  for (int32_t offset : {-1, 13, 16, INT_MAX - 1, INT_MAX}) {
    b.Poke(offset, eBuffer_U32, &one);
    RValue v = Num(42);
    b.Peek(offset, eBuffer_U32, &v);
    EXPECT_EQ(v.real, 42.0) << offset;
    b.Peek(offset, eBuffer_String, &v);
  }
  EXPECT_EQ(b.UsedSize(), 0);
  b.Fill(INT_MAX - 1, 10, eBuffer_U8, &one, -1, true);
  b.Fill(-5, 10, eBuffer_U8, &one, -1, true);
  EXPECT_EQ(Bytes(b), std::vector<uint8_t>(16, 0));
  uint8_t src[4] = {1, 2, 3, 4};
  EXPECT_EQ(IBuffer_CopyMemory(&b, src, 4, 0, 4, INT_MAX - 1, false, false, false), -1);
  EXPECT_EQ(IBuffer_CopyMemory(&b, src, 4, 0, INT_MAX, 14, false, false, false), 16);
  EXPECT_EQ(b.Data()[14], 1);
  EXPECT_EQ(b.Data()[15], 2);
  Buffer_Standard grow(4, eBuffer_Grow, 1);
  EXPECT_EQ(IBuffer_CopyMemory(&grow, src, 4, 0, 4, INT_MAX - 1, true, false, false), -1);
  EXPECT_EQ(grow.Size(), 4);
  (void)untouched;

  // Into a wrap buffer across its end: bytes 0-1 at 6-7, the rest from 0.
  Buffer_Standard wrap(8, eBuffer_Wrap, 1);
  uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(IBuffer_CopyMemory(&wrap, ten, 10, 0, 10, 6, false, true, false), 0);
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Buffers, FillWritesWholeValuesOnElementStarts) {
  Buffer_Standard ten(10, eBuffer_Fixed, 4);
  std::memset(ten.Data(), 0xEE, 10);
  RValue v = Num(0x01010101);
  ten.Fill(0, -1, eBuffer_U32, &v, -1, true);
  EXPECT_EQ(Bytes(ten), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 0xEE, 0xEE}));

  Buffer_Standard eight(10, eBuffer_Fixed, 8);
  std::memset(eight.Data(), 0xEE, 10);
  RValue h = Num(0x0202);
  eight.Fill(0, -1, eBuffer_U16, &h, -1, true);
  EXPECT_EQ(Bytes(eight), (std::vector<uint8_t>{2, 2, 0, 0, 0, 0, 0, 0, 2, 2}));
  EXPECT_EQ(eight.UsedSize(), 10);

  Buffer_Standard text(8, eBuffer_Fixed, 1);
  std::memset(text.Data(), 0xEE, 8);
  RValue ab = Str("ab");
  text.Fill(0, -1, eBuffer_String, &ab, -1, true);
  EXPECT_EQ(Bytes(text), (std::vector<uint8_t>{'a', 'b', 0, 'a', 'b', 0, 0xEE, 0xEE}));
}

TEST_F(Buffers, ResizeKeepsBytesAndMovesThePosition) {
  Buffer_Standard b(8, eBuffer_Fixed, 1);
  Write(b, eBuffer_U32, 0x04030201);
  b.Resize(12);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
  b.Seek(eBuffer_SeekStart, 10);
  b.Resize(16);
  EXPECT_EQ(b.UsedSize(), 10);
  b.Resize(2);
  EXPECT_EQ(b.Position(), 0);
  EXPECT_EQ(b.UsedSize(), 2);
  b.Resize(-1);
  EXPECT_EQ(b.Size(), 2);
}

TEST_F(Buffers, FastBuffersHoldBytesOnly) {
  Buffer_Fast b(2, eBuffer_Fast, 4);
  EXPECT_EQ(Write(b, eBuffer_U16, 1), -4);
  EXPECT_EQ(Write(b, eBuffer_U8, 0x1FF), 0);
  EXPECT_EQ(Write(b, eBuffer_U8, 2), 0);
  EXPECT_EQ(Write(b, eBuffer_U8, 3), -2);
  b.Seek(eBuffer_SeekStart, 0);
  RValue v;
  EXPECT_EQ(b.Read(eBuffer_U8, &v), 0);
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(v.real, 255.0);
  b.Peek(5, eBuffer_U8, &v);
  EXPECT_EQ(v.real, 0.0);
  uint8_t two[2] = {9, 9};
  EXPECT_EQ(b.WriteRaw(1, two, 2), -2);
  EXPECT_EQ(b.WriteRaw(2, two, 1), -4);
}

TEST_F(Buffers, UntypedBytesGrowClipOrWrapByKind) {
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  Buffer_Standard grow(2, eBuffer_Grow, 4);
  grow.Seek(eBuffer_SeekStart, 1);
  EXPECT_EQ(grow.WriteBytes(six, 2, 3), 6);
  EXPECT_EQ(grow.Size(), 7); // exactly the end written, no alignment
  Buffer_Standard fixed(4, eBuffer_Fixed, 1);
  fixed.Seek(eBuffer_SeekStart, 2);
  EXPECT_EQ(fixed.WriteBytes(six, 1, 6), 2);
  EXPECT_EQ(fixed.WriteBytes(six, 1, 6), 0);
  Buffer_Standard wrap(4, eBuffer_Wrap, 1);
  wrap.Seek(eBuffer_SeekStart, 3);
  EXPECT_EQ(wrap.WriteBytes(six, 1, 3), 3);
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{2, 3, 0, 1}));
  uint8_t out[8] = {};
  wrap.Seek(eBuffer_SeekStart, 3);
  EXPECT_EQ(wrap.ReadBytes(out, 1, 5), 5);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[4], 1);
  fixed.Seek(eBuffer_SeekStart, 3);
  EXPECT_EQ(fixed.ReadBytes(out, 4, 2), 1);
  EXPECT_EQ(fixed.ReadBytes(out, 1, 1), 0);
}

TEST_F(Buffers, RecordReadsStopAtTheUsedEnd) {
  Buffer_Standard b;
  b.WriteS32(5);
  b.WriteCString("hi");
  EXPECT_EQ(b.UsedSize(), 7);
  EXPECT_GE(b.Size(), 7);
  b.Seek(eBuffer_SeekStart, 0);
  EXPECT_EQ(b.ReadS32(), 5);
  EXPECT_EQ(b.ReadCString(), "hi");
  EXPECT_FALSE(b.Overrun());
  EXPECT_EQ(b.ReadU64(), 0u);
  EXPECT_TRUE(b.Overrun());
}

} // namespace
