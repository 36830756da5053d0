// The library's one reset, in the order of its shut-down: the device layer first (its
// context and device), then the tables, the running fades, the clocks and signals, and
// the platform slots last, since the steps before free through them.
#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/Effects/AudioEffect.h"
#include "KXAL/src/GainFade.h"
#include "KXAL/src/KXAL.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALMixer.h"
#include "KXAL/src/Mixer/AudioMixer.h"

void KXAL_ResetState() {
  ALCcontext_ResetState();
  AudioMixer_ResetState();
  Mixer_ResetState();
  AudioTables_ResetState();
  FadeList_ResetState();
  AudioEffect_ResetState();
  AudioMixClock_ResetState();
  kxalGetError(); // the layer's last error is taken and dropped
  AudioPlatform_ResetState();
}
