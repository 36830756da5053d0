// The game-code interface end to end: a sample game table written only with
// GameScript.h (scripts, a constructor, an event and a global script), handed over
// with GameCode_Register and NativeGame_Init, its ids bound by the loader's passes,
// then run by id: results, missing arguments, variable stores through the Var proxy
// (arrays, nested arrays, copy-on-write, structs, globals) and an exception thrown
// three calls deep and caught at the outermost.
#include "Code/GameScript.h"

// ---------------------------------------------------------------------------
// The sample game, as a game file would be written.

RIL_VAR(gs_hp);
RIL_VAR(gs_isTurn);
RIL_VAR(gs_grid);
RIL_VAR(gs_list);
RIL_VAR(gs_pos);
RIL_VAR(gs_x);
RIL_VAR(gs_y);
RIL_VAR(gs_add);
RIL_FUNC(gametest_twice);
RIL_FUNC(gametest_fail);
RIL_FUNC(gametest_probe);

// add(a, b) -> a + b
RIL_SCRIPT(gs_add) {
  Line(1);
  return Result(Arg(0) + Arg(1));
}

// second(a, b) -> b
RIL_SCRIPT(gs_second) {
  Line(1);
  return Result(Arg(1));
}

// damage(amount): hp falls by amount, the turn ends at 0; returns twice(hp) + 1, or
// -1 once the turn has ended.
RIL_SCRIPT(gs_damage) {
  Line(0);
  if (!Var(self, v_gs_isTurn)) return Result(-1);
  Line(1);
  Var(self, v_gs_hp) -= Arg(0);
  Line(2);
  if (Var(self, v_gs_hp) <= 0) Var(self, v_gs_isTurn) = false;
  Line(3);
  return Result(CallScript(ril_Script_gs_add, Call(f_gametest_twice, Var(self, v_gs_hp)), 1));
}

// GsPoint(x, y): a constructor.
RIL_SCRIPT(GsPoint) {
  Constructor();
  Line(1);
  Var(self, v_gs_x) = Arg(0);
  Line(2);
  Var(self, v_gs_y) = Arg(1);
}

// Stores into arrays, a nested array, a constructed struct and a global.
RIL_SCRIPT(gs_store) {
  Line(1);
  Var(self, v_gs_grid)[2] = 5;
  Line(2);
  Var(self, v_gs_grid)[0][1] = "deep";
  Line(3);
  Var(self, v_gs_pos) = New(ril_Script_GsPoint, 3, 4);
  Line(4);
  Var(Var(self, v_gs_pos), v_gs_x) += 10;
  Line(5);
  Global(v_gs_hp) = Var(self, v_gs_grid)[2];
}

// make_list() -> this instance's new list [1, 2]
RIL_SCRIPT(gs_make_list) {
  Line(1);
  Var(self, v_gs_list)[0] = 1;
  Line(2);
  Var(self, v_gs_list)[1] = 2;
  return Result(Var(self, v_gs_list));
}

// take_list(list): keeps the list and writes its first element.
RIL_SCRIPT(gs_take_list) {
  Line(1);
  Var(self, v_gs_list) = Arg(0);
  Line(2);
  Var(self, v_gs_list)[0] = 99;
}

// Three calls deep: level1 runs level2 with another self; level3 fails.
RIL_SCRIPT(gs_level3) {
  Line(6);
  Call(f_gametest_fail);
}

RIL_SCRIPT(gs_level2) {
  Line(4);
  CallScript(ril_Script_gs_level3);
}

RIL_SCRIPT(gs_level1) {
  Line(1);
  try {
    Line(2);
    With(Arg(0), [&] { CallScript(ril_Script_gs_level2); });
  } catch (const KXRILException& e) {
    Line(3);
    Call(f_gametest_probe, self);
    return Result(e.Value());
  }
}

// Lines without numbers: each helper sets its own line of the body (the line after
// the definition's is 0); Line takes the numbering over for the rest of the body.
// clang-format off
RIL_SCRIPT(gs_lines) {
  Call(f_gametest_probe, self);
  if (Arg(0) == 1) {
    Self(v_gs_hp) = 1;
    Call(f_gametest_probe,
         Self(v_gs_hp));
  }
  Line(20);
  Self(v_gs_hp) = 2;
  Call(f_gametest_probe, self);
}
// clang-format on

