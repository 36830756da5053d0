// The script table and code records over SCPT/GLOB data built with the data-file
// writer and a small native script table: slots and names, id lookups, running
// scripts and built-ins by id, the global scripts, code records and the code table,
// and what bad chunk data gives.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/Script.h"
#include "Code/ScriptTrace.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Runtime/Runtime.h"
#include "datawriter/DataWriter.h"

namespace {

using DataWriter::ScriptDef;

// What the native functions saw.
struct CallLog {
  std::vector<std::string> calls;
  KXObjectBase* self = nullptr;
  KXObjectBase* other = nullptr;
  int32_t argc = -1;
  RValue** args = nullptr;
  RValue* vmArgs = nullptr;
  int32_t vmArgCount = -1;
  uint32_t resultKindOnEntry = 0;
  std::vector<double> argValues;
};
CallLog g_log;

RValue* Record(const char* name, KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc,
               RValue** args) {
  g_log.calls.push_back(name);
  g_log.self = self;
  g_log.other = other;
  g_log.argc = argc;
  g_log.args = args;
  g_log.vmArgs = g_VMArgs;
  g_log.vmArgCount = g_VMArgCount;
  g_log.resultKindOnEntry = result ? result->Kind() : 0;
  g_log.argValues.clear();
  for (int32_t i = 0; i < argc; ++i)
    g_log.argValues.push_back(args[i]->real);
  return result;
}

RValue* ScriptInit(KXObjectBase* s, KXObjectBase* o, RValue* r, int32_t n, RValue** a) {
  Record("init", s, o, r, n, a);
  Value_AssignReal(r, 42.0);
  return r;
}
RValue* ScriptHelper(KXObjectBase* s, KXObjectBase* o, RValue* r, int32_t n, RValue** a) {
  return Record("helper", s, o, r, n, a);
}
RValue* GlobalSetup(KXObjectBase* s, KXObjectBase* o, RValue* r, int32_t n, RValue** a) {
  return Record("setup", s, o, r, n, a);
}
RValue* GlobalEnd(KXObjectBase* s, KXObjectBase* o, RValue* r, int32_t n, RValue** a) {
  Record("end", s, o, r, n, a);
  g_PendingRoomChange = -100;
  return r;
}
void EventCreate(KXObjectBase* s, KXObjectBase* o) { Record("create", s, o, nullptr, 0, nullptr); }

// Native table indices.
enum : int32_t { kInit, kHelper, kSetup, kEventCreate, kEnd, kNativeCount };

NativeScriptEntry g_entries[kNativeCount] = {
    {"ril_Script_init", ScriptInit, nullptr},         {"ril_Script_helper", ScriptHelper, nullptr},
    {"ril_GlobalScript_setup", GlobalSetup, nullptr}, {"ril_Object_oPlayer_Create_0", EventCreate, nullptr},
    {"ril_GlobalScript_end", GlobalEnd, nullptr},
};

class ScriptTable : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    g_log = CallLog{};
    NativeGameLink tables{};
    tables.scriptCount = kNativeCount;
    tables.scripts = g_entries;
    NativeGame_Register(tables);
    ASSERT_EQ(NativeGame_Init(&g_NativeGame), 0);
  }
  void TearDown() override { Runtime_Reset(); }

  // Builds a file holding SCPT (and GLOB when given) and loads it; the image stays
  // alive with the fixture because the table's names point into it.
  void Load(const std::vector<ScriptDef>& scripts, const std::vector<int32_t>& globals = {}) {
    DataWriter::FormWriter file;
    DataWriter::BuildSCPT(file, scripts);
    if (!globals.empty()) DataWriter::BuildGLOB(file, globals);
    m_image = file.Build();
    ASSERT_TRUE(Script_Load(ChunkOf(file, "SCPT")));
    if (!globals.empty()) {
      ASSERT_TRUE(GLOB_Load(ChunkOf(file, "GLOB")));
    }
  }

  GameDataChunk ChunkOf(const DataWriter::FormWriter& file, const char* id) {
    auto placed = file.Find(id);
    EXPECT_TRUE(placed.has_value());
    return GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, id};
  }

  // The standard table: an empty slot at 1, a script named without the prefix at 3
  // that shadows "ril_Script_init" at 0.
  void LoadStandard() {
    Load({{"ril_Script_init", kInit}, ScriptDef::Missing(), {"ril_Script_helper", kHelper}, {"init", kInit}});
  }

  std::vector<uint8_t> m_image;
};

