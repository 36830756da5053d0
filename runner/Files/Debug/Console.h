// The runner's consoles. Every diagnostic line goes through one of three global
// console pointers (DebugConsole, OutputConsole, StartupLog), so callers never name
// the objects; TErrStreamConsole collects text for error reports instead.
#pragma once

#include <cstdarg>
#include <cstdint>

struct tagIConsole {
  virtual ~tagIConsole() = default;
  virtual bool IsReady() { return true; }
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The console that writes: standard output, the log file chosen by debugOutput,
// and the console hook.
struct TConsole : tagIConsole {
  explicit TConsole(bool debug) : debugOutput(debug) {}
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void OutputV(const char* format, va_list args);
  bool debugOutput;
};

// A console that accepts and drops every line.
struct DummyConsole : tagIConsole {
  void Output(const char*, ...) override {}
};

// Collects formatted text in a growing buffer (error reports are composed here).
// Starts with room for 102400 bytes; one piece longer than 16383 characters is cut.
struct TErrStreamConsole : tagIConsole {
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  // Appends and returns the appended part inside the console's text.
  const char* Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* GetText() const { return m_text; }

private:
  const char* AppendV(const char* format, va_list args);
  uint32_t m_capacity;
  uint32_t m_used;
  char* m_text;
};

extern tagIConsole* DebugConsole;
extern tagIConsole* OutputConsole;
extern tagIConsole* StartupLog;

// One optional function that receives every line a TConsole writes.
using ConsoleHook = void (*)(const char* text);
void Console_SetHook(ConsoleHook hook);
// No hook and no output files. Whether stdout is written stays as the process chose.
void Console_ResetState();

// Log files that TConsole appends to (null: none). "-debugoutput" also turns
// StartupLog into a writing console.
void Console_SetOutputFile(const char* path);
void Console_SetDebugOutputFile(const char* path);
// Whether TConsole writes to standard output (tests turn it off to keep logs quiet).
void Console_SetStdout(bool enabled);

void Console_PrintfStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
