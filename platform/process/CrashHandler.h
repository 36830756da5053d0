// Crash reports in place of memory dumps: a handler for the fatal signals (SIGSEGV,
// SIGABRT, SIGFPE, SIGILL, SIGBUS) writes a text report to standard error and to a
// file in the report folder, then ends the process with exit code 1. Everything the
// handler and its reporter do is async-signal-safe: no allocation, no stdio, no locks.
#pragma once

#include <cstdint>

// What the reporter is handed: the signal and where to write (standard error, and the
// report file when it could be created).
struct CrashContext {
  int signal;
  const char* signalName; // "SIGSEGV", ...
  const void* address;    // the faulting address the system reports (may be null)
  int fds[2];
  int fdCount;
};

// Writes the report's text through the Crash_Write helpers; must be async-signal-safe.
using CrashReporter = void (*)(const CrashContext& crash);

// Installs the handler (again: replaces the reporter). The main thread gets an
// alternate signal stack, so that a stack overflow can still be reported.
void Crash_Install(CrashReporter reporter);
// Restores the handlers that were in place before Crash_Install.
void Crash_Uninstall();
bool Crash_Installed();

// The folder the report file goes to ("" or null: standard error only). The file is
// "<folder>/<id>.txt" with an id made at install. Not to be called during a crash;
// calls come from one thread at a time.
void Crash_SetReportFolder(const char* folder);
// The file the report would go to now ("" when there is no folder).
const char* Crash_ReportPath();

// Async-signal-safe writing to every target of the context.
void Crash_Write(const CrashContext& crash, const char* text);
void Crash_WriteNumber(const CrashContext& crash, int64_t value);
// value in hexadecimal, lower case, zero-padded to at least `digits` digits.
void Crash_WriteHex(const CrashContext& crash, uint64_t value, int digits);
// The native backtrace of the crashing thread, one frame a line.
void Crash_WriteBacktrace(const CrashContext& crash);
