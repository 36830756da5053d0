// The printable text of a value. Every conversion of a value to text goes through
// Value_AppendText, which appends to a caller-owned growable buffer (cursor, start,
// capacity; always NUL-terminated at the cursor). Arrays and objects being printed
// are kept in a visiting set, so a container met inside itself prints a warning
// instead of looping. Also here: TextBuffer for messages, the default text of a
// method value and the name by which messages refer to a variable target's object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Code/RValue.h"

class CInstance;
class KXObjectBase;

// How many arrays or structs enclose the value being printed; strings are quoted
// while it is above 0. Main thread only.
extern int32_t g_TextContainerDepth;

// Appends the text of value at *cursor, growing the buffer with Runtime_Realloc
// (a null *start is allocated). An unset value reports "STRING argument is unset".
void Value_AppendText(char** cursor, char** start, size_t* capacity, const RValue* value);

// The real number format of value text: integral values as integers, NaN, inf and
// -inf by name, others with two decimals rounded half away from zero.
// Writes at most size bytes including the NUL; returns the length.
int Text_FormatReal(char* buffer, size_t size, double d);

// The set of arrays and objects being printed (a sorted array of addresses).
// Struct_ToString consults it for members that refer back to a struct being printed.
// Removing an address that is not there prints "This should not happen\n" on the
// debug console and changes nothing.
bool TextVisiting_Contains(const void* address);
void TextVisiting_Insert(const void* address);
void TextVisiting_Remove(const void* address);

// A growable text for callers that build messages. data is null until the first
// reservation; the text is NUL-terminated once anything was appended. Freed when
// it goes out of scope, so a report thrown while a message is built leaks nothing.
struct TextBuffer {
  char* data = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;

  TextBuffer() = default;
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
};

// Makes room for n more bytes after the text (capacity grows by half, or to half
// again the needed size) and returns the write position data + length.
char* TextBuffer_Reserve(TextBuffer* buffer, int32_t n);
// Appends the text of value (Value_AppendText) with its NUL.
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value);
// Frees the text; data and capacity become 0 (length is left to the caller).
void TextBuffer_Free(TextBuffer* buffer);
// The text, "" while nothing was reserved.
inline const char* TextBuffer_Text(const TextBuffer* buffer) { return buffer->data ? buffer->data : ""; }

// result = "function", or "function <name>" when the method object has a name. The
// toString of method values.
void Method_ToString(RValue* result, KXObjectBase* method);

// What naming a target needs from layers still to come: the instance iterator
// (the first object a target designates, given self and other), an instance's
// object name (null when it has none) and the global-variable test. Each may be
// null: targets then designate only self (-1), other (-2) and the global object
// (-5), instances have no object name, and no variable counts as global.
struct TargetNameHooks {
  KXObjectBase* (*firstOfTarget)(KXObjectBase* self, KXObjectBase* other, int32_t target);
  const char* (*instanceObjectName)(CInstance* instance);
  bool (*isGlobalVariable)(int32_t variableId);
};
extern TargetNameHooks g_TargetNameHooks;
// No hooks, no container being printed.
void ValueText_ResetState();

// The name by which a message refers to the object that target designates for the
// variable: an instance's object name, "accessor", "function", a struct's class
// name (without "ril_Script_"; "struct" for anonymous structs), else
// "<unknown_object>", which also sets g_NoInstance. Targets -6 and -8 stand for the
// global object for a global variable and for self otherwise.
const char* Target_GetObjectName(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t variableId);
