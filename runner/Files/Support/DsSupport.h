// Support routines the data structures share with the collector and the debugger:
// the lock over the data-structure handle tables ("DsMutex", made on first use and
// never freed), the reference taking of a value copied bit by bit, and the header
// that ties a saved map file to the machine that wrote it.
#pragma once

#include <string>

#include "Code/RValue.h"

// Enters "DsMutex", making it first when it does not exist yet.
void DsMutex_Lock();
// Enters the lock and gives p back unchanged, so an access can be wrapped whole.
template <typename T> T DsMutex_Enter(T p) {
  DsMutex_Lock();
  return p;
}
void DsMutex_Leave();
// Holds "DsMutex" for a scope, released on every exit (a thrown script error too).
struct DsMutexScope {
  DsMutexScope() { DsMutex_Lock(); }
  ~DsMutexScope() { DsMutex_Leave(); }
  DsMutexScope(const DsMutexScope&) = delete;
  DsMutexScope& operator=(const DsMutexScope&) = delete;
};

// Completes a copy whose bits were already copied: takes the references a string,
// array or object copy holds (with the write barrier against the current store
// container). Any other kind is left exactly as the bit copy made it.
void Value_CopyAddRef(RValue* destination, const RValue* source);

// The machine's id: the first line of /etc/machine-id, else "NOT SUPPORTED".
std::string Machine_GetUniqueId();

// The 80 lower-case hexadecimal characters written before a saved map's body, in a
// new 81-byte memory-manager block (the caller frees it). The header is made from the
// machine id, so the same game on another machine makes a different one.
char* DsSecure_MakeHeader();
// The same header for a given machine id (an empty id counts as "NOT SUPPORTED").
char* DsSecure_MakeHeaderFor(const char* machineId);
// Whether data starts with this machine's header. Data may be shorter than a header
// (the comparison stops at its end); null data never matches.
bool DsSecure_CheckHeader(const char* data);
