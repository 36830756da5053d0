// Error handler, first form: the context heading and the stack trace arrive with
// the event dispatcher and the script trace; the throw and show paths are final.
#include "Debug/Error.h"

#include <string>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Platform/Thread.h"

namespace {
bool g_errorOccurred = false;
bool g_fatalErrorShown = false;
std::string g_lastError;
} // namespace

void Error_Handle(const char* message, bool fatal, bool noThrow) {
  if (!message) message = "";
  if (!noThrow && IsMainThread()) throw KXRILException(RValue(message));
  Error_Show(message, fatal);
}

void Error_Show(const char* text, bool fatal) {
  if (g_fatalErrorShown) return;
  g_lastError = text ? text : "";
  OutputConsole->Output("ERROR!!! :: %s\n", g_lastError.c_str());
  g_errorOccurred = true;
  if (fatal) g_fatalErrorShown = true;
}

bool Error_Occurred() { return g_errorOccurred; }
const char* Error_LastText() { return g_lastError.c_str(); }
void Error_ClearState() {
  g_errorOccurred = false;
  g_fatalErrorShown = false;
  g_lastError.clear();
}
