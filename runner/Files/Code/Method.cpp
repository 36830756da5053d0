// Method values: making, calling, the `method` built-in with its cache of unbound
// values, static structs and the constructor handshake. Every call path that runs a
// native function pushes self as the store container for the call and pops it on
// every exit, exceptions included.
#include "Code/Method.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/CodeRecord.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Script.h"
#include "Extension/Extension.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Platform/OpenHashMap.h"
#include "Variable/InstanceSource.h"

int32_t g_PendingNew = 0;
bool g_MethodOtherIsCaller = true;

namespace {

constexpr const char* kNotAMethod = "argument is not a method, unable to call";
constexpr const char* kInvalidFunction = "attempting to call invalid function with script index %d";
constexpr const char* kScriptPrefix = "ril_Script_";
constexpr size_t kScriptPrefixLength = 11;
constexpr int32_t kExtensionBase = kFunctionExtensionBase;
// Bit 24 of a function index marks a kind of function this runner has none of.
constexpr int32_t kForeignFunctionBit = 0x1000000;
// The `method` target that asks for an unbound value without a report.
constexpr int32_t kTargetUnboundQuiet = -16;
constexpr int32_t kFirstInstanceId = 100000;
// Calls copy up to this many arguments on the stack; more go to the heap.
constexpr int32_t kStackArguments = 16;

using StaticStructCache = OpenHashMap<IntKeyTraits, KXObjectBase*>;
using MethodCache = OpenHashMap<IntKeyTraits, CScriptRef*>;

StaticStructCache* g_staticStructById = nullptr;
MethodCache* g_methodCache = nullptr;

// Copies of a call's arguments (the Value_Copy rule), released in reverse order on
// every exit.
class ArgumentCopies {
public:
  ArgumentCopies(int32_t argc, RValue** args) : m_count(argc > 0 ? argc : 0) {
    m_values = reinterpret_cast<RValue*>(m_local);
    if (m_count > kStackArguments)
      m_values = static_cast<RValue*>(Runtime_Alloc(uint64_t(m_count) * sizeof(RValue)));
    for (int32_t i = 0; i < m_count; ++i)
      new (&m_values[i]) RValue(*args[i]);
  }
  ~ArgumentCopies() {
    for (int32_t i = m_count - 1; i >= 0; --i)
      m_values[i].~RValue();
    if (m_values != reinterpret_cast<RValue*>(m_local)) Runtime_Free(m_values);
  }
  ArgumentCopies(const ArgumentCopies&) = delete;
  ArgumentCopies& operator=(const ArgumentCopies&) = delete;

  RValue* Values() { return m_count ? m_values : nullptr; }

private:
  alignas(RValue) unsigned char m_local[kStackArguments * sizeof(RValue)];
  RValue* m_values;
  int32_t m_count;
};

// Pointers to contiguous values, for the script calling form.
class ArgumentPointers {
public:
  ArgumentPointers(int32_t argc, RValue* values) : m_pointers(m_local) {
    if (argc > kStackArguments)
      m_pointers = static_cast<RValue**>(Runtime_Alloc(uint64_t(argc) * sizeof(RValue*)));
    for (int32_t i = 0; i < argc; ++i)
      m_pointers[i] = &values[i];
  }
  ~ArgumentPointers() {
    if (m_pointers != m_local) Runtime_Free(m_pointers);
  }
  ArgumentPointers(const ArgumentPointers&) = delete;
  ArgumentPointers& operator=(const ArgumentPointers&) = delete;

