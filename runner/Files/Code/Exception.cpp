// Error reports, warnings, the error struct, uncaught exceptions and the built-ins
// over the script trace. Each error struct has a prototype of its own; it is an
// ordinary collected object that lives exactly as long as the struct refers to it.
#include "Code/Exception.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Method.h"
#include "Code/ScriptTrace.h"
#include "Code/ValueText.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

bool g_ErrorSuppress = false;
bool g_ErrorSeen = false;
int32_t g_ExitCode = 0;
bool g_JsonErrors = false;

namespace {

constexpr size_t kReportSize = 1024;
constexpr char kErrorClass[] = "KXRILException";

// No static destructors run: the runner's threads may still be working.
void ExitProcess(int32_t exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

bool g_warningsAreErrors = false;
ExitHook g_exitHook = ExitProcess;
FunctionIndexResolver g_resolveFunctionIndex = nullptr;

RValue g_unhandledHandler = Value_MakeUndefined();

std::atomic<int32_t> g_livePrototypes{0};

// The prototype of one error struct. It is no pooled kind, so it deletes itself
// when the collector frees it, on either thread.
class CErrorPrototype : public KXObjectBase {
public:
  CErrorPrototype() : KXObjectBase(g_DefaultVarCapacity, VALUE_UNSET) {
    Register();
    m_kind = OBJECT_KIND_PROTOTYPE;
    m_className = "[[KXRILException]]";
    g_livePrototypes.fetch_add(1, std::memory_order_relaxed);
  }
  ~CErrorPrototype() override { g_livePrototypes.fetch_sub(1, std::memory_order_relaxed); }

  void Free(bool keepSmallMap) override {
    KXObjectBase::Free(keepSmallMap);
    delete this;
  }
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override {
    KXObjectBase::FreeDeferred(keepSmallMap, deferred);
    delete this;
  }
};

// A native function object: a method object of class "Function" running fn.
void Report(const char* text) {
  if (g_ErrorSuppress) {
    g_ErrorSeen = true;
    return;
  }
  Error_Handle(text, true, false);
}

bool IsErrorStruct(const RValue& value) {
  return value.IsObject() && value.obj && value.obj->m_className &&
         std::strcmp(value.obj->m_className, kErrorClass) == 0;
}

const RValue* OwnVar(const RValue& object, const char* name) {
  return object.IsObject() && object.obj ? object.obj->FindVarByName(name) : nullptr;
}

// The printable text of any value; a value with no text (or one whose conversion
// fails) gives "".
std::string ValueText(const RValue& value) {
  size_t capacity = 256;
  char* start = static_cast<char*>(Runtime_Alloc(capacity));
  char* cursor = start;
  *cursor = '\0';
  std::string text;
  try {
    Value_AppendText(&cursor, &start, &capacity, &value);
    text.assign(start, size_t(cursor - start));
  } catch (const KXRILException&) {
  }
  Runtime_Free(start);
  return text;
}

// The report of an uncaught exception: the framed long message and the stack trace
// of an error struct, else the value's text.
void ShowUncaughtReport(const RValue& value) {
  TErrStreamConsole console;
  if (IsErrorStruct(value)) {
    const std::string line(92, '#');
    const RValue* longMessage = OwnVar(value, "longMessage");
    console.Output("%s\n", line.c_str());
    console.Output("%s", longMessage ? Value_CStringOrEmpty(longMessage) : "");
    console.Output("%s\n", line.c_str());
    const RValue* trace = OwnVar(value, "stacktrace");
    if (trace && trace->IsArray() && trace->arr) {
      for (int32_t i = 0; i < trace->arr->length; ++i) {
        const RValue* item = &trace->arr->items[i];
        console.Output("%s\n", item->IsString() ? Value_CStringOrEmpty(item) : "");
      }
    }
  } else {
    console.Output("%s\n", ValueText(value).c_str());
  }
  Error_Show(console.GetText(), true);
}

// The object that keeps a handler alive. Numbers and instance or object references
// name an instance once the instance table exists; until then only object values
// give one.
KXObjectBase* HandlerObject(const RValue& handler) { return handler.IsObject() ? handler.obj : nullptr; }

} // namespace

const char* KXRILException::Message() const {
  if (m_value.IsObject()) {
    const RValue* message = OwnVar(m_value, "message");
    return message && message->IsString() ? Value_CStringOrEmpty(message) : "";
  }
  return Value_CStringOrEmpty(&m_value);
}

void Error_Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Error_ReportV(format, args);
  va_end(args);
}

void Error_ReportV(const char* format, va_list args) {
  if (g_ErrorSuppress) {
    g_ErrorSeen = true;
    return;
  }
  char text[kReportSize];
  vsnprintf(text, sizeof text, format ? format : "", args);
  Report(text);
}

void Error_ReportText(const char* text) { Report(text ? text : ""); }

