// Console objects and their output path: format into 4096 bytes, hand to the hook,
// append to the chosen log file, then standard output with CR/LF pairs folded.
#include "Debug/Console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"

namespace {

TConsole g_debugConsole(true);
TConsole g_outputConsole(false);
DummyConsole g_startupDummy;
TConsole g_startupWriter(true);

ConsoleHook g_hook = nullptr;
std::string g_outputFile;
std::string g_debugOutputFile;
bool g_stdout = true;

} // namespace

tagIConsole* DebugConsole = &g_debugConsole;
tagIConsole* OutputConsole = &g_outputConsole;
tagIConsole* StartupLog = &g_startupDummy;

void Console_SetHook(ConsoleHook hook) { g_hook = hook; }
void Console_SetOutputFile(const char* path) { g_outputFile = path ? path : ""; }
void Console_SetDebugOutputFile(const char* path) {
  g_debugOutputFile = path ? path : "";
  StartupLog = g_debugOutputFile.empty() ? static_cast<tagIConsole*>(&g_startupDummy) : &g_startupWriter;
}
void Console_SetStdout(bool enabled) { g_stdout = enabled; }

void TConsole::Output(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  OutputV(format, args);
  va_end(args);
}

void TConsole::OutputV(const char* format, va_list args) {
  char text[4096];
  vsnprintf(text, sizeof text, format, args);
  if (g_hook) g_hook(text);
  const std::string& file = debugOutput ? g_debugOutputFile : g_outputFile;
  if (!file.empty()) {
    if (FILE* f = fopen(file.c_str(), "a+")) {
      fprintf(f, "%s", text);
      fclose(f);
    }
  }
  if (!g_stdout) return;
  char folded[4096];
  size_t n = 0;
  for (const char* p = text; *p; ++p) {
    if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
      folded[n++] = '\n';
      ++p;
    } else {
      folded[n++] = *p;
    }
  }
  fwrite(folded, 1, n, stdout);
  fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400), m_used(0) {
  m_text = static_cast<char*>(MemoryManager::Alloc(m_capacity, __FILE__, __LINE__, true));
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager::Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(format, args);
  va_end(args);
}

const char* TErrStreamConsole::Append(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* r = AppendV(format, args);
  va_end(args);
  return r;
}

// Each piece is formatted into a 16 KB scratch first (longer output is cut); the
// text grows by the piece plus 1 KB when it would not keep two spare bytes.
const char* TErrStreamConsole::AppendV(const char* format, va_list args) {
  char scratch[16384];
  int n = vsnprintf(scratch, sizeof scratch, format ? format : "", args);
  uint32_t length = n < 0 ? 0 : std::min<uint32_t>(uint32_t(n), sizeof scratch - 1);
  if (m_used + length + 2 >= m_capacity) {
    m_capacity += length + 1024;
    m_text = static_cast<char*>(MemoryManager::ReAlloc(m_text, m_capacity, __FILE__, __LINE__, true));
  }
  char* at = m_text + m_used;
  std::memcpy(at, scratch, length);
  m_used += length;
  m_text[m_used] = '\0';
  return at;
}

void Console_PrintfStdout(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}

void Console_ResetState() {
  g_hook = nullptr;
  g_outputFile.clear();
  g_debugOutputFile.clear();
}
