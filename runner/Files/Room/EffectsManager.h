// The effects side of the render pipeline that the value layer and layers see: the
// test for an effect object, and the once-per-frame step that makes each layer's
// requested effect state the state the frame draws with.
#pragma once

class CRoom;
struct RValue;

// Whether the value is an object of the effect kind.
bool Value_IsEffectInstance(const RValue* value);

// Once per frame: every layer of the room takes its requested effect state
// (layer_enable_fx) as the state it draws with. Nothing for a null room.
void EffectsManager_Step(CRoom* room);
