// The binary value form byte for byte (a golden table over every kind), its reader
// against short and hostile streams, and the globals section of a save: round trip,
// method values for unset built-in names, objects on load, the format checks, and
// loads that fail changing nothing.
#include "Object/SavedGlobals.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Buffer/ValueStream.h"
#include "Code/Array.h"
#include "Code/Function.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Expected bytes are written in fields separated by spaces.
std::string Packed(std::string hex) {
  std::erase(hex, ' ');
  return hex;
}

std::string FormOf(const RValue& value) {
  Buffer_Standard buffer;
  Value_WriteToBuffer(&value, &buffer);
  return Hex(buffer.Data(), buffer.UsedSize());
}

// The bytes of the fields, ready to read from the start.
void FillFrom(IBuffer& buffer, const std::string& fields) {
  std::string hex = Packed(fields);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    uint8_t byte = uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16));
    buffer.AppendBytes(&byte, 1);
  }
  buffer.Seek(eBuffer_SeekStart, 0);
}

RValue ArrayOf(std::vector<RValue> items) {
  RValue array;
  Value_MakeArray(&array);
  for (size_t i = 0; i < items.size(); ++i)
    Array_SetElement(&array, &items[i], int32_t(i));
  return array;
}

TEST(ValueForm, WritesEveryKindByteExactly) {
  KXObjectBase* object = Struct_Create();
  const struct {
    const char* what;
    RValue value;
    const char* bytes;
  } kCases[] = {
      {"real 1.5", RValue(1.5), "00000000 000000000000f83f"},
      {"bool true", RValue(true), "0d000000 000000000000f03f"},
      {"string ab", RValue("ab"), "01000000 616200"},
      {"string without text", NoText(), "01000000 00"},
      {"array [1, ab]", ArrayOf({RValue(1.0), RValue("ab")}),
       "02000000 02000000 00000000 000000000000f03f 01000000 616200"},
      {"nested array [[7]]", ArrayOf({ArrayOf({Int32(7)})}),
       "02000000 01000000 02000000 01000000 07000000 07000000"},
      {"empty array", ArrayOf({}), "02000000 00000000"},
      {"pointer", Raw(VALUE_PTR, 0x1122334455667788), "03000000 8877665544332211"},
      {"int64 -2", RValue(int64_t(-2)), "0a000000 feffffffffffffff"},
      {"reference", Ref(REFTYPE_BUFFER, 5), "0f000000 05000000 01000008"},
      {"int32 -7", Int32(-7), "07000000 f9ffffff"},
      {"vec3", Raw(VALUE_VEC3, 1), "04000000"},
      {"undefined", Undefined(), "05000000"},
      {"object", Obj(object), "06000000"},
      {"vec4", Raw(VALUE_VEC4, 1), "08000000"},
      {"vec44", Raw(VALUE_VEC44, 1), "09000000"},
      {"accessor", Raw(VALUE_ACCESSOR, 1), "0b000000"},
      {"null", Raw(VALUE_NULL), "0c000000"},
      {"iterator", Raw(VALUE_ITERATOR, 1), "0e000000"},
      {"unset", RValue(), "ffffff00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormOf(c.value), Packed(c.bytes));
    // Reading gives the kind back, the payload for kinds that carry one, and
    // consumes exactly the form.
    Buffer_Standard buffer;
    FillFrom(buffer, c.bytes);
    RValue back;
    Value_ReadFromBuffer(&back, &buffer);
    EXPECT_FALSE(buffer.Overrun());
    EXPECT_EQ(buffer.Position(), buffer.UsedSize());
    EXPECT_EQ(back.kind, c.value.kind);
    EXPECT_EQ(FormOf(back), Packed(c.bytes));
    if (back.Kind() == VALUE_OBJECT || back.Kind() == VALUE_ACCESSOR) {
      EXPECT_EQ(back.ptr, nullptr);
    }
  }
}

TEST(ValueForm, ShortStreamsReadSafelyAtEveryCut) {
  Buffer_Standard whole;
  RValue sample = ArrayOf({RValue(1.0), RValue("abc"), ArrayOf({Int32(3), RValue(int64_t(9))})});
  Value_WriteToBuffer(&sample, &whole);
  for (size_t cut = 0; cut < size_t(whole.UsedSize()); ++cut) {
    SCOPED_TRACE(cut);
    Buffer_Standard buffer;
    if (cut > 0) buffer.AppendBytes(whole.Data(), cut);
    buffer.Seek(eBuffer_SeekStart, 0);
    RValue back;
    Value_ReadFromBuffer(&back, &buffer);
    EXPECT_TRUE(buffer.Overrun());
    EXPECT_LE(back.Kind(), uint32_t(VALUE_REF));
  }
}

TEST(ValueForm, UntrustworthyKindsAndLengthsMarkTheStreamCorrupt) {
  const struct {
    const char* what;
    const char* bytes;
  } kCases[] = {
      // A length no stream of this size can hold must not size an allocation.
      {"huge array length", "02000000 ffffff7f 00000000 000000000000f03f"},
      {"negative array length", "02000000 ffffffff"},
      {"length beyond the bytes left", "02000000 03000000 05000000 05000000"},
      {"kind 16", "10000000 00000000"},
      {"string kind with stray high bits", "01000001 616200"},
      {"array kind with stray high bits", "02000001 00000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Buffer_Standard buffer;
    FillFrom(buffer, c.bytes);
    RValue back;
    Value_ReadFromBuffer(&back, &buffer);
    EXPECT_TRUE(buffer.Overrun());
    EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED));
  }
}