  RValue** Get() { return m_pointers; }

private:
  RValue* m_local[kStackArguments];
  RValue** m_pointers;
};

KXObjectBase* BoundSelf(const CScriptRef* method) {
  return (method->m_boundSelf.kind & KIND_MASK) == VALUE_OBJECT ? method->m_boundSelf.obj : nullptr;
}

void Bind(CScriptRef* method, KXObjectBase* self) {
  if (!self) return;
  Value_InitObject(&method->m_boundSelf, self);
  GC_WriteBarrier(method, self);
}

void SetStaticStruct(CScriptRef* method, KXObjectBase* staticStruct) {
  method->m_staticStruct = staticStruct;
  GC_WriteBarrier(method, staticStruct);
}

CScriptRef* NewMethodObject() {
  CScriptRef* method = new CScriptRef();
  if (method->m_prototype) GC_WriteBarrier(method, method->m_prototype);
  return method;
}

// A script's name as scripts see it: without the table prefix.
const char* DisplayName(const char* name) {
  if (!name) return nullptr;
  return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

// A method value for a script record: the native function (or, for bytecode, the
// record), the script's static struct and constructor flag.
CScriptRef* NewScriptMethod(CScript* script) {
  CScriptRef* method = NewMethodObject();
  method->m_className = "method";
  method->m_name = DisplayName(script->m_name);
  SetStaticStruct(method, Script_StaticStructOf(script));
  if (script->m_codeIndex & int32_t(0x80000000u)) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  if (script->m_code)
    method->m_script = script;
  else if (script->m_native)
    method->m_scriptFn = script->m_native->function.Script();
  return method;
}

// A native function object: class "Function", "length" the registered count.
CScriptRef* NewNativeFunction(BuiltinFunction fn, int32_t length, const char* name) {
  CScriptRef* method = JS_NewFunction(fn, length, false);
  method->m_name = name;
  return method;
}

// What a function index names: a built-in entry, a script record or an extension
// function (index and name); all empty when it names nothing.
struct IndexedFunction {
  BuiltinEntry* builtin = nullptr;
  CScript* script = nullptr;
  int32_t extension = -1;
  const char* extensionName = nullptr;

  bool Empty() const { return !builtin && !script && extension < 0; }
};

IndexedFunction FunctionOfIndex(int32_t i) {
  IndexedFunction f;
  if (i == -1) return f;
  if ((i & 0xFFFFFF) < Function_Count()) {
    f.builtin = Function_GetEntry(i & 0xFFFFFF);
    return f;
  }
  if (i & kForeignFunctionBit) return f;
  f.script = i < kScriptIdBase ? Script_FindByCodeIndex(i) : Script_Get(i - kScriptIdBase);
  if (!f.script && i > kExtensionBase && (f.extensionName = Extension_GetFunctionName(i)))
    f.extension = i - kExtensionBase;
  return f;
}

CScriptRef* NewMethodFor(const IndexedFunction& f) {
  if (f.builtin) return NewNativeFunction(f.builtin->fn, f.builtin->argc, f.builtin->name);
  if (f.script) return NewScriptMethod(f.script);
  CScriptRef* method = NewMethodObject();
  method->m_className = "Function";
  method->m_extensionIndex = f.extension;
  method->m_name = f.extensionName;
  return method;
}

// Whether a cached value still runs what the index names: the built-in table and the
// script table may have been filled again since it was made.
bool StillNames(const CScriptRef* method, const IndexedFunction& f) {
  if (f.builtin) return method->m_builtinFn == f.builtin->fn;
  if (f.script) {
    // The name points into the loaded game data: a table loaded again names anew.
    if (method->m_name != DisplayName(f.script->m_name)) return false;
    return f.script->m_code
               ? method->m_script == f.script
               : f.script->m_native && method->m_scriptFn == f.script->m_native->function.Script();
  }
  return !method->m_builtinFn && !method->m_scriptFn && method->m_extensionIndex == f.extension;
}

// The first live instance a target number names, as `method` binds to it.
KXObjectBase* FirstInstanceOf(int32_t target) {
  CInstanceSource* source = InstanceSource_Get();
  if (target >= kFirstInstanceId) {
    CInstance* instance = source->Find(target);
    return instance && !(source->Flags(instance) & CInstanceSource::kNotLive) ? instance : nullptr;
  }
  CInstance* found = nullptr;
  auto take = [&](CInstance* instance) {
    if (source->Flags(instance) & CInstanceSource::kNotActive) return true;
    found = instance;
    return false;
  };
  if (target >= 0)
    source->ForEachObjectInstance(target, take);
  else if (target == -3)
    source->ForEachRoomInstance(take);
  return found;
}

// The object `method` binds to; null for an unbound request. False (after the
// report) when the target names nothing.
bool ResolveTarget(const RValue* value, KXObjectBase* self, KXObjectBase* other, KXObjectBase** bound) {
  *bound = nullptr;
  switch (value->kind & KIND_MASK) {
  case VALUE_UNDEFINED:
    return true;
  case VALUE_OBJECT:
    *bound = value->obj;
    return true;
  default:
    break;
  }
  int32_t target = Value_GetInt32(value);
  if (target == kTargetUnboundQuiet) return true;
  *bound = Target_FirstInstance(target, self, other);
  if (*bound) return true;
  Error_Report("Unable to find instance for id %d", target);
  return false;
}

} // namespace

KXObjectBase* Target_FirstInstance(int32_t target, KXObjectBase* self, KXObjectBase* other) {
  switch (target) {
  case -1:
    return self;
  case -2:
    return other;
  case -5:
    return g_GlobalObject;
  default:
    return FirstInstanceOf(target);
  }
}

// ---------------------------------------------------------------------------
// Making method values

void Method_Make(RValue* out, ScriptFunction fn, KXObjectBase* self) {
  CScriptRef* method = NewMethodObject();
  Bind(method, self);
  method->m_scriptFn = fn;
  if (CScript* script = Script_FindByFunction(fn)) {
    if (script->m_codeIndex & int32_t(0x80000000u)) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    SetStaticStruct(method, Script_StaticStructOf(script));
  }
  Value_AssignObject(out, method);
}

RValue* Value_InitMethod(RValue* storage, ScriptFunction fn, KXObjectBase* self) {
  Value_InitUnset(storage);
  Method_Make(storage, fn, self);
  return storage;
}

void Method_CopyBoundTo(RValue* out, const CScriptRef* method, KXObjectBase* self) {
  // The collector's own bits describe the old object's place in the collector, not
  // the method.
  constexpr int32_t kCollectorFlags =
      OBJECT_FLAG_QUEUED | OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY | OBJECT_FLAG_SET_COUNT_MASK;
  CScriptRef* copy = NewMethodObject();
  if (method->m_varMap)
    for (const auto& entry : *method->m_varMap)
      if (entry.value) copy->AddRValueById(entry.key, entry.value, entry.value->flags);
  copy->m_flags = (copy->m_flags & kCollectorFlags) | (method->m_flags & ~kCollectorFlags);
  copy->m_className = method->m_className;
  copy->m_prototype = method->m_prototype;
  if (copy->m_prototype) GC_WriteBarrier(copy, copy->m_prototype);
  copy->m_getOwnProperty = method->m_getOwnProperty;
  copy->m_deleteProperty = method->m_deleteProperty;
  copy->m_defineOwnProperty = method->m_defineOwnProperty;
  copy->m_script = method->m_script;
  copy->m_builtinFn = method->m_builtinFn;
  copy->m_scriptFn = method->m_scriptFn;
  Object_StoreValue(copy, &copy->m_extraValue, &method->m_extraValue);
  Bind(copy, self);
  if (method->m_staticStruct) SetStaticStruct(copy, method->m_staticStruct);
  copy->m_name = method->m_name;
  copy->m_extensionIndex = method->m_extensionIndex;
  copy->m_hasInstance = method->m_hasInstance;
  copy->m_construct = method->m_construct;
  Value_AssignObject(out, copy);
}

void Struct_New(RValue* out) { Struct_CreateValue(out); }

void Method_NewEmpty(RValue* out) { Value_AssignObject(out, NewMethodObject()); }

CScriptRef* Method_FromValue(const RValue* value) {
  if ((value->kind & KIND_MASK) != VALUE_OBJECT || !value->obj) return nullptr;
  return value->obj->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(value->obj) : nullptr;
}

bool Method_IsValidFunctionId(int32_t id) {
  if (id >= 0 && id < Function_Count()) return true;
  if (id >= kScriptIdBase && Script_Get(id - kScriptIdBase)) return true;
  return id > kExtensionBase && Extension_GetFunctionName(id) != nullptr;
}

bool Value_IsCallable(const RValue* value) {
  switch (value->kind & KIND_MASK) {
  case VALUE_OBJECT:
    return Method_FromValue(value) != nullptr;
  case VALUE_REF:
    if (Value_RefType(value) != REFTYPE_SCRIPT) return false;
    [[fallthrough]];
  case VALUE_REAL:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL:
    return Method_IsValidFunctionId(Value_GetInt32(value));
  default:
    return false;
  }
}

bool Method_FromFunctionId(int32_t id, RValue* out) {
  Value_AssignUndefined(out);
  if (!Method_IsValidFunctionId(id)) return false;
  RValue args[2];
  Value_InitUndefined(&args[0]);
  args[1] = RValue(double(id));
  F_Method(out, nullptr, nullptr, 2, args);
  return Method_FromValue(out) != nullptr;
}

// method(self, func): see the header. An unbound value made from an index is cached
// and kept alive for the whole run; bound values are new each time.
void F_Method(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  RValue undefined;
  Value_InitUndefined(&undefined);
  const RValue* targetValue = argc > 0 ? &args[0] : &undefined;
  const RValue* func = argc > 1 ? &args[1] : &undefined;
  KXObjectBase* target = nullptr;
  if (!ResolveTarget(targetValue, self, other, &target)) return;

  if ((func->kind & KIND_MASK) == VALUE_OBJECT) {
    CScriptRef* given = Method_FromValue(func);
    if (!given) {
      Value_AssignUndefined(result);
      return;
    }
    CScript* script = given->m_script;
    if (!script && given->m_scriptFn) script = Script_FindByFunction(given->m_scriptFn);
    if (!script) {
      // Built-ins and extension functions are not rebound.
      Value_Assign(result, func);
      return;
    }
    CScriptRef* method = NewScriptMethod(script);
    Bind(method, target);
    Value_AssignObject(result, method);
    return;
  }

  int32_t index = argc > 1 ? Arg_GetInt32(args, 1) : -1;
  IndexedFunction function = FunctionOfIndex(index);
  if (function.Empty()) {
    Value_AssignUndefined(result);
    return;
  }
  if (target) {
    CScriptRef* method = NewMethodFor(function);
    Bind(method, target);
    Value_AssignObject(result, method);
    return;
  }
  if (!g_methodCache) g_methodCache = new MethodCache(8);
  CScriptRef** cached = g_methodCache->Find(index);
  if (cached && StillNames(*cached, function)) {
    Value_AssignObject(result, *cached);
    return;
  }
  if (cached) ObjectContainer_Remove(*cached);
  CScriptRef* method = NewMethodFor(function);
  g_methodCache->Insert(index, method);
  ObjectContainer_Add(method);
  Value_AssignObject(result, method);
}

void Method_ResetCaches() {
  if (g_methodCache) g_methodCache->Clear(false);
  if (g_staticStructById) g_staticStructById->Clear(false);
}

// ---------------------------------------------------------------------------
// Calling

int32_t Method_Invoke(KXObjectBase* self, KXObjectBase* other, RValue* result, CScriptRef* method,
                      int32_t argc, RValue* args) {
  if (method->m_builtinFn) {
    StoreContainerScope container(self);
    method->m_builtinFn(result, self, other, argc, args);
  } else if (method->m_scriptFn) {
    StoreContainerScope container(self);
    ArgumentPointers pointers(argc, args);
    method->m_scriptFn(self, other, result, argc, pointers.Get());
  }
  // A bytecode method (m_script) needs the interpreter and an extension function the
  // extension layer; neither runs in this runner, so nothing is called for them.
  return 0;
}

int32_t Method_CallValue(KXObjectBase* self, KXObjectBase* other, RValue* result, const RValue* method,
                         int32_t argc, RValue* args) {
  CScriptRef* ref = Method_FromValue(method);
  if (!ref) return 1;
  if (KXObjectBase* bound = BoundSelf(ref)) {
    other = self;
    self = bound;
  }
  return Method_Invoke(self, other, result, ref, argc, args);
}

int32_t Method_CallValueAsSelf(KXObjectBase* self, RValue* result, const RValue* method, int32_t argc,
                               RValue* args) {
  CScriptRef* ref = Method_FromValue(method);
  if (!ref) return 1;
  KXObjectBase* bound = BoundSelf(ref);
  return Method_Invoke(bound ? bound : self, self, result, ref, argc, args);
}

RValue* Method_Call(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc,
                    const RValue* callee, RValue** args) {
  RValue fromId;
  const RValue* function = callee;
  bool byId = false;
  switch (callee->kind & KIND_MASK) {
  case VALUE_REF:
    if (Value_RefType(callee) != REFTYPE_SCRIPT) {
      Error_Report("%s", kNotAMethod);
      return result;
    }
    [[fallthrough]];
  case VALUE_REAL:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL: {
    int32_t id = Value_GetInt32(callee);
    if (!Method_FromFunctionId(id, &fromId)) {
      Error_Report(kInvalidFunction, id);
      return result;
    }
    function = &fromId;
    byId = true;
    break;
  }
  default:
    break;
  }
  CScriptRef* method = Method_FromValue(function);
  if (!method) {
    Error_Report("%s", kNotAMethod);
    return result;
  }

  Value_AssignUndefined(result);
  KXObjectBase* callerSelf = self;
  if (KXObjectBase* bound = BoundSelf(method)) self = bound;
  if (!byId && g_MethodOtherIsCaller) other = callerSelf;
  if (argc < 0 || !args) argc = 0;

  if (method->m_scriptFn) {
    method->m_scriptFn(self, other, result, argc, args);
    return result;
  }
  ArgumentCopies copies(argc, args);
  Method_Invoke(self, other, result, method, argc, copies.Values());
  return result;
}

// ---------------------------------------------------------------------------
// Static structs and constructors

KXObjectBase* Script_NewStaticStruct() {
  KXObjectBase* staticStruct = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_STRUCT);
  if (!g_StructPrototype) Object_CreateStructPrototype();
  staticStruct->m_className = "[[Method]]";
  staticStruct->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  staticStruct->m_prototype = g_StructPrototype;
  ObjectContainer_Add(staticStruct);
  return staticStruct;
}

