// Code records: the runner's unit of executable code (event handlers, room and
// instance creation code, timeline moments, scripts, global scripts). The runner is
// built in native mode: every record is bound by index to an entry of the native
// game's script table, handed over through NativeGameLink. Every record lives on one
// global list; the code table holds the records other resources refer to by slot.
// The bytecode mode's buffers are not built; the fields stay so that they can be.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "Code/ScriptTrace.h"
#include "Object/ScriptRef.h"

class KXObjectBase;
struct VMBuffer; // bytecode and debug words (bytecode mode only)

// The native event function form: (self, other).
using EventFunction = void (*)(KXObjectBase* self, KXObjectBase* other);

// The function of a native script table entry: a script function for entries named
// "ril_Script..." or "ril_GlobalScript...", an event function for the others. Kept as
// one untyped pointer so a table can mix both; the entry's name says which it is.
struct NativeFunction {
  using Raw = void (*)();
  NativeFunction() = default;
  NativeFunction(ScriptFunction fn) : raw(reinterpret_cast<Raw>(fn)) {}
  NativeFunction(EventFunction fn) : raw(reinterpret_cast<Raw>(fn)) {}
  ScriptFunction Script() const { return reinterpret_cast<ScriptFunction>(raw); }
  EventFunction Event() const { return reinterpret_cast<EventFunction>(raw); }
  Raw raw = nullptr;
};

// A name the native game code refers to, with the id bound at load (-1 until then).
struct NativeIdRecord {
  const char* name;
  int32_t id;
};

// One function of the native game code: "ril_Script_<name>",
// "ril_Object_<object>_<Event>_<n>" or "ril_GlobalScript_<name>".
struct NativeScriptEntry {
  const char* name;
  NativeFunction function;
  NativeIdRecord* id;
};

// The tables the native game code hands to the runner.
struct NativeGameLink {
  const uint8_t* embeddedData; // null here: the game data is read from its file
  uint32_t embeddedSize;       // used only when embeddedData is set
  int32_t globalVarCount;      // capacities the variable registry is made with
  int32_t instanceVarCount;
  uint32_t scriptCount;       // entries in scripts
  NativeIdRecord** variables; // null-terminated; ids bound at load
  NativeIdRecord** functions; // null-terminated; bound to built-in indices at load
  NativeScriptEntry* scripts;
  ScriptTraceFrame** traceTop; // the runner's g_ScriptTraceTop
};

// The runner's link record, all zero until a native game is bound.
extern NativeGameLink g_NativeGame;

// The native game code registers its tables once (the trace pointer is the
// runner's and is not taken from them); tests register fixture tables.
void NativeGame_Register(const NativeGameLink& tables);
// The asset names the native game code refers to (null-terminated), kept beside the
// registered tables, as the link record's layout stays as it is; the loader binds
// them to asset indices. Registering tables forgets them: set them after
// NativeGame_Register. A link filled from other tables has none (null).
void NativeGame_SetAssetRecords(NativeIdRecord* const* records);
NativeIdRecord* const* NativeGame_AssetRecords(const NativeGameLink& link);
// Fills link from the registered tables (all zero without any), pointing its trace
// pointer at g_ScriptTraceTop. Returns 0.
int32_t NativeGame_Init(NativeGameLink* link);
// The native script table's entry at index, null outside the table.
NativeScriptEntry* NativeGame_GetEntry(uint32_t index);

// Interpreter state that running code sets and saves: the running function's
// arguments and count, and the interpreter's error flag.
extern RValue* g_VMArgs;
extern int32_t g_VMArgCount;
extern bool g_VMErrorFlag;

class CCode {
public:
  // Binds the record to code index (bit 31, the constructor mark, cleared) and pushes
  // it at the front of the global list. mode is 0 for every caller (kind 1).
  CCode(int32_t index, int32_t mode);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  CCode* m_next = nullptr;
  int32_t m_kind = 1;
  const char* m_source = nullptr;
  VMBuffer* m_buffer = nullptr;    // bytecode mode only (owned)
  VMBuffer* m_debugInfo = nullptr; // bytecode mode only
  const char* m_sourceAlias = nullptr;
  const char* m_name = nullptr;
  int32_t m_index = 0;
  NativeScriptEntry* m_native = nullptr;
  // 1: the native entry is a script function ("ril_Script" or "ril_GlobalScript").
  int32_t m_scriptFlag = 0;
  int32_t m_localCount = 0;
  int32_t m_argCount = 0;
  uint32_t m_codeFlags = 0;
  KXObjectBase* m_staticStruct = nullptr; // made on first use
};

// The global list of every live code record, newest first, and its length.
extern CCode* g_CodeList;
extern int32_t g_CodeCount;

// Code table. Code_Add makes a record for codeIndex (none for -1) in the next slot
// and returns the slot; Code_Get gives null outside 0..count-1.
int32_t Code_Add(int32_t codeIndex, int32_t mode);
CCode* Code_Get(int32_t slot);
int32_t Code_TableCount();
// Frees the table's storage (shutdown); the records belong to the resources that
// took their slots.
void Code_FreeTable();
// No code table, no registered game tables (the link record emptied), no call in
// progress and code execution on.
void Code_ResetState();

// Whether running a code record runs anything (the "-oldexec" switch clears it).
void Code_SetExecutionEnabled(bool enabled);
bool Code_ExecutionEnabled();

// Runs a code record: its native script function with no arguments, or its event
// function. Always true; with execution disabled nothing runs and result is kept.
bool Code_Run(KXObjectBase* self, KXObjectBase* other, CCode* code, RValue* result, int32_t argc);
// Code_Run, then true.
bool Code_Execute(KXObjectBase* self, KXObjectBase* other, CCode* code, RValue* result, int32_t flag);
// Code_Run, giving its result.
bool Code_ExecuteOrError(KXObjectBase* self, KXObjectBase* other, CCode* code, RValue* result, int32_t flag);
