// The effects manager and effect instances without a device: default infos and "_info"
// globals, script effects made by their constructor, layer effects and the room hooks,
// the once-a-frame step, and the parameter operations.
#include "Room/EffectsManager.h"

#include <gtest/gtest.h>

#include "Code/Method.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Room/EffectInfo.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Variable/VariableRegistry.h"
#include "support/BuiltinFixture.h"
#include "support/NativeScripts.h"

namespace {

using testvalues::ConsoleLines;

std::vector<std::string> g_calls;

// A script effect's constructor: records its hooks' calls by name.
RValue* Note(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t argc, RValue** args) {
  (void)self;
  g_calls.push_back(argc > 0 ? "hook " + std::to_string(Value_GetInt32(args[0])) : "hook");
  return result;
}
RValue* GlowCtor(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Constructor_Prologue(self, Script_GetStaticStruct(100000));
  g_calls.push_back("made");
  for (const char* hook : {"step", "room_start", "cleanup"}) {
    RValue method;
    Method_Make(&method, Note, self);
    self->AddRValue(hook, &method, kStructMemberFlags);
  }
  return result;
}
NativeScriptEntry g_entries[] = {{"ril_Script_scr_glow", GlowCtor, nullptr}};

class EffectsManagerTest : public testvalues::BuiltinFixture {
protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    g_calls.clear();
    ASSERT_TRUE(testvalues::LoadNativeScripts(g_entries, {{"ril_Script_scr_glow", int32_t(0x80000000u)}}, &m_scripts));
  }
  void TearDown() override {
    g_calls.clear();
    BuiltinFixture::TearDown();
    testvalues::UnloadNativeScripts();
  }
  // A script effect "fx_glow" with the given parameters (JSON array text).
  static void DefineGlow(const char* parameters = "[]") {
    auto* info = new EffectInfo();
    std::string json = std::string(R"({"type": "effect", "scriptname": "scr_glow", "parameters": )") + parameters + "}";
    EffectInfo_ParseJson(info, "fx_glow", json.c_str());
    g_EffectsManager.AddEffectInfo("fx_glow", info);
  }
  std::vector<uint8_t> m_scripts;
};

TEST_F(EffectsManagerTest, InfosDefaultByNameOrComeFromAnInfoGlobal) {
  EffectInfo* blur = g_EffectsManager.GetEffectInfo("_filter_blur");
  EXPECT_EQ(blur->kind, kEffectKindFilter);
  EXPECT_STREQ(blur->shaderOrScript, "_filter_blur_shader");
  EXPECT_EQ(g_EffectsManager.GetEffectInfo("_filter_blur"), blur) << "stored on first use";
  for (const char* name : {"effect_rain", "_effect_rain"}) {
    EffectInfo* info = g_EffectsManager.GetEffectInfo(name);
    EXPECT_EQ(info->kind, kEffectKindScript);
    EXPECT_STREQ(info->shaderOrScript, name);
  }
  RValue text("{\"type\": \"effect\", \"scriptname\": \"scr_glow\"}");
  g_GlobalObject->AddRValue("_filter_glow_info", &text, kStructMemberFlags);
  EffectInfo* glow = g_EffectsManager.GetEffectInfo("_filter_glow");
  EXPECT_EQ(glow->kind, kEffectKindScript);
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines()[0].rfind("Info string found for filter/effect \"_filter_glow\":\n", 0), 0u);
  // A filter whose shader does not exist and a script that does not exist make nothing.
  EXPECT_EQ(g_EffectsManager.CreateEffect("_filter_blur"), nullptr);
  EXPECT_EQ(g_EffectsManager.CreateEffect("effect_rain"), nullptr);
}

