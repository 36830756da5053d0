// Script exceptions: every run-time error goes through Error_Report (a formatted
// message of at most 1 KB); on the main thread it is thrown as KXRILException, which
// carries one value that catch handlers read back unchanged.
#pragma once

#include "Code/RValue.h"

class KXRILException {
public:
  explicit KXRILException(const RValue& value) : m_value(value) {}
  const RValue& Value() const { return m_value; }
  // The error text: the message of an error report, or the thrown value's text
  // when it is a string; "" otherwise.
  const char* Message() const;

private:
  RValue m_value;
};

// Reports a run-time error. On the main thread this throws KXRILException.
void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reports a finished text unchanged.
void Error_ReportText(const char* text);