// ---------------------------------------------------------------------------
// Slots, names and ids

TEST_F(ScriptTable, SlotsAndExistenceByIdOrIndex) {
  LoadStandard();
  EXPECT_EQ(Script_Count(), 4);
  EXPECT_NE(Script_Get(0), nullptr);
  EXPECT_EQ(Script_Get(1), nullptr) << "an SCPT offset of 0 is an empty slot";
  EXPECT_EQ(Script_Get(100003), nullptr) << "Script_Get takes an index, not an id";
  EXPECT_EQ(Script_Get(-1), nullptr);
  for (int32_t index : {0, 1, 2, 3, 4, -1})
    EXPECT_EQ(Script_Exists(index), Script_Exists(kScriptIdBase + index)) << index;
  EXPECT_TRUE(Script_Exists(100003));
  EXPECT_FALSE(Script_Exists(100001));
  EXPECT_FALSE(Script_Exists(100004));
  EXPECT_EQ(Script_Get(2)->m_codeIndex, kHelper);
  EXPECT_STREQ(Script_Get(2)->m_name, "ril_Script_helper");

  std::vector<int32_t> ids{7};
  Script_GetIds(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{7, 100000, 100001, 100002, 100003}));
}

TEST_F(ScriptTable, NamesAndLookups) {
  LoadStandard();
  struct NameCase {
    int32_t id;
    const char* name;
  };
  for (const NameCase& c :
       {NameCase{100000, "init"}, NameCase{0, "init"}, NameCase{100002, "helper"}, NameCase{100003, "init"},
        NameCase{100001, "<undefined>"}, NameCase{100004, "<undefined>"}, NameCase{-5, "<undefined>"}})
    EXPECT_STREQ(Script_GetName(c.id), c.name) << c.id;

  // Exact names only; the empty slot's placeholder is not in the map.
  EXPECT_EQ(Script_FindByName("ril_Script_init"), 0);
  EXPECT_EQ(Script_FindByName("init"), 3);
  EXPECT_EQ(Script_FindByName("helper"), -1);
  EXPECT_EQ(Script_FindByName("Missing Func"), -1);

  // Either spelling; the higher index wins.
  EXPECT_EQ(Script_FindId("init"), 100003);
  EXPECT_EQ(Script_FindId("helper"), 100002);
  EXPECT_EQ(Script_FindId("ril_Script_helper"), 100002);
  EXPECT_EQ(Script_FindId("nothing"), -1);
  EXPECT_EQ(Script_FindId("Missing Func"), -1) << "an empty slot is no script";
}

TEST_F(ScriptTable, NamelessRecordAndSecondLoad) {
  Load({{std::nullopt, kInit}, {"ril_Script_helper", kHelper}});
  ASSERT_NE(Script_Get(0), nullptr) << "a record without a name is still a script";
  EXPECT_STREQ(Script_GetName(100000), "<undefined>");
  EXPECT_EQ(Script_FindId("Missing Func"), -1);

  // Loading again replaces the table; nothing of the first load is found.
  Load({{"ril_Script_init", kInit}});
  EXPECT_EQ(Script_Count(), 1);
  EXPECT_EQ(Script_FindByName("ril_Script_helper"), -1);
  Script_Init();
  EXPECT_EQ(Script_Count(), 0);
  EXPECT_EQ(Script_FindByName("ril_Script_init"), -1);
}

// ---------------------------------------------------------------------------
// Running scripts and built-ins by id