void Error_ShowWarning(const char* format, ...) {
  const char* name = "<unknown>";
  int32_t line = 0;
  if (IsMainThread() && g_ScriptTraceTop) {
    name = g_ScriptTraceTop->name ? g_ScriptTraceTop->name : "";
    line = g_ScriptTraceTop->line + 1;
  }
  char text[kReportSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  if (g_warningsAreErrors) {
    Error_ReportText(text);
    return;
  }
  DebugConsole->Output("Warning! - %s(%d) : %s\n", name, line, text);
}

void Error_SetWarningsAreErrors(bool on) { g_warningsAreErrors = on; }
bool Error_WarningsAreErrors() { return g_warningsAreErrors; }

void Exception_Create(RValue* result, const char* message, const char* longMessage, const char* script,
                      int32_t line, char** frames, int32_t count) {
  KXObjectBase* prototype = new CErrorPrototype();
  prototype->AddObject("toString", JS_NewFunction(Struct_ToString, 0, false),
                       VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);

  KXObjectBase* error = Struct_Create();
  error->m_className = kErrorClass;
  error->m_prototype = prototype;
  GC_WriteBarrier(error, prototype);

  error->AddString("message", message ? message : "", 0);
  error->AddString("longMessage", longMessage ? longMessage : "", 0);
  error->AddString("script", script ? script : "", 0);
  error->AddReal("line", double(line), 0);
  RValue trace(0);
  {
    StoreContainerScope container(error);
    for (int32_t i = count - 1; i >= 0; --i) {
      RValue* item = Array_ElementForWrite(&trace, i);
      Value_SetString(item, frames[i] ? frames[i] : "");
      MemoryManager::Free(frames[i]);
      frames[i] = nullptr;
    }
  }
  error->AddRValue("stacktrace", &trace, 0);
  Value_AssignObject(result, error);
}

int32_t Exception_LivePrototypeCount() { return g_livePrototypes.load(std::memory_order_relaxed); }

ExitHook Exception_SetExitHook(ExitHook hook) {
  ExitHook previous = g_exitHook;
  g_exitHook = hook ? hook : ExitProcess;
  return previous;
}

FunctionIndexResolver Exception_SetFunctionIndexResolver(FunctionIndexResolver resolver) {
  FunctionIndexResolver previous = g_resolveFunctionIndex;
  g_resolveFunctionIndex = resolver;
  return previous;
}

const RValue& Exception_UnhandledHandler() { return g_unhandledHandler; }

void Exception_HandleUncaught(const KXRILException& exception) {
  const RValue& value = exception.Value();
  int32_t exitCode = 1;
  if (JS_IsCallable(&g_unhandledHandler)) {
    RValue result(1.0);
    RValue argument(value);
    RValue handler(g_unhandledHandler); // the handler may replace itself while it runs
    try {
      Method_CallValueAsSelf(g_GlobalObject, &result, &handler, 1, &argument);
      // From here on reports are only recorded: the exit code of a handler that
      // returns nothing converts to 0 without an error.
      g_ErrorSuppress = true;
      exitCode = Value_GetInt32(&result);
    } catch (const KXRILException& failure) {
      // The handler itself failed: its error is the one the user needs to see.
      g_ErrorSuppress = false;
      ShowUncaughtReport(failure.Value());
      g_ErrorSuppress = true;
    }
  } else if (g_JsonErrors) {
    // The JSON form of the value comes with json_stringify; until then the text the
    // report would show stands in for it.
    const RValue* longMessage = IsErrorStruct(value) ? OwnVar(value, "longMessage") : nullptr;
    std::string text = longMessage ? Value_CStringOrEmpty(longMessage) : ValueText(value);
    std::fprintf(stderr, "FATAL ERROR:\n%s\n", text.c_str());
  } else {
    ShowUncaughtReport(value);
  }
  g_ExitCode = exitCode;
  g_exitHook(exitCode);
}

void F_ExceptionUnhandledHandler(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  RValue handler = argc > 0 ? args[0] : Value_MakeUndefined();
  if (handler.IsNumberKind() || handler.Kind() == VALUE_REF) {
    int32_t index = Value_GetInt32(&handler);
    RValue method;
    if (!g_resolveFunctionIndex || !g_resolveFunctionIndex(index, &method)) {
      Error_Report("attempting to call invalid function with script index %d", index);
      return; // the handler stays as it was
    }
    handler = method;
  } else if (!handler.IsUndefined() && !JS_IsCallable(&handler)) {
    Error_Report("argument needs to be callable");
    return;
  }
  if (KXObjectBase* old = HandlerObject(g_unhandledHandler)) ObjectContainer_Remove(old);
  if (KXObjectBase* kept = HandlerObject(handler)) ObjectContainer_Add(kept);
  RValue previous = std::move(g_unhandledHandler);
  g_unhandledHandler = std::move(handler);
  Value_Assign(result, &previous);
}

void F_DebugGetCallstack(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  int32_t maxDepth = argc > 0 ? Value_GetInt32(&args[0]) : 100;
  int32_t count = std::min(StackTrace_Depth(), std::max(maxDepth, 0));
  RValue stack;
  Value_MakeArray(&stack);
  Value_AssignReal(Array_ElementForWrite(&stack, count), 0.0); // sized once, ends with the number 0
  const ScriptTraceFrame* frame = g_ScriptTraceTop;
  for (int32_t i = 0; i < count; ++i, frame = frame->prev) {
    std::string text = frame->name ? frame->name : "";
    if (frame->line >= 0) text += ":" + std::to_string(frame->line + 1);
    Value_SetString(Array_ElementForWrite(&stack, i), text.c_str());
  }
  Value_Assign(result, &stack);
}

void Exception_ResetState() {
  g_ErrorSuppress = false;
  g_ErrorSeen = false;
  g_ExitCode = 0;
  g_JsonErrors = false;
  g_warningsAreErrors = false;
  g_exitHook = ExitProcess;
  g_resolveFunctionIndex = nullptr;
  g_unhandledHandler = Value_MakeUndefined();
}
