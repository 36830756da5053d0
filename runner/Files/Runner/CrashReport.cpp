// The report's runner part. It runs inside the signal handler: it only reads the
// script trace (bounded, in case a half-pushed frame links in a loop) and writes
// through the handler's async-signal-safe helpers.
#include "Runner/CrashReport.h"

#include <cstdint>

#include "Code/ScriptTrace.h"
#include "Runner/CommandLine.h"
#include "IO/RunnerPaths.h"
#include "platform/process/CrashHandler.h"

namespace {

constexpr int32_t kMaxReportedFrames = 1000;

void WriteReport(const CrashContext& crash) {
  Crash_Write(crash, "\nException detected during headless!\nRIL stack frame is!\n");
  int32_t walked = 0;
  for (const ScriptTraceFrame* f = g_ScriptTraceTop; f && walked < kMaxReportedFrames;
       f = f->prev, ++walked) {
    Crash_Write(crash, f->name);
    Crash_Write(crash, "\n");
  }
  if (g_ScriptTraceTop) {
    Crash_Write(crash, "Failing function is\n");
    Crash_Write(crash, g_ScriptTraceTop->name);
    Crash_Write(crash, "\n");
  }
  Crash_Write(crash, "Exception happened code=");
  Crash_WriteHex(crash, uint32_t(crash.signal), 8);
  Crash_Write(crash, " address=0x");
  Crash_WriteHex(crash, reinterpret_cast<uintptr_t>(crash.address), 1);
  Crash_Write(crash, "\nSignal: ");
  Crash_Write(crash, crash.signalName);
  Crash_Write(crash, " (");
  Crash_WriteNumber(crash, crash.signal);
  Crash_Write(crash, ")\nBacktrace:\n");
  Crash_WriteBacktrace(crash);
}

} // namespace

void CrashReport_UpdateFolder() {
  const std::string& folder = g_RunnerSettings.minidumpFolder;
  Crash_SetReportFolder(!folder.empty() ? folder.c_str() : SaveArea_GetPrefix());
}

void CrashReport_Install() {
  SaveArea_SetPrefixListener(CrashReport_UpdateFolder);
  if (!g_RunnerSettings.crashHandling) return;
  CrashReport_UpdateFolder();
  Crash_Install(WriteReport);
}
