// CScriptRef: the method object behind a method value (object kind 3). It names the
// function to run (bytecode script, native built-in, native script function or
// extension function), may be bound to a self, and refers to its script's static
// struct; the collector marks the two values and the static struct with it.
#pragma once

#include <cstdint>

#include "Code/Function.h"
#include "Code/RValue.h"
#include "Object/ObjectBase.h"

struct CScript;

// The native script function form: (self, other, result, argument count, array of
// pointers to the arguments) -> result.
using ScriptFunction = RValue* (*)(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc,
                                   RValue** args);

// The has-instance operation of a function object: 0 false, 1 true, 2 the function's
// "prototype" slot (variable id 0) is not an object.
using HasInstanceFunction = int32_t (*)(KXObjectBase* function, const RValue* value);
// The construct operation of a function object (`new` of a native function object):
// result = the new object; args are the arguments after the function.
using ConstructFunction = void (*)(RValue* result, KXObjectBase* function, KXObjectBase* other, int32_t argc,
                                   RValue* args);

// The variable chunk's header words: the global variable count, the variable capacity
// that plain structs and method objects are made with (2 when 0) and the variable
// capacity of a bytecode call's locals struct.
extern int32_t g_VarChunkGlobalCount;
extern uint32_t g_DefaultVarCapacity;
extern int32_t g_LocalsCapacity;

// The prototype every method object gets (null until the struct runtime makes it).
extern KXObjectBase* g_MethodPrototype;

class CScriptRef : public KXObjectBase {
public:
  CScriptRef();
  ~CScriptRef() override = default;

  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;

  CScript* m_script = nullptr;
  BuiltinFunction m_builtinFn = nullptr;
  ScriptFunction m_scriptFn = nullptr;
  RValue m_extraValue; // unset, or an object a bytecode call keeps in its locals
  RValue m_boundSelf;  // unset, or the object the method is bound to
  KXObjectBase* m_staticStruct = nullptr;
  const char* m_name = nullptr;
  int32_t m_extensionIndex = -1;
  HasInstanceFunction m_hasInstance = nullptr; // null: `instanceof` refuses the function
  ConstructFunction m_construct = nullptr;     // null: `@@new@@` refuses the function
};
