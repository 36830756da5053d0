// What the debugger link sends to describe a value, a page of items, an instance and
// the variables of an instance or struct. Fields are little-endian with no padding;
// texts are a u32 byte count that includes the terminating zero, then the text and
// its zero ("<null>" for no text).
#pragma once

#include <cstdint>

class IBuffer;
class CInstance;
class KXObjectBase;
struct RValue;

// The text with its count; null is written as "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);

// The value's whole kind word, then its payload by kind (numbers and bools an f64,
// strings their text, arrays, pointers, int64 and references the 8 payload bytes,
// objects the pointer and the object's kind, int32 an s32; other kinds nothing).
void Debug_WriteRValue(const RValue* value, IBuffer* buffer);

// u32 total and u32 count of the items that follow: at most 50 from start. A start
// below 0 becomes 0 and asks for everything only when total <= 50 (else 0 items, and
// the client asks again with a start). Returns count; a start past the total gives a
// negative count, written as its bit pattern, and the caller writes no items.
int32_t Debug_WritePagedCount(IBuffer* buffer, int32_t total, int32_t* start);

// The set variables of an object: a u32 count, then per variable its s32 id (or -1
// and its name for an id the registry has no name for), then its value. At most
// limit variables are written (the count says how many).
void Debug_WriteInstanceVariables(IBuffer* buffer, CInstance* instance);
void Debug_WriteStructVariables(IBuffer* buffer, KXObjectBase* object, int32_t limit);

// The instance's built-in state (position, motion, image, alarms, path, box, sprite
// size, physics, timeline, layer, sequence, space), then its variables. The box is
// brought up to date first.
void Debug_WriteInstance(IBuffer* buffer, CInstance* instance);
