// The script trace: every running script or event function keeps one frame on the
// native stack naming itself and the line of the statement it runs, linked to the
// frame of its caller. Error reports read it for the script, line and stack trace.
// Main thread only; g_ScriptTraceTop is null outside script code.
#pragma once

#include <cstdint>

struct ScriptTraceFrame {
  ScriptTraceFrame* prev; // the enclosing frame
  const char* name;       // the function's table name
  int32_t line;           // line of the running statement, from 0; negative: none
};

extern ScriptTraceFrame* g_ScriptTraceTop;

inline void StackTrace_Push(ScriptTraceFrame* frame, const char* name, int32_t line) {
  frame->prev = g_ScriptTraceTop;
  frame->name = name;
  frame->line = line;
  g_ScriptTraceTop = frame;
}

inline void StackTrace_Pop(ScriptTraceFrame* frame) { g_ScriptTraceTop = frame->prev; }

// Number of frames from the innermost outward.
int32_t StackTrace_Depth();

// A frame pushed for the life of a scope: an exception passing through the function
// pops it like a normal return.
class ScriptTraceScope {
public:
  ScriptTraceScope(const char* name, int32_t line) { StackTrace_Push(&m_frame, name, line); }
  ~ScriptTraceScope() { StackTrace_Pop(&m_frame); }
  ScriptTraceScope(const ScriptTraceScope&) = delete;
  ScriptTraceScope& operator=(const ScriptTraceScope&) = delete;

  void SetLine(int32_t line) { m_frame.line = line; }

private:
  ScriptTraceFrame m_frame;
};