TEST_F(ScriptTable, PerformRunsScriptByIdWithArguments) {
  LoadStandard();
  ASSERT_TRUE(Script_Prepare());
  KXObjectBase self, other;
  RValue args[20];
  for (int i = 0; i < 20; ++i)
    args[i] = RValue(double(i + 1));
  RValue* outerArgs = g_VMArgs;
  int32_t outerCount = g_VMArgCount;

  // Above 16 arguments the pointer array comes from the heap.
  for (int32_t argc : {0, 2, 20}) {
    g_log = CallLog{};
    RValue result;
    ASSERT_TRUE(Script_Perform(100000, &self, &other, argc, &result, args)) << argc;
    ASSERT_EQ(g_log.calls, (std::vector<std::string>{"init"}));
    EXPECT_EQ(g_log.self, &self);
    EXPECT_EQ(g_log.other, &other);
    EXPECT_EQ(g_log.argc, argc);
    for (int32_t i = 0; i < argc; ++i)
      EXPECT_EQ(g_log.argValues[size_t(i)], double(i + 1));
    EXPECT_EQ(g_log.vmArgs, args); // the call's arguments are current inside it
    EXPECT_EQ(g_log.vmArgCount, argc);
    EXPECT_EQ(result.real, 42.0);
    EXPECT_EQ(g_VMArgs, outerArgs);
    EXPECT_EQ(g_VMArgCount, outerCount);
  }

  g_log = CallLog{};
  ASSERT_TRUE(Script_Perform(100002, &self, &other, 1, nullptr, args));
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"helper"}));

  // Ids that name nothing: false, nothing runs, the result is untouched.
  for (int32_t id : {100001, 100004, -1, 99999}) {
    g_log = CallLog{};
    RValue result(7.0);
    EXPECT_FALSE(Script_Perform(id, &self, &other, 0, &result, nullptr)) << id;
    EXPECT_TRUE(g_log.calls.empty()) << id;
    EXPECT_EQ(result.real, 7.0) << id;
  }
}

TEST_F(ScriptTable, PerformWithArrayPassesItsItemsOnly) {
  LoadStandard();
  ASSERT_TRUE(Script_Prepare());
  RValue array;
  for (int i = 0; i < 3; ++i)
    Value_AssignReal(Array_ElementForWrite(&array, i), double(10 + i));
  RValue result;
  ASSERT_TRUE(Script_PerformWithArray(100002, nullptr, nullptr, 5, &result, array.arr));
  EXPECT_EQ(g_log.argValues, (std::vector<double>{10, 11, 12})) << "never past the array's end";

  ASSERT_TRUE(Script_PerformWithArray(100002, nullptr, nullptr, 5, &result, nullptr));
  EXPECT_EQ(g_log.argc, 0) << "a null array passes no values";
}

struct BuiltinSeen {
  int32_t traceLine = 0;
  const char* traceName = nullptr;
  const char* current = nullptr;
  int32_t argc = -1;
};
BuiltinSeen g_builtinSeen;

void TestBuiltin(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  g_builtinSeen.traceLine = g_ScriptTraceTop ? g_ScriptTraceTop->line : 99;
  g_builtinSeen.traceName = g_ScriptTraceTop ? g_ScriptTraceTop->name : nullptr;
  g_builtinSeen.current = Function_GetName(g_CurrentBuiltin);
  g_builtinSeen.argc = argc;
  if (argc > 0 && args[0].real < 0) Error_Report("negative");
  Value_AssignReal(result, 5.0);
}

TEST_F(ScriptTable, PerformRunsBuiltinUnderTraceFrame) {
  const char* name = "script_table_test_builtin";
  int32_t index = -1;
  if (!Function_Find(name, &index)) {
    Function_Add(name, TestBuiltin, -1);
    ASSERT_TRUE(Function_Find(name, &index));
  }
  ScriptTraceFrame outer;
  StackTrace_Push(&outer, "outer", 3);
  RValue arg(1.0), result;
  ASSERT_TRUE(Script_Perform(index, nullptr, nullptr, 1, &result, &arg));
  EXPECT_EQ(g_builtinSeen.traceLine, -1);
  EXPECT_STREQ(g_builtinSeen.traceName, name);
  EXPECT_STREQ(g_builtinSeen.current, name);
  EXPECT_EQ(result.real, 5.0);
  EXPECT_EQ(g_ScriptTraceTop, &outer);
  EXPECT_EQ(g_CurrentBuiltin, nullptr);

  // An exception passing through pops the frame and restores the current built-in.
  RValue negative(-1.0);
  EXPECT_THROW(Script_Perform(index, nullptr, nullptr, 1, &result, &negative), KXRILException);
  EXPECT_EQ(g_ScriptTraceTop, &outer);
  EXPECT_EQ(g_CurrentBuiltin, nullptr);
  StackTrace_Pop(&outer);

  EXPECT_FALSE(Script_Perform(Function_Count(), nullptr, nullptr, 0, &result, nullptr));
}

