// Effect objects and the per-frame effects step. A layer_enable_fx call during a
// frame takes effect at the next step, so one frame never draws a layer half with
// and half without its effect.
#include "Room/EffectsManager.h"

#include "Code/RValue.h"
#include "Object/ObjectBase.h"
#include "Room/Layer.h"
#include "Room/Room.h"

bool Value_IsEffectInstance(const RValue* value) {
  return value && value->Kind() == VALUE_OBJECT && value->obj &&
         value->obj->m_kind == OBJECT_KIND_EFFECT_INSTANCE;
}

void EffectsManager_Step(CRoom* room) {
  if (!room) return;
  for (CLayer* layer = room->m_layersHead; layer; layer = layer->m_next)
    layer->m_effectEnabled = layer->m_effectToBeEnabled;
}
