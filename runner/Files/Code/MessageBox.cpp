// ShowMessageBox through one replaceable hook; the default prints on the debug console.
#include "Code/MessageBox.h"

#include "Debug/Console.h"

namespace {
MessageBoxHook g_messageBoxHook = nullptr;
} // namespace

void ShowMessageBox(const char* text) {
  if (!text) text = "";
  if (g_messageBoxHook)
    g_messageBoxHook(text);
  else
    DebugConsole->Output("%s\n", text);
}

void MessageBox_SetHook(MessageBoxHook hook) { g_messageBoxHook = hook; }
