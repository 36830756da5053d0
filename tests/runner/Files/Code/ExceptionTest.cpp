// Error reports as script exceptions: the error struct and its own prototype (and
// that the prototype is collected with the struct), the suppression flags, warnings,
// uncaught exceptions through the game's handler or the report with a replaceable
// exit path, and the two built-ins over the script trace.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/ScriptTrace.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Runtime/Runtime.h"
#include "support/TestValues.h"

using testvalues::ErrorOf;
using testvalues::Obj;
using testvalues::Undefined;

namespace {

const RValue* Var(const RValue& object, const char* name) {
  return object.IsObject() ? object.obj->FindVarByName(name) : nullptr;
}
std::string Text(const RValue* v) { return v && v->IsString() ? Value_CStringOrEmpty(v) : "<not a string>"; }

// The value an error report throws.
RValue Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const KXRILException& e) {
    return e.Value();
  }
  ADD_FAILURE() << "nothing thrown";
  return RValue();
}

std::string g_captured;
void Capture(const char* text) { g_captured += text; }

std::vector<int32_t> g_exits;
void RecordExit(int32_t code) { g_exits.push_back(code); }

// Every test starts with no script frame, default context and hooks, errors thrown
// and nothing suppressed, and leaves it so.
class ErrorReports : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(g_ScriptTraceTop, nullptr);
    Runtime_Reset();
    GC_InitGlobalObject();
    Exception_SetExitHook(RecordExit);
    g_captured.clear();
    g_exits.clear();
  }
  void TearDown() override {
    EXPECT_EQ(g_ScriptTraceTop, nullptr);
    Runtime_Reset();
  }
};

