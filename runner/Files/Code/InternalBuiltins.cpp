// The bodies of the internal built-ins and their native twins. A never-assigned
// operand that bytecode would raise as a reference error inside the interpreter is
// reported here with the same text through Error_Report, which native try blocks
// catch the same way.
#include "Code/InternalBuiltins.h"

#include <cstdarg>
#include <vector>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/InstanceIterator.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"

namespace {

constexpr const char* kNoConstructor = "Trying to find a constructor which does not exist";
constexpr const char* kNotAFunction = "Trying to construct something that isn't a function";

// While a constructor runs from `new`, the announced-new count is 1, so its prologue
// finds the call legitimate; the caller's count comes back on every exit.
class ConstructorCallScope {
public:
  ConstructorCallScope() : m_saved(g_PendingNew) { g_PendingNew = 1; }
  ~ConstructorCallScope() { g_PendingNew = m_saved; }
  ConstructorCallScope(const ConstructorCallScope&) = delete;
  ConstructorCallScope& operator=(const ConstructorCallScope&) = delete;

private:
  int32_t m_saved;
};

// Element stores of a literal must not make the running code the owner of the arrays
// they copy: the array owner is cleared for the literal and restored afterwards.
class ClearedArrayOwnerScope {
public:
  ClearedArrayOwnerScope() : m_saved(g_ArrayOwner) { g_ArrayOwner = nullptr; }
  ~ClearedArrayOwnerScope() { g_ArrayOwner = m_saved; }
  ClearedArrayOwnerScope(const ClearedArrayOwnerScope&) = delete;
  ClearedArrayOwnerScope& operator=(const ClearedArrayOwnerScope&) = delete;

private:
  KXObjectBase* m_saved;
};

const RValue& UnsetValue() {
  static const RValue unset;
  return unset;
}

const RValue* ArgOrUnset(int32_t argc, RValue* args, int32_t i) {
  return i < argc ? &args[i] : &UnsetValue();
}

KXObjectBase* BoundSelf(const CScriptRef* method) {
  return (method->m_boundSelf.kind & KIND_MASK) == VALUE_OBJECT ? method->m_boundSelf.obj : nullptr;
}

CScript* ScriptOf(const CScriptRef* method) {
  if (method->m_script) return method->m_script;
  return method->m_scriptFn ? Script_FindByFunction(method->m_scriptFn) : nullptr;
}

// The constructor a `new` names: an object value as it is; a script id (100000 +
// index) through the global variable named after the script, which is given the
// script's method value the first time. Anything else comes back unchanged for the
// caller to refuse.
RValue ConstructorValue(const RValue* given) {
  switch (given->Kind()) {
  case VALUE_OBJECT:
    return *given;
  case VALUE_UNSET:
    Error_Report("%s", kNoConstructor);
    return *given;
  default:
    break;
  }
  int32_t id = Value_GetInt32(given);
  if (id < kScriptIdBase || !Script_Get(id - kScriptIdBase)) return *given;
  const char* name = Script_GetName(id);
  int32_t variable = Variable_Find(name);
  if (RValue* slot = g_GlobalObject && variable >= 0 ? g_GlobalObject->FindVar(variable) : nullptr)
    if (!slot->IsUnset()) return *slot;
  RValue method;
  RValue methodArgs[2];
  Value_InitObject(&methodArgs[0], nullptr);
  methodArgs[1] = RValue(double(id));
  F_Method(&method, nullptr, nullptr, 2, methodArgs);
  if (g_GlobalObject) g_GlobalObject->AddRValue(name, &method, 0);
  return method;
}

// Makes result a new array and stores count values into it, from the last to the
// first (the array reaches its length at the first store) or in order.
template <typename ValueAt>
void BuildArray(RValue* result, KXObjectBase* container, int32_t count, bool lastFirst, ValueAt valueAt) {
  ValueArray* array = Array_New();
  Value_Release(result);
  result->kind = VALUE_ARRAY;
  result->arr = array;
  KXObjectBase* top = StoreContainer_Top();
  GC_WriteBarrier(top ? top : g_GlobalObject, Array_Holder(array));
  ClearedArrayOwnerScope owner;
  StoreContainerScope scope(container);
  for (int32_t n = 0; n < count; ++n) {
    int32_t i = lastFirst ? count - 1 - n : n;
    Array_SetElement(result, valueAt(i), i);
  }
}

void AssignNull(RValue* result) {
  Value_Release(result);
  result->kind = VALUE_NULL;
  result->v64 = 0;
}

// Variable which (0 getter, 1 setter) of a new property object: the function's
// object, or undefined when none was given.
void SetAccessorFunction(KXObjectBase* property, int32_t which, const RValue* function) {
  if (function->Kind() == VALUE_OBJECT && function->obj) {
    property->AddObjectById(which, function->obj, 0);
    return;
  }
  RValue undefined;
  Value_InitUndefined(&undefined);
  property->AddRValueById(which, &undefined, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Native twins

RValue* Array_FromValues(RValue* result, KXObjectBase* container, int32_t count, ...) {
  std::vector<const RValue*> values(size_t(count > 0 ? count : 0));
  va_list list;
  va_start(list, count);
  for (const RValue*& value : values)
    value = va_arg(list, const RValue*);
  va_end(list);
  BuildArray(result, container, int32_t(values.size()), false, [&](int32_t i) { return values[size_t(i)]; });
  return result;
}

KXObjectBase* Instance_FirstOfTarget(KXObjectBase* self, KXObjectBase* other, int32_t target) {
  CInstanceIterator iterator;
  iterator.Init(target, self, other, false);
  return iterator.Current();
}

const char* Value_TypeOf(const RValue* value) {
  switch (value->Kind()) {
  case VALUE_REAL:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_REF:
    return "number";
  case VALUE_STRING:
    return "string";
  case VALUE_UNDEFINED:
  case VALUE_UNSET:
    return "undefined";
  case VALUE_OBJECT:
    return value->obj && value->obj->IsCallable() ? "function" : "object";
  case VALUE_NULL:
    return "object";
  case VALUE_BOOL:
    return "boolean";
  default:
    return "[[unknown]]";
  }
}

bool Value_InstanceOf(const RValue* value, const RValue* constructor) {
  if (value->IsUnset()) {
    Error_Report("lhs of instanceof does not exist");
    return false;
  }
  if (constructor->IsUnset()) {
    Error_Report("rhs of instanceof does not exist");
    return false;
  }
  if (!constructor->IsObject()) {
    Error_Report("Trying to look for instances of something which isn't an object");
    return false;
  }
  KXObjectBase* object = constructor->obj;
  if (!object) return false;
  if (!object->IsCallable()) {
    Error_Report("Trying to find instances of something which isn't a function (2)");
    return false;
  }
  CScriptRef* function = static_cast<CScriptRef*>(object);
  if (!function->m_hasInstance) {
    Error_Report("Trying to find instances of something which isn't a function (1)");
    return false;
  }
  switch (function->m_hasInstance(object, value)) {
  case 1:
    return true;
  case 2:
    Error_Report("Left-hand side of instanceof is not an object");
    return false;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// Construction and literals

// new C(args): the struct is made first, so a refused constructor still leaves one in
// the result; the constructor's own result is dropped.
void F_NewRILObject(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t argc, RValue* args) {
  JS_NewObject(result);
  if (argc < 1) return;
  KXObjectBase* made = result->obj;
  RValue constructor = ConstructorValue(&args[0]);
  CScriptRef* method = Method_FromValue(&constructor);
  if (!method) {
    Error_Report("%s", kNotAFunction);
    return;
  }
  if (!(method->m_flags & OBJECT_FLAG_CONSTRUCTOR))
    Error_Report("target function for 'new' must be a constructor");

  // Without a static struct (a native function forced through) the struct keeps the
  // struct prototype rather than losing every inherited member.
  if (KXObjectBase* staticStruct = method->m_staticStruct) {
    made->m_prototype = staticStruct;
    GC_WriteBarrier(made, staticStruct);
  }
  StoreContainerScope container(made);
  KXObjectBase* constructorOther = BoundSelf(method);
  if (!constructorOther) {
    constructorOther = self;
    GC_WriteBarrier(method, made);
  }
  if (CScript* script = ScriptOf(method)) {
    made->m_className = script->m_name;
    if (made->m_prototype && made->m_prototype == method->m_staticStruct)
      made->m_prototype->m_className = script->m_name;
  }

  ConstructorCallScope constructing;
  RValue ignored;
  Value_InitUndefined(&ignored);
  int32_t count = argc - 1;
  if (method->m_scriptFn) {
    std::vector<RValue*> pointers(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      pointers[size_t(i)] = &args[1 + i];
    method->m_scriptFn(made, constructorOther, &ignored, count, count ? pointers.data() : nullptr);
    return;
  }
  std::vector<RValue> copies(args + 1, args + argc);
  Method_Invoke(made, constructorOther, &ignored, method, count, count ? copies.data() : nullptr);
}

void F_NewRILArray(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t argc, RValue* args) {
  BuildArray(result, self, argc, true, [&](int32_t i) { return &args[i]; });
  ++result->arr->refCount;
}

void F_NewObject(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  JS_NewObject(result);
  KXObjectBase* made = result->obj;
  StoreContainerScope container(made);
  // Name/value pairs; an unpaired last name has no value and adds nothing.
  for (int32_t i = 0; i + 1 < argc; i += 2) {
    RValue* slot = made->GetOwnVarSlot(Variable_FindOrAdd(Arg_GetString(args, i)));
    Object_StoreValue(made, slot, &args[i + 1]);
    slot->flags = kStructMemberFlags;
  }
}

// (setter, getter): note the order.
void F_NewProperty(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  KXObjectBase* property = KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR);
  property->m_getOwnProperty = nullptr;
  property->m_deleteProperty = nullptr;
  property->m_defineOwnProperty = nullptr;
  SetAccessorFunction(property, 0, ArgOrUnset(argc, args, 1));
  SetAccessorFunction(property, 1, ArgOrUnset(argc, args, 0));
  Value_AssignObject(result, property);
}

void F_New(RValue* result, KXObjectBase*, KXObjectBase* other, int32_t argc, RValue* args) {
  const RValue* function = ArgOrUnset(argc, args, 0);
  if (function->IsObject()) {
    KXObjectBase* object = function->obj;
    if (!object || !object->IsCallable()) {
      Error_Report("%s", kNotAFunction);
      return;
    }
    ConstructFunction construct = static_cast<CScriptRef*>(object)->m_construct;
    if (!construct) {
      Error_Report("Trying to construct something that does not have a constructor");
      return;
    }
    StoreContainerScope container(object);
    construct(result, object, other, argc - 1, argc > 1 ? args + 1 : nullptr);
    return;
  }
  if (function->IsUnset()) {
    Error_Report("%s", kNoConstructor);
    return;
  }
  Error_Report("Trying to construct something which isn't an object");
}

// ---------------------------------------------------------------------------
// Operators and plain values

void F_TypeOf(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Value_SetString(result, Value_TypeOf(ArgOrUnset(argc, args, 0)));
}

void F_InstanceOf(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  const RValue* constructor = ArgOrUnset(argc, args, 0);
  const RValue* value = ArgOrUnset(argc, args, 1);
  bool answer = Value_InstanceOf(value, constructor);
  if (!value->IsUnset() && !constructor->IsUnset()) Value_AssignBool(result, answer);
}

void F_Delete(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  RValue undefined;
  Value_InitUndefined(&undefined);
  if (argc > 0) Value_Copy(&args[0], &undefined);
  Value_AssignUndefined(result);
}

void F_This(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
  Value_AssignObject(result, self);
}
void F_Other(RValue* result, KXObjectBase*, KXObjectBase* other, int32_t, RValue*) {
  Value_AssignObject(result, other);
}
// `@@Global@@` and `@@GlobalScope@@`: the global object is the global scope.
void F_Global(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  Value_AssignObject(result, g_GlobalObject);
}
void F_Null(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) { AssignNull(result); }
void F_NullObject(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  Value_Release(result);
  Value_InitObject(result, nullptr);
}

void F_GetInstance(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  int32_t target = argc > 0 ? Arg_GetInt32(args, 0) : -4;
  Value_AssignObject(result, Instance_FirstOfTarget(self, other, target));
}

// ---------------------------------------------------------------------------
// Try, throw and statics

// The try family, `@@CopyStatic@@` and `@@SetStatic@@` act on the interpreter's
// current call frame and code entry; with no frame they do nothing.
void F_InterpreterFrameOnly(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}

void F_Throw(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  RValue undefined;
  Value_InitUndefined(&undefined);
  throw KXRILException(argc > 0 ? args[0] : undefined);
}

// ---------------------------------------------------------------------------
// Test and debug output

void F_Print(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  DebugConsole->Output("%s", argc > 0 ? Arg_GetString(args, 0) : "");
}

// `$FAIL`, `$ERROR`, `ERROR` and `testFailed`.
void F_Fail(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Error_ReportText(argc > 0 ? Arg_GetString(args, 0) : "");
}
