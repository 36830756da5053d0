// How the platform layer reports: one hook, installed by the runner at start and by
// every runtime reset, receives each finished text with its kind and sends it on to
// the runner's consoles or its error funnel. The platform never includes either.
// Without a hook a text goes to standard error.
#pragma once

enum class PlatformReportKind {
  Debug,  // a diagnostic line for the debug console
  Output, // a line for the output console
  Error,  // bad input a caller must see as a run-time error (may throw)
};

using PlatformReportHook = void (*)(PlatformReportKind kind, const char* text);

// Safe from any thread; null removes the hook.
void Platform_SetReportHook(PlatformReportHook hook);

// Formats the text (cut at 1023 characters) and hands it to the hook.
void Platform_Report(PlatformReportKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