// calls the global method value the global script made.
RIL_SCRIPT(gs_call_global) {
  Line(1);
  return Result(CallMethod(Global(v_gs_add), Arg(0), 100));
}

RIL_EVENT(obj_gs_player, Create, 0) {
  Line(1);
  Var(self, v_gs_hp) = 10;
  Line(2);
  Var(self, v_gs_isTurn) = true;
}

RIL_GLOBAL_SCRIPT(gs_assets) {
  Line(1);
  BindFunction(v_gs_add, ril_Script_gs_add);
}

// ---------------------------------------------------------------------------
// The tests

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Function.h"
#include "Code/Script.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"
#include "datawriter/DataWriter.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

void Twice(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue* args) {
  Value_AssignReal(result, 2 * args[0].real);
}
void Fail(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) { Error_Report("gametest failure"); }

// What the catch block of gs_level1 saw. The frame itself is gone once the script
// returns, so what is checked of it is copied here.
struct Probe {
  const ScriptTraceFrame* top = nullptr;
  std::string topName;
  const ScriptTraceFrame* topPrev = nullptr;
  int32_t line = -1;
  KXObjectBase* arrayOwner = nullptr;
  KXObjectBase* self = nullptr;
  std::vector<int32_t> lines; // every call's
};
Probe g_probe;
void ProbeBuiltin(RValue*, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
  g_probe.top = g_ScriptTraceTop;
  g_probe.topName = g_ScriptTraceTop && g_ScriptTraceTop->name ? g_ScriptTraceTop->name : "";
  g_probe.topPrev = g_ScriptTraceTop ? g_ScriptTraceTop->prev : nullptr;
  g_probe.line = g_ScriptTraceTop ? g_ScriptTraceTop->line : -1;
  g_probe.arrayOwner = g_ArrayOwner;
  g_probe.self = self;
  g_probe.lines.push_back(g_probe.line);
}