TEST_F(ErrorReports, ErrorStructCarriesMessageContextAndTrace) {
  ScriptTraceScope outer("ril_Script_outer", 4);
  ScriptTraceScope anonymous("ril_Script_anon", -1);
  ScriptTraceScope inner("ril_Script_inner", 9);
  RValue e = Thrown([] { Error_Report("bad %s %d", "thing", 3); });
  ASSERT_TRUE(e.IsObject());
  KXObjectBase* error = e.obj;
  EXPECT_STREQ(error->m_className, "KXRILException");
  EXPECT_EQ(Text(Var(e, "message")), "bad thing 3");
  EXPECT_EQ(Text(Var(e, "longMessage")),
            "ERROR in action number 1\nof <Unknown Event> for object <undefined>:\nbad thing 3\n");
  EXPECT_EQ(Text(Var(e, "script")), "ril_Script_inner");
  const RValue* line = Var(e, "line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Kind(), VALUE_REAL);
  EXPECT_EQ(line->real, 0.0) << "native script functions have no line of their own";
  const RValue* trace = Var(e, "stacktrace");
  ASSERT_TRUE(trace && trace->IsArray());
  ASSERT_EQ(trace->arr->length, 3);
  EXPECT_EQ(Text(&trace->arr->items[0]), "ril_Script_inner (line 9)") << "the stored line, not plus one";
  EXPECT_EQ(Text(&trace->arr->items[1]), "ril_Script_anon") << "a negative line gives the bare name";
  EXPECT_EQ(Text(&trace->arr->items[2]), "ril_Script_outer (line 4)");
  for (const char* name : {"message", "longMessage", "script", "line", "stacktrace"})
    EXPECT_EQ(Var(e, name)->flags, 0u) << name;

  KXObjectBase* prototype = error->m_prototype;
  ASSERT_NE(prototype, nullptr);
  EXPECT_STREQ(prototype->m_className, "[[KXRILException]]");
  EXPECT_EQ(prototype->m_kind, OBJECT_KIND_PROTOTYPE);
  EXPECT_EQ(prototype->m_prototype, nullptr);
  EXPECT_TRUE(prototype->IsExtensible());
  const RValue* toString = prototype->FindVarByName("toString");
  ASSERT_TRUE(toString && toString->IsObject());
  EXPECT_EQ(toString->flags, uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
  EXPECT_TRUE(JS_IsCallable(toString));
  EXPECT_NE(static_cast<CScriptRef*>(toString->obj)->m_builtinFn, nullptr);

  // Two errors never share a prototype.
  RValue second = Thrown([] { Error_Report("again"); });
  EXPECT_NE(second.obj->m_prototype, prototype);
}

TEST_F(ErrorReports, WithoutFramesTraceIsNumberZeroAndScriptUnknown) {
  RValue e = Thrown([] { Error_ReportText("plain %d text"); });
  EXPECT_EQ(Text(Var(e, "message")), "plain %d text") << "a finished text is not formatted";
  EXPECT_EQ(Text(Var(e, "script")), "unknown");
  const RValue* trace = Var(e, "stacktrace");
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->Kind(), VALUE_REAL);
  EXPECT_EQ(trace->real, 0.0);
}

TEST_F(ErrorReports, MessagesAreCutAndExceptionsReadTheirText) {
  std::string huge(3000, 'x');
  std::string message = ErrorOf([&] { Error_Report("%s", huge.c_str()); });
  EXPECT_EQ(message, std::string(1023, 'x'));

  // A script throw of a string or of any other value.
  EXPECT_STREQ(KXRILException(RValue("thrown text")).Message(), "thrown text");
  EXPECT_STREQ(KXRILException(RValue(5.0)).Message(), "");
  RValue plain;
  Struct_CreateValue(&plain);
  EXPECT_STREQ(KXRILException(plain).Message(), "");
}

TEST_F(ErrorReports, SuppressedReportsOnlyMarkThatAnErrorHappened) {
  g_ErrorSuppress = true;
  EXPECT_NO_THROW(Error_Report("hidden %d", 1));
  EXPECT_NO_THROW(Error_ReportText("hidden"));
  EXPECT_TRUE(g_ErrorSeen);
  EXPECT_FALSE(Error_Occurred());
}

const char* ObjectName(int32_t index) { return index == 3 ? "obj_card" : nullptr; }
const char* TimelineName(int32_t index) { return index == 2 ? "tl_intro" : nullptr; }
const char* RoomName(int32_t index) { return index == 1 ? "rm_start" : nullptr; }
const char* EventName(int32_t type, int32_t subtype) {
  return type == 3 && subtype == 0 ? " Step Event0" : nullptr;
}

TEST_F(ErrorReports, HeadTextFollowsTheEventContext) {
  ErrorNameLookups lookups;
  lookups.objectName = ObjectName;
  lookups.timelineName = TimelineName;
  lookups.roomName = RoomName;
  lookups.eventName = EventName;
  Error_SetNameLookups(lookups);
  struct Case {
    int32_t type, subtype, object, action, room;
    const char* shader;
    bool vertex;
    const char* expected;
  } cases[] = {
      {3, 0, 3, 4, 1, nullptr, false,
       "ERROR in action number 5\nof  Step Event0 for object obj_card:\noops\n"},
      {7, 99, 42, 0, 1, nullptr, false,
       "ERROR in action number 1\nof <Unknown Event> for object <undefined>:\noops\n"},
      {-2, 0, 3, 0, 1, nullptr, false, "FATAL ERROR in Room Creation Code for room rm_start\n\n\noops\n\n"},
      {-2, 0, 3, 0, 9, nullptr, false,
       "FATAL ERROR in Room Creation Code for room <undefined>\n\n\noops\n\n"},
      {-1, 0, 0, 0, 0, "sh_glow", true,
       "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\noops\n\n"},
      {-1, 0, 0, 0, 0, "sh_glow", false,
       "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\noops\n\n"},
      {100000, 30, 2, 1, 0, nullptr, false,
       "ERROR in action number 2\nat time step30 of time line tl_intro:\noops\n"},
  };
  for (const Case& c : cases) {
    g_ErrorContext = {c.type, c.subtype, c.object, c.action, c.room, c.shader, c.vertex};
    EXPECT_EQ(Text(Var(Thrown([] { Error_Report("oops"); }), "longMessage")), c.expected) << c.type;
  }
}

ErrorCodeLocation g_location;
bool Location(ErrorCodeLocation* out) {
  *out = g_location;
  return true;
}

TEST_F(ErrorReports, InterpreterLocationAddsLineAndActionNumber) {
  Error_SetLocationHook(Location);
  g_ErrorContext.eventType = 3;
  g_ErrorContext.actionNumber = 6;
  g_location = {"ril_Object_obj_card_Step_0", true, "ril_Object_obj_card_Step_0", 12, "x = y / 0;"};
  RValue e = Thrown([] { Error_Report("divide by zero"); });
  EXPECT_EQ(Text(Var(e, "longMessage")),
            "ERROR in action number 0\nof <Unknown Event> for object <undefined>:\ndivide by zero\n"
            " at ril_Object_obj_card_Step_0 (line 12) - x = y / 0;\n")
      << "the action number comes from the event function's name";
  EXPECT_EQ(Text(Var(e, "script")), "ril_Object_obj_card_Step_0");
  EXPECT_EQ(Var(e, "line")->real, 12.0);

  // Without a line table: the code's name, no line.
  g_location = {"ril_Script_tool", false, nullptr, -1, nullptr};
  e = Thrown([] { Error_Report("bad"); });
  EXPECT_EQ(
      Text(Var(e, "longMessage")),
      "ERROR in action number 7\nof <Unknown Event> for object <undefined>:\nbad\nat ril_Script_tool\n");
  EXPECT_EQ(Text(Var(e, "script")), "ril_Script_tool");
  EXPECT_EQ(Var(e, "line")->real, 0.0);

  // A script frame names the script before the interpreter's debug information.
  {
    ScriptTraceScope frame("ril_Script_native", 2);
    EXPECT_EQ(Text(Var(Thrown([] { Error_Report("bad"); }), "script")), "ril_Script_native");
  }
}

TEST_F(ErrorReports, ActionNumberFromEventFunctionName) {
  struct Case {
    const char* name;
    int32_t expected;
  } cases[] = {
      {"ril_Object_obj_card_Step_0", 0}, {"ril_Object_obj_card_Alarm_12", 12},
      {"ril_Object_obj_card_Draw", 0},   {"ril_ObjectX_7", 7}, // only the first 10 characters are compared
      {"ril_Script_go_3", 99},           {nullptr, 99},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Error_ActionNumberFromName(c.name, 99), c.expected) << (c.name ? c.name : "null");
}

// Off the main thread (and with throwing forbidden) the long text is shown once; a
// fatal error holds back every later one until the state is cleared.
TEST_F(ErrorReports, ShownErrorsRecordTextAndEndTheGameWhenFatal) {
  Console_SetHook(Capture);
  static int fatalCalls;
  fatalCalls = 0;
  Error_SetFatalHook([] { ++fatalCalls; });
  std::thread([] { Error_Report("from a worker"); }).join();
  Error_ShowPending(); // the main thread ends the game for a worker's fatal error
  EXPECT_TRUE(Error_Occurred());
  EXPECT_STREQ(Error_LastText(), "from a worker");
  const std::string full =
      "ERROR in action number 1\nof <Unknown Event> for object <undefined>:\nfrom a worker\n";
  EXPECT_EQ(Error_LastReport(), full);
  EXPECT_EQ(g_captured, "ERROR!!! :: " + full + "\n");
  EXPECT_EQ(fatalCalls, 1);
  Error_Handle("later", true, true);
  EXPECT_STREQ(Error_LastText(), "from a worker") << "nothing is shown after a fatal error";
  EXPECT_EQ(fatalCalls, 1);

  // The box: a non-fatal error may be turned fatal by "Abort"; headless shows no box.
  static std::vector<bool> boxes;
  static bool abort;
  boxes.clear();
  Error_SetBoxHook([](const char*, bool canIgnore) {
    boxes.push_back(canIgnore);
    return abort;
  });
  struct Case {
    bool fatal, headless, everyFatal, abort;
    std::vector<bool> boxes;
    int fatalCalls;
  } cases[] = {
      {false, false, false, false, {true}, 0}, {false, false, false, true, {true}, 1},
      {true, false, false, false, {false}, 1}, {false, false, true, false, {false}, 1},
      {true, true, false, false, {}, 1},
  };
  for (const Case& c : cases) {
    Error_ClearState();
    boxes.clear();
    fatalCalls = 0;
    abort = c.abort;
    g_ErrorOptions.headless = c.headless;
    g_ErrorOptions.everyErrorFatal = c.everyFatal;
    Error_Handle("boxed", c.fatal, true);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(fatalCalls, c.fatalCalls);
    EXPECT_STREQ(Error_LastText(), "boxed");
  }
}

TEST_F(ErrorReports, WarningsNameTheFrameOrBecomeErrors) {
  Console_SetHook(Capture);
  Error_ShowWarning("no frame %d", 1);
  EXPECT_EQ(g_captured, "Warning! - <unknown>(0) : no frame 1\n");
  g_captured.clear();
  {
    ScriptTraceScope frame("ril_Script_warn", 4);
    Error_ShowWarning("careful");
    EXPECT_EQ(g_captured, "Warning! - ril_Script_warn(5) : careful\n") << "the stored line plus one";
    Error_SetWarningsAreErrors(true);
    EXPECT_EQ(ErrorOf([] { Error_ShowWarning("now %s", "fatal"); }), "now fatal");
  }
}

// The fault: every error made a prototype that nothing ever freed. Now it lives as
// long as its error struct, on the direct and the threaded freeing path alike.
TEST_F(ErrorReports, ErrorPrototypeIsCollectedWithItsStruct) {
  GC_SetAutomatic(true);
  GC_SetTargetStepTime(int64_t(1) << 40);

  // Direct freeing by forced collections.
  GC_SetMultithreaded(false);
  GC_CollectAll();
  GC_CollectAll();
  int32_t before = Exception_LivePrototypeCount();
  RValue kept = Thrown([] { Error_Report("kept"); });
  g_GlobalObject->AddRValue("exception_test_kept", &kept, 0);
  kept = RValue();
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(Exception_LivePrototypeCount(), before + 1) << "reachable: still alive";
  RValue undefined = Undefined();
  g_GlobalObject->AddRValue("exception_test_kept", &undefined, 0);
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(Exception_LivePrototypeCount(), before);

  // Freed on the collector's thread by a frame's step.
  GC_SetMultithreaded(true);
  GC_CollectAll();
  GC_CollectAll(); // the thread mode takes effect at a sweep
  before = Exception_LivePrototypeCount();
  ErrorOf([] { Error_Report("dropped"); });
  EXPECT_EQ(Exception_LivePrototypeCount(), before + 1);
  for (int i = 0; i < 3 && Exception_LivePrototypeCount() != before; ++i) {
    GC_WaitForThread();
    GC_Step(-1);
    GC_WaitForThread();
  }
  GC_ProcessDecRefLists();
  EXPECT_EQ(Exception_LivePrototypeCount(), before);
  GC_SetTargetStepTime(100);
}

// The game's handler through exception_unhandled_handler.
RValue g_handlerArgument;
RValue g_handlerResult;
bool g_handlerThrows = false;
RValue* Handler(KXObjectBase*, KXObjectBase*, RValue* result, int32_t argc, RValue** args) {
  g_handlerArgument = argc > 0 ? *args[0] : RValue();
  if (g_handlerThrows) Error_Report("handler failed");
  if (!g_handlerResult.IsUnset()) *result = g_handlerResult;
  return result;
}

RValue SetHandler(const RValue& handler) {
  RValue previous;
  RValue argument = handler;
  F_ExceptionUnhandledHandler(&previous, nullptr, nullptr, 1, &argument);
  return previous;
}

CScriptRef* NewHandler() {
  CScriptRef* method = new CScriptRef();
  method->m_scriptFn = Handler;
  return method;
}

TEST_F(ErrorReports, UncaughtExceptionGoesToTheGamesHandler) {
  CScriptRef* method = NewHandler();
  ASSERT_TRUE(SetHandler(Obj(method)).IsUndefined());
  EXPECT_NE(g_ObjectContainer->Map()->Find(method), nullptr) << "the handler is kept alive";
  RValue thrown;
  {
    ScriptTraceScope frame("ril_Script_main", 0);
    thrown = Thrown([] { Error_Report("boom"); });
  }
  struct Case {
    RValue result;
    int32_t exitCode;
  } cases[] = {{RValue(5.0), 5}, {Undefined(), 0}, {RValue(), 1}};
  for (const Case& c : cases) {
    g_exits.clear();
    g_ErrorSuppress = false;
    g_handlerResult = c.result;
    Exception_HandleUncaught(KXRILException(thrown));
    EXPECT_EQ(g_exits, std::vector<int32_t>{c.exitCode});
    EXPECT_EQ(g_ExitCode, c.exitCode);
    ASSERT_TRUE(g_handlerArgument.IsObject());
    EXPECT_EQ(g_handlerArgument.obj, thrown.obj) << "the handler sees the thrown value";
  }
  EXPECT_FALSE(Error_Occurred()) << "no report with a handler";
  EXPECT_NO_THROW(Error_Report("after the handler")) << "later reports are only recorded";
  EXPECT_TRUE(g_ErrorSeen);

  // A handler that fails: its own error is reported and the exit code stays 1.
  g_ErrorSuppress = false;
  g_exits.clear();
  g_handlerThrows = true;
  Exception_HandleUncaught(KXRILException(thrown));
  g_handlerThrows = false;
  EXPECT_EQ(g_exits, std::vector<int32_t>{1});
  const std::string hashes(92, '#');
  EXPECT_EQ(std::string(Error_LastReport()), hashes +
                                                 "\nERROR in action number 1\nof <Unknown Event> for object "
                                                 "<undefined>:\nhandler failed\n" +
                                                 hashes + "\n");

  // Clearing returns the handler and releases its root.
  RValue previous = SetHandler(Undefined());
  ASSERT_TRUE(previous.IsObject());
  EXPECT_EQ(previous.obj, method);
  EXPECT_EQ(g_ObjectContainer->Map()->Find(method), nullptr);
  EXPECT_TRUE(Exception_UnhandledHandler().IsUndefined());
  g_handlerResult = RValue();
  g_handlerArgument = RValue();
}

TEST_F(ErrorReports, UncaughtExceptionWithoutHandlerShowsTheReport) {
  RValue thrown;
  {
    ScriptTraceScope outer("ril_Script_outer", 1);
    ScriptTraceScope inner("ril_Script_inner", -1);
    thrown = Thrown([] { Error_Report("lost"); });
  }
  const std::string hashes(92, '#');
  Exception_HandleUncaught(KXRILException(thrown));
  EXPECT_EQ(g_exits, std::vector<int32_t>{1});
  EXPECT_EQ(std::string(Error_LastReport()),
            hashes + "\nERROR in action number 1\nof <Unknown Event> for object <undefined>:\nlost\n" +
                hashes + "\nril_Script_inner\nril_Script_outer (line 1)\n");

  // Without frames only the framed long message.
  Error_ClearState();
  Exception_HandleUncaught(KXRILException(Thrown([] { Error_Report("alone"); })));
  EXPECT_EQ(std::string(Error_LastReport()),
            hashes + "\nERROR in action number 1\nof <Unknown Event> for object <undefined>:\nalone\n" +
                hashes + "\n");

  // A thrown plain value prints its text.
  Error_ClearState();
  Exception_HandleUncaught(KXRILException(RValue(5.0)));
  EXPECT_STREQ(Error_LastReport(), "5\n");

  // -jsonErrors: the standard error stream instead of the error display.
  Error_ClearState();
  g_exits.clear();
  g_JsonErrors = true;
  testing::internal::CaptureStderr();
  Exception_HandleUncaught(KXRILException(RValue("json")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL ERROR:\njson\n");
  EXPECT_FALSE(Error_Occurred());
  EXPECT_EQ(g_exits, std::vector<int32_t>{1});
}

RValue g_resolved;
bool Resolve(int32_t index, RValue* method) {
  if (index != 7) return false;
  *method = g_resolved;
  return true;
}

TEST_F(ErrorReports, HandlerArgumentMustBeCallable) {
  EXPECT_EQ(ErrorOf([] { SetHandler(RValue("not a function")); }), "argument needs to be callable");
  EXPECT_EQ(ErrorOf([] { SetHandler(RValue(7.0)); }),
            "attempting to call invalid function with script index 7");
  EXPECT_TRUE(Exception_UnhandledHandler().IsUndefined()) << "a rejected argument changes nothing";

  // A function index becomes the method value the function tables make for it.
  CScriptRef* method = NewHandler();
  g_resolved = Obj(method);
  Exception_SetFunctionIndexResolver(Resolve);
  EXPECT_TRUE(SetHandler(testvalues::Int32(7)).IsUndefined());
  EXPECT_EQ(Exception_UnhandledHandler().obj, method);
  EXPECT_NE(g_ObjectContainer->Map()->Find(method), nullptr);
  EXPECT_EQ(ErrorOf([] { SetHandler(RValue(8.0)); }),
            "attempting to call invalid function with script index 8");
  SetHandler(Undefined());
  g_resolved = RValue();
}

std::vector<std::string> Callstack(std::vector<RValue> args) {
  RValue result;
  F_DebugGetCallstack(&result, nullptr, nullptr, int32_t(args.size()), args.data());
  std::vector<std::string> items;
  if (!result.IsArray()) return {"<not an array>"};
  for (int32_t i = 0; i < result.arr->length; ++i) {
    const RValue& item = result.arr->items[i];
    items.push_back(item.IsString()                                 ? Value_CStringOrEmpty(&item)
                    : item.Kind() == VALUE_REAL && item.real == 0.0 ? "<0>"
                                                                    : "<other>");
  }
  return items;
}

TEST_F(ErrorReports, DebugGetCallstackListsFramesThenZero) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Callstack({}), List{"<0>"});
  ScriptTraceScope outer("ril_Script_a", 0);
  ScriptTraceScope middle("ril_Script_b", -1);
  ScriptTraceScope inner("ril_Script_c", 41);
  EXPECT_EQ(Callstack({}), (List{"ril_Script_c:42", "ril_Script_b", "ril_Script_a:1", "<0>"}));
  EXPECT_EQ(Callstack({RValue(1.0)}), (List{"ril_Script_c:42", "<0>"}));
  EXPECT_EQ(Callstack({RValue(-3.0)}), List{"<0>"}) << "a negative depth lists no frame";
}

TEST(ErrStreamConsole, AppendsGrowsAndCutsLongPieces) {
  TErrStreamConsole console;
  EXPECT_STREQ(console.GetText(), "");
  EXPECT_TRUE(console.IsReady());
  const char* first = console.Append("%s-%d", "a", 1);
  EXPECT_STREQ(first, "a-1");
  std::string big(20000, 'b');
  const char* piece = console.Append("%s", big.c_str());
  EXPECT_EQ(std::string(piece), std::string(16383, 'b')) << "one piece is cut at 16383 characters";
  for (int i = 0; i < 10; ++i)
    console.Output("%s", big.c_str());
  std::string text = console.GetText();
  EXPECT_EQ(text.size(), 3u + 11u * 16383u) << "grown past the first 102400 bytes";
  EXPECT_EQ(text.substr(0, 4), "a-1b");
}

} // namespace
