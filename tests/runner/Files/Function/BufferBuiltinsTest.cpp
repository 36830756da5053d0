// The buffer built-ins through the built-in table: creation checks and handles, index
// reuse after deletion, the reported texts, deletion refused while a buffer is in use,
// used sizes, copies and strided copies, and the table read by a worker while it grows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Buffer/BufferTable.h"
#include "Code/Array.h"
#include "Function/Function_Init.h"
#include "Runtime/Runtime.h"
#include "support/CallBuiltin.h"

namespace {

using testvalues::Num;

using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;

class BufferBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    Function_Init();
  }
  void TearDown() override { Runtime_Reset(); }
  static RValue Create(double size, double type, double alignment = 1) {
    return CallBuiltin("buffer_create", {Num(size), Num(type), Num(alignment)});
  }
  static double Real(const char* name, std::vector<RValue> args) {
    RValue v = CallBuiltin(name, std::move(args));
    EXPECT_EQ(v.Kind(), uint32_t(VALUE_REAL)) << name;
    return v.real;
  }
};

TEST_F(BufferBuiltins, CreationChecksItsArgumentsAndGivesHandles) {
  RValue b = Create(16, eBuffer_Grow);
  ASSERT_EQ(b.Kind(), uint32_t(VALUE_REF));
  EXPECT_EQ(Value_RefType(&b), int32_t(REFTYPE_BUFFER));
  EXPECT_EQ(Value_RefIndex(&b), 0);
  struct Case {
    double size, type, alignment;
    const char* error;
  } cases[] = {
      {-1, 1, 1, "buffer_create: Illegal size -1"},
      {8, 1, 0, "buffer_create: Illegal alignment size 0"},
      {8, 1, 1025, "buffer_create: Illegal alignment size 1025"},
      {8, 5, 1,
       "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CallBuiltinError("buffer_create", {Num(c.size), Num(c.type), Num(c.alignment)}), c.error);
  // The refused kind took no slot.
  EXPECT_EQ(Value_RefIndex(&(const RValue&)Create(4, eBuffer_Fixed)), 1);
  EXPECT_EQ(Real("buffer_get_alignment", {Create(4, eBuffer_Wrap, 3)}), 4.0);
  EXPECT_EQ(Real("buffer_get_type", {b}), double(eBuffer_Grow));
}

TEST_F(BufferBuiltins, DeletedIndicesAreReportedAndReused) {
  RValue b = Create(8, eBuffer_Fixed);
  CallBuiltin("buffer_delete", {b});
  EXPECT_FALSE(CallBuiltin("buffer_exists", {b}).real);
  EXPECT_EQ(CallBuiltinError("buffer_tell", {b}), "Illegal Buffer Index 0");
  EXPECT_EQ(CallBuiltinError("buffer_get_type", {b}), "");
  EXPECT_EQ(Real("buffer_get_type", {b}), -1.0);
  EXPECT_EQ(CallBuiltinError("buffer_delete", {b}), "");
  EXPECT_EQ(Value_RefIndex(&(const RValue&)Create(8, eBuffer_Fixed)), 0);
  RValue array;
  Value_MakeArray(&array);
  EXPECT_FALSE(CallBuiltin("buffer_exists", {array}).real);
  EXPECT_FALSE(CallBuiltin("buffer_exists", {Value_MakeUndefined()}).real);
  EXPECT_TRUE(CallBuiltin("buffer_exists", {Num(0)}).real);
  EXPECT_EQ(CallBuiltinError("buffer_tell", {Num(99)}),
            "buffer_tell argument 1 invalid reference to (buffer) - requested 99 max is 32");

  // A buffer with a pending user is kept.
  Buffer_Get(0)->m_useCount = 1;
  EXPECT_EQ(CallBuiltinError("buffer_delete", {b}), "Cannot delete buffer, it's in use by 1 others");
  EXPECT_NE(Buffer_Get(0), nullptr);
  Buffer_Get(0)->m_useCount = 0;
}

TEST_F(BufferBuiltins, ReadsWritesAndSizes) {
  RValue b = Create(8, eBuffer_Fixed);
  EXPECT_EQ(Real("buffer_write", {b, Num(eBuffer_U32), Num(7)}), 0.0);
  EXPECT_EQ(CallBuiltinError("buffer_write", {b, Num(eBuffer_U32), Value_MakeUndefined()}),
            "buffer_write: argument 3 incorrect type (undefined) expecting a Number (KXGR)");
  EXPECT_EQ(Real("buffer_seek", {b, Num(eBuffer_SeekStart), Num(0)}), 0.0);
  RValue v = CallBuiltin("buffer_read", {b, Num(eBuffer_U32)});
  EXPECT_EQ(v.v64, 7);
  CallBuiltin("buffer_seek", {b, Num(eBuffer_SeekEnd), Num(0)});
  EXPECT_EQ(CallBuiltinError("buffer_read", {b, Num(eBuffer_U32)}),
            "Attempting to read from outside the buffer, returning 0");
  CallBuiltin("buffer_poke", {b, Num(4), Num(eBuffer_U16), Num(0x102)});
  EXPECT_EQ(CallBuiltin("buffer_peek", {b, Num(4), Num(eBuffer_U16)}).v32, 0x102);
  EXPECT_EQ(CallBuiltin("buffer_peek", {b, Num(7), Num(eBuffer_U16)}).Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(Real("buffer_sizeof", {Num(eBuffer_F64)}), 8.0);
  EXPECT_EQ(Real("buffer_sizeof", {Num(eBuffer_String)}), 0.0);
  EXPECT_EQ(CallBuiltin("buffer_get_address", {b}).ptr, Buffer_Get(0)->Data());

  RValue big = Create(64, eBuffer_Fixed);
  CallBuiltin("buffer_fill", {big, Num(0), Num(eBuffer_U8), Num(1), Num(10)});
  EXPECT_EQ(Real("buffer_get_used_size", {big}), 10.0);
  CallBuiltin("buffer_set_used_size", {big, Num(0)});
  EXPECT_EQ(Real("buffer_get_used_size", {big}), 10.0);
  CallBuiltin("buffer_set_used_size", {big, Num(1000)});
  EXPECT_EQ(Real("buffer_get_used_size", {big}), 64.0);
  EXPECT_EQ(CallBuiltinError("buffer_set_used_size", {big, Num(-1)}), "Illegal size passed to buffer_set_used_size -1");
  CallBuiltin("buffer_resize", {big, Num(100)});
  EXPECT_EQ(Real("buffer_get_size", {big}), 100.0);
}

TEST_F(BufferBuiltins, CopiesAndStridedCopies) {
  RValue a = Create(10, eBuffer_Fixed), b = Create(0, eBuffer_Grow);
  for (int i = 0; i < 10; ++i)
    CallBuiltin("buffer_write", {a, Num(eBuffer_U8), Num(i + 1)});
  EXPECT_EQ(CallBuiltinError("buffer_copy", {a, Num(0), Num(4), a, Num(8)}),
            "Source and Destination buffers can't be the same");
  EXPECT_EQ(Real("buffer_copy", {a, Num(2), Num(4), b, Num(1)}), 0.0);
  IBuffer* grow = Buffer_Get(Value_RefIndex(&b));
  EXPECT_EQ(grow->Size(), 5);
  EXPECT_EQ(grow->Data()[1], 3);
  EXPECT_EQ(grow->Data()[4], 6);
  CallBuiltin("buffer_delete", {b});
  EXPECT_EQ(CallBuiltinError("buffer_copy", {a, Num(0), Num(4), b, Num(8)}), "Illegal Destination Buffer Index 1");

  // From offset 8 of a 10-byte fixed source, 4-byte blocks: 2 bytes, then it stops.
  RValue d = Create(16, eBuffer_Fixed);
  IBuffer* dest = Buffer_Get(Value_RefIndex(&d));
  CallBuiltin("buffer_copy_stride", {Num(0), Num(8), Num(4), Num(4), Num(3), Num(1), Num(0), Num(4)});
  EXPECT_EQ(dest->Data()[0], 9);
  EXPECT_EQ(dest->Data()[1], 10);
  EXPECT_EQ(dest->Data()[2], 0);
  EXPECT_EQ(dest->UsedSize(), 2);
  EXPECT_EQ(CallBuiltinError("buffer_copy_stride", {Num(0), Num(0), Num(-1), Num(4), Num(1), Num(1), Num(0), Num(4)}),
            "Size cannot be a negative number");
  EXPECT_EQ(CallBuiltinError("buffer_copy_stride", {Num(0), Num(0), Num(1), Num(4), Num(-1), Num(1), Num(0), Num(4)}),
            "Count cannot be a negative number");
  EXPECT_EQ(CallBuiltinError("buffer_copy_stride", {Num(7), Num(0), Num(1), Num(4), Num(1), Num(1), Num(0), Num(4)}),
            "Illegal Source Buffer Index 7");
}

TEST_F(BufferBuiltins, AWorkerReadsTheTableWhileItGrows) {
  int32_t first = Buffer_Create(4, eBuffer_Fixed, 1);
  IBuffer* expected = Buffer_Get(first);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop.load())
      if (Buffer_Get(first) != expected) ++wrong;
  });
  for (int i = 0; i < 2000; ++i)
    Buffer_Create(1, eBuffer_Fixed, 1);
  stop = true;
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
  int32_t highest = 0, length = 0;
  EXPECT_EQ(Buffer_CountInUse(&highest, &length), 2001);
  EXPECT_EQ(highest, 2000);
  EXPECT_EQ(length, 2048);
}

} // namespace