void Object_SetNameOnce(KXObjectBase* object, const char* name) {
  if (!object || (object->m_flags & OBJECT_FLAG_NAMED)) return;
  object->m_className = name;
  object->m_flags |= OBJECT_FLAG_NAMED;
}

KXObjectBase* Script_StaticStructOf(CScript* script) {
  if (!script) return nullptr;
  if (!script->m_staticStruct) {
    KXObjectBase* made = script->m_code ? script->m_code->m_staticStruct : nullptr;
    if (!made) {
      made = Script_NewStaticStruct();
      Object_SetNameOnce(made, script->m_name);
    }
    script->m_staticStruct = made;
  }
  if (script->m_code) script->m_code->m_staticStruct = script->m_staticStruct;
  return script->m_staticStruct;
}

KXObjectBase* Script_GetStaticStruct(int32_t id) {
  if (id < kScriptIdBase) return nullptr;
  if (!g_staticStructById) g_staticStructById = new StaticStructCache(8);
  int32_t index = id - kScriptIdBase;
  CScript* script = Script_Get(index);
  if (KXObjectBase** cached = g_staticStructById->Find(id)) {
    // A script table loaded again has new records: they take the cached struct, so
    // the script keeps one static struct for the whole run.
    if (!script || !script->m_staticStruct || script->m_staticStruct == *cached) {
      if (script) script->m_staticStruct = *cached;
      return *cached;
    }
  }
  KXObjectBase* found = nullptr;
  if (script) {
    found = Script_StaticStructOf(script);
  } else {
    for (CCode* code = g_CodeList; code && !found; code = code->m_next) {
      if (code->m_index != index) continue;
      if (!code->m_staticStruct) {
        code->m_staticStruct = Script_NewStaticStruct();
        Object_SetNameOnce(code->m_staticStruct, code->m_name);
      }
      found = code->m_staticStruct;
    }
  }
  if (found) g_staticStructById->Insert(id, found);
  return found;
}

