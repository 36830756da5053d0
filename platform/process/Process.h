// The process: its executable, its command line as one text, the environment, the
// scheduling priorities and starting other programs. Failures come back as errno
// values (0 = success) for the caller to report in its own words.
#pragma once

#include <string>
#include <vector>

// The running executable's absolute path; "" when it cannot be read.
std::string Process_ExecutablePath();

// The arguments joined into one command line for a tokenizer that splits at
// characters below '!' outside double quotes and drops the quotes: an argument that
// is empty or holds such a character is written in quotes. A '"' inside an argument
// cannot be carried by that tokenizer and is left out.
std::string Process_CommandLine(int argc, const char* const* argv);

// An environment variable: false when it is not set.
bool Process_GetEnvironment(const char* name, std::string* value);

// Scheduling priority of the process (the main thread and every thread it starts
// afterwards) or of the calling thread, from the lowest to the highest.
enum class ProcessPriority { Normal, AboveNormal, High };
enum class ThreadPriority { Normal, Highest };
int Process_SetPriority(ProcessPriority priority);
int Process_SetThreadPriority(ThreadPriority priority);

// Starts a program with exactly these arguments (no shell), with the process
// environment plus the given "NAME=value" entries (which override same-named ones).
// args[0] is the program's own name. On success *pid holds the child.
int Process_Spawn(const char* path, const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnvironment, int* pid);

// Waits up to timeoutMs (negative: without limit) for a child to end. 0 with its exit
// code (128 + the signal when a signal ended it); ETIMEDOUT when it still runs.
int Process_Wait(int pid, int timeoutMs, int* exitCode);