void AddBuiltin(const char* name, BuiltinFunction fn) {
  int32_t id = -1;
  if (!Function_Find(name, &id) || Function_GetEntry(id)->fn != fn) Function_Add(name, fn, -1);
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Loads the sample game as the runner's loader does: the tables, the first variable
// pass, SCPT (every "ril_Script" entry, coded by its table index) and GLOB (every
// global script), the final pass, the function ids, then the preparation that runs
// the global scripts. Variable ids come from a registry of their own, so the global
// object and the struct prototype are the test's own too: objects holding ids of the
// live registry would read as this game's variables.
class SampleGame : public ::testing::Test {
protected:
  // The shared prototypes are made with the live registry's ids before any test swaps
  // the registry (preparing an empty script table makes the method prototype).
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
    Script_Free();
    Script_Prepare();
  }
  void SetUp() override {
    g_probe = Probe{};
    m_savedGlobal = g_GlobalObject;
    m_savedStructPrototype = g_StructPrototype;
    m_savedCopyOnWrite = g_ArrayCopyOnWrite;
    m_savedOwner = g_ArrayOwner;
    g_ArrayCopyOnWrite = true;
    Method_ResetCaches();
    m_registry = std::make_unique<VariableRegistryTestScope>();

    const NativeGameLink& tables = GameCode_Register();
    ASSERT_EQ(NativeGame_Init(&g_NativeGame), 0);
    EXPECT_EQ(g_NativeGame.scripts, tables.scripts);
    Variable_BindNativeFirst(g_NativeGame.globalVarCount, g_NativeGame.instanceVarCount,
                             g_NativeGame.variables);

    std::vector<DataWriter::ScriptDef> scripts;
    std::vector<int32_t> globals;
    for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i) {
      const char* name = g_NativeGame.scripts[i].name;
      if (StartsWith(name, "ril_Script_")) scripts.push_back({std::string(name), int32_t(i)});
      if (StartsWith(name, "ril_GlobalScript_")) globals.push_back(int32_t(i));
    }
    DataWriter::FormWriter file;
    DataWriter::BuildSCPT(file, scripts);
    DataWriter::BuildGLOB(file, globals);
    m_image = file.Build();
    ASSERT_TRUE(Script_Load(ChunkOf(file, "SCPT")));
    ASSERT_TRUE(GLOB_Load(ChunkOf(file, "GLOB")));
    Variable_BindNativeFinal(g_NativeGame.instanceVarCount, g_NativeGame.variables);
    AddBuiltin("gametest_twice", Twice);
    AddBuiltin("gametest_fail", Fail);
    AddBuiltin("gametest_probe", ProbeBuiltin);
    NativeGame_BindFunctions(g_NativeGame);

    g_StructPrototype = nullptr;
    g_GlobalObject = Struct_Create();
    ASSERT_TRUE(Script_Prepare());
    m_a = Instance(100700);
    m_b = Instance(100701);
  }
  void TearDown() override {
    Script_Free();
    NativeGame_Register(NativeGameLink{});
    NativeGame_Init(&g_NativeGame);
    Method_ResetCaches();
    for (KXObjectBase* o : m_made)
      if (o->m_slot >= 0) o->FreeObject(true);
    g_GlobalObject = m_savedGlobal;
    g_StructPrototype = m_savedStructPrototype;
    g_ArrayCopyOnWrite = m_savedCopyOnWrite;
    g_ArrayOwner = m_savedOwner;
    m_registry.reset();
  }

  GameDataChunk ChunkOf(const DataWriter::FormWriter& file, const char* id) {
    auto placed = file.Find(id);
    EXPECT_TRUE(placed.has_value());
    return GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, id};
  }
  CInstance* Instance(int32_t id) {
    CInstance* instance = new CInstance(id);
    instance->Register();
    m_made.push_back(instance);
    return instance;
  }
  // The id of a script of the sample table (from the script id its entry was bound to).
  static int32_t ScriptId(const char* tableName) {
    for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i)
      if (std::strcmp(g_NativeGame.scripts[i].name, tableName) == 0)
        return g_NativeGame.scripts[i].id ? g_NativeGame.scripts[i].id->id : -1;
    return -1;
  }
  static int32_t EntryIndex(const char* tableName) {
    for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i)
      if (std::strcmp(g_NativeGame.scripts[i].name, tableName) == 0) return int32_t(i);
    return -1;
  }
  static RValue Perform(const char* script, KXObjectBase* self, std::vector<RValue> args = {}) {
    RValue result;
    EXPECT_TRUE(Script_Perform(ScriptId(script), self, self, int32_t(args.size()), &result, args.data()));
    return result;
  }
  static RValue Read(KXObjectBase* object, int32_t id, int32_t index = ARRAY_INDEX_WHOLE) {
    RValue out;
    Object_GetVariable(object, id, index, &out, false, false);
    return out;
  }

  std::unique_ptr<VariableRegistryTestScope> m_registry;
  std::vector<uint8_t> m_image;
  std::vector<KXObjectBase*> m_made;
  KXObjectBase* m_savedGlobal = nullptr;
  KXObjectBase* m_savedStructPrototype = nullptr;
  KXObjectBase* m_savedOwner = nullptr;
  bool m_savedCopyOnWrite = false;
  CInstance* m_a = nullptr;
  CInstance* m_b = nullptr;
};

} // namespace

// The table is sorted by name and every id the game declared is bound.
TEST_F(SampleGame, TablesAreSortedAndIdsBound) {
  // Other test files link game scripts of their own into this binary: the sample's
  // 14 entries are among them, and the whole table is sorted.
  ASSERT_GE(g_NativeGame.scriptCount, 14u);
  for (uint32_t i = 1; i < g_NativeGame.scriptCount; ++i)
    EXPECT_LT(std::strcmp(g_NativeGame.scripts[i - 1].name, g_NativeGame.scripts[i].name), 0);
  EXPECT_EQ(g_NativeGame.scripts[EntryIndex("ril_Object_obj_gs_player_Create_0")].id, nullptr);
  EXPECT_EQ(g_NativeGame.traceTop, &g_ScriptTraceTop);

  EXPECT_GE(g_NativeGame.globalVarCount, 8);
  EXPECT_EQ(Variable_GetName(v_gs_isTurn), std::string("gs_isTurn"));
  EXPECT_GE(v_gs_hp.Id(), kFirstUserVariableId);
  EXPECT_NE(v_gs_hp.Id(), v_gs_isTurn.Id());
  int32_t twice = -1;
  ASSERT_TRUE(Function_Find("gametest_twice", &twice));
  EXPECT_EQ(f_gametest_twice.Id(), twice);

  // Script ids follow the SCPT order; each script's entry knows its id.
  EXPECT_EQ(Script_GetName(ScriptId("ril_Script_gs_add")), std::string("gs_add"));
  EXPECT_EQ(Script_GetName(ScriptId("ril_Script_GsPoint")), std::string("GsPoint"));
}