void Constructor_BeginNew() { ++g_PendingNew; }

// A direct call takes nothing: the count never goes below zero, so one caught
// misuse cannot make every later `new` fail.
void Constructor_Prologue(KXObjectBase* newStruct, KXObjectBase* staticStruct) {
  if (g_PendingNew <= 0) {
    g_PendingNew = 0;
    Error_Report("calling a constructor directly - constructors should only be called using new\n");
  } else {
    --g_PendingNew;
  }
  if (!newStruct) return;
  newStruct->m_prototype = staticStruct;
  if (staticStruct) GC_WriteBarrier(newStruct, staticStruct);
}

// ---------------------------------------------------------------------------
// Accessors

namespace {

KXObjectBase* AccessorObject(const RValue* value) {
  uint32_t kind = value->kind & KIND_MASK;
  if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !value->obj) return nullptr;
  return value->obj->m_kind == OBJECT_KIND_ACCESSOR_PAIR ? value->obj : nullptr;
}

// Runs accessor function slot (0 get, 1 set) with argc values; false when there is
// no function to run.
bool RunAccessor(KXObjectBase* self, KXObjectBase* accessor, int32_t slot, RValue* out, int32_t argc,
                 RValue* args) {
  RValue* held = accessor->FindVar(slot);
  CScriptRef* method = held ? Method_FromValue(held) : nullptr;
  if (!method) return false;
  if (!method->m_builtinFn) {
    const RValue* cpp = method->FindVarByName("[[Call_Cpp_Builtin]]");
    if (cpp && (cpp->kind & KIND_MASK) == VALUE_PTR && cpp->ptr) {
      StoreContainerScope container(self);
      reinterpret_cast<CppAccessorFunction>(cpp->ptr)(self, nullptr, argc ? args : out);
      return true;
    }
  }
  Method_Invoke(self, self, out, method, argc, args);
  return true;
}

} // namespace

