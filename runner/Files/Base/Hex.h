// Hex digits of the runner's text forms (byte streams, data-structure texts): either
// case is read; anything else is -1, so a reader stops at the first non-digit.
#pragma once

inline int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
