// Error_Handle composes the head text (by event context) and the long text (head,
// then the interpreter's location line), then throws the error struct or shows the
// long text. The script trace and the interpreter location describe the main
// thread's script, so other threads never read them.
#include "Debug/Error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool g_errorOccurred = false;
bool g_fatalErrorShown = false;
std::string g_lastMessage;
std::string g_lastReport;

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

void ShowText(const char* text, const char* message, bool fatal) {
  if (g_fatalErrorShown) return;
  fatal = fatal || g_ErrorOptions.everyErrorFatal;
  if (!g_ErrorOptions.headless && g_ErrorOptions.showErrorBoxes && g_boxHook) {
    if (fatal)
      g_boxHook(text, false);
    else if (g_boxHook(text, true))
      fatal = true;
  }
  g_lastReport = text;
  g_lastMessage = message;
  g_errorOccurred = true;
  // A report made while errors are suppressed (a debugger watch, the game's
  // unhandled-exception handler) is recorded but not printed.
  if (!g_ErrorSuppress) OutputConsole->Output("ERROR!!! :: %s\n", text);
  if (fatal) {
    g_fatalErrorShown = true;
    if (g_fatalHook) g_fatalHook();
  }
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

bool Error_Occurred() { return g_errorOccurred; }
const char* Error_LastText() { return g_lastMessage.c_str(); }
const char* Error_LastReport() { return g_lastReport.c_str(); }
void Error_ClearState() {
  g_errorOccurred = false;
  g_fatalErrorShown = false;
  g_lastMessage.clear();
  g_lastReport.clear();
}
