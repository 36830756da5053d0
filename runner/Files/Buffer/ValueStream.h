// The binary form of one value inside runner records (instance saves, saved globals):
// written and read through a buffer's record helpers, so a short or corrupt stream
// reads as missing values and never outside the bytes.
#pragma once

#include "Buffer/Buffer.h"

// The binary form of one value: its kind word (u32), then real and bool an f64,
// string the text, array its length (s32) and each element's form, pointer, int64
// and reference a u64, int32 an s32; other kinds nothing.
void Value_WriteToBuffer(const RValue* value, IBuffer* buffer);
// Reads a binary form into fresh storage (its previous content is not released).
// Objects and accessors come back with a null payload; unset reads nothing more. A
// kind word the form never holds, an array length the bytes left cannot hold, or
// arrays nested more than 1024 deep mark the stream corrupt and leave the value
// undefined; nothing is allocated from a length before it has been checked.
void Value_ReadFromBuffer(RValue* value, IBuffer* buffer);
