// The effects manager and effect instances. Instances keep their inner object as a value
// so the collector marks it with them; layers hold instances through their proxies. The
// info map owns its keys and infos, which live until the manager is reset.
#include "Room/EffectsManager.h"

#include <cstring>
#include <string>

#include "Code/Builtins.h"
#include "Code/InternalBuiltins.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Graphics/Shader.h"
#include "Graphics/Surface.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Room/EffectInfo.h"
#include "Room/FilterHost.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Variable/VariableRegistry.h"

EffectsManager g_EffectsManager;

namespace {

constexpr uint32_t kSurfaceRgba8 = 6;
constexpr const char* kSingleLayerVar = "hmAffectsSingleLayerOnly";
int32_t g_creationSerial = 0;

bool HasPrefix(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsEffectLayerName(const char* name) { return HasPrefix(name, "effect_") || HasPrefix(name, "filter_"); }

void ReleaseInfo(const char* const& key, EffectInfo* const& info) {
  MemoryManager::Free(const_cast<char*>(key));
  delete info;
}

void SetSingleLayer(EffectInstance* effect, bool single) {
  RValue flag;
  Value_InitInt32(&flag, single ? 1 : 0);
  if (KXObjectBase* inner = effect->Inner()) inner->AddRValue(kSingleLayerVar, &flag, kStructMemberFlags);
}

// The prototype of the parameter structs GetParameters makes.
class EffectParameterPrototype : public KXObjectBase {
public:
  EffectParameterPrototype() : KXObjectBase(0, VALUE_UNSET) {
    Register();
    m_kind = OBJECT_KIND_PROTOTYPE;
    m_className = "[[EffectParameterObject]]";
  }
  void Free(bool keepSmallMap) override {
    KXObjectBase::Free(keepSmallMap);
    delete this;
  }
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override {
    KXObjectBase::FreeDeferred(keepSmallMap, deferred);
    delete this;
  }
};

// "@@Dispose@@" of a script effect's struct: its "cleanup" method.
RValue* DisposeScriptEffect(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Effect_CallHook(self, "cleanup", 0, nullptr);
  return result;
}

KXObjectBase* MakeScriptEffect(const EffectInfo* info, CInstance* self) {
  int32_t script = info->shaderOrScript ? Script_FindId(info->shaderOrScript) : -1;
  if (script < 0) return nullptr;
  RValue args[1], made;
  Value_InitReal(&args[0], script);
  F_NewRILObject(&made, self, self, 1, args);
  if (made.Kind() != VALUE_OBJECT || !made.obj) return nullptr;
  RValue dispose;
  Method_Make(&dispose, DisposeScriptEffect, made.obj);
  made.obj->AddRValue("@@Dispose@@", &dispose, kStructMemberFlags);
  return made.obj;
}

} // namespace

// ---------------------------------------------------------------------------
// Effect instances

EffectInstance::EffectInstance(KXObjectBase* inner, EffectInfo* info)
    : KXObjectBase(0, VALUE_UNSET), m_info(info), m_creationSerial(g_creationSerial) {
  g_creationSerial = g_creationSerial == INT32_MAX ? 0 : g_creationSerial + 1;
  m_className = "EffectInstance";
  Register();
  m_kind = OBJECT_KIND_EFFECT_INSTANCE;
  if (!inner) return;
  RValue value(inner);
  Object_StoreValue(this, &m_inner, &value);
}

bool EffectInstance::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!KXObjectBase::MarkAndTraverse(bitmap, bitCount)) return false;
  Value_GCMark(&m_inner);
  return true;
}

void EffectInstance::Free(bool keepSmallMap) {
  ClearWeakReferrers();
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

void EffectInstance::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}

void EffectInstance::ClearWeakReferrers() {
  // The inner object is the collector's: forgetting it releases nothing.
  Value_InitUndefined(&m_inner);
  KXObjectBase::ClearWeakReferrers();
}

void EffectInstance::ApplyDefaults() {
  if (!m_info) return;
  for (int32_t i = 0; i < m_info->paramCount; ++i) {
    const EffectParameter& p = m_info->params[i];
    if (p.name && p.defaults) SetParameterRaw(p.name, p.type, p.ValueCount(), p.defaults);
  }
}