// Called by id, a script returns its value; missing arguments read as undefined and
// extra ones are ignored. A real id calls the same script as a value.
TEST_F(SampleGame, ScriptsRunByIdReturnValues) {
  EXPECT_EQ(Perform("ril_Script_gs_add", m_a, {RValue(2.0), RValue(3.0)}).real, 5.0);
  EXPECT_EQ(Perform("ril_Script_gs_add", m_a, {RValue("a"), RValue("b"), RValue(1.0)}).str->text,
            std::string("ab"));
  EXPECT_TRUE(Perform("ril_Script_gs_second", m_a, {RValue(1.0)}).IsUndefined());

  RValue callee(double(ScriptId("ril_Script_gs_add")));
  RValue a(20.0), b(22.0);
  RValue* args[] = {&a, &b};
  RValue result;
  Method_Call(m_a, m_a, &result, 2, &callee, args);
  EXPECT_EQ(result.real, 42.0);

  // The event sets up the instance; the script then calls a built-in and another script.
  CCode create(EntryIndex("ril_Object_obj_gs_player_Create_0"), 0);
  Code_Execute(m_a, m_a, &create, &result, 0);
  EXPECT_EQ(Read(m_a, v_gs_hp).real, 10.0);
  EXPECT_EQ(Read(m_a, v_gs_isTurn).real, 1.0);
  EXPECT_EQ(Perform("ril_Script_gs_damage", m_a, {RValue(4.0)}).real, 13.0);
  EXPECT_EQ(Read(m_a, v_gs_isTurn).real, 1.0);
  EXPECT_EQ(Perform("ril_Script_gs_damage", m_a, {RValue(6.0)}).real, 1.0);
  EXPECT_EQ(Read(m_a, v_gs_isTurn).Kind(), uint32_t(VALUE_BOOL));
  EXPECT_EQ(Read(m_a, v_gs_isTurn).real, 0.0);
  EXPECT_EQ(Perform("ril_Script_gs_damage", m_a, {RValue(1.0)}).real, -1.0);
  EXPECT_EQ(Read(m_a, v_gs_hp).real, 0.0);
  EXPECT_EQ(g_ScriptTraceTop, nullptr);
}

// The global script bound gs_add to the global variable of that name, as a method
// of the global object, which a script then calls as a value.
TEST_F(SampleGame, GlobalScriptBindsItsFunctions) {
  RValue global = Read(g_GlobalObject, v_gs_add);
  CScriptRef* method = Method_FromValue(&global);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->m_boundSelf.obj, g_GlobalObject);
  EXPECT_EQ(method->m_scriptFn, &ril_Script_gs_add);
  EXPECT_EQ(Perform("ril_Script_gs_call_global", m_a, {RValue(1.0)}).real, 101.0);
}

// Stores through the proxy: array elements (arrays made on the way), a nested array,
// a struct made by a constructor and changed through a struct target, a global.
TEST_F(SampleGame, VarStoresArraysStructsAndGlobals) {
  Perform("ril_Script_gs_store", m_a);
  RValue grid = Read(m_a, v_gs_grid);
  ASSERT_TRUE(grid.IsArray());
  EXPECT_EQ(grid.arr->length, 3);
  EXPECT_EQ(grid.arr->items[2].real, 5.0);
  EXPECT_EQ(grid.arr->owner, m_a);
  RValue& row = grid.arr->items[0];
  ASSERT_TRUE(row.IsArray());
  EXPECT_STREQ(Value_CStringOrNull(&row.arr->items[1]), "deep");

  RValue pos = Read(m_a, v_gs_pos);
  ASSERT_TRUE(pos.IsObject());
  EXPECT_EQ(Read(pos.obj, v_gs_x).real, 13.0);
  EXPECT_EQ(Read(pos.obj, v_gs_y).real, 4.0);
  KXObjectBase* statics = Script_GetStaticStruct(ScriptId("ril_Script_GsPoint"));
  EXPECT_EQ(pos.obj->m_prototype, statics) << "constructed structs inherit the static struct";
  EXPECT_STREQ(statics->m_className, "ril_Script_GsPoint");
  EXPECT_EQ(g_PendingNew, 0);

  EXPECT_EQ(Read(g_GlobalObject, v_gs_hp).real, 5.0);

  // A constructor called without new reports, and leaves nothing pending.
  EXPECT_EQ(ErrorOf([&] {
              Perform("ril_Script_GsPoint", m_b, {RValue(1.0), RValue(2.0)});
            }),
            "calling a constructor directly - constructors should only be called using new\n");
  EXPECT_EQ(g_PendingNew, 0);
}