TEST(ValueForm, NestingIsBoundedSoAHostileStreamCannotExhaustTheStack) {
  for (int32_t levels : {1024, 1025, 200000}) {
    SCOPED_TRACE(levels);
    Buffer_Standard buffer;
    for (int32_t i = 0; i < levels; ++i) {
      buffer.WriteU32(VALUE_ARRAY);
      buffer.WriteS32(1);
    }
    buffer.WriteU32(VALUE_UNDEFINED);
    buffer.Seek(eBuffer_SeekStart, 0);
    RValue back;
    Value_ReadFromBuffer(&back, &buffer);
    EXPECT_EQ(buffer.Overrun(), levels > 1024);
    EXPECT_TRUE(back.IsArray());
  }
}

// ---------------------------------------------------------------------------
// Saved globals

void Nothing(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}

class SavedGlobals : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
  }
  void SetUp() override {
    m_savedCount = g_VarChunkGlobalCount;
    g_VarChunkGlobalCount = 4;
    m_savedFlags.assign(g_GlobalVarFlags, g_GlobalVarFlags + g_GlobalVarFlagCount);
    SetFlags({1, 0, 1});
    m_hp = Variable_FindOrAdd("savedglobals_hp");
    m_name = Variable_FindOrAdd("savedglobals_name");
    m_list = Variable_FindOrAdd("savedglobals_list");
    m_thing = Variable_FindOrAdd("savedglobals_thing");
  }
  void TearDown() override {
    g_VarChunkGlobalCount = m_savedCount;
    SetFlags(m_savedFlags);
    Error_SetWarningsAreErrors(false);
  }

  static void SetFlags(const std::vector<uint8_t>& flags) {
    Variable_Global_Free();
    g_GlobalVarFlagCount = int32_t(flags.size());
    if (flags.empty()) return;
    g_GlobalVarFlags = static_cast<uint8_t*>(MEM_ALLOC(flags.size()));
    std::memcpy(g_GlobalVarFlags, flags.data(), flags.size());
  }
  static std::vector<uint8_t> Flags() {
    return std::vector<uint8_t>(g_GlobalVarFlags, g_GlobalVarFlags + g_GlobalVarFlagCount);
  }
  static void Set(int32_t id, const RValue& value) { Variable_SetGlobal(id, ARRAY_INDEX_WHOLE, &value); }
  static RValue Get(int32_t id) {
    RValue out;
    Variable_GetGlobal(id, ARRAY_INDEX_WHOLE, &out, false, false);
    return out;
  }
  // The saved globals of a section, by id.
  static std::map<int32_t, RValue> Entries(IBuffer& buffer) {
    buffer.Seek(eBuffer_SeekStart, 0);
    buffer.ReadS32();
    int32_t n = buffer.ReadS32();
    for (int32_t i = 0; i < n; ++i)
      buffer.ReadS32();
    std::map<int32_t, RValue> entries;
    for (int32_t m = buffer.ReadS32(); m > 0; --m) {
      int32_t id = buffer.ReadS32();
      Value_ReadFromBuffer(&entries[id], &buffer);
    }
    return entries;
  }

  int32_t m_savedCount = 0;
  std::vector<uint8_t> m_savedFlags;
  int32_t m_hp = 0, m_name = 0, m_list = 0, m_thing = 0;
};