void EffectInstance::SetParameterRaw(const char* name, int32_t type, int32_t count, const void* values) {
  KXObjectBase* inner = Inner();
  if (!inner || !name || !values || count <= 0) return;
  RValue value;
  EffectValues_ToValue(type, count, values, &value);
  inner->AddRValue(name, &value, kStructMemberFlags);
}

namespace {

bool IsParameter(const EffectInfo* info, const char* name) {
  for (int32_t i = 0; info && name && i < info->paramCount; ++i)
    if (info->params[i].name && std::strcmp(info->params[i].name, name) == 0) return true;
  return false;
}

} // namespace

void EffectInstance::GetParameterNames(RValue* result) {
  if (!Inner() || !m_info || m_info->paramCount <= 0) return;
  Value_MakeArray(result);
  for (int32_t i = m_info->paramCount - 1; i >= 0; --i) {
    RValue name;
    Value_SetString(&name, m_info->params[i].name ? m_info->params[i].name : "");
    Array_SetElement(result, &name, i);
  }
}

RValue* EffectInstance::GetParameter(const char* name) {
  KXObjectBase* inner = Inner();
  if (!inner || !IsParameter(m_info, name)) return nullptr;
  RValue* slot = inner->GetOrAddVarByName(name);
  if (slot->IsUnset()) Value_InitUndefined(slot);
  return slot;
}

