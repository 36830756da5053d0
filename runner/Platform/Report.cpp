// The platform layer's report hook. The text is formatted on the stack, so a report
// made while memory is exhausted needs no allocation of its own.
#include "Platform/Report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<PlatformReportHook> g_reportHook{nullptr};
}

void Platform_SetReportHook(PlatformReportHook hook) { g_reportHook.store(hook); }

void Platform_Report(PlatformReportKind kind, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (PlatformReportHook hook = g_reportHook.load()) {
    hook(kind, text);
    return;
  }
  std::fputs(text, stderr);
}