TEST_F(EffectsManagerTest, ScriptEffectsAreMadeByTheirConstructorWithDefaults) {
  DefineGlow(R"([{"name": "g_Strength", "type": "float", "elements": 1, "default": 0.5},
                 {"name": "g_Tint", "type": "float", "elements": 4, "defaults": [1, 0, 0, 1]}])");
  g_EffectsManager.Init();
  EffectInstance* effect = g_EffectsManager.CreateEffect("fx_glow");
  ASSERT_NE(effect, nullptr);
  RValue keep(static_cast<KXObjectBase*>(effect));
  EXPECT_EQ(g_calls, std::vector<std::string>{"made"});
  KXObjectBase* inner = effect->Inner();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->FindVarByName("hmAffectsSingleLayerOnly")->Kind(), VALUE_INT32);
  EXPECT_EQ(effect->GetParameter("g_Strength")->real, 0.5);
  EXPECT_EQ(effect->GetParameter("g_Tint")->arr->length, 4);
  EXPECT_EQ(effect->GetParameter("g_Missing"), nullptr);

  // Disposing the struct runs its cleanup.
  RValue* dispose = inner->FindVarByName("@@Dispose@@");
  ASSERT_NE(dispose, nullptr);
  RValue result;
  Method_CallValue(inner, inner, &result, dispose, 0, nullptr);
  EXPECT_EQ(g_calls.back(), "hook");
}

TEST_F(EffectsManagerTest, ParameterOperationsRefuseNamesTheEffectDoesNotDefine) {
  DefineGlow(R"([{"name": "g_Strength", "type": "float", "elements": 1, "default": 0.5}])");
  g_EffectsManager.Init();
  EffectInstance* effect = g_EffectsManager.CreateEffect("fx_glow");
  ASSERT_NE(effect, nullptr);
  RValue keep(static_cast<KXObjectBase*>(effect));
  RValue two(2.0);
  EXPECT_TRUE(effect->SetParameter("g_Strength", &two));
  EXPECT_FALSE(effect->SetParameter("g_Other", &two));
  EXPECT_EQ(effect->Inner()->FindVarByName("g_Other"), nullptr) << "no variable added";

  RValue names;
  effect->GetParameterNames(&names);
  ASSERT_EQ(names.Kind(), VALUE_ARRAY);
  EXPECT_STREQ(Value_CStringOrEmpty(&names.arr->items[0]), "g_Strength");
  RValue values;
  ASSERT_TRUE(effect->GetParameters(&values));
  EXPECT_STREQ(values.obj->m_className, "EffectParameterObject");
  EXPECT_STREQ(values.obj->m_prototype->m_className, "[[EffectParameterObject]]");
  EXPECT_EQ(values.obj->FindVarByName("g_Strength")->real, 2.0);

  RValue changes;
  Struct_CreateValue(&changes);
  RValue three(3.0);
  changes.obj->AddRValue("g_Strength", &three, kStructMemberFlags);
  changes.obj->AddRValue("g_Other", &three, kStructMemberFlags);
  EXPECT_TRUE(effect->SetParameters(changes.obj));
  EXPECT_EQ(effect->GetParameter("g_Strength")->real, 3.0);
  EXPECT_EQ(effect->Inner()->FindVarByName("g_Other"), nullptr);

  // Without parameters: no struct, and the names result stays as it was.
  DefineGlow();
  EffectInstance* bare = g_EffectsManager.CreateEffect("fx_glow");
  RValue keepBare(static_cast<KXObjectBase*>(bare));
  RValue untouched(7.0), none;
  bare->GetParameterNames(&untouched);
  EXPECT_EQ(untouched.real, 7.0);
  EXPECT_FALSE(bare->GetParameters(&none));
  EXPECT_FALSE(bare->SetParameters(changes.obj));
}

