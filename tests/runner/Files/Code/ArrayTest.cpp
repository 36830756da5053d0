// Arrays: growth by writes, element reads and their errors, and the copy-on-write
// rule (copy exactly when the writer is not the owner and another value holds it).
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Object/ObjectBase.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

// Sets the copy-on-write option and the array owner for one test.
class ArrayFixture : public ::testing::Test {
protected:
  void SetOptions(bool cow) { g_ArrayCopyOnWrite = cow; }
  void TearDown() override {
    g_ArrayCopyOnWrite = false;
    g_ArrayOwner = nullptr;
  }
  KXObjectBase objA, objB;
};


TEST_F(ArrayFixture, WritePastEndGrowsWithZeros) {
  RValue v;
  RValue* e = Array_ElementForWrite(&v, 5);
  ASSERT_NE(e, nullptr);
  Value_AssignReal(e, 9.0);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.arr->length, 6);
  EXPECT_EQ(v.arr->capacity, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v.arr->items[i].Kind(), VALUE_REAL);
    EXPECT_EQ(v.arr->items[i].real, 0.0);
  }
  EXPECT_EQ(Value_ArrayElement(&v, 5)->real, 9.0);
}

// Filling element by element: the length follows each write exactly and every
// element reads back, while the block moves only a logarithmic number of times
// (capacity is kept apart from length). A write further out than one past the end
// still takes exactly what it needs, and the gap reads as zeros.
TEST_F(ArrayFixture, AppendsGrowAmortisedWithExactLength) {
  RValue v;
  int32_t moves = 0;
  const RValue* items = nullptr;
  for (int32_t i = 0; i < 5000; ++i) {
    RValue value{double(i)};
    if (i == 0) {
      Value_AssignReal(Array_ElementForWrite(&v, 0), 0.0);
    } else {
      Array_SetElement(&v, &value, i);
    }
    ASSERT_EQ(v.arr->length, i + 1);
    if (v.arr->items != items) ++moves;
    items = v.arr->items;
  }
  EXPECT_LE(moves, 16);
  EXPECT_GE(v.arr->capacity, v.arr->length);
  for (int32_t i = 0; i < 5000; ++i)
    ASSERT_EQ(Value_ArrayElement(&v, i)->real, double(i));
  Array_SetElement(&v, &v.arr->items[7], v.arr->capacity + 10);
  EXPECT_EQ(v.arr->length, v.arr->capacity);
  EXPECT_EQ(v.arr->items[v.arr->length - 1].real, 7.0);
  for (int32_t i = 5000; i < v.arr->length - 1; ++i) {
    ASSERT_EQ(v.arr->items[i].Kind(), VALUE_REAL);
    ASSERT_EQ(v.arr->items[i].real, 0.0);
  }
  EXPECT_EQ(Array_ElementOrNull(&v, v.arr->length), nullptr);
}

TEST_F(ArrayFixture, GeometricGrowthForStackArrays) {
  RValue v;
  Array_ElementForWrite(&v, 9);
  v.arr->flags |= ARRAY_FLAG_GROW_GEOMETRIC;
  Array_ElementForWrite(&v, 10);
  EXPECT_EQ(v.arr->capacity, 15);
  EXPECT_EQ(v.arr->length, 11);
}

TEST_F(ArrayFixture, WriteThroughStringMakesArray) {
  RValue v("text");
  SharedString* rec = v.str;
  RValue keep(v);
  Array_ElementForWrite(&v, 0);
  EXPECT_TRUE(v.IsArray());
  EXPECT_EQ(rec->refCount, 1); // the string was released
}

TEST_F(ArrayFixture, ReadErrors) {
  RValue v;
  Array_ElementForWrite(&v, 2);
  EXPECT_EQ(ErrorOf([&] { Value_ArrayElement(&v, 3); }), "index out of bounds request 3 maximum size is 3");
  EXPECT_EQ(ErrorOf([&] { Value_ArrayElement(&v, -1); }), "index out of bounds request -1 maximum size is 3");
  RValue n(1.0);
  EXPECT_EQ(ErrorOf([&] { Value_ArrayElement(&n, 0); }), "trying to index variable that is not an array");
  RValue unset;
  EXPECT_EQ(ErrorOf([&] { Array_ElementOrNull(&unset, 0); }), "ARRAY argument is unset");
  EXPECT_EQ(Array_ElementOrNull(&n, 0), nullptr);
  EXPECT_EQ(Array_ElementOrNull(&v, 3), nullptr);
  EXPECT_EQ(Array_ElementOrNull(&v, 1), &v.arr->items[1]);
}

