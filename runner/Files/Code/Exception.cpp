// Error_Report: formats into 1024 bytes and hands the text to the error handler.
#include "Code/Exception.h"

#include <cstdarg>
#include <cstdio>

#include "Debug/Error.h"

const char* KXRILException::Message() const { return Value_CStringOrEmpty(&m_value); }

void Error_Report(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Error_Handle(text, true, false);
}

void Error_ReportText(const char* text) { Error_Handle(text, true, false); }