TEST_F(SavedGlobals, SectionLayoutAndRoundTrip) {
  Set(m_hp, RValue(42.0));
  Set(m_name, RValue("hero"));
  Set(m_list, ArrayOf({RValue(1.0), RValue("ab")}));
  Buffer_Standard buffer;
  Globals_SaveToBuffer(&buffer);
  // Format count, three flags, then the number of globals.
  EXPECT_EQ(Hex(buffer.Data(), 20), Packed("04000000 03000000 01000000 00000000 01000000"));
  buffer.Seek(eBuffer_SeekStart, 20);
  EXPECT_EQ(buffer.ReadS32(), g_GlobalObject->VariableCount());
  EXPECT_EQ(Entries(buffer).size(), size_t(g_GlobalObject->VariableCount()));

  Set(m_hp, RValue(1.0));
  Set(m_name, RValue("changed"));
  Set(m_list, RValue(0.0));
  SetFlags({0, 0});
  buffer.Seek(eBuffer_SeekStart, 0);
  EXPECT_TRUE(Globals_LoadFromBuffer(&buffer, false));
  EXPECT_EQ(Flags(), (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(Get(m_hp).real, 42.0);
  RValue name = Get(m_name);
  EXPECT_STREQ(Value_CStringOrEmpty(&name), "hero");
  RValue list = Get(m_list);
  ASSERT_TRUE(list.IsArray());
  EXPECT_EQ(FormOf(list), FormOf(ArrayOf({RValue(1.0), RValue("ab")})));
}

TEST_F(SavedGlobals, SavingLeavesTheGlobalsAsTheyWere) {
  // The text is held by the global alone: writing it must not take or drop a reference.
  RValue text;
  Value_SetString(&text, "only mine");
  Set(m_name, text);
  Value_Release(&text);
  Value_InitUnset(&text);
  Buffer_Standard buffer;
  Globals_SaveToBuffer(&buffer);
  const RValue* slot = g_GlobalObject->FindVar(m_name);
  ASSERT_TRUE(slot->IsString());
  EXPECT_EQ(slot->str->refCount, 1);
  EXPECT_STREQ(slot->str->text, "only mine");
}

TEST_F(SavedGlobals, UnsetGlobalNamedLikeABuiltinIsSavedAsItsMethod) {
  int32_t functionId = -1;
  if (!Function_Find("savedglobals_builtin", &functionId)) Function_Add("savedglobals_builtin", Nothing, 0);
  int32_t named = Variable_FindOrAdd("savedglobals_builtin");
  RValue* slot = g_GlobalObject->GetOwnVarSlot(named);
  Value_Release(slot);
  Value_InitUnset(slot);
  Buffer_Standard buffer;
  Globals_SaveToBuffer(&buffer);
  EXPECT_EQ(Entries(buffer)[named].Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_TRUE(g_GlobalObject->FindVar(named)->IsUnset());
}

TEST_F(SavedGlobals, ObjectsComeBackWithoutTheirObjectAndNeverReplaceAGlobal) {
  Set(m_thing, Obj(Struct_Create()));
  Buffer_Standard buffer;
  Globals_SaveToBuffer(&buffer);
  std::map<int32_t, RValue> entries = Entries(buffer);
  EXPECT_EQ(entries[m_thing].Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(entries[m_thing].obj, nullptr);
  KXObjectBase* current = Struct_Create();
  Set(m_thing, Obj(current));
  for (bool keepObjects : {false, true}) {
    SCOPED_TRACE(keepObjects);
    buffer.Seek(eBuffer_SeekStart, 0);
    EXPECT_TRUE(Globals_LoadFromBuffer(&buffer, keepObjects));
    EXPECT_EQ(Get(m_thing).obj, current);
    // The keep-alive container is a global too: it must stay reachable.
    const RValue* container = g_GlobalObject->FindVarByName("@@ObjectContainer@@");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->obj, static_cast<KXObjectBase*>(g_ObjectContainer));
  }
}

TEST_F(SavedGlobals, AnotherGamesStreamFailsAndChangesNothing) {
  Set(m_hp, RValue(5.0));
  Buffer_Standard buffer;
  Globals_SaveToBuffer(&buffer);
  Set(m_hp, RValue(6.0));
  g_VarChunkGlobalCount = 9;
  buffer.Seek(eBuffer_SeekStart, 0);
  EXPECT_EQ(ErrorOf([&] { Globals_LoadFromBuffer(&buffer, true); }), "Save game format has changed");
  EXPECT_EQ(Get(m_hp).real, 6.0);
  EXPECT_EQ(Flags(), (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(SavedGlobals, ADifferentGlobalCountIsReportedAndTheLoadGoesOn) {
  Set(m_hp, RValue(5.0));
  Buffer_Standard buffer;
  Globals_SaveToBuffer(&buffer);
  Set(m_hp, RValue(6.0));
  Set(Variable_FindOrAdd("savedglobals_added_later"), RValue(1.0));
  Error_SetWarningsAreErrors(true); // the warning becomes visible as an error
  buffer.Seek(eBuffer_SeekStart, 0);
  EXPECT_EQ(ErrorOf([&] { Globals_LoadFromBuffer(&buffer, true); }), "Save game format has changed");
  EXPECT_EQ(Get(m_hp).real, 5.0);
}

TEST_F(SavedGlobals, ShortOrHostileSectionsFailAndChangeNothing) {
  Set(m_hp, RValue(5.0));
  Set(m_name, RValue("kept"));
  Buffer_Standard whole;
  Globals_SaveToBuffer(&whole);
  Set(m_hp, RValue(6.0));
  auto expectUnchanged = [&] {
    EXPECT_EQ(Get(m_hp).real, 6.0);
    EXPECT_EQ(Flags(), (std::vector<uint8_t>{1, 0, 1}));
  };
  for (size_t cut = 0; cut < size_t(whole.UsedSize()); ++cut) {
    SCOPED_TRACE(cut);
    Buffer_Standard buffer;
    if (cut > 0) buffer.AppendBytes(whole.Data(), cut);
    buffer.Seek(eBuffer_SeekStart, 0);
    EXPECT_EQ(ErrorOf([&] { Globals_LoadFromBuffer(&buffer, true); }), "Save game format has changed");
    expectUnchanged();
  }
  // Counts no stream of this size can hold must not size an allocation.
  for (const char* hex :
       {"04000000 ffffff7f 01000000", "04000000 00000000 ffffff7f 00000000", "04000000 ffffffff"}) {
    SCOPED_TRACE(hex);
    Buffer_Standard buffer;
    FillFrom(buffer, hex);
    EXPECT_EQ(ErrorOf([&] { Globals_LoadFromBuffer(&buffer, true); }), "Save game format has changed");
    expectUnchanged();
  }
}

} // namespace