TEST_F(ArrayFixture, NegativeOrImmutableWritesAreRefused) {
  RValue v;
  Array_ElementForWrite(&v, 0);
  EXPECT_EQ(ErrorOf([&] { Array_ElementForWrite(&v, -2); }), "index out of bounds request -2 maximum size is 1");
  v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
  EXPECT_EQ(ErrorOf([&] { Array_ElementForWrite(&v, 0); }), "Unable to write to immutable array");
  RValue x(1.0);
  EXPECT_EQ(ErrorOf([&] { Array_SetElement(&v, &x, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(v.arr->length, 1);
}

TEST_F(ArrayFixture, CopyOnWriteByNonOwnerWithSharedArray) {
  SetOptions(true);
  g_ArrayOwner = &objA;
  RValue inA;
  Value_AssignReal(Array_ElementForWrite(&inA, 0), 1.0);
  ValueArray* original = inA.arr;
  EXPECT_EQ(original->owner, &objA);
  EXPECT_EQ(original->refCount, 1);

  RValue inB(inA); // B's variable holds the same array
  EXPECT_EQ(original->refCount, 2);

  g_ArrayOwner = &objB;
  Value_AssignReal(Array_ElementForWrite(&inB, 0), 2.0);
  EXPECT_NE(inB.arr, original);
  EXPECT_EQ(inB.arr->owner, &objB);
  EXPECT_EQ(inB.arr->refCount, 1);
  EXPECT_EQ(original->refCount, 1);
  EXPECT_EQ(inA.arr->items[0].real, 1.0);
  EXPECT_EQ(inB.arr->items[0].real, 2.0);
}

TEST_F(ArrayFixture, OwnerWritesInPlaceForBothHolders) {
  SetOptions(true);
  g_ArrayOwner = &objA;
  RValue inA;
  Array_ElementForWrite(&inA, 0);
  RValue inB(inA);
  Value_AssignReal(Array_ElementForWrite(&inA, 0), 5.0);
  EXPECT_EQ(inA.arr, inB.arr);
  EXPECT_EQ(inB.arr->items[0].real, 5.0);
}

TEST_F(ArrayFixture, CountOfOneNeverCopies) {
  SetOptions(true);
  g_ArrayOwner = &objA;
  RValue v;
  Array_ElementForWrite(&v, 0);
  ValueArray* a = v.arr;
  g_ArrayOwner = &objB;
  Array_ElementForWrite(&v, 1);
  EXPECT_EQ(v.arr, a);
}

TEST_F(ArrayFixture, CopyOnWriteOffSharesWrites) {
  SetOptions(false);
  g_ArrayOwner = &objA;
  RValue inA;
  Array_ElementForWrite(&inA, 0);
  RValue inB(inA);
  g_ArrayOwner = &objB;
  Value_AssignReal(Array_ElementForWrite(&inB, 0), 3.0);
  EXPECT_EQ(inA.arr, inB.arr);
  EXPECT_EQ(inA.arr->items[0].real, 3.0);
  EXPECT_EQ(inA.arr->refCount, 0);
}

TEST_F(ArrayFixture, AssignSameArrayKeepsCount) {
  SetOptions(true);
  RValue a;
  Array_ElementForWrite(&a, 0);
  RValue b(a);
  EXPECT_EQ(a.arr->refCount, 2);
  b = a;
  EXPECT_EQ(a.arr->refCount, 2);
  a = a;
  EXPECT_EQ(a.arr->refCount, 2);
}

TEST_F(ArrayFixture, CopyTakesReferencesAndStandsInForOneHolder) {
  SetOptions(true);
  RValue src;
  Value_SetString(Array_ElementForWrite(&src, 1), "s");
  SharedString* rec = src.arr->items[1].str;
  RValue second(src);
  ValueArray* copy = Array_Copy(src.arr, &objA, 0, 0x7FFFFFFF);
  EXPECT_EQ(copy->length, 2);
  EXPECT_EQ(copy->owner, &objA);
  EXPECT_EQ(copy->refCount, 1);
  EXPECT_EQ(src.arr->refCount, 1);
  EXPECT_EQ(copy->items[1].str, rec);
  EXPECT_EQ(rec->refCount, 2);
  ValueArray* part = Array_Copy(src.arr, nullptr, 1, 1);
  EXPECT_EQ(part->length, 1);
  EXPECT_EQ(part->items[0].str, rec);
  EXPECT_EQ(Array_Copy(nullptr, nullptr, 0, 1), nullptr);
}

TEST_F(ArrayFixture, SetElementFromInsideTheSameArray) {
  RValue v;
  Value_SetString(Array_ElementForWrite(&v, 0), "first");
  // Writing element 0 into index 100 reallocates the items the source lives in.
  Array_SetElement(&v, &v.arr->items[0], 100);
  EXPECT_EQ(v.arr->length, 101);
  EXPECT_STREQ(Value_CStringOrEmpty(&v.arr->items[100]), "first");
  EXPECT_EQ(v.arr->items[0].str->refCount, 2);
}

} // namespace
