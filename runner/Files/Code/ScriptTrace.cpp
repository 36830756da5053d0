// The innermost script-trace frame.
#include "Code/ScriptTrace.h"

ScriptTraceFrame* g_ScriptTraceTop = nullptr;

int32_t StackTrace_Depth() {
  int32_t n = 0;
  for (const ScriptTraceFrame* f = g_ScriptTraceTop; f; f = f->prev)
    ++n;
  return n;
}
