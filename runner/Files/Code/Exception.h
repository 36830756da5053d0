// Script exceptions: every run-time error goes through Error_Report (a formatted
// message of at most 1 KB); on the main thread the error handler throws it as a
// KXRILException carrying an error struct (message, longMessage, script, line,
// stacktrace). A script throw carries any value. Catch handlers read the value back
// unchanged. Also here: warnings, the error flags, the last-resort handler of
// uncaught exceptions and the two built-ins that expose the script trace.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

class KXRILException {
public:
  explicit KXRILException(const RValue& value) : m_value(value) {}
  const RValue& Value() const { return m_value; }
  // The error text: the string variable "message" of a thrown object (the error
  // struct of a report), the text of a thrown string; "" otherwise.
  const char* Message() const;

private:
  RValue m_value;
};

// Error flags (main thread). While g_ErrorSuppress is set a report only sets
// g_ErrorSeen; callers that run work whose errors must not surface set it around
// that work and read and clear g_ErrorSeen.
extern bool g_ErrorSuppress;
extern bool g_ErrorSeen;

// Reports a run-time error. On the main thread this throws KXRILException.
void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a reporting helper that takes its own format and arguments.
void Error_ReportV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Reports a finished text unchanged.
void Error_ReportText(const char* text);

// Prints "Warning! - name(line) : text" with the innermost script frame, or reports
// the text as an error while warnings are errors.
void Error_ShowWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The error flags, exit code, exit hook, resolver and unhandled handler as at start.
void Exception_ResetState();
// The "ErrorOnWarning" debug event.
void Error_SetWarningsAreErrors(bool on);
bool Error_WarningsAreErrors();

// Builds the error struct into result. frames holds count texts allocated through
// the memory manager, innermost first; each is freed and its slot cleared once
// copied. With no frames the struct's stacktrace is the number 0.
void Exception_Create(RValue* result, const char* message, const char* longMessage, const char* script,
                      int32_t line, char** frames, int32_t count);
// Error prototypes alive now (each error struct has its own; diagnostics and tests).
int32_t Exception_LivePrototypeCount();

// The runner's exit code, and "-jsonErrors" (uncaught exceptions reported on the
// standard error stream instead of the error display).
extern int32_t g_ExitCode;
extern bool g_JsonErrors;

// The runner's exit path: shuts down and ends the process with the code. Replaceable
// so tests can watch it; the default ends the process.
using ExitHook = void (*)(int32_t exitCode);
ExitHook Exception_SetExitHook(ExitHook hook);

// The top-level handler of an exception nothing caught: the game's handler when one
// is set (its result is the exit code), else the report on the error display (exit
// code 1); then the exit path. Returns only when a replaced exit hook returns.
void Exception_HandleUncaught(const KXRILException& exception);

// Turns a function index (built-in, 100000 + script, 500000 + extension function)
// into a method value; false when the index names no function. The function tables
// install it; without one no index names a function.
using FunctionIndexResolver = bool (*)(int32_t index, RValue* method);
FunctionIndexResolver Exception_SetFunctionIndexResolver(FunctionIndexResolver resolver);

// The game's unhandled-exception handler (undefined when none).
const RValue& Exception_UnhandledHandler();

// exception_unhandled_handler(function): sets the game's handler, returns the previous.
void F_ExceptionUnhandledHandler(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                                 RValue* args);
// debug_get_callstack([maxDepth]): "name:line" per script frame, innermost first,
// then the number 0.
void F_DebugGetCallstack(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
