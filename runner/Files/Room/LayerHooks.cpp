// Stand-ins for the modules the layer system calls that are not built yet: each does
// the least its caller needs, so a room with such elements starts, runs and ends.
#include "Room/LayerHooks.h"

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Room/EffectsManager.h"
#include "Room/Layer.h"
#include "Sequence/Sequence.h"

void LayerHook_MakeParticleSystem(CRoom*, CLayer*, CLayerParticleElement*) {}

bool LayerHook_MakeSequenceInstance(CRoom*, CLayerSequenceElement*, int32_t* instanceId) {
  *instanceId = -1;
  return true;
}

void LayerHook_FreeSequenceInstance(int32_t) {}

namespace {
FontCountLookup g_fontCount = nullptr;
}

void LayerHook_SetFontCount(FontCountLookup lookup) { g_fontCount = lookup; }
int32_t LayerHook_FontCount() { return g_fontCount ? g_fontCount() : 0; }

bool LayerHook_IsKnownEffect(const RValue& effect) { return Value_IsEffectInstance(&effect); }

void LayerHook_SequenceWrapHead(CSequence*, float*, float*) {}

// The keyframe search over the first track's keys: the key whose span holds the head
// (the last key also at a head equal to the sequence length when it ends there). Keys
// do not carry their channels yet, so a key's frame is its place among the keys.
bool LayerHook_SequenceFrameAt(CSequence* sequence, float head, float* frame) {
  CSequenceBaseTrack* track = sequence ? sequence->FirstTrack() : nullptr;
  if (!track || track->m_type != TRACK_TYPE_SPRITE_FRAMES) return false;
  CKeyFrameStore* store = Track_GetKeyframeStore(track);
  if (!store || store->Count() == 0) return false;
  const auto& keys = store->m_keyframes;
  for (size_t i = 0; i < keys.size(); ++i) {
    float end = keys[i].key + keys[i].length;
    bool last = i + 1 == keys.size();
    if (head >= keys[i].key && (head < end || (last && head == end && end == sequence->m_length))) {
      *frame = float(i);
      return true;
    }
  }
  return false;
}

void LayerHook_SequenceCollectMoments(CSequence*, float, float) {}

void LayerHook_CheckScriptReference(const RValue& value, const char* name) {
  if (value.IsNumberKind() || Value_IsCallable(&value)) return;
  Error_Report("%s :: invalid script reference", name);
}
