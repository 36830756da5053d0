// Layer effects: the effect instance scripts hold (object kind 22, wrapping a filter host
// or a script effect's struct), and the one effects manager that keeps the definitions,
// makes instances, steps them once a frame, sends them the room hooks and lends filters
// temporary surfaces. A lent surface lives one frame past its release, so a filter may
// borrow it again next frame without a new allocation. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Code/RValue.h"
#include "Object/ObjectBase.h"
#include "Platform/OpenHashMap.h"

class CInstance;
class CRoom;
struct CLayer;
struct EffectInfo;

class EffectInstance : public KXObjectBase {
public:
  EffectInstance(KXObjectBase* inner, EffectInfo* info);
  ~EffectInstance() override = default;

  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;
  void ClearWeakReferrers() override;

  KXObjectBase* Inner() const { return m_inner.Kind() == VALUE_OBJECT ? m_inner.obj : nullptr; }

  // Every parameter with a name and defaults gets its converted default.
  void ApplyDefaults();
  // One named variable of the inner object from raw typed values; nothing without an
  // inner object, name or values.
  void SetParameterRaw(const char* name, int32_t type, int32_t count, const void* values);
  // result = a new array of the parameter names; left as it was without an inner object
  // or parameters.
  void GetParameterNames(RValue* result);
  // The inner object's variable of a parameter's name (made when missing); null for a
  // name that is no parameter.
  RValue* GetParameter(const char* name);
  // result = a new "EffectParameterObject" struct of copies of the parameters; false
  // (result untouched) without an inner object or parameters.
  bool GetParameters(RValue* result);
  // The inner object's variable of that name when it exists, else null.
  RValue* GetVariable(const char* name);
  // False for a name that is no parameter (nothing added).
  bool SetParameter(const char* name, const RValue* value);
  // Parameters the struct has are copied; false without inner object, parameters or struct.
  bool SetParameters(KXObjectBase* values);

  RValue m_inner;
  EffectInfo* m_info;
  int32_t m_creationSerial;
  int32_t m_lastSteppedFrame = -1;
};

bool Value_IsEffectInstance(const RValue* value);
// The inner object of an effect instance value, else null.
KXObjectBase* Value_GetEffectObject(const RValue* value);
// The object's variable of that name when the object is given and has it.
RValue* Object_FindVariable(KXObjectBase* object, const char* name, bool* found);
// Calls the object's method of that name when it has a variable of that name holding a
// method; nothing otherwise.
void Effect_CallHook(KXObjectBase* object, const char* name, int32_t argc, RValue* args);

class EffectsManager {
public:
  EffectsManager();
  ~EffectsManager();

  EffectInfo* GetEffectInfo(const char* name);
  // Insert or replace (the old info and key are freed); the manager keeps a copy of name.
  void AddEffectInfo(const char* name, EffectInfo* info);
  EffectInstance* CreateEffect(const char* name);
  void CreateLayerEffect(CRoom* room, CLayer* layer);
  void Init();
  void Step();
  void CallLayerHooks(const char* name, CRoom* room, bool onlyVisible);
  void Clear();
  int32_t AcquireTempSurface(int32_t width, int32_t height);
  void ReleaseTempSurface(int32_t surface);

  // The whole manager as a fresh process has it (infos included).
  void Reset();

  struct TempSurface {
    int32_t width, height, surface, lastFrame;
    uint8_t inUse;
  };
  int32_t FrameCounter() const { return m_frameCounter; }
  const std::vector<TempSurface>& Pool() const { return m_pool; }
  CInstance* ScriptInstance() const { return m_scriptInstance; }

private:
  OpenHashMap<StringKeyTraits, EffectInfo*> m_infos;
  CInstance* m_scriptInstance = nullptr;
  int32_t m_frameCounter = 0;
  std::vector<TempSurface> m_pool;
  bool m_initialised = false;
};

extern EffectsManager g_EffectsManager;

void EffectsManager_ResetState();