// An array made by a script of instance A and handed to B stays A's: B's first write
// through its own variable copies it, so A's list keeps its values.
TEST_F(SampleGame, ArrayOwnedByMakerIsCopiedOnOthersWrite) {
  RValue list = Perform("ril_Script_gs_make_list", m_a);
  ASSERT_TRUE(list.IsArray());
  EXPECT_EQ(list.arr->owner, m_a);
  Perform("ril_Script_gs_take_list", m_b, {list});
  EXPECT_EQ(Read(m_a, v_gs_list, 0).real, 1.0);
  EXPECT_EQ(Read(m_b, v_gs_list, 0).real, 99.0);
  EXPECT_EQ(Read(m_b, v_gs_list, 1).real, 2.0);
  EXPECT_NE(Read(m_b, v_gs_list).arr, Read(m_a, v_gs_list).arr);
}

TEST_F(SampleGame, HelpersTrackTheirLinesUntilLineNumbersThem) {
  Perform("ril_Script_gs_lines", m_a, {RValue(1.0)});
  EXPECT_EQ(g_probe.lines, (std::vector<int32_t>{0, 3, 20})) << "a call spread over lines is on its first";
  EXPECT_EQ(Read(m_a, v_gs_hp).real, 2.0);
}

// The error raised three calls deep names the innermost script, and its trace the
// line each function was on; caught
// in the outermost, the trace top is the outermost's frame and the array owner and
// self are its own again; afterwards nothing of the calls is left.
TEST_F(SampleGame, ExceptionThreeDeepRestoresTraceAndOwner) {
  KXObjectBase* other = Struct_Create();
  m_made.push_back(other);
  KXObjectBase* ownerBefore = g_ArrayOwner;
  int depth = StoreContainer_Depth();

  RValue error = Perform("ril_Script_gs_level1", m_a, {Obj(other)});
  ASSERT_NE(g_probe.top, nullptr);
  EXPECT_EQ(g_probe.topName, "ril_Script_gs_level1");
  EXPECT_EQ(g_probe.topPrev, nullptr);
  EXPECT_EQ(g_probe.line, 3);
  EXPECT_EQ(g_probe.arrayOwner, m_a);
  EXPECT_EQ(g_probe.self, m_a) << "the with block gave self back";

  ASSERT_TRUE(error.IsObject());
  RValue message, script, line, trace;
  Struct_Get(error.obj, "message", &message);
  Struct_Get(error.obj, "script", &script);
  Struct_Get(error.obj, "line", &line);
  Struct_Get(error.obj, "stacktrace", &trace);
  EXPECT_STREQ(Value_CStringOrNull(&message), "gametest failure");
  EXPECT_STREQ(Value_CStringOrNull(&script), "ril_Script_gs_level3");
  EXPECT_EQ(line.real, 0.0) << "native functions have no source line table";
  ASSERT_TRUE(trace.IsArray());
  ASSERT_EQ(trace.arr->length, 3);
  EXPECT_STREQ(Value_CStringOrNull(&trace.arr->items[0]), "ril_Script_gs_level3 (line 6)");
  EXPECT_STREQ(Value_CStringOrNull(&trace.arr->items[1]), "ril_Script_gs_level2 (line 4)");
  EXPECT_STREQ(Value_CStringOrNull(&trace.arr->items[2]), "ril_Script_gs_level1 (line 2)");

  EXPECT_EQ(g_ScriptTraceTop, nullptr);
  EXPECT_EQ(g_ArrayOwner, ownerBefore);
  EXPECT_EQ(StoreContainer_Depth(), depth);

  // Uncaught, the same error leaves the same clean state.
  EXPECT_EQ(ErrorOf([&] { Perform("ril_Script_gs_level2", m_b); }), "gametest failure");
  EXPECT_EQ(g_ScriptTraceTop, nullptr);
  EXPECT_EQ(g_ArrayOwner, ownerBefore);
}
