// An open file of the text and binary file built-ins: the whole file is read into a
// byte buffer when opened, every read, write and seek works on that buffer, and a file
// opened for writing is written back in one piece (temporary file, then rename) when
// it is closed. Nothing reaches the disk before the close. Paths are already mapped.
#pragma once

#include <cstdint>
#include <string>

#include "Buffer/Buffer.h"

struct BufferedFile {
  // The file's bytes are 0..UsedSize(); the buffer may hold spare room beyond them.
  Buffer_Standard buffer;
  bool textMode = false;
  // Where the bytes go at the close; empty unless opened for writing.
  std::string name;
  bool writeBack = false;
};

// Mode letters count wherever they stand: 'r' read, 'w' write, 'a' append, 't' text,
// '+' update. 'r' and 'a' load the file at the (mapped) path; readFrom, when given, is where to load it from instead of path (a file of
// the bundle that is written to the save area). Null when nothing could be read and
// the mode does not write.
BufferedFile* BufferedFile_Open(const char* path, const char* mode, const char* readFrom = nullptr);
// Writes a writable file back and frees it; true only when the write succeeded.
bool BufferedFile_Close(BufferedFile* file);
// Frees the file without writing anything.
void BufferedFile_Discard(BufferedFile* file);

int32_t BufferedFile_Read(void* destination, int32_t size, int32_t count, BufferedFile* file);
int32_t BufferedFile_Write(const void* source, int32_t size, int32_t count, BufferedFile* file);
// Every LF not after a CR goes out as CR LF; the number of bytes written.
int32_t BufferedFile_WriteText(BufferedFile* file, const char* text);
// The byte at the position (0..255), or 0xFF at the end; the position moves on by one
// either way.
int32_t BufferedFile_ReadChar(BufferedFile* file);
// White space skipped, then a number as strtod reads it; the characters used (0 and
// the value 0 when no number stands there).
int32_t BufferedFile_ReadReal(BufferedFile* file, double* value);
bool BufferedFile_AtEnd(const BufferedFile* file);
bool BufferedFile_AtLineEnd(const BufferedFile* file);
// origin 0 from the start, 1 from the position, 2 back from the end; the new position.
int32_t BufferedFile_Seek(BufferedFile* file, int32_t offset, int32_t origin);
int32_t BufferedFile_Tell(const BufferedFile* file);
int32_t BufferedFile_Size(const BufferedFile* file);