void Accessor_Get(KXObjectBase* self, RValue* out, const RValue* accessorValue) {
  KXObjectBase* accessor = AccessorObject(accessorValue);
  if (!accessor) return;
  Value_AssignUndefined(out);
  RunAccessor(self, accessor, 0, out, 0, nullptr);
}

void Accessor_Set(KXObjectBase* self, const RValue* value, const RValue* accessorValue) {
  KXObjectBase* accessor = AccessorObject(accessorValue);
  if (!accessor) return;
  RValue argument(*value);
  RValue ignored;
  Value_InitUndefined(&ignored);
  RunAccessor(self, accessor, 1, &ignored, 1, &argument);
}

void Method_ResetState() {
  Method_ResetCaches();
  g_PendingNew = 0;
  g_MethodOtherIsCaller = true;
}

// ---------------------------------------------------------------------------
// method_call, method_get_index, method_get_self

void F_MethodCall(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  if (argc < 1) {
    Error_Report("method_call : wrong number of arguments");
    return;
  }
  const ValueArray* array = nullptr;
  if (argc > 1) {
    if ((args[1].kind & KIND_MASK) != VALUE_ARRAY) {
      Error_Report("method_call : argument 1 must be an array");
      return;
    }
    array = args[1].arr;
  }
  int64_t n = array ? array->length : 0;
  int64_t offset = argc > 2 ? Arg_GetInt32(args, 2) : 0;
  if (offset < 0) offset += n;
  offset = std::clamp<int64_t>(offset, 0, n);
  int64_t count = argc > 3 ? Arg_GetInt32(args, 3) : n;
  int64_t first, size, step;
  if (count >= 0) {
    first = offset;
    size = std::min(count, n - offset);
    step = 1;
  } else {
    first = std::min(offset, n - 1);
    size = std::min(count + offset < 0 ? offset + 1 : -count, first + 1);
    step = -1;
  }
  // Counted copies: the callee may push to, pop or resize the array it came from.
  std::vector<RValue> values;
  for (int64_t k = 0; k < size; ++k)
    values.push_back(array->items[first + step * k]);
  std::vector<RValue*> pointers;
  for (RValue& value : values)
    pointers.push_back(&value);
  Method_Call(self, other, result, int32_t(values.size()), &args[0], pointers.data());
}

