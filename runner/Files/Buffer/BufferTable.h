// The process-wide buffer table: scripts and runner code name buffers by index (scripts
// hold them as references of type "buffer"). Slots are allocated and freed under the
// "Buffer_Alloc" lock; a freed index is reused by the next creation. The table only
// grows; a grown table is published whole and the old one kept until the reset, so
// Buffer_Get is safe on a worker thread while another thread grows the table.
#pragma once

#include <cstdint>

#include "Buffer/Buffer.h"

class CMutex;

// Creates a buffer of a kind (a report and -1 for an unknown kind); its index.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// Kind 3 copies the bytes into a new fast buffer (the caller keeps the memory); other
// kinds wrap the memory, owning it when take is set. usedSize = size. Its index.
int32_t Buffer_CreateFromData(void* memory, int32_t size, bool take, int32_t type, int32_t alignment);
// Puts a buffer made elsewhere into a new slot; its index. The table owns it then.
int32_t Buffer_Store(IBuffer* buffer);
// The buffer, or null for an index outside the table or a free (or reserved) slot.
IBuffer* Buffer_Get(int32_t index);
int32_t Buffer_TableLength();
// Destroys the buffer (if any) and frees the slot.
void Buffer_Delete(int32_t index);
// Destroys every buffer; the table keeps its length.
void Buffer_FreeAll();
// Live buffers; the highest live index (-1 when none) and the table length.
int32_t Buffer_CountInUse(int32_t* highest, int32_t* length);
// IBuffer::WriteRaw mode 1 / IBuffer::Write on a buffer by index: their codes, or a
// report of "Illegal Buffer Index %d" and -1.
int32_t Buffer_WriteRawByIndex(int32_t index, const void* memory, int32_t count);
int32_t Buffer_Write(int32_t index, int32_t type, const RValue* value);

// The lock of slot allocation and deletion, and the lock the extension interface and
// the debugger link take around their use of a buffer's bytes. Never nested.
CMutex* Buffer_AllocMutex();
CMutex* Buffer_ContentMutex();

// The handle value of an index (-1 gives the no-buffer reference).
RValue Buffer_Handle(int32_t index);

// Destroys every buffer and drops the table (as a fresh process has it).
void Buffer_ResetState();