// ---------------------------------------------------------------------------
// Preparation and the global scripts

TEST_F(ScriptTable, PrepareBindsScriptsAndRunsGlobalsUntilGameEnds) {
  Load({{"ril_Script_init", kInit}, ScriptDef::Missing(), {"ril_Script_helper", kHelper}},
       {kSetup, kEnd, kSetup});
  EXPECT_EQ(Script_Get(0)->m_native, nullptr) << "bound only by Script_Prepare";
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_Get(0)->m_native, &g_entries[kInit]);
  EXPECT_EQ(Script_Get(2)->m_native, &g_entries[kHelper]);
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"setup", "end"})) << "stops once the game is ended";
  EXPECT_EQ(g_log.self, g_GlobalObject);
  EXPECT_EQ(g_log.other, g_GlobalObject);
  EXPECT_EQ(g_log.argc, 0);
  EXPECT_EQ(g_log.resultKindOnEntry, uint32_t(VALUE_UNDEFINED));

  ASSERT_NE(g_MethodPrototype, nullptr);
  EXPECT_STREQ(g_MethodPrototype->m_className, "[[Method]]");
  EXPECT_EQ(g_MethodPrototype->m_kind, OBJECT_KIND_PROTOTYPE);
  EXPECT_EQ(g_MethodPrototype->m_prototype, nullptr);
  EXPECT_NE(g_MethodPrototype->FindVarByName("toString"), nullptr);

  EXPECT_EQ(Script_FindByFunction(ScriptHelper), Script_Get(2));
  EXPECT_EQ(Script_FindByFunction(GlobalSetup), nullptr);
  EXPECT_EQ(Script_FindByCodeIndex(kHelper), nullptr) << "native scripts have no code record";
}

TEST_F(ScriptTable, FunctionCacheForgetsFreedScripts) {
  LoadStandard();
  ASSERT_TRUE(Script_Prepare());
  ASSERT_NE(Script_FindByFunction(ScriptHelper), nullptr);
  EXPECT_EQ(Script_FindByFunction(GlobalEnd), nullptr); // a cached miss

  Script_Free();
  EXPECT_EQ(Script_FindByFunction(ScriptHelper), nullptr) << "no pointer to a freed script";
  Load({{"ril_GlobalScript_end", kEnd}});
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_FindByFunction(GlobalEnd), Script_Get(0)) << "no stale miss either";
}

TEST_F(ScriptTable, UnpreparableScriptStopsPreparation) {
  Load({{"ril_Script_init", kInit}, {"ril_Script_bad", 500}});
  try {
    Script_Prepare();
    FAIL() << "expected the compilation error";
  } catch (const KXRILException& e) {
    EXPECT_EQ(std::string(e.Message()).rfind("COMPILATION ERROR in Script: ril_Script_bad\n", 0), 0u)
        << e.Message();
  }
  RValue result;
  EXPECT_FALSE(Script_Perform(100001, nullptr, nullptr, 0, &result, nullptr))
      << "an unbound script runs nothing";
}

// ---------------------------------------------------------------------------
// Bad chunk data

