// The effect-object test and the per-frame step that applies each layer's requested
// effect state.
#include "Room/EffectsManager.h"

#include <gtest/gtest.h>

#include "Code/RValue.h"
#include "Object/ObjectBase.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

TEST(EffectsManager, OnlyObjectsOfTheEffectKindAreEffectInstances) {
  KXObjectBase effect, other;
  effect.m_kind = OBJECT_KIND_EFFECT_INSTANCE;
  const RValue isEffect = Obj(&effect), plainObject = Obj(&other), nullObject = Obj(nullptr),
               pointer = Raw(VALUE_PTR, reinterpret_cast<int64_t>(&effect));
  EXPECT_TRUE(Value_IsEffectInstance(&isEffect));
  EXPECT_FALSE(Value_IsEffectInstance(&plainObject));
  EXPECT_FALSE(Value_IsEffectInstance(&nullObject));
  EXPECT_FALSE(Value_IsEffectInstance(&pointer));
}

TEST(EffectsManager, StepAppliesEachLayersRequestedState) {
  CRoom* room = new CRoom();
  CLayer off, on; // linked by hand: the step walks the room's layer list only
  room->m_layersHead = &off;
  off.m_next = &on;
  on.m_prev = &off;
  off.m_effectToBeEnabled = false;
  on.m_effectEnabled = false;
  EXPECT_TRUE(off.m_effectEnabled); // a request waits for the step
  EffectsManager_Step(room);
  EXPECT_FALSE(off.m_effectEnabled);
  EXPECT_TRUE(on.m_effectEnabled);
  EffectsManager_Step(nullptr);
  room->m_layersHead = nullptr;
  off.m_next = on.m_prev = nullptr;
  delete room;
}

} // namespace
