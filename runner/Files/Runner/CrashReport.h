// The runner's crash report: with crash handling on (-minidump, -fullminidump,
// -headless) a fatal signal writes the script call stack, the signal and the native
// backtrace to standard error and to a report file in the crash folder (-minidumpdir,
// else the save area), then the process exits with code 1.
#pragma once

// Installs the handler when g_RunnerSettings asks for crash handling.
void CrashReport_Install();
// Points the report at the current crash folder (after -minidumpdir or the save area
// changed).
void CrashReport_UpdateFolder();