TEST_F(ScriptTable, BadScptDataIsReportedNotFollowed) {
  struct BadCase {
    const char* what;
    // Writes the SCPT content; the file holds nothing after it.
    void (*write)(DataWriter::Chunk& scpt);
    const char* expected; // in the report
    int32_t count;        // scripts in the table afterwards
  };
  const BadCase cases[] = {
      {"record offset past the end",
       [](DataWriter::Chunk& c) {
         c.U32(2);
         c.Ref(c.At(12));
         c.U32(0x7FFFFFF0);
         c.String("ril_Script_init");
         c.I32(0);
       },
       "record of script 1 at offset 2147483632", 2},
      {"record straddling the end",
       [](DataWriter::Chunk& c) {
         c.U32(1);
         c.Ref(c.At(8));
         c.U32(0); // only 4 of the record's 8 bytes
       },
       "record of script 0", 1},
      {"name reference past the end",
       [](DataWriter::Chunk& c) {
         c.U32(1);
         c.Ref(c.At(8));
         c.U32(0xFFFFFF00);
         c.I32(0);
       },
       "string at offset 4294967040", 1},
      {"name not terminated",
       [](DataWriter::Chunk& c) {
         c.U32(1);
         c.Ref(c.At(8));
         c.Ref(c.At(12)); // the code index's bytes, the last of the file
         c.U32(0x41414141);
       },
       "is not terminated", 1},
      {"count larger than the chunk",
       [](DataWriter::Chunk& c) {
         c.U32(1000);
         c.U32(0);
       },
       "count 1000", 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    DataWriter::FormWriter file;
    c.write(file.AddChunk("SCPT"));
    m_image = file.Build();
    try {
      Script_Load(ChunkOf(file, "SCPT"));
      ADD_FAILURE() << "expected a report";
    } catch (const KXRILException& e) {
      EXPECT_NE(std::strstr(e.Message(), "SCPT chunk"), nullptr) << e.Message();
      EXPECT_NE(std::strstr(e.Message(), c.expected), nullptr) << e.Message();
    }
    EXPECT_EQ(Script_Count(), c.count);
    for (int32_t i = 0; i < Script_Count(); ++i) {
      CScript* s = Script_Get(i);
      EXPECT_TRUE(!s || s->m_name) << "a script is only made from a whole record";
    }
  }

  // A chunk that itself does not lie inside the image.
  std::vector<uint8_t> small(16, 0);
  EXPECT_THROW(Script_Load(GameDataChunk{small.data(), 16, 12, 8, "SCPT"}), KXRILException);
  EXPECT_EQ(Script_Count(), 0);
}

TEST_F(ScriptTable, BadGlobDataIsReported) {
  std::vector<uint8_t> image{0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}; // count 3, one index
  try {
    GLOB_Load(GameDataChunk{image.data(), uint32_t(image.size()), 4, 8, "GLOB"});
    ADD_FAILURE() << "expected a report";
  } catch (const KXRILException& e) {
    EXPECT_NE(std::strstr(e.Message(), "GLOB chunk: count 3"), nullptr) << e.Message();
  }
  ASSERT_TRUE(Script_Prepare()) << "no global script runs from a rejected list";
  EXPECT_TRUE(g_log.calls.empty());
}

// ---------------------------------------------------------------------------
// Code records and the code table

TEST_F(ScriptTable, CodeRecordsBindByIndex) {
  struct CodeCase {
    int32_t index;
    const char* name;
    int32_t scriptFlag;
  };
  const CodeCase cases[] = {
      {kInit, "ril_Script_init", 1},
      {kSetup, "ril_GlobalScript_setup", 1},
      {kEventCreate, "ril_Object_oPlayer_Create_0", 0},
      {int32_t(0x80000000u) | kHelper, "ril_Script_helper", 1}, // constructor bit cleared
      {kNativeCount, nullptr, 0},                               // no such entry: unbound
  };
  int32_t before = g_CodeCount;
  for (const CodeCase& c : cases) {
    CCode code(c.index, 0);
    SCOPED_TRACE(c.index);
    EXPECT_EQ(code.m_kind, 1);
    EXPECT_EQ(code.m_index, c.index & 0x7FFFFFFF);
    EXPECT_EQ(code.m_scriptFlag, c.scriptFlag);
    if (c.name) {
      EXPECT_STREQ(code.m_name, c.name);
    } else {
      EXPECT_EQ(code.m_name, nullptr);
    }
    EXPECT_EQ(code.m_native, c.name ? &g_entries[c.index & 0x7FFFFFFF] : nullptr);
    EXPECT_STREQ(code.m_source, "");
    EXPECT_EQ(code.m_sourceAlias, code.m_source);
    EXPECT_EQ(g_CodeList, &code);
    EXPECT_EQ(g_CodeCount, before + 1);
  }
  EXPECT_EQ(g_CodeCount, before);

  // Unlinking from the middle of the list keeps the rest.
  CCode* a = new CCode(kInit, 0);
  CCode* b = new CCode(kHelper, 0);
  CCode* c = new CCode(kSetup, 0);
  delete b;
  EXPECT_EQ(g_CodeList, c);
  EXPECT_EQ(c->m_next, a);
  delete a;
  delete c;
  EXPECT_EQ(g_CodeCount, before);
}

TEST_F(ScriptTable, CodeTableSlots) {
  int32_t first = Code_Add(kInit, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(Code_Add(-1, 0), 1) << "-1 adds an empty slot";
  EXPECT_EQ(Code_Get(1), nullptr);
  // Grows past the first size (the native script count).
  for (int32_t i = 2; i < 3 * kNativeCount; ++i)
    EXPECT_EQ(Code_Add(kHelper, 0), i);
  EXPECT_EQ(Code_TableCount(), 3 * kNativeCount);
  ASSERT_NE(Code_Get(0), nullptr);
  EXPECT_EQ(Code_Get(0)->m_native, &g_entries[kInit]);
  EXPECT_EQ(Code_Get(3 * kNativeCount - 1)->m_native, &g_entries[kHelper]);
  EXPECT_EQ(Code_Get(-1), nullptr);
  EXPECT_EQ(Code_Get(3 * kNativeCount), nullptr);
  for (int32_t i = 0; i < Code_TableCount(); ++i)
    delete Code_Get(i);
  Code_FreeTable();

  // Without any native script the table still takes entries.
  NativeGame_Register(NativeGameLink{});
  NativeGame_Init(&g_NativeGame);
  EXPECT_EQ(Code_Add(-1, 0), 0);
  EXPECT_EQ(Code_Add(-1, 0), 1);
  EXPECT_EQ(Code_TableCount(), 2);
}

TEST_F(ScriptTable, CodeRunByFunctionKind) {
  KXObjectBase self, other;
  CCode script(kInit, 0), event(kEventCreate, 0), unbound(kNativeCount, 0);

  RValue result(1.0);
  g_VMErrorFlag = true;
  EXPECT_TRUE(Code_Execute(&self, &other, &script, &result, 0));
  EXPECT_FALSE(g_VMErrorFlag);
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"init"}));
  EXPECT_EQ(g_log.argc, 0);
  EXPECT_EQ(g_log.args, nullptr);
  EXPECT_EQ(result.real, 42.0);

  EXPECT_TRUE(Code_ExecuteOrError(&self, &other, &event, &result, 0));
  EXPECT_EQ(g_log.calls.back(), "create");
  EXPECT_EQ(g_log.self, &self);
  EXPECT_EQ(g_log.other, &other);

  g_log = CallLog{};
  EXPECT_TRUE(Code_Run(&self, &other, &unbound, &result, 0));
  EXPECT_TRUE(Code_Run(&self, &other, nullptr, &result, 0));
  EXPECT_TRUE(g_log.calls.empty());

  // "-oldexec": nothing runs, the result stays.
  Code_SetExecutionEnabled(false);
  RValue kept(3.0);
  EXPECT_TRUE(Code_Run(&self, &other, &script, &kept, 0));
  EXPECT_TRUE(Code_Execute(&self, &other, &event, &kept, 0));
  EXPECT_TRUE(g_log.calls.empty());
  EXPECT_EQ(kept.real, 3.0);
}

TEST_F(ScriptTable, NativeGameInitFillsTheLink) {
  NativeIdRecord variable{"hp", -1};
  NativeIdRecord* variables[] = {&variable, nullptr};
  NativeGameLink tables{};
  tables.globalVarCount = 5;
  tables.instanceVarCount = 6;
  tables.scriptCount = kNativeCount;
  tables.variables = variables;
  tables.scripts = g_entries;
  NativeGame_Register(tables);
  NativeGameLink link{};
  EXPECT_EQ(NativeGame_Init(&link), 0);
  EXPECT_EQ(link.embeddedData, nullptr);
  EXPECT_EQ(link.globalVarCount, 5);
  EXPECT_EQ(link.instanceVarCount, 6);
  EXPECT_EQ(link.variables, variables);
  EXPECT_EQ(link.functions, nullptr);
  EXPECT_EQ(link.scripts, g_entries);
  EXPECT_EQ(link.traceTop, &g_ScriptTraceTop);
}

} // namespace
