// Variable access by id. Every write of a value into a slot ends in
// Slot_WriteWithProperty or Array_SetElement with the slot's holder on the
// store-container stack, and every array made on the way passes the write barrier
// against the object that now holds it, so the collector always learns who refers
// to what. Target resolution (which instances a target number names) lives in one
// set of helpers shared by reads, writes and `with`.
#include "Variable/VariableAccess.h"

#include <vector>

#include "Code/Array.h"
#include "Code/BuiltinVariables.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Networking/Rollback.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Platform/MemoryManager.h"
#include "Variable/InstanceSource.h"
#include "Variable/Property.h"
#include "Variable/VariableRegistry.h"
#include "Code/Targets.h"

bool g_NoInstance = false;
bool g_IndexError = false;
int32_t g_IndexErrorIndex = 0;
int32_t g_IndexErrorLength = 0;
KXObjectBase* g_ReadContainer = nullptr;
KXObjectBase* g_ArrayRefOwner = nullptr;
VariableRunningCode g_VariableRunningCode = {nullptr, nullptr};

uint8_t* g_GlobalVarFlags = nullptr;
int32_t g_GlobalVarFlagCount = 0;

namespace {

constexpr int32_t kFirstInstanceId = kInstanceIdBase;
constexpr int32_t kGlobalVarFlagTableSize = 10000;
constexpr uint32_t kNewGlobalSlotFlags = 7; // enumerable, configurable, writable

// ---------------------------------------------------------------------------
// Target resolution

using InstanceList = std::vector<CInstance*>;

CInstanceSource* Source() { return InstanceSource_Get(); }

bool IsActive(CInstance* instance) { return !(Source()->Flags(instance) & CInstanceSource::kNotActive); }
bool IsLive(CInstance* instance) { return !(Source()->Flags(instance) & CInstanceSource::kNotLive); }
bool IsCreatedAndActive(CInstance* instance) {
  uint32_t flags = Source()->Flags(instance);
  return (flags & CInstanceSource::kCreated) && !(flags & CInstanceSource::kNotActive);
}
bool Matches(CInstance* instance, int32_t objectIndex) {
  return Source()->ObjectIsOrDerivesFrom(Source()->ObjectIndex(instance), objectIndex);
}

const char* ObjectNameText(int32_t objectIndex) {
  const char* name = Source()->ObjectName(objectIndex);
  return name ? name : "(null)";
}

CInstance* LiveById(int32_t id) {
  CInstance* instance = Source()->Find(id);
  return instance && IsLive(instance) ? instance : nullptr;
}

enum GatherOptions : uint32_t {
  kWithActivationSet = 1, // the activation-change set is searched too
  kCreatedOnly = 2,       // instances whose Create event has not run are left out
};

bool Wanted(CInstance* instance, uint32_t options) {
  return (options & kCreatedOnly) ? IsCreatedAndActive(instance) : IsActive(instance);
}

// The instances a target object index names: the object's list, then the pending
// object-change list and (on request) the activation-change set, each instance once.
void GatherObject(int32_t objectIndex, uint32_t options, InstanceList* out) {
  CInstanceSource* source = Source();
  auto fromList = [&](CInstance* instance) {
    if (Wanted(instance, options)) out->push_back(instance);
    return true;
  };
  source->ForEachObjectInstance(objectIndex, fromList);
  auto fromChanges = [&](CInstance* instance) {
    if (!Matches(instance, objectIndex) || !Wanted(instance, options)) return true;
    for (CInstance* known : *out)
      if (known == instance) return true;
    out->push_back(instance);
    return true;
  };
  source->ForEachPendingObjectChange(fromChanges);
  if (options & kWithActivationSet) source->ForEachActivationChange(fromChanges);
}

void GatherRoom(uint32_t options, InstanceList* out) {
  auto take = [&](CInstance* instance) {
    if (Wanted(instance, options)) out->push_back(instance);
    return true;
  };
  Source()->ForEachRoomInstance(take);
}

// The first active instance of a walk (matching objectIndex unless it is negative).
template <typename Walk> CInstance* FirstActive(Walk walk, int32_t objectIndex) {
  CInstance* found = nullptr;
  auto take = [&](CInstance* instance) {
    if (!IsActive(instance) || (objectIndex >= 0 && !Matches(instance, objectIndex))) return true;
    found = instance;
    return false;
  };
  walk(InstanceVisitor(take));
  return found;
}

CInstance* FirstInObjectList(int32_t objectIndex) {
  return FirstActive([&](InstanceVisitor v) { Source()->ForEachObjectInstance(objectIndex, v); }, -1);
}
CInstance* FirstInPending(int32_t objectIndex) {
  return FirstActive([](InstanceVisitor v) { Source()->ForEachPendingObjectChange(v); }, objectIndex);
}
CInstance* FirstInActivationSet(int32_t objectIndex) {
  return FirstActive([](InstanceVisitor v) { Source()->ForEachActivationChange(v); }, objectIndex);
}
CInstance* FirstInRoom() {
  return FirstActive([](InstanceVisitor v) { Source()->ForEachRoomInstance(v); }, -1);
}

// The first active instance an object index names, searched as GatherObject does.
CInstance* FirstOfObject(int32_t objectIndex) {
  if (CInstance* instance = FirstInObjectList(objectIndex)) return instance;
  if (CInstance* instance = FirstInPending(objectIndex)) return instance;
  return FirstInActivationSet(objectIndex);
}

// A target value as a number: int32 and references by their low 32 bits, reals
// truncated, anything else through the int32 conversion.
int32_t TargetNumber(const RValue* target) {
  switch (target->kind & KIND_MASK) {
  case VALUE_INT32:
  case VALUE_REF:
    return target->v32;
  case VALUE_REAL:
    return Real_TruncateInt32(target->real);
  default:
    return Value_GetInt32(target);
  }
}

bool IsNumberOrReference(const RValue* value) {
  switch (value->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL:
  case VALUE_REF:
    return true;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// Slots and arrays

KXObjectBase* OrGlobal(KXObjectBase* container) { return container ? container : g_GlobalObject; }

bool HoldsArray(const RValue* slot) { return (slot->kind & KIND_MASK) == VALUE_ARRAY && slot->arr; }

// The slot's old content is released and it holds a new empty array of the current
// array owner; the container learns about the new holder.
void MakeEmptyArray(RValue* slot, KXObjectBase* container) {
  StoreContainerScope scope(OrGlobal(container));
  Value_MakeArray(slot);
}

// The slot gets its own copy of its array, owned by the writer.
void CopyForWriter(RValue* slot, KXObjectBase* container) {
  ValueArray* copy = Array_Copy(slot->arr, g_ArrayOwner, 0, 0x7FFFFFFF);
  slot->arr = copy;
  GC_WriteBarrier(OrGlobal(container), Array_Holder(copy));
}

void RecordIndexError(int32_t index, int32_t length) {
  g_IndexError = true;
  g_IndexErrorIndex = index;
  g_IndexErrorLength = length;
}

class ReadContainerScope {
public:
  explicit ReadContainerScope(KXObjectBase* container) : m_saved(g_ReadContainer) {
    g_ReadContainer = container;
  }
  ~ReadContainerScope() { g_ReadContainer = m_saved; }
  ReadContainerScope(const ReadContainerScope&) = delete;
  ReadContainerScope& operator=(const ReadContainerScope&) = delete;

private:
  KXObjectBase* m_saved;
};

// The first object of a prototype chain that has the variable, and its slot.
RValue* FindInChain(KXObjectBase* first, int32_t id, KXObjectBase** holder) {
  for (KXObjectBase* p = first; p; p = p->m_prototype) {
    if (RValue* slot = p->FindVar(id)) {
      *holder = p;
      return slot;
    }
  }
  return nullptr;
}

// Instance built-ins answer only for instances (a struct's own "x" is its own);
// global built-ins answer for any self.
bool IsBuiltinOf(CInstance* instance, int32_t id) {
  if (id >= g_BuiltinGlobalFirst) return id < g_BuiltinVariableCount && id < kBuiltinVariableIdLimit;
  return instance && id >= 0;
}

// ---------------------------------------------------------------------------
// Reports

// The texts of a failed read. targetText is what the texts print for the target;
// objectTarget marks a read through an object value.
void ReportReadFailure(int32_t targetText, int32_t id, int32_t index, KXObjectBase* object,
                       bool objectTarget) {
  if (g_IndexError) {
    Error_Report("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_IndexErrorIndex,
                 g_IndexErrorLength, targetText, id, id, index);
  } else if (g_NoInstance) {
    Error_Report("Unable to find any instance for object index '%d' name '%s'", targetText,
                 ObjectNameText(targetText));
  } else if (objectTarget) {
    Error_Report("Unable to get variable %s from object %p\n", Variable_GetName(id),
                 static_cast<void*>(object));
  } else {
    if (targetText == kTargetSelf && g_VariableRunningCode.selfId)
      targetText = g_VariableRunningCode.selfId();
    Error_Report("Variable Get %d (%d, %d)", targetText, id, index);
  }
}

// While a rollback game runs, instances of managed objects refuse writes in the
// read-only phase and refuse references to unmanaged instances. True when refused.
bool ManagedWriteRefused(CInstance* instance, int32_t id, const RValue* value) {
  CInstanceSource* source = Source();
  int32_t objectIndex = source->ObjectIndex(instance);
  if (!source->ObjectIsManaged(objectIndex)) return false;
  if (g_ManagedLock > 0) {
    Error_Report("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                 Variable_GetName(id), ObjectNameText(objectIndex), g_ManagedLockReason);
    return true;
  }
  if ((value->kind & KIND_MASK) != VALUE_REF || Value_RefType(value) != REFTYPE_INSTANCE) return false;
  CInstance* referenced = source->Find(Value_RefIndex(value));
  if (!referenced || (source->Flags(referenced) & CInstanceSource::kManagedInstance)) return false;
  Error_Report("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
               ObjectNameText(source->ObjectIndex(referenced)), Variable_GetName(id),
               ObjectNameText(objectIndex));
  return true;
}

// out = a method value for the built-in function of that name; false when the name
// names no built-in.
bool MakeBuiltinMethod(const char* name, RValue* out) {
  int32_t functionId = -1;
  if (!Function_Find(name, &functionId) || functionId < 0 || functionId >= kFunctionScriptBase) return false;
  const char* builtinName = nullptr;
  BuiltinFunction fn = nullptr;
  int32_t argc = 0;
  if (!Function_GetBuiltinInfo(functionId, &builtinName, &fn, &argc)) return false;
  CScriptRef* method = new CScriptRef();
  method->m_builtinFn = fn;
  method->m_name = builtinName;
  Value_AssignObject(out, method);
  return true;
}

// Starts a with loop over count targets (the last one first).
int32_t WithStart(WithIterator* it, KXObjectBase** self, KXObjectBase** other, KXObjectBase* const* targets,
                  int32_t count) {
  if (count <= 0) return 0;
  it->targets = static_cast<KXObjectBase**>(MEM_ALLOC(sizeof(KXObjectBase*) * uint64_t(count + 1)));
  it->targets[0] = nullptr;
  for (int32_t i = 0; i < count; ++i)
    it->targets[i + 1] = targets[i];
  it->cursor = count;
  *self = it->targets[count];
  *other = it->savedSelf;
  return count;
}

int32_t WithStartOne(WithIterator* it, KXObjectBase** self, KXObjectBase** other, KXObjectBase* target) {
  return WithStart(it, self, other, &target, target ? 1 : 0);
}

int32_t WithStartList(WithIterator* it, KXObjectBase** self, KXObjectBase** other, const InstanceList& list) {
  std::vector<KXObjectBase*> objects(list.begin(), list.end());
  return WithStart(it, self, other, objects.data(), int32_t(objects.size()));
}

} // namespace

// ---------------------------------------------------------------------------
// Slots

bool Variable_SlotGet(RValue* out, RValue* slot, KXObjectBase* self, int32_t index, bool create, bool grow) {
  if (index == ARRAY_INDEX_WHOLE) {
    if (g_ArrayCopyOnWrite && HoldsArray(slot) && !slot->arr->owner) slot->arr->owner = g_ArrayOwner;
    Slot_ReadWithProperty(out, slot, self, index);
    return true;
  }
  if (!HoldsArray(slot)) {
    if (!create) {
      if (!Slot_HoldsProperty(slot)) Error_Report("trying to index a variable which is not an array");
      Slot_ReadWithProperty(out, slot, self, index);
      return true;
    }
    MakeEmptyArray(slot, g_ReadContainer);
  }
  ValueArray* array = slot->arr;
  if (!array->owner) array->owner = g_ArrayOwner;
  if (index >= 0) {
    if (create && grow) {
      // Copy before growing: the shared array must not change for its other holders.
      if (g_ArrayCopyOnWrite && array->owner != g_ArrayOwner) {
        CopyForWriter(slot, g_ReadContainer);
        array = slot->arr;
      }
      if (index >= array->length && Array_GrowFor(array, index)) array->length = index + 1;
    }
    if (index < array->length) {
      RValue* element = &array->items[index];
      if (!create) {
        Slot_ReadWithProperty(out, element, self, index);
        g_ArrayRefOwner = nullptr;
        return true;
      }
      if (!HoldsArray(element)) MakeEmptyArray(element, Array_Holder(array));
      Value_Release(out);
      out->kind = VALUE_PTR;
      out->flags = g_ArrayRefStamp;
      out->ptr = element;
      g_ArrayRefOwner = Array_Holder(array);
      return true;
    }
  }
  RecordIndexError(index, array->length);
  Value_AssignReal(out, 0.0);
  return false;
}

void Variable_SlotSet(RValue* slot, const RValue* value, KXObjectBase* self, int32_t index) {
  if (index == ARRAY_INDEX_WHOLE || Slot_HoldsProperty(slot)) {
    Slot_WriteWithProperty(slot, value, self, index);
    return;
  }
  KXObjectBase* container = StoreContainer_Top();
  if (!HoldsArray(slot))
    MakeEmptyArray(slot, container);
  else if (g_ArrayCopyOnWrite && slot->arr->owner != g_ArrayOwner && slot->arr->refCount != 1)
    CopyForWriter(slot, container);
  ValueArray* array = slot->arr;
  if (!array->owner) array->owner = g_ArrayOwner;
  if (array->flags & ARRAY_FLAG_IMMUTABLE) {
    Error_Report("Unable to write to immutable array");
    return;
  }
  if (index < 0) {
    RecordIndexError(index, array->length);
    return;
  }
  if (index < array->length && Slot_HoldsProperty(&array->items[index])) {
    StoreContainerScope scope(Array_Holder(array));
    Slot_WriteWithProperty(&array->items[index], value, self, index);
    return;
  }
  Array_SetElement(slot, value, index);
}

// ---------------------------------------------------------------------------
// One object

bool Object_GetVariable(KXObjectBase* object, int32_t id, int32_t index, RValue* out, bool create,
                        bool grow) {
  if (!object) return false;
  CInstance* instance = Object_AsInstance(object);
  if (IsBuiltinOf(instance, id)) return Variable_BuiltIn_Get(instance, id, index, out);
  RValue* slot = object->FindVar(id);
  // A number read whole: no accessor to run, no array to own, no container to note.
  if (slot && index == ARRAY_INDEX_WHOLE && slot->IsNumberKind()) {
    Value_Copy(out, slot);
    return true;
  }
  if (!slot) {
    KXObjectBase* holder = nullptr;
    RValue* inherited = FindInChain(object->m_prototype, id, &holder);
    if (!inherited && !object->m_prototype && g_VariableRunningCode.staticStruct)
      inherited = FindInChain(g_VariableRunningCode.staticStruct(), id, &holder);
    if (inherited) {
      ReadContainerScope container(holder);
      return Variable_SlotGet(out, inherited, object, index, create, grow);
    }
    if (!create) {
      Value_Release(out);
      Value_InitUnset(out);
      return false;
    }
    slot = object->GetOwnVarSlot(id);
    // The object holds the new array, so it is the barrier's container.
    MakeEmptyArray(slot, object);
  }
  ReadContainerScope container(object);
  return Variable_SlotGet(out, slot, object, index, create, grow);
}

bool Object_SetVariable(KXObjectBase* object, int32_t id, int32_t index, const RValue* value) {
  if (!object) return false;
  CInstance* instance = Object_AsInstance(object);
  if (instance && g_RollbackActive && ManagedWriteRefused(instance, id, value)) return true;
  if (IsBuiltinOf(instance, id)) {
    if (id < g_BuiltinVariableCount && g_BuiltinVariables[id].settable) {
      RValue newValue{*value};
      return Variable_BuiltIn_Set(instance, id, index, &newValue);
    }
    Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_Name(id));
    return false;
  }
  RValue* slot = object->FindVar(id);
  // A number over a number, whole: nothing to release, no barrier, no setter; the
  // store is the plain copy (flags included) that the general path makes.
  if (slot && index == ARRAY_INDEX_WHOLE && slot->IsNumberKind() && value->IsNumberKind()) {
    slot->kind = value->kind;
    slot->flags = value->flags;
    slot->v64 = value->v64;
    return true;
  }
  StoreContainerScope container(object);
  if (!slot) {
    // An accessor on a prototype runs its setter; anything else makes an own variable.
    KXObjectBase* holder = nullptr;
    RValue* inherited = FindInChain(object->m_prototype, id, &holder);
    slot = inherited && Slot_HoldsProperty(inherited) ? inherited : object->GetOwnVarSlot(id);
  }
  Variable_SlotSet(slot, value, object, index);
  return true;
}

// ---------------------------------------------------------------------------
// Reads through targets

bool Variable_Get(const RValue* target, int32_t id, int32_t index, RValue* out, bool create, bool grow) {
  g_NoInstance = false;
  g_IndexError = false;
  if (target->kind == VALUE_OBJECT) {
    KXObjectBase* object = target->obj;
    if (object && Object_GetVariable(object, id, index, out, create, grow)) return true;
    CInstance* instance = Object_AsInstance(object);
    ReportReadFailure(instance ? instance->m_id : -1, id, index, object, true);
    return false;
  }
  int32_t n = TargetNumber(target);
  KXObjectBase* object = nullptr;
  if (n >= kFirstInstanceId) {
    object = LiveById(n);
    // An instance that is gone reads as nothing: the result stays as it was.
    if (!object) return true;
  } else if (n >= 0) {
    object = FirstOfObject(n);
    g_NoInstance = object == nullptr;
  } else if (n == kTargetAll) {
    if (!Source()->HasRoom()) return false;
    object = FirstInRoom();
    g_NoInstance = object == nullptr;
  } else if (n == kTargetGlobal) {
    object = g_GlobalObject;
  } else if (n == kTargetNoone) {
    Value_AssignUndefined(out);
    return true;
  }
  if (object && Object_GetVariable(object, id, index, out, create, grow)) return true;
  ReportReadFailure(n, id, index, nullptr, false);
  return false;
}

bool Variable_GetByTarget(int32_t target, int32_t id, int32_t index, RValue* out, bool create, bool grow) {
  g_NoInstance = false;
  g_IndexError = false;
  KXObjectBase* object = nullptr;
  if (target >= kFirstInstanceId)
    object = LiveById(target);
  else if (target >= 0)
    object = FirstOfObject(target);
  else if (target == kTargetAll)
    object = FirstInRoom();
  if (!object) {
    g_NoInstance = true;
    return false;
  }
  return Object_GetVariable(object, id, index, out, create, grow);
}

bool Variable_GetByTargetChecked(int32_t target, int32_t id, int32_t index, RValue* out) {
  if (Variable_GetByTarget(target, id, index, out, false, false)) return true;
  ReportReadFailure(target, id, index, nullptr, false);
  return false;
}

bool Variable_GetSelfOther(const RValue* target, int32_t id, int32_t index, RValue* out, KXObjectBase* self,
                           KXObjectBase* other) {
  if (target->kind != VALUE_OBJECT) {
    int32_t n = TargetNumber(target);
    KXObjectBase* object = n == kTargetSelf ? self : n == kTargetOther ? other : nullptr;
    if (object) {
      RValue objectTarget;
      Value_InitObject(&objectTarget, object);
      return Variable_Get(&objectTarget, id, index, out, false, false);
    }
  }
  return Variable_Get(target, id, index, out, false, false);
}

// ---------------------------------------------------------------------------
// Writes through targets

bool Variable_SetByTarget(int32_t target, int32_t id, int32_t index, const RValue* value) {
  InstanceList targets;
  if (target >= kFirstInstanceId) {
    if (CInstance* instance = LiveById(target)) targets.push_back(instance);
    if (targets.empty()) Error_Report("Unable to find any instance for object index '%d'", target);
  } else if (target >= 0) {
    GatherObject(target, kWithActivationSet, &targets);
    if (targets.empty())
      Error_Report("Unable to find any instance for object index '%d' name '%s'", target,
                   ObjectNameText(target));
  } else if (target == kTargetAll) {
    if (!Source()->HasRoom()) return false;
    GatherRoom(0, &targets);
    if (targets.empty()) Error_Report("Unable to find any instance for object index '%d'", target);
  }
  if (targets.empty()) return false;
  // Gathered first: a setter may change the lists being walked.
  bool ok = true;
  for (CInstance* instance : targets)
    ok = Object_SetVariable(instance, id, index, value) && ok;
  return ok;
}

bool Variable_SetWithBuiltIns(const RValue* target, int32_t id, int32_t index, const RValue* value) {
  if ((target->kind & KIND_MASK) == VALUE_OBJECT)
    return target->obj && Object_SetVariable(target->obj, id, index, value);
  if (!IsNumberOrReference(target)) return false;
  return Variable_SetByTarget(Value_GetInt32(target), id, index, value);
}

bool Variable_Set(const RValue* target, int32_t id, int32_t index, const RValue* value) {
  if ((target->kind & KIND_MASK) == VALUE_OBJECT)
    return target->obj && Object_SetVariable(target->obj, id, index, value);
  int32_t n = TargetNumber(target);
  InstanceList targets;
  if (n >= kFirstInstanceId) {
    if (CInstance* instance = LiveById(n)) targets.push_back(instance);
  } else if (n >= 0) {
    GatherObject(n, 0, &targets);
  } else if (n == kTargetAll) {
    GatherRoom(0, &targets);
  } else {
    return false;
  }
  for (CInstance* instance : targets) {
    StoreContainerScope container(instance);
    Variable_SlotSet(instance->GetOwnVarSlot(id), value, instance, index);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Globals

bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool create, bool grow) {
  KXObjectBase* global = g_GlobalObject;
  if (!global) {
    Value_Release(out);
    Value_InitUnset(out);
    return false;
  }
  RValue* slot = global->GetOwnVarSlot(id);
  if (create && !HoldsArray(slot)) MakeEmptyArray(slot, global);
  bool ok;
  {
    ReadContainerScope container(global);
    ok = Variable_SlotGet(out, slot, global, index, create, grow);
  }
  if (out->IsUnset() && MakeBuiltinMethod(Variable_GetName(id), out)) return true;
  return ok;
}

void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value) {
  KXObjectBase* global = g_GlobalObject;
  if (!global) return;
  StoreContainerScope container(global);
  RValue* slot = global->GetOwnVarSlot(id);
  bool wasUnset = slot->IsUnset();
  uint32_t flags = slot->flags;
  Variable_SlotSet(slot, value, global, index);
  slot->flags = wasUnset ? kNewGlobalSlotFlags : flags;
}

// ---------------------------------------------------------------------------
// Instances of a value

CInstance* Instance_FindForObject(int32_t n) {
  if (n >= 0 && n < kFirstInstanceId) {
    if (CInstance* first = FirstInObjectList(n)) {
      // An instance that changed object or state this step is the one the object
      // now stands for.
      if (CInstance* instance = FirstInActivationSet(n)) return instance;
      if (CInstance* instance = FirstInPending(n)) return instance;
      return first;
    }
  }
  if (n >= 0)
    if (CInstance* instance = Source()->Find(n)) return instance;
  Error_Report("Unable to find any instance for object index '%d' name '%s'", n, ObjectNameText(n));
  return nullptr;
}

KXObjectBase* Value_ToInstance(const RValue* value) {
  switch (value->kind & KIND_MASK) {
  case VALUE_OBJECT:
    return value->obj;
  case VALUE_REF:
    if (Value_RefType(value) != REFTYPE_OBJECT && Value_RefType(value) != REFTYPE_INSTANCE) return nullptr;
    [[fallthrough]];
  case VALUE_REAL:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL: {
    int64_t n = Value_GetInt64(value);
    return Instance_FindForObject(n >= INT32_MIN && n <= INT32_MAX ? int32_t(n) : INT32_MIN);
  }
  default:
    return nullptr;
  }
}

// ---------------------------------------------------------------------------
// with

int32_t With_Begin(WithIterator* it, KXObjectBase** self, KXObjectBase** other, const RValue* target) {
  it->savedSelf = *self;
  it->savedOther = *other;
  it->targets = nullptr;
  it->cursor = 0;
  switch (target->kind & KIND_MASK) {
  case VALUE_UNDEFINED:
    return -1;
  case VALUE_OBJECT:
    return target->obj ? WithStartOne(it, self, other, target->obj) : -1;
  case VALUE_REAL:
  case VALUE_STRING:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL:
  case VALUE_REF:
    break;
  default:
    Error_Report("invalid with reference");
    return -1;
  }
  int32_t n = Value_GetInt32(target);
  if (n >= kFirstInstanceId) {
    CInstance* instance = Source()->Find(n);
    return instance && IsCreatedAndActive(instance) ? WithStartOne(it, self, other, instance) : 0;
  }
  InstanceList list;
  if (n >= 0) {
    GatherObject(n, kWithActivationSet | kCreatedOnly, &list);
    return WithStartList(it, self, other, list);
  }
  switch (n) {
  case kTargetSelf:
  case -6:
    return WithStartOne(it, self, other, it->savedSelf);
  case kTargetOther:
    return WithStartOne(it, self, other, it->savedOther);
  case kTargetAll:
    GatherRoom(kCreatedOnly, &list);
    return WithStartList(it, self, other, list);
  case kTargetNoone:
  case kTargetGlobal:
  case -7:
  case -9:
    return -1;
  default:
    return 0;
  }
}

bool With_Next(WithIterator* it, KXObjectBase** self) {
  if (!it->targets || it->cursor <= 0) return false;
  KXObjectBase* next = it->targets[--it->cursor];
  if (!next) return false;
  *self = next;
  return true;
}

void With_End(WithIterator* it, KXObjectBase** self, KXObjectBase** other) {
  With_Destroy(it);
  *self = it->savedSelf;
  *other = it->savedOther;
}

void With_Destroy(WithIterator* it) {
  MemoryManager::Free(it->targets);
  it->targets = nullptr;
  it->cursor = 0;
}

// ---------------------------------------------------------------------------
// Global flags

void Variable_Global_Init() {
  Variable_Global_Free();
  g_GlobalVarFlags = static_cast<uint8_t*>(MEM_ALLOC(kGlobalVarFlagTableSize));
  g_GlobalVarFlagCount = kGlobalVarFlagTableSize;
}

uint8_t Variable_IsGlobalId(int32_t id) {
  int64_t k = int64_t(id) - kFirstUserVariableId;
  return k >= 0 && k < g_GlobalVarFlagCount && g_GlobalVarFlags ? g_GlobalVarFlags[k] : 0;
}

void Variable_Global_Free() {
  MemoryManager::Free(g_GlobalVarFlags);
  g_GlobalVarFlags = nullptr;
  g_GlobalVarFlagCount = 0;
}

void VariableAccess_ResetState() {
  g_NoInstance = false;
  g_IndexError = false;
  g_IndexErrorIndex = 0;
  g_IndexErrorLength = 0;
  g_ReadContainer = nullptr;
  g_ArrayRefOwner = nullptr;
  g_VariableRunningCode = {nullptr, nullptr};
  Variable_Global_Free();
}
