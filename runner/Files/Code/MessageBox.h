// ShowMessageBox: shows a text to the user in a modal message box. Until the runner
// has a window the text goes to the debug console; a hook (the window layer, or a test)
// may take its place.
#pragma once

void ShowMessageBox(const char* text);

// Replaces the way texts are shown; null restores the debug-console default.
using MessageBoxHook = void (*)(const char* text);
void MessageBox_SetHook(MessageBoxHook hook);
