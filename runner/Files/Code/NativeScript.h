// The conventions every native script and event function keeps, so the runner can
// call it, report errors with a script stack trace, keep array ownership right and
// clean up when an exception passes: the entry and exit duties (NativeFunctionScope),
// argument reads, the locals struct of a call, binding a global script's functions
// and binding the native game's function records at load. Main thread only.
#pragma once

#include <cstdint>

#include "Code/CodeRecord.h"
#include "Code/RValue.h"
#include "Code/ScriptTrace.h"
#include "Object/ScriptRef.h"

class KXObjectBase;

// The value every missing argument reads as: undefined, shared, never written.
extern const RValue g_MissingArgument;

// Argument i of a native call: the caller's value, or the missing-argument value when
// the caller passed fewer.
inline const RValue& Arg_OrMissing(int32_t argc, RValue* const* args, int32_t i) {
  return i >= 0 && i < argc ? *args[i] : g_MissingArgument;
}

inline void ArrayOwner_Save(KXObjectBase** slot) { *slot = g_ArrayOwner; }
inline void ArrayOwner_Restore(KXObjectBase* slot) { g_ArrayOwner = slot; }

// Out-of-line slot lookups (own, else the prototype chain, else a new own slot; and
// own only), as native code reads and writes variables of self, other and global.
RValue* Object_VarSlot(KXObjectBase* object, int32_t id);
RValue* Object_OwnVarSlot(KXObjectBase* object, int32_t id);

// The entry and exit duties of a native script or event function, for the life of
// the function. Entry: the array owner is saved, the function's trace frame pushed
// (its table name and first line) and the array owner becomes self; a script's result
// becomes undefined. Exit, normal or by exception: the frame is popped and the array
// owner restored. C++ locals constructed after the scope are released before it.
class NativeFunctionScope {
public:
  NativeFunctionScope(const char* name, KXObjectBase* self, RValue* result, int32_t firstLine = 0) {
    ArrayOwner_Save(&m_savedOwner);
    StackTrace_Push(&m_frame, name, firstLine);
    g_ArrayOwner = self;
    if (result) Value_AssignUndefined(result);
  }
  ~NativeFunctionScope() {
    StackTrace_Pop(&m_frame);
    ArrayOwner_Restore(m_savedOwner);
  }
  NativeFunctionScope(const NativeFunctionScope&) = delete;
  NativeFunctionScope& operator=(const NativeFunctionScope&) = delete;

  // Before each statement: the line (from 0) that error reports name.
  void SetLine(int32_t line) { m_frame.line = line; }
  int32_t* LineSlot() { return &m_frame.line; }
  const ScriptTraceFrame* Frame() const { return &m_frame; }

private:
  ScriptTraceFrame m_frame;
  KXObjectBase* m_savedOwner;
};

// The "Locals" struct of a bytecode call: a plain object of that variable capacity
// (default kind unset, no prototype); null for a capacity of 0 or less.
KXObjectBase* Locals_New(int32_t capacity);

// What a global script does for each named function of its asset: the global
// variable of the function's id on self (the global object) becomes a method value
// for the function bound to self.
void GlobalScript_BindFunction(KXObjectBase* self, int32_t variableId, ScriptFunction fn);

// Binds the native game's ids that name functions, once the built-ins are registered
// and the script table is loaded: every function record gets its id from
// Function_Find (-1 for a name that names nothing), and every script entry's id record
// the id (100000 + index) of the script bound to it.
void NativeGame_BindFunctions(const NativeGameLink& link);
