// The runner's side of the game-code interface: the declaration lists and the tables
// built from them, variable access through the Var proxy, and the calls that need
// more than a line. Tables are sorted by name, so ids and entry indices never depend
// on the order in which files were linked or initialised.
#include "Code/GameScript.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Code/Array.h"
#include "Code/Function.h"
#include "Code/InternalBuiltins.h"
#include "Code/Script.h"
#include "Code/Targets.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"

namespace ril {

constinit NamedId* g_VariableIds = nullptr;
constinit NamedId* g_FunctionIds = nullptr;
constinit NamedId* g_AssetIds = nullptr;

namespace {

constinit EntryDef* g_entries = nullptr;

// The tables handed to the runner; rebuilt by each GameCode_Register.
struct GameTables {
  std::vector<NativeScriptEntry> entries;
  std::vector<NativeIdRecord*> variables;
  std::vector<NativeIdRecord*> functions;
  std::vector<NativeIdRecord*> assets;
  NativeGameLink link{};
};
GameTables g_tables;

bool NameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

bool InFiles(const NamedId& id, std::initializer_list<const char*> files) {
  if (files.size() == 0) return true;
  for (const char* file : files)
    if (std::strcmp(file, id.File()) == 0) return true;
  return false;
}

// One record per name of a declaration list (the first declaration's, in a fixed
// order), sorted by name and null-terminated; every declaration of the name reads
// that record. Declarations outside files read their own, unbound record.
void CollectIds(NamedId* list, std::initializer_list<const char*> files, std::vector<NativeIdRecord*>* out) {
  std::vector<NamedId*> ids;
  for (NamedId* id = list; id; id = id->Next()) {
    id->BindTo(id->Record());
    if (InFiles(*id, files)) ids.push_back(id);
  }
  std::stable_sort(ids.begin(), ids.end(),
                   [](const NamedId* a, const NamedId* b) { return NameLess(a->Name(), b->Name()); });
  out->clear();
  for (NamedId* id : ids) {
    if (!out->empty() && std::strcmp(out->back()->name, id->Name()) == 0) {
      id->BindTo(out->back());
      continue;
    }
    out->push_back(id->Record());
  }
  out->push_back(nullptr);
}

} // namespace

EntryDef::EntryDef(const char* name, NativeFunction function, bool isScript)
    : m_record{name, -1}, m_function(function), m_isScript(isScript), m_next(g_entries) {
  g_entries = this;
}

// ---------------------------------------------------------------------------
// Var

VarPlace Var_PlaceOf(const RValue& target, int32_t id, KXObjectBase* self, KXObjectBase* other) {
  if ((target.kind & KIND_MASK) == VALUE_OBJECT) return VarPlace{VarTargetKind::kObject, target.obj, 0, id};
  int32_t n = Value_GetInt32(&target);
  switch (n) {
  case kTargetSelf:
    return VarPlace{VarTargetKind::kObject, self, 0, id};
  case kTargetOther:
    return VarPlace{VarTargetKind::kObject, other, 0, id};
  case kTargetGlobal:
    return VarPlace{VarTargetKind::kGlobal, nullptr, 0, id};
  default:
    return VarPlace{VarTargetKind::kNumber, nullptr, n, id};
  }
}

namespace {

// The target as a value for the reporting access paths.
RValue TargetValue(const VarPlace& place) {
  RValue target;
  switch (place.kind) {
  case VarTargetKind::kObject:
    Value_InitObject(&target, place.object);
    break;
  case VarTargetKind::kGlobal:
    Value_InitObject(&target, g_GlobalObject);
    break;
  case VarTargetKind::kNumber:
    Value_InitReal(&target, double(place.number));
    break;
  }
  return target;
}

} // namespace

RValue Var_Read(const VarPlace& place, const int32_t* indices, int32_t depth) {
  RValue out;
  if (depth == 0) {
    switch (place.kind) {
    case VarTargetKind::kObject:
      Object_GetVariable(place.object, place.id, ARRAY_INDEX_WHOLE, &out, false, false);
      break;
    case VarTargetKind::kGlobal:
      Variable_GetGlobal(place.id, ARRAY_INDEX_WHOLE, &out, false, false);
      break;
    case VarTargetKind::kNumber: {
      RValue target = TargetValue(place);
      Variable_Get(&target, place.id, ARRAY_INDEX_WHOLE, &out, false, false);
      break;
    }
    }
    return out;
  }
  RValue target = TargetValue(place);
  if (!Variable_Get(&target, place.id, indices[0], &out, false, false)) return RValue();
  for (int32_t level = 1; level < depth; ++level) {
    RValue* element = Value_ArrayElement(&out, indices[level]);
    if (!element) return RValue();
    RValue next(*element);
    out = std::move(next);
  }
  return out;
}

void Var_Write(const VarPlace& place, const int32_t* indices, int32_t depth, const RValue& value) {
  int32_t first = depth > 0 ? indices[0] : ARRAY_INDEX_WHOLE;
  if (depth <= 1) {
    switch (place.kind) {
    case VarTargetKind::kObject:
      Object_SetVariable(place.object, place.id, first, &value);
      return;
    case VarTargetKind::kGlobal:
      Variable_SetGlobal(place.id, first, &value);
      return;
    case VarTargetKind::kNumber: {
      RValue target = TargetValue(place);
      Variable_SetWithBuiltIns(&target, place.id, first, &value);
      return;
    }
    }
    return;
  }

  // Deeper: the first element is taken for writing (arrays made and copied on the
  // way), then each level below it, each with its array's holder as the container.
  KXObjectBase* object = place.object;
  if (place.kind == VarTargetKind::kGlobal) object = g_GlobalObject;
  if (place.kind == VarTargetKind::kNumber) {
    RValue target = TargetValue(place);
    object = Value_ToInstance(&target);
  }
  if (!object) return;
  RValue target;
  Value_InitObject(&target, object);
  RValue reference;
  if (!Variable_Get(&target, place.id, first, &reference, true, true)) return;
  if ((reference.kind & KIND_MASK) != VALUE_PTR || !reference.ptr) return;
  RValue* slot = static_cast<RValue*>(reference.ptr);
  KXObjectBase* container = g_ArrayRefOwner;
  for (int32_t level = 1; level < depth - 1; ++level) {
    StoreContainerScope scope(container);
    RValue* element = Array_ElementForWrite(slot, indices[level]);
    if (!element) return;
    container = Array_Holder(slot->arr);
    slot = element;
  }
  StoreContainerScope scope(container);
  Variable_SlotSet(slot, &value, object, indices[depth - 1]);
}

// ---------------------------------------------------------------------------
// ScriptContext

RValue ScriptContext::CallFunctionId(int32_t id, int32_t argc, RValue** args) {
  RValue result;
  if (id >= 0 && id < Function_Count()) {
    Function_CallBuiltin(self, other, &result, argc, id, args);
    return result;
  }
  // Scripts and extension functions found by name, and ids that name nothing (which
  // report), go the way of a called value.
  RValue callee{double(id)};
  Method_Call(self, other, &result, argc, &callee, args);
  return result;
}

RValue ScriptContext::Construct(ScriptFunction constructor, int32_t argc, RValue** args) {
  RValue instance;
  Struct_New(&instance);
  // The announced "new" is the constructor's to take; whatever happens in the call,
  // none is left over for a later direct call to take by mistake.
  struct PendingNewScope {
    int32_t saved = g_PendingNew;
    ~PendingNewScope() { g_PendingNew = saved; }
  } pending;
  Constructor_BeginNew();
  RValue ignored;
  constructor(instance.obj, self, &ignored, argc, args);
  return instance;
}

RValue ScriptContext::TypeOf(const RValue& value) { return RValue(Value_TypeOf(&value)); }

bool ScriptContext::InstanceOf(const RValue& value, const RValue& constructor) {
  return Value_InstanceOf(&value, &constructor);
}

void ScriptContext::Constructor() {
  KXObjectBase* staticStruct =
      m_function ? Script_StaticStructOf(Script_FindByFunction(m_function)) : nullptr;
  Constructor_Prologue(self, staticStruct ? staticStruct : (self ? self->m_prototype : nullptr));
}

} // namespace ril

const NativeGameLink& GameCode_Register(std::initializer_list<const char*> files) {
  using namespace ril;
  g_tables.entries.clear();
  for (EntryDef* def = g_entries; def; def = def->Next())
    g_tables.entries.push_back(def->Entry());
  std::stable_sort(
      g_tables.entries.begin(), g_tables.entries.end(),
      [](const NativeScriptEntry& a, const NativeScriptEntry& b) { return NameLess(a.name, b.name); });
  CollectIds(g_VariableIds, files, &g_tables.variables);
  CollectIds(g_FunctionIds, files, &g_tables.functions);
  CollectIds(g_AssetIds, files, &g_tables.assets);

  int32_t variableCount = int32_t(g_tables.variables.size()) - 1;
  NativeGameLink& link = g_tables.link;
  link = NativeGameLink{};
  link.globalVarCount = variableCount;
  link.instanceVarCount = variableCount;
  link.scriptCount = uint32_t(g_tables.entries.size());
  link.variables = g_tables.variables.data();
  link.functions = g_tables.functions.data();
  link.scripts = g_tables.entries.empty() ? nullptr : g_tables.entries.data();
  NativeGame_Register(link);
  NativeGame_SetAssetRecords(g_tables.assets.data());
  return link;
}
