// The INI built-ins: one document open at a time, read and written in memory and
// written back to its file in the save area when it is closed or replaced, and only
// when it changed. Main thread only. The game's native code calls the direct entry
// points below.
#pragma once

#include <string>

// Direct entry points (the same behaviour as ini_open, ini_read_real, ini_write_real).
void Ini_Open(const char* name);
void Ini_OpenFromString(const char* text);
double Ini_ReadReal(const char* section, const char* key, double defaultValue);
void Ini_WriteReal(const char* section, const char* key, double value);

// The built-in bodies, registered by the "File.." family.
void F_IniOpen(const char* name);
void F_IniOpenFromString(const char* text);
std::string F_IniClose();
std::string F_IniReadString(const char* section, const char* key, const char* defaultText);
double F_IniReadReal(const char* section, const char* key, double defaultValue);
void F_IniWriteString(const char* section, const char* key, const char* value);
void F_IniWriteReal(const char* section, const char* key, double value);
double F_IniKeyExists(const char* section, const char* key);
double F_IniSectionExists(const char* section);
void F_IniKeyDelete(const char* section, const char* key);
void F_IniSectionDelete(const char* section);

// Drops the open document without writing it (as at the end of a game).
void IniBuiltins_ResetState();