int32_t Method_GetScriptIndex(const CScriptRef* method) {
  if (method->m_script || method->m_scriptFn) {
    for (int32_t i = Script_Count() - 1; i >= 0; --i) {
      CScript* script = Script_Get(i);
      if (!script) continue;
      bool same = method->m_script ? script == method->m_script
                                   : script->m_native && script->m_native->function.Script() == method->m_scriptFn;
      if (same) return kScriptIdBase + i;
    }
    return -1;
  }
  if (method->m_builtinFn)
    for (int32_t i = Function_Count() - 1; i >= 0; --i)
      if (Function_GetEntry(i)->fn == method->m_builtinFn) return i;
  return -1;
}

void F_MethodGetIndex(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 1 || !JS_IsCallable(&args[0])) return;
  CScriptRef* method = Method_FromValue(&args[0]);
  if (method) Value_AssignRef(result, REFTYPE_SCRIPT, Method_GetScriptIndex(method));
}

void F_MethodGetSelf(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 1 || !JS_IsCallable(&args[0])) return;
  CScriptRef* method = Method_FromValue(&args[0]);
  KXObjectBase* bound = method ? BoundSelf(method) : nullptr;
  if (!bound) return;
  if (CInstance* instance = Object_AsInstance(bound))
    Value_AssignRef(result, REFTYPE_INSTANCE, instance->m_id);
  else
    Value_AssignObject(result, bound);
}
