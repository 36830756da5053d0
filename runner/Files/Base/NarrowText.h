// Narrowing a wide (16-bit) text to 8 bits by keeping each unit's low byte, with no
// code-page conversion: for wide paths handed to the runner.
#pragma once

// A new zero-terminated copy (MEM_FREE by the caller); null for a null text.
char* Text_NarrowCopy(const char16_t* wideText);
