// The file built-ins: numbered text and binary file handles (1 to 31 of each), whole
// files, folders, the file search and path text. Names are read from the save area
// first, then the bundle; everything written goes to the save area. Open files live
// in memory until their close; main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Code/RValue.h"

// The built-in bodies, registered by the "File.." family.
double F_FileTextOpenRead(const char* name);
double F_FileTextOpenWrite(const char* name);
double F_FileTextOpenAppend(const char* name);
double F_FileTextOpenFromString(const RValue& text);
double F_FileTextClose(int32_t h);
std::string F_FileTextReadString(int32_t h);
std::string F_FileTextReadln(int32_t h);
double F_FileTextReadReal(int32_t h);
double F_FileTextEof(int32_t h);
double F_FileTextEoln(int32_t h);
void F_FileTextWriteString(int32_t h, const char* text);
void F_FileTextWriteReal(int32_t h, double value);
void F_FileTextWriteln(int32_t h);
double F_FileBinOpen(const char* name, int32_t mode);
double F_FileBinClose(int32_t h);
void F_FileBinRewrite(int32_t h);
double F_FileBinPosition(int32_t h);
double F_FileBinSize(int32_t h);
void F_FileBinSeek(int32_t h, int32_t position);
double F_FileBinReadByte(int32_t h);
void F_FileBinWriteByte(int32_t h, int32_t value);
double F_FileExists(const char* name);
bool F_FileDelete(const char* name);
bool F_FileRename(const char* from, const char* to);
double F_FileCopy(const char* from, const char* to);
double F_FileAttributes(const char* name, double bits);
double F_DirectoryExists(const char* path);
bool F_DirectoryCreate(const char* path);
void F_DirectoryDestroy(const char* path);
std::string F_FileFindFirst(const char* mask, double bits);
std::string F_FileFindNext();
void F_FileFindClose();
std::string F_FilenameName(const RValue& v);
std::string F_FilenameExt(const RValue& v);
std::string F_FilenameDrive(const RValue& v);
std::string F_FilenamePath(const RValue& v);
std::string F_FilenameDir(const RValue& v);
std::string F_FilenameChangeExt(const RValue& v, const RValue& e);

// Every binary file still open is written and closed; text files still open are not
// written (the runner's shutdown).
void FileTables_CloseAll();
// Drops every open file unwritten and ends the search (registration and resets).
void FileBuiltins_ResetState();
