// The variable name registry: ids of new, repeated and built-in names, the name
// lookups by kind and format, growth past the sizes a loader gives, and the native
// game's binding passes around the variable chunk (every name one id, every id one
// name).
#include "Variable/VariableRegistry.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/BuiltinVariables.h"
#include "Code/CodeRecord.h"
#include "Platform/Hash.h"

namespace {

bool GetNothing(CInstance*, int32_t, RValue*) { return true; }

// Each test works on an empty registry of its own (the live one is set aside) with
// the built-in variables "x" (index 0) and "y" (index 1).
class VariableNames : public ::testing::Test {
protected:
  void SetUp() override {
    BuiltinVariables_Clear();
    Variable_BuiltIn_Add("x", GetNothing, nullptr);
    Variable_BuiltIn_Add("y", GetNothing, nullptr);
  }
  void TearDown() override {
    BuiltinVariables_Clear();
    Variable_SetFormat15(true);
  }
  VariableRegistryTestScope m_scope;
};

// Records as the native game's link record lists them, null-terminated.
struct Records {
  explicit Records(std::vector<std::string> names) : m_names(std::move(names)) {
    for (const std::string& name : m_names)
      m_records.push_back(NativeIdRecord{name.c_str(), -1});
    for (NativeIdRecord& record : m_records)
      m_pointers.push_back(&record);
    m_pointers.push_back(nullptr);
  }
  NativeIdRecord* const* List() const { return m_pointers.data(); }
  int32_t Id(size_t i) const { return m_records[i].id; }
  size_t Count() const { return m_records.size(); }

  std::vector<std::string> m_names;
  std::vector<NativeIdRecord> m_records;
  std::vector<NativeIdRecord*> m_pointers;
};

} // namespace

TEST_F(VariableNames, NewNamesCountFromTheFirstUserIdAndBuiltInsKeepTheirIndex) {
  Variable_InitRegistry(0, 0);
  EXPECT_EQ(Variable_FindOrAdd("alpha"), 100000);
  EXPECT_EQ(Variable_FindOrAdd("beta"), 100001);
  EXPECT_EQ(Variable_FindOrAdd("alpha"), 100000);
  EXPECT_EQ(Variable_FindOrAdd("y"), 1);
  EXPECT_EQ(Variable_Register("x"), 0);
  EXPECT_EQ(Variable_Register("gamma"), 100002);
  EXPECT_EQ(Variable_Register("beta"), 100001);
  EXPECT_EQ(Variable_UserCount(), 3);
  EXPECT_EQ(Variable_FindUser("x"), -1);
  EXPECT_EQ(Variable_Find("x"), 0);
  EXPECT_EQ(Variable_Find("gamma"), 100002);
  EXPECT_EQ(Variable_Find("delta"), -1);
  EXPECT_STREQ(Variable_GetName(100001), "beta");
  EXPECT_STREQ(Variable_GetName(1), "y");
  EXPECT_STREQ(Variable_GetName(100003), "<unknown variable>");
}

TEST_F(VariableNames, FindForKindGivesUserIdsOnlyForVariableKinds) {
  Variable_InitRegistry(0, 0);
  int32_t user = Variable_FindOrAdd("score");
  for (int32_t kind = 0; kind <= 6; ++kind) {
    bool userKind = kind == 0 || kind == 1 || kind == 2 || kind == 4;
    EXPECT_EQ(Variable_FindForKind("score", kind), userKind ? user : -1) << kind;
    EXPECT_EQ(Variable_FindForKind("x", kind), 0) << kind;
    EXPECT_EQ(Variable_FindForKind("never_seen", kind), -1) << kind;
  }
}

TEST_F(VariableNames, LegacyIdsHaveNoEntryInTheNameMap) {
  Variable_InitRegistry(0, 0);
  EXPECT_EQ(Variable_FindOrAddLegacy("old_a"), 100000);
  EXPECT_EQ(Variable_FindOrAddLegacy("old_b"), 100001);
  EXPECT_EQ(Variable_FindOrAddLegacy("old_a"), 100000);
  EXPECT_EQ(Variable_FindOrAddLegacy("x"), 0);
  EXPECT_EQ(Variable_FindUser("old_a"), -1);
  EXPECT_STREQ(Variable_GetName(100001), "<unknown variable>");
  Variable_SetFormat15(false);
  EXPECT_STREQ(Variable_GetName(100001), "old_b");
  EXPECT_STREQ(Variable_GetName(100002), "<unknown variable>");
}