bool EffectInstance::GetParameters(RValue* result) {
  KXObjectBase* inner = Inner();
  if (!inner || !m_info || m_info->paramCount <= 0) return false;
  KXObjectBase* values = Struct_Create();
  values->m_className = "EffectParameterObject";
  KXObjectBase* prototype = new EffectParameterPrototype();
  prototype->AddObject("toString", JS_NewFunction(Struct_ToString, 0, false),
                       VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
  values->m_prototype = prototype;
  GC_WriteBarrier(values, prototype);
  Value_AssignObject(result, values);
  for (int32_t i = 0; i < m_info->paramCount; ++i) {
    const char* name = m_info->params[i].name;
    if (!name) continue;
    RValue* slot = inner->FindVarByName(name);
    RValue copy;
    if (slot) copy = *slot;
    else Value_InitUndefined(&copy);
    values->AddRValue(name, &copy, kStructMemberFlags);
  }
  return true;
}

RValue* EffectInstance::GetVariable(const char* name) {
  bool found = false;
  return Object_FindVariable(Inner(), name, &found);
}

bool EffectInstance::SetParameter(const char* name, const RValue* value) {
  KXObjectBase* inner = Inner();
  if (!inner || !value || !IsParameter(m_info, name)) return false;
  inner->AddRValue(name, value, kStructMemberFlags);
  return true;
}

bool EffectInstance::SetParameters(KXObjectBase* values) {
  KXObjectBase* inner = Inner();
  if (!inner || !m_info || m_info->paramCount <= 0 || !values) return false;
  for (int32_t i = 0; i < m_info->paramCount; ++i) {
    const char* name = m_info->params[i].name;
    if (RValue* given = name ? values->FindVarByName(name) : nullptr) inner->AddRValue(name, given, kStructMemberFlags);
  }
  return true;
}

bool Value_IsEffectInstance(const RValue* value) {
  return value && value->Kind() == VALUE_OBJECT && value->obj && value->obj->m_kind == OBJECT_KIND_EFFECT_INSTANCE;
}

KXObjectBase* Value_GetEffectObject(const RValue* value) {
  return Value_IsEffectInstance(value) ? static_cast<EffectInstance*>(value->obj)->Inner() : nullptr;
}

RValue* Object_FindVariable(KXObjectBase* object, const char* name, bool* found) {
  RValue* slot = object && name ? object->FindVarByName(name) : nullptr;
  *found = slot != nullptr;
  return slot;
}

void Effect_CallHook(KXObjectBase* object, const char* name, int32_t argc, RValue* args) {
  bool found = false;
  RValue* slot = Object_FindVariable(object, name, &found);
  if (!found || slot->Kind() != VALUE_OBJECT || !slot->obj || slot->obj->m_kind != OBJECT_KIND_SCRIPTREF) return;
  RValue method = *slot; // the call may replace the variable
  RValue result;
  Method_CallValue(object, object, &result, &method, argc, args);
}

// ---------------------------------------------------------------------------
// The manager

EffectsManager::EffectsManager() : m_infos(8, ReleaseInfo) {}
EffectsManager::~EffectsManager() { m_infos.Clear(true); }

void EffectsManager::AddEffectInfo(const char* name, EffectInfo* info) {
  if (EffectInfo** old = m_infos.Find(name)) {
    // Same key: the map keeps its key, the old info goes.
    delete *old;
    *old = info;
    return;
  }
  m_infos.Insert(String_Duplicate(name), info);
}

EffectInfo* EffectsManager::GetEffectInfo(const char* name) {
  if (!name) return nullptr;
  if (EffectInfo** found = m_infos.Find(name)) return *found;
  std::string infoName = std::string(name) + "_info";
  RValue* text = g_GlobalObject ? g_GlobalObject->FindVarByName(infoName.c_str()) : nullptr;
  auto* info = new EffectInfo();
  if (text && text->Kind() == VALUE_STRING) {
    const char* json = Value_CStringOrEmpty(text);
    DebugConsole->Output("Info string found for filter/effect \"%s\":\n%s\n", name, json);
    AddEffectInfo(name, info); // stored first: a report while parsing leaves it owned
    EffectInfo_ParseJson(info, name, json);
    return info;
  }
  info->name = String_Duplicate(name);
  info->displayName = String_Duplicate(name);
  if (HasPrefix(name, "effect_") || HasPrefix(name, "_effect_")) {
    info->kind = kEffectKindScript;
    info->shaderOrScript = String_Duplicate(name);
  } else {
    info->kind = kEffectKindFilter;
    info->shaderOrScript = String_Duplicate((std::string(name) + "_shader").c_str());
  }
  AddEffectInfo(name, info);
  return info;
}

EffectInstance* EffectsManager::CreateEffect(const char* name) {
  EffectInfo* info = GetEffectInfo(name);
  if (!info) return nullptr;
  KXObjectBase* inner = nullptr;
  if (info->kind == kEffectKindScript) {
    inner = MakeScriptEffect(info, m_scriptInstance);
  } else if (info->kind == kEffectKindFilter) {
    int32_t shader = info->shaderOrScript ? Shader_FindByName(info->shaderOrScript) : -1;
    if (shader >= 0) inner = FilterHost_Create(shader, info);
  }
  if (!inner) return nullptr;
  auto* effect = new EffectInstance(inner, info);
  effect->ApplyDefaults();
  SetSingleLayer(effect, false);
  return effect;
}

namespace {

void PutOnLayer(CRoom* room, CLayer* layer, EffectInstance* effect) {
  RValue value(static_cast<KXObjectBase*>(effect));
  layer->SetEffect(value);
  room->AddEffectLayer(layer->m_id);
}

} // namespace

void EffectsManager::CreateLayerEffect(CRoom* room, CLayer* layer) {
  if (!room || !layer) return;
  if (const CLayerEffectInfo* descriptor = layer->m_effectInfo) {
    EffectInstance* effect = CreateEffect(descriptor->m_name);
    if (!effect) return;
    PutOnLayer(room, layer, effect);
    for (int32_t i = 0; i < descriptor->m_paramCount; ++i) {
      const CLayerEffectParam& p = descriptor->m_effectParams[i];
      effect->SetParameterRaw(p.m_name, p.m_type, p.m_count, p.m_values);
    }
    SetSingleLayer(effect, descriptor->m_singleLayerOnly);
    return;
  }
  if (!IsEffectLayerName(layer->m_name) || layer->m_effect.Kind() != VALUE_UNDEFINED) return;
  std::string name = std::string("_") + layer->m_name;
  if (EffectInstance* effect = CreateEffect(name.c_str())) {
    PutOnLayer(room, layer, effect);
    SetSingleLayer(effect, false);
  }
}

void EffectsManager::Init() {
  if (m_initialised) return;
  m_initialised = true;
  if (m_scriptInstance) ObjectContainer_Remove(m_scriptInstance);
  m_scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
  ObjectContainer_Add(m_scriptInstance);
  for (int32_t r = 0; r < Room_Count(); ++r) {
    CRoom* room = Room_GetFromIndex(r);
    for (CLayer* layer = room ? room->m_layersHead : nullptr; layer; layer = layer->m_next) {
      if (!layer->m_effectInfo && IsEffectLayerName(layer->m_name))
        GetEffectInfo((std::string("_") + layer->m_name).c_str());
      CreateLayerEffect(room, layer);
    }
  }
}

void EffectsManager::Step() {
  if (CRoom* room = Run_Room) {
    for (int32_t id : std::vector<int32_t>(room->m_effectLayers)) { // a step may change the list
      CLayer* layer = Layer_GetFromId(room, id);
      if (!layer) continue;
      layer->m_effectEnabled = layer->m_effectToBeEnabled;
      if (!layer->m_visible || !layer->m_effectEnabled || !Value_IsEffectInstance(&layer->m_effect)) continue;
      auto* effect = static_cast<EffectInstance*>(layer->m_effect.obj);
      if (effect->m_lastSteppedFrame == m_frameCounter) continue;
      effect->m_lastSteppedFrame = m_frameCounter;
      RValue keep = layer->m_effect; // the step may take the effect off its layer
      Effect_CallHook(effect->Inner(), "step", 0, nullptr);
    }
  }
  for (size_t i = 0; i < m_pool.size();) {
    TempSurface& e = m_pool[i];
    if ((e.inUse || e.lastFrame >= m_frameCounter - 1) && Surface_Exists(e.surface)) {
      ++i;
      continue;
    }
    Surface_Free(e.surface, false);
    e = m_pool.back();
    m_pool.pop_back();
  }
  ++m_frameCounter;
}

void EffectsManager::CallLayerHooks(const char* name, CRoom* room, bool onlyVisible) {
  if (!room) room = Run_Room;
  if (!room) return;
  for (int32_t id : std::vector<int32_t>(room->m_effectLayers)) {
    CLayer* layer = Layer_GetFromId(room, id);
    if (!layer || (onlyVisible && !layer->m_visible)) continue;
    RValue effect = layer->m_effect;
    if (KXObjectBase* inner = Value_GetEffectObject(&effect)) Effect_CallHook(inner, name, 0, nullptr);
  }
}

void EffectsManager::Clear() {
  // Templates and the live copies made from them.
  for (int32_t r = 0; r < Room_Count(); ++r) {
    for (CRoom* room : {Room_GetFromIndex(r), Room_GetRunTime(r)}) {
      if (!room) continue;
      for (int32_t id : room->m_effectLayers)
        if (CLayer* layer = Layer_GetFromId(room, id)) layer->SetEffect(Value_MakeUndefined());
      room->ClearEffectLayers();
    }
  }
  if (m_scriptInstance) ObjectContainer_Remove(m_scriptInstance);
  m_scriptInstance = nullptr;
  for (const TempSurface& e : m_pool)
    Surface_Free(e.surface, false);
  m_pool.clear();
  // A restarted game starts again and makes its layer effects anew.
  m_initialised = false;
}

int32_t EffectsManager::AcquireTempSurface(int32_t width, int32_t height) {
  for (TempSurface& e : m_pool)
    if (!e.inUse && e.width == width && e.height == height && Surface_Exists(e.surface)) {
      e.inUse = 1;
      return e.surface;
    }
  int32_t surface = Surface_Create(width, height, -1, kSurfaceRgba8);
  if (surface < 0) return -1;
  m_pool.push_back(TempSurface{width, height, surface, -1, 1});
  return surface;
}

void EffectsManager::ReleaseTempSurface(int32_t surface) {
  for (TempSurface& e : m_pool) {
    if (e.surface != surface) continue;
    if (!e.inUse) {
      DebugConsole->Output("Effects: temporary surface %d released while not in use\n", surface);
      continue;
    }
    e.inUse = 0;
    e.lastFrame = m_frameCounter;
  }
}

void EffectsManager::Reset() {
  // Surfaces and objects go with their own resets; only the records are dropped here.
  m_infos.Clear(true);
  m_scriptInstance = nullptr;
  m_frameCounter = 0;
  m_pool.clear();
  m_initialised = false;
  g_creationSerial = 0;
}

void EffectsManager_ResetState() { g_EffectsManager.Reset(); }
