// Value core: release and copy rules, string records, typeof texts, the nursery.
#include <cstring>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/RValue.h"
#include "Object/GC.h"
#include "Object/Instance.h"

namespace {

class ScriptRefStub : public KXObjectBase {
public:
  ScriptRefStub() { m_kind = OBJECT_KIND_SCRIPTREF; }
};

struct OwnedProbe : COwnedNative {
  explicit OwnedProbe(int* counter) : counter(counter) {}
  ~OwnedProbe() override { ++*counter; }
  int* counter;
};

TEST(RValue, LayoutAndDefaults) {
  static_assert(sizeof(RValue) == 16);
  RValue v;
  EXPECT_EQ(v.kind, VALUE_UNSET);
  EXPECT_EQ(v.v64, 0);
  EXPECT_FALSE(Value_IsOwningKind(VALUE_UNSET));
  for (uint32_t k : {VALUE_STRING, VALUE_ARRAY, VALUE_OBJECT}) EXPECT_TRUE(Value_IsOwningKind(k));
  for (uint32_t k : {VALUE_REAL, VALUE_PTR, VALUE_ACCESSOR, VALUE_REF, VALUE_INT64, VALUE_BOOL})
    EXPECT_FALSE(Value_IsOwningKind(k));
}

TEST(RValue, StringCountsFollowCopyAssignAndRelease) {
  RValue a("hello");
  SharedString* rec = a.str;
  EXPECT_EQ(rec->refCount, 1);
  EXPECT_EQ(rec->Length(), 5);
  {
    RValue b(a);
    EXPECT_EQ(rec->refCount, 2);
    RValue c;
    c = b;
    EXPECT_EQ(rec->refCount, 3);
    c = 4.0; // assigning a real releases the string
    EXPECT_EQ(rec->refCount, 2);
    RValue d(std::move(b));
    EXPECT_EQ(rec->refCount, 2);
    EXPECT_TRUE(b.IsUnset());
  }
  EXPECT_EQ(rec->refCount, 1);
  a = a; // self-assignment changes nothing
  EXPECT_EQ(rec->refCount, 1);
  EXPECT_STREQ(Value_CStringOrEmpty(&a), "hello");
}

TEST(RValue, ConstStringReleaseFreesRecordNotText) {
  static char text[] = "constant";
  RValue* v = new RValue();
  SharedString* rec = Value_InitConstString(v, text);
  EXPECT_TRUE(rec->IsStatic());
  EXPECT_EQ(rec->Length(), 8);
  RValue copy;
  Value_Assign(&copy, v);
  EXPECT_EQ(rec->refCount, 2);
  delete v;               // one reference left
  EXPECT_EQ(rec->refCount, 1);
  Value_AssignReal(&copy, 1.0); // last release: the record goes, the static text stays
  EXPECT_STREQ(text, "constant");
}

TEST(RValue, SetStringNullTextReadsEmpty) {
  RValue v(2.0);
  Value_SetString(&v, nullptr);
  EXPECT_EQ(v.Kind(), VALUE_STRING);
  ASSERT_NE(v.str, nullptr);
  EXPECT_EQ(v.str->text, nullptr);
  EXPECT_STREQ(Value_CStringOrEmpty(&v), "");
  EXPECT_EQ(Value_CStringOrNull(&v), nullptr);
  RValue num(1.0);
  EXPECT_STREQ(Value_CStringOrEmpty(&num), "");
  EXPECT_EQ(Value_CStringOrNull(&num), nullptr);
}

TEST(RValue, SetStringFromRecordOwnsItsOwnText) {
  RValue src("shared text");
  RValue dst;
  dst.flags = 7;
  Value_SetStringFromRecord(&dst, src.str);
  EXPECT_NE(dst.str, src.str);
  EXPECT_NE(dst.str->text, src.str->text);
  EXPECT_STREQ(Value_CStringOrEmpty(&dst), "shared text");
  EXPECT_EQ(dst.flags, 0u);
  EXPECT_EQ(src.str->refCount, 1);
  src = 0.0; // freeing the source must leave the copy intact
  EXPECT_STREQ(Value_CStringOrEmpty(&dst), "shared text");
}

TEST(RValue, TypedAssignmentsKeepFlags) {
  RValue v("x");
  v.flags = 7;
  Value_AssignInt(&v, 3);
  EXPECT_EQ(v.Kind(), VALUE_REAL);
  EXPECT_EQ(v.real, 3.0);
  EXPECT_EQ(v.flags, 7u);
  Value_AssignFloat(&v, 0.5f);
  EXPECT_EQ(v.real, 0.5);
  Value_AssignInt64(&v, int64_t(1) << 40);
  EXPECT_EQ(v.Kind(), VALUE_INT64);
  Value_AssignBool(&v, true);
  EXPECT_EQ(v.Kind(), VALUE_BOOL);
  EXPECT_EQ(v.real, 1.0);
  EXPECT_EQ(v.flags, 7u);
}

TEST(RValue, KindNames) {
  ScriptRefStub method;
  CInstance inst(100000);
  KXObjectBase plain;
  struct Case {
    RValue value;
    const char* name;
  };
  RValue ref;
  ref.kind = VALUE_REF;
  RValue ptr;
  ptr.kind = VALUE_PTR;
  RValue undef;
  Value_InitUndefined(&undef);
  RValue null;
  null.kind = VALUE_NULL;
  RValue i32;
  i32.kind = VALUE_INT32;
  Case cases[] = {
      {RValue(1.5), "number"},        {RValue("s"), "string"},          {RValue(&method), "method"},
      {RValue(&inst), "struct"},      {RValue(&plain), "struct"},       {RValue(), "unknown"},
      {RValue(int64_t(1)), "int64"},  {RValue(true), "bool"},           {ref, "ref"},
      {ptr, "ptr"},                   {undef, "undefined"},             {null, "null"},
      {i32, "int32"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Value_KindName(&c.value), c.name);
  RValue odd;
  odd.kind = 99;
  EXPECT_STREQ(Value_KindName(&odd), "unknown");
}

TEST(RValue, UndefinedOverObjectReportsGeneration) {
  KXObjectBase obj;
  obj.m_generation = 3;
  RValue undef;
  Value_InitUndefined(&undef);

  GC_ResetReleasedHint();
  RValue holder(&obj);
  RValue zero(0.0);
  Value_Copy(&holder, &zero); // a real over the struct: no report
  EXPECT_EQ(GC_ReleasedHint(), -1);

  Value_AssignObject(&holder, &obj);
  Value_Copy(&holder, &undef);
  EXPECT_EQ(GC_ReleasedHint(), 3);
  GC_ResetReleasedHint();
}

TEST(RValue, OwnedPointerIsDestroyedOnRelease) {
  int destroyed = 0;
  {
    RValue v;
    v.kind = VALUE_PTR;
    v.flags = VALUE_FLAG_OWNS_POINTER;
    v.ptr = new OwnedProbe(&destroyed);
    Value_Free(&v);
  }
  EXPECT_EQ(destroyed, 1);
  RValue plain; // without the flag nothing happens to the pointee
  OwnedProbe probe(&destroyed);
  plain.kind = VALUE_PTR;
  plain.ptr = &probe;
  Value_Free(&plain);
  EXPECT_EQ(destroyed, 1);
}

TEST(RValue, ExceptionUnwindReleasesTemporaries) {
  RValue keep("kept");
  SharedString* rec = keep.str;
  try {
    RValue t1(keep);
    RValue t2(keep);
    EXPECT_EQ(rec->refCount, 3);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(rec->refCount, 1);
}

TEST(Nursery, AllocReleaseAndReset) {
  Nursery_ResetState();
  // Start from a clean slate: whatever base block exists, exhaust it first.
  uint64_t base = Nursery_BaseSize();
  if (base) Nursery_Alloc(Nursery_Remaining());

  // More than the grown target (whatever earlier tests left): the new overflow block
  // is sized from the request.
  uint64_t n = 2 * Nursery_TargetSize() + 100;
  char* a = static_cast<char*>(Nursery_Alloc(n));
  ASSERT_NE(a, nullptr);
  uint64_t target = Nursery_TargetSize();
  EXPECT_GE(target, n * 3 / 2);
  char* b = static_cast<char*>(Nursery_Alloc(10));
  EXPECT_EQ(b, a + ((n + 7) & ~uint64_t(7))); // sizes round up to 8
  Nursery_Release(a); // not the latest: ignored
  EXPECT_EQ(static_cast<char*>(Nursery_Alloc(1)), b + 16);
  char* c = static_cast<char*>(Nursery_Alloc(5));
  uint64_t before = Nursery_Remaining();
  Nursery_Release(c); // the latest: given back
  EXPECT_EQ(Nursery_Remaining(), before + 8);
  EXPECT_EQ(static_cast<char*>(Nursery_Alloc(5)), c);

  Nursery_Reset(); // base block grows to the target
  EXPECT_EQ(Nursery_BaseSize(), target);
  EXPECT_EQ(Nursery_Remaining(), target);
  Nursery_Alloc(target); // fits exactly in the base block
  EXPECT_EQ(Nursery_Remaining(), 0u);
  Nursery_Reset();
  EXPECT_EQ(Nursery_Remaining(), target);
  // After odd-length texts every block still starts on an 8-byte boundary, as values
  // built there need.
  for (uint64_t size : {1u, 3u, 7u, 9u, 13u})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Nursery_Alloc(size)) % 8, 0u) << size;
}

} // namespace
