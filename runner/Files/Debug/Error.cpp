// Error_Handle composes the head text (by event context) and the long text (head,
// then the interpreter's location line), then throws the error struct or shows the
// long text. The script trace and the interpreter location describe the main
// thread's script, so other threads never read them. The box and the game's end are
// the main thread's too: another thread records and prints its error and queues them
// (a modal box or the game's end started from a worker would race the frame loop).
#include "Debug/Error.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Exception.h"
#include "Code/ScriptTrace.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

ErrorContext g_ErrorContext;
ErrorOptions g_ErrorOptions;

namespace {

constexpr size_t kTextLimit = 32767; // characters of the head and of the long text

ErrorNameLookups g_lookups;
ErrorLocationHook g_locationHook = nullptr;
ErrorBoxHook g_boxHook = nullptr;
ErrorFatalHook g_fatalHook = nullptr;

// The recorded state is written by whichever thread shows an error, under the lock.
std::mutex g_stateLock;
bool g_errorOccurred = false;
std::string g_lastMessage;
std::string g_lastReport;
// Once set, later errors are neither shown nor recorded. Other threads read it.
std::atomic<bool> g_fatalErrorShown{false};

// Boxes and game ends that other threads handed to the main thread (their text is
// already recorded and printed).
struct PendingError {
  std::string text;
  bool fatal;
};
std::mutex g_pendingLock;
std::vector<PendingError> g_pending;

const char* AssetName(const char* (*lookup)(int32_t), int32_t index) {
  const char* name = lookup ? lookup(index) : nullptr;
  return name ? name : "<undefined>";
}

const char* EventName(int32_t type, int32_t subtype) {
  const char* name = g_lookups.eventName ? g_lookups.eventName(type, subtype) : nullptr;
  return name ? name : "<Unknown Event>";
}

// Appends formatted text, cut so the whole stays within kTextLimit characters.
void AppendCapped(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendCapped(std::string& out, const char* format, ...) {
  if (out.size() >= kTextLimit) return;
  char piece[kTextLimit + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(piece, kTextLimit + 1 - out.size(), format, args);
  va_end(args);
  out += piece;
}

std::string HeadText(const char* message, int32_t actionNumber) {
  const ErrorContext& c = g_ErrorContext;
  std::string head;
  switch (c.eventType) {
  case -2:
    AppendCapped(head, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                 AssetName(g_lookups.roomName, c.room), message);
    break;
  case -1:
    AppendCapped(head, "%s%s\n\n\n%s\n",
                 c.shaderIsVertex ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                  : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ",
                 c.shaderName ? c.shaderName : "", message);
    break;
  case 100000:
    AppendCapped(head, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", "", actionNumber,
                 c.eventSubtype, AssetName(g_lookups.timelineName, c.objectIndex), message);
    break;
  default:
    AppendCapped(head, "%sERROR in action number %d\nof %s for object %s:\n%s", "", actionNumber,
                 EventName(c.eventType, c.eventSubtype), AssetName(g_lookups.objectName, c.objectIndex),
                 message);
    break;
  }
  return head;
}

// One stack-trace text per frame, innermost first, each allocated through the
// memory manager (Exception_Create takes and frees them).
std::vector<char*> TraceTexts() {
  std::vector<char*> texts;
  for (const ScriptTraceFrame* f = g_ScriptTraceTop; f; f = f->prev) {
    const char* name = f->name ? f->name : "";
    int n =
        f->line < 0 ? snprintf(nullptr, 0, "%s", name) : snprintf(nullptr, 0, "%s (line %d)", name, f->line);
    char* text = static_cast<char*>(MemoryManager::Alloc(uint64_t(n) + 1, __FILE__, __LINE__, false));
    if (f->line < 0)
      snprintf(text, size_t(n) + 1, "%s", name);
    else
      snprintf(text, size_t(n) + 1, "%s (line %d)", name, f->line);
    texts.push_back(text);
  }
  return texts;
}

void Record(const char* text, const char* message) {
  std::lock_guard<std::mutex> guard(g_stateLock);
  g_lastReport = text;
  g_lastMessage = message;
  g_errorOccurred = true;
}

bool BoxesShown() { return !g_ErrorOptions.headless && g_ErrorOptions.showErrorBoxes && g_boxHook; }

// The main thread's half of showing. The box answers whether the error is fatal
// ("Abort" makes it so); no box is shown headless, with boxes off or without a window.
bool Box(const char* text, bool fatal) {
  if (!BoxesShown()) return fatal;
  if (fatal) {
    g_boxHook(text, false);
    return true;
  }
  return g_boxHook(text, true);
}

void EndAfterError() {
  g_fatalErrorShown = true;
  if (g_fatalHook) g_fatalHook();
}

void ShowText(const char* text, const char* message, bool fatal) {
  if (g_fatalErrorShown) return;
  fatal = fatal || g_ErrorOptions.everyErrorFatal;
  if (!IsMainThread()) {
    // Recorded and printed now, so nothing is lost when the main thread never gets
    // to it; a fatal one holds back later errors at once.
    Record(text, message);
    OutputConsole->Output("ERROR!!! :: %s\n", text);
    if (!fatal && !BoxesShown()) return;
    std::lock_guard<std::mutex> guard(g_pendingLock);
    g_pending.push_back(PendingError{text, fatal});
    if (fatal) g_fatalErrorShown = true;
    return;
  }
  Error_ShowPending(); // errors handed over earlier come first
  if (g_fatalErrorShown) return;
  fatal = Box(text, fatal);
  Record(text, message);
  // A report made while errors are suppressed (a debugger watch, the game's
  // unhandled-exception handler) is recorded but not printed.
  if (!g_ErrorSuppress) OutputConsole->Output("ERROR!!! :: %s\n", text);
  if (fatal) EndAfterError();
}

} // namespace

ErrorNameLookups Error_SetNameLookups(const ErrorNameLookups& lookups) {
  ErrorNameLookups previous = g_lookups;
  g_lookups = lookups;
  return previous;
}

ErrorLocationHook Error_SetLocationHook(ErrorLocationHook hook) {
  ErrorLocationHook previous = g_locationHook;
  g_locationHook = hook;
  return previous;
}

ErrorBoxHook Error_SetBoxHook(ErrorBoxHook hook) {
  ErrorBoxHook previous = g_boxHook;
  g_boxHook = hook;
  return previous;
}

ErrorFatalHook Error_SetFatalHook(ErrorFatalHook hook) {
  ErrorFatalHook previous = g_fatalHook;
  g_fatalHook = hook;
  return previous;
}

int32_t Error_ActionNumberFromName(const char* scriptName, int32_t fallback) {
  if (!scriptName || std::strncmp(scriptName, "ril_Object_", 10) != 0) return fallback;
  const char* end = scriptName + std::strlen(scriptName);
  const char* digits = end;
  while (digits > scriptName && std::isdigit(static_cast<unsigned char>(digits[-1])))
    --digits;
  if (digits == end) return 0;
  return int32_t(std::strtol(digits, nullptr, 10));
}

void Error_Handle(const char* message, bool fatal, bool noThrow) {
  if (!message) message = "";
  bool mainThread = IsMainThread();
  int32_t actionNumber = g_ErrorContext.actionNumber + 1;

  ErrorCodeLocation location;
  bool inCode = mainThread && g_locationHook && g_locationHook(&location);
  const char* scriptName = nullptr;
  int32_t line = 0;
  if (inCode && location.hasLineTable) {
    scriptName = location.scriptName;
    line = location.line;
    actionNumber = Error_ActionNumberFromName(scriptName, actionNumber);
  }
  const ScriptTraceFrame* innermost = mainThread ? g_ScriptTraceTop : nullptr;

  std::string longText = HeadText(message, actionNumber);
  AppendCapped(longText, "\n");
  if (inCode) {
    const char* codeName = location.codeName ? location.codeName : "";
    if (location.hasLineTable)
      AppendCapped(longText, " at %s (line %d) - %s\n", scriptName ? scriptName : codeName, line,
                   location.lineText ? location.lineText : "");
    else
      AppendCapped(longText, "at %s\n", codeName);
  }

  if (!noThrow && g_ErrorOptions.scriptExceptionsReady && mainThread) {
    const char* script = innermost && innermost->name  ? innermost->name
                         : scriptName                  ? scriptName
                         : inCode && location.codeName ? location.codeName
                                                       : "unknown";
    std::vector<char*> frames = TraceTexts();
    RValue error;
    Exception_Create(&error, message, longText.c_str(), script, line, frames.data(), int32_t(frames.size()));
    throw KXRILException(error);
  }
  ShowText(longText.c_str(), message, fatal);
}

void Error_Show(const char* text, bool fatal) {
  if (!text) text = "";
  ShowText(text, text, fatal);
}

void Error_ShowPending() {
  if (!IsMainThread()) return;
  std::vector<PendingError> pending;
  {
    std::lock_guard<std::mutex> guard(g_pendingLock);
    pending.swap(g_pending);
  }
  for (const PendingError& e : pending) {
    if (!Box(e.text.c_str(), e.fatal)) continue;
    EndAfterError(); // nothing after the error that ended the game is shown
    break;
  }
}

bool Error_Occurred() { return g_errorOccurred; }
const char* Error_LastText() { return g_lastMessage.c_str(); }
const char* Error_LastReport() { return g_lastReport.c_str(); }
void Error_ClearState() {
  {
    std::lock_guard<std::mutex> guard(g_pendingLock);
    g_pending.clear();
  }
  std::lock_guard<std::mutex> guard(g_stateLock);
  g_errorOccurred = false;
  g_fatalErrorShown = false;
  g_lastMessage.clear();
  g_lastReport.clear();
}

void Error_ResetState() {
  Error_ClearState();
  g_ErrorContext = ErrorContext{};
  g_ErrorOptions = ErrorOptions{};
  g_lookups = ErrorNameLookups{};
  g_locationHook = nullptr;
  g_boxHook = nullptr;
  g_fatalHook = nullptr;
}
