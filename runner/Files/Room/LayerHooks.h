// What the layer system asks of modules that are not built yet (particle systems,
// sequence instances and playback, the effects manager) and the script
// reference check of layer scripts. Each stand-in does the least its caller needs and
// is replaced when its module lands.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class CRoom;
class CSequence;
struct CLayer;
struct CLayerParticleElement;
struct CLayerSequenceElement;

// Makes the particle system of a particle element on its layer (nothing yet).
void LayerHook_MakeParticleSystem(CRoom* room, CLayer* layer, CLayerParticleElement* element);
// Makes and starts a sequence instance for a sequence element; false when none could
// be made. Without a sequence manager nothing runs: success, with no instance (-1).
bool LayerHook_MakeSequenceInstance(CRoom* room, CLayerSequenceElement* element, int32_t* instanceId);
// Clean Up and free of a sequence instance (nothing yet).
void LayerHook_FreeSequenceInstance(int32_t instanceId);

// The number of font slots (font arguments must lie below it). The font module installs
// its count; until then there are no fonts.
using FontCountLookup = int32_t (*)();
void LayerHook_SetFontCount(FontCountLookup lookup);
int32_t LayerHook_FontCount();
// Whether an effect value is an effect instance.
bool LayerHook_IsKnownEffect(const RValue& effect);

// Sequence playback of a sprite played by a sequence: the playback mode applied to a
// head position (once, loop, ping-pong; nothing yet), the frame the sprite-frames track
// shows at a head position (false: no key), and the moment events crossed between two
// head positions (nothing yet).
void LayerHook_SequenceWrapHead(CSequence* sequence, float* head, float* direction);
bool LayerHook_SequenceFrameAt(CSequence* sequence, float head, float* frame);
void LayerHook_SequenceCollectMoments(CSequence* sequence, float from, float to);

// Reports "<name> :: invalid script reference" for a value that is no script
// reference (a number names a script or none; a method object is one).
void LayerHook_CheckScriptReference(const RValue& value, const char* name);
