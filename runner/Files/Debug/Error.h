// The error handler at the end of every run-time error. It adds the error's context
// (event, object or timeline, room or shader, the running code's location and the
// script call stack) and then either throws it as a script exception (main thread,
// script variables ready, throwing allowed) or shows it. Once a fatal error has been
// shown, later errors are neither shown nor recorded until the state is cleared.
#pragma once

#include <cstdint>

// What the runner is doing, filled by the event dispatcher, the room switcher, the
// timeline runner and the shader compiler. Event type -2: a room's creation code;
// -1: a shader that failed to compile; 100000: a timeline moment (the subtype is the
// moment, the object index the timeline); any other: an object event.
struct ErrorContext {
  int32_t eventType = 0;
  int32_t eventSubtype = 0;
  int32_t objectIndex = -1; // object, or timeline for a timeline moment
  int32_t actionNumber = 0;
  int32_t room = -1;
  const char* shaderName = nullptr;
  bool shaderIsVertex = false;
};
extern ErrorContext g_ErrorContext;

// Names for the head of a report. The asset tables and the event-name table install
// theirs; a null member falls back to the default ("<undefined>" for assets,
// "<Unknown Event>" for events).
struct ErrorNameLookups {
  const char* (*objectName)(int32_t index) = nullptr;
  const char* (*timelineName)(int32_t index) = nullptr;
  const char* (*roomName)(int32_t index) = nullptr;
  const char* (*eventName)(int32_t type, int32_t subtype) = nullptr;
};
// Installs the lookups and returns the previous ones.
ErrorNameLookups Error_SetNameLookups(const ErrorNameLookups& lookups);

// Where the bytecode interpreter stands when it is running code. The strings belong
// to the provider and must stay valid until the hook is called again.
struct ErrorCodeLocation {
  const char* codeName = nullptr;   // the running code entry's name
  bool hasLineTable = false;        // the fields below are known
  const char* scriptName = nullptr; // the script the line comes from, null when unnamed
  int32_t line = -1;
  const char* lineText = nullptr;
};
// Fills the location and answers true while interpreter code is current.
using ErrorLocationHook = bool (*)(ErrorCodeLocation* out);
ErrorLocationHook Error_SetLocationHook(ErrorLocationHook hook);

// Settings of the handler, set from the command line and the game's options.
struct ErrorOptions {
  bool headless = false;             // "-headless": no error box
  bool showErrorBoxes = true;        // off with "-noerrors" until the options are reset
  bool everyErrorFatal = false;      // the game's option that makes every error end it
  bool scriptExceptionsReady = true; // the script variable system can carry exceptions
};
extern ErrorOptions g_ErrorOptions;

// The modal error box: shows the text and answers true when the user chose "Abort".
// None is installed while there is no window; errors then go to the console only.
// The box and the fatal hook run on the main thread only: an error shown on another
// thread is recorded and printed at once, and its box and the game's end are handed
// to the main thread, which runs them at its next Error_ShowPending (or its own next
// error).
using ErrorBoxHook = bool (*)(const char* text, bool canIgnore);
ErrorBoxHook Error_SetBoxHook(ErrorBoxHook hook);
// Ends the game after a fatal error (the room change that ends it and the quit
// request); none until the runner installs it.
using ErrorFatalHook = void (*)();
ErrorFatalHook Error_SetFatalHook(ErrorFatalHook hook);

// message: the bare error text (null counts as ""); fatal: the error ends the game
// once shown; noThrow: never turn it into a script exception.
void Error_Handle(const char* message, bool fatal, bool noThrow);
// The showing half of Error_Handle for a finished text.
void Error_Show(const char* text, bool fatal);
// Main thread: shows the boxes of the errors other threads handed over, in order, and
// ends the game for the first fatal one. Elsewhere it does nothing. The frame loop
// calls it before each frame.
void Error_ShowPending();

// The action number a report names for code of this name: the trailing digits of an
// object event's name ("ril_Object_..._Step_0" gives 0), else the fallback.
int32_t Error_ActionNumberFromName(const char* scriptName, int32_t fallback);

// Error state read by the built-in variables and by tests.
bool Error_Occurred();
// The bare message of the last shown error (the whole text when it had no message).
const char* Error_LastText();
// The full text of the last shown error, as error_last holds it.
const char* Error_LastReport();
// Also drops errors handed over and not shown yet.
void Error_ClearState();
// The whole error state as at start: recorded errors, options, context, name look-ups
// and hooks.
void Error_ResetState();