// A loader that registers more names than it sized the registry for must not write
// past the name array: the array grows, and every name keeps its own id.
TEST_F(VariableNames, RegisterGrowsPastTheCapacityTheLoaderGave) {
  Variable_InitRegistry(0, 2);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
    names.push_back("grown_" + std::to_string(i));
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(Variable_Register(names[i].c_str()), 100000 + i);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(Variable_GetName(100000 + i), names[i]);
}

// A name whose 31-bit hash is 0 would sit in a bucket that reads as empty.
TEST_F(VariableNames, NameWithZeroHashIsFound) {
  ASSERT_EQ(Hash_String("z148387338") & 0x7FFFFFFF, 0u);
  Variable_InitRegistry(0, 0);
  int32_t id = Variable_FindOrAdd("z148387338");
  Variable_FindOrAdd("other");
  EXPECT_EQ(Variable_FindUser("z148387338"), id);
  EXPECT_EQ(Variable_FindOrAdd("z148387338"), id);
}

// The native game binds its records, the variable chunk then registers its own
// names (in another order, with one the native code lacks), and the final pass
// binds the rest. The chunk pass must neither wipe the first pass's ids nor answer
// with registration-list positions, which read as built-in indices.
TEST_F(VariableNames, NativeBindingKeepsOneIdPerNameAcrossTheVariableChunk) {
  Records records({"hp", "x", "speed_bonus", "deck", "late_a", "late_b"});
  Variable_BindNativeFirst(4, 4, records.List());
  EXPECT_EQ(records.Id(0), 100000);
  EXPECT_EQ(records.Id(1), 0); // a built-in name
  EXPECT_EQ(records.Id(2), 100001);
  EXPECT_EQ(records.Id(3), 100002);
  EXPECT_EQ(records.Id(4), -1); // beyond the global count

  Variable_InitRegistry(3, 2);
  EXPECT_EQ(Variable_Register("deck"), 100002);
  EXPECT_EQ(Variable_Register("hp"), 100000);
  int32_t chunkOnly = Variable_Register("chunk_only");
  EXPECT_EQ(chunkOnly, 100003);

  Variable_BindNativeFinal(4, records.List());
  std::set<int32_t> ids;
  for (size_t i = 0; i < records.Count(); ++i) {
    const char* name = records.m_names[i].c_str();
    int32_t id = records.Id(i);
    EXPECT_TRUE(ids.insert(id).second) << name << " shares id " << id;
    EXPECT_STREQ(Variable_GetName(id), name);
    EXPECT_EQ(Variable_Find(name), id);
  }
  EXPECT_TRUE(ids.insert(chunkOnly).second);
  EXPECT_STREQ(Variable_GetName(chunkOnly), "chunk_only");
  // A name added at run time gets an id no record has.
  int32_t runtime = Variable_FindOrAdd("added_later");
  EXPECT_TRUE(ids.insert(runtime).second) << runtime;
  EXPECT_STREQ(Variable_GetName(runtime), "added_later");
  // The legacy names agree with the ids.
  Variable_SetFormat15(false);
  for (size_t i = 0; i < records.Count(); ++i) {
    if (records.Id(i) < 100000) continue;
    EXPECT_STREQ(Variable_GetName(records.Id(i)), records.m_names[i].c_str());
  }
}

TEST_F(VariableNames, RegisterNameGivesAnExistingNameTheNewIdAndReservesIt) {
  Variable_InitRegistry(0, 0);
  Variable_FindOrAdd("moved");
  Variable_RegisterName("moved", 100005);
  EXPECT_EQ(Variable_FindUser("moved"), 100005);
  EXPECT_STREQ(Variable_GetName(100005), "moved");
  EXPECT_GT(Variable_FindOrAdd("next_one"), 100005);
}