TEST_F(EffectsManagerTest, LayerEffectsStepOnceAFrameAndHearTheRoomHooks) {
  DefineGlow(R"([{"name": "g_Level", "type": "int", "elements": 1, "default": 1}])");
  g_EffectsManager.Init();
  CRoom room;
  CLayer* described = Layer_Create(&room, 0, "lay_glow", kLayerKindRoom);
  described->m_effectInfo = new CLayerEffectInfo();
  described->m_effectInfo->m_name = String_Duplicate("fx_glow");
  described->m_effectInfo->m_singleLayerOnly = true;
  described->m_effectInfo->m_paramCount = 1;
  described->m_effectInfo->m_effectParams = new CLayerEffectParam[1];
  CLayerEffectParam& level = described->m_effectInfo->m_effectParams[0];
  level.m_name = String_Duplicate("g_Level");
  level.m_type = kEffectParamInt;
  level.m_count = 1;
  level.m_values = MemoryManager::Alloc(4, __FILE__, __LINE__, true);
  *static_cast<int32_t*>(level.m_values) = 5;
  CLayer* plain = Layer_Create(&room, 10, "lay_plain", kLayerKindRoom);
  g_EffectsManager.CreateLayerEffect(&room, described);
  g_EffectsManager.CreateLayerEffect(&room, plain);
  ASSERT_TRUE(Value_IsEffectInstance(&described->m_effect));
  EXPECT_TRUE(plain->m_effect.Kind() == VALUE_UNDEFINED) << "no descriptor and no effect name";
  auto* effect = static_cast<EffectInstance*>(described->m_effect.obj);
  EXPECT_EQ(effect->GetParameter("g_Level")->v32, 5) << "the room's value over the default";
  EXPECT_EQ(effect->GetVariable("hmAffectsSingleLayerOnly")->v32, 1);
  EXPECT_EQ(room.m_effectLayers, std::vector<int32_t>{described->m_id});

  // The same instance on a second layer still steps once per frame.
  plain->SetEffect(described->m_effect);
  room.AddEffectLayer(plain->m_id);
  Room_SetCurrent(&room);
  g_calls.clear();
  g_EffectsManager.Step();
  g_EffectsManager.Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hook", "hook"}));
  // A disabled or invisible layer is not stepped; a request waits for the step.
  plain->m_visible = false;
  described->m_effectToBeEnabled = false;
  EXPECT_TRUE(described->m_effectEnabled);
  g_calls.clear();
  g_EffectsManager.Step();
  EXPECT_FALSE(described->m_effectEnabled);
  EXPECT_TRUE(g_calls.empty());

  // Room hooks reach disabled effects too; only visible leaves out the hidden layer.
  g_EffectsManager.CallLayerHooks("room_start", nullptr, true);
  EXPECT_EQ(g_calls.size(), 1u);
  g_calls.clear();
  g_EffectsManager.CallLayerHooks("room_start", &room, false);
  EXPECT_EQ(g_calls.size(), 2u);
  Room_SetCurrent(nullptr);
  Layer_FreeAll(&room);
}

TEST_F(EffectsManagerTest, NamedEffectLayersGetTheirEffectAtGameStart) {
  RValue text("{\"type\": \"effect\", \"scriptname\": \"scr_glow\"}");
  g_GlobalObject->AddRValue("_effect_glow_info", &text, kStructMemberFlags);
  CRoom room;
  CLayer* layer = Layer_Create(&room, 0, "effect_glow", kLayerKindRoom);
  g_EffectsManager.Init();
  g_EffectsManager.CreateLayerEffect(&room, layer);
  ASSERT_TRUE(Value_IsEffectInstance(&layer->m_effect));
  EXPECT_STREQ(static_cast<EffectInstance*>(layer->m_effect.obj)->m_info->name, "_effect_glow");
  EXPECT_EQ(static_cast<EffectInstance*>(layer->m_effect.obj)->GetVariable("hmAffectsSingleLayerOnly")->v32, 0);
  Layer_FreeAll(&room);
}

TEST(EffectsManager, OnlyObjectsOfTheEffectKindAreEffectInstances) {
  KXObjectBase other;
  const RValue plainObject(&other), nullObject(static_cast<KXObjectBase*>(nullptr));
  EXPECT_FALSE(Value_IsEffectInstance(&plainObject));
  EXPECT_FALSE(Value_IsEffectInstance(&nullObject));
  EXPECT_EQ(Value_GetEffectObject(&plainObject), nullptr);
}

} // namespace
