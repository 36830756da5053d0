// The library's process-wide tables and the identifiers that name their records.
// One integer names a sound of any kind: its quotient by 100000 picks the table (1
// buffer, 2 queue, 3 streamed, any other asset sounds) and the remainder is the slot;
// negative ids name nothing. Instance ids start at 400001 and are never reused. An
// unknown identifier never faults: each lookup gives nothing and adds nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "KXAL/src/AudioBuffer.h"
#include "KXAL/src/GainFade.h"
#include "KXAL/src/MixCapture.h"
#include "KXAL/src/Streams/BufferQueue.h"

constexpr int32_t kBufferSoundBase = 100000;
constexpr int32_t kQueueSoundBase = 200000;
constexpr int32_t kStreamSoundBase = 300000;
constexpr int32_t kFirstInstanceId = 400000; // ids from here up are sound instances

// First forms of the records; each owner takes its fade off FadeList when it goes.
struct AudioSound {
  ~AudioSound() { FadeList_Remove(&gain); }
  std::string name;
  GainFade gain;
  int32_t groupId = 0;
  bool placeholder = false; // takes a slot, never counted or listed
};

struct AudioNoise {
  ~AudioNoise() { FadeList_Remove(&gain); }
  int32_t soundInstanceId = 0;
  int32_t soundIndex = -1;
  bool active = false;
  bool stopping = false;
  GainFade gain;
};

struct AudioEmitter {
  ~AudioEmitter() { FadeList_Remove(&gain); }
  bool inUse = false;
  GainFade gain;
};

struct AudioGroup {
  ~AudioGroup() { FadeList_Remove(&gain); }
  int32_t id = 0;
  GainFade gain;
};

struct SyncGroup {
  bool loop = false;
};

struct AudioRecorder {
  std::string deviceName;
  int32_t handle = -1;
};

// The engine context, made by the library's initialisation; no context means the
// engine is uninitialised. The worker pool joins it with its code.
struct AudioContext {
  AudioContext();
  ~AudioContext();
  int32_t voiceCount = 128;
  std::unique_ptr<BufferQueuePool> queuePool; // made by Start
  std::vector<SyncGroup*> syncGroups;
  std::atomic<int32_t> state{0}; // 0 before Start, 2 after
  MixCapture mixCapture;
  std::atomic<bool> debugMode{false}; // read by the mixing thread
};

AudioContext* AudioContext_Get();
// Creates the context when there is none; an existing one stays as it is.
AudioContext* AudioContext_Create();
void AudioContext_Start();
int32_t AudioContext_State();
// Stops the context and frees it with its sync groups.
void AudioContext_Free();

// Asset sounds: the first slot with neither record nor name, else appended. A first
// empty slot that still has a name refuses the add (code 1). The table takes the record.
int32_t SoundTable_AddAsset(AudioSound* sound, const std::string& name, int32_t* indexOut);
// Buffer, queue and streamed sounds (base 100000, 200000, 300000): the first empty
// slot, else appended; gives the sound's identifier. The table takes the record.
int32_t SoundTable_AddAt(int32_t base, AudioSound* sound);
// Destroys the record and empties its slot; false when the id names no sound.
bool SoundTable_Free(int32_t id);
AudioSound* Sound_Find(int32_t id);
// The asset's name, or null for an index outside the table or an empty name.
const char* SoundNames_Get(int32_t index);
// The first slot added under the exact name, or -1.
int32_t SoundNameMap_Find(const std::string& name);
int32_t Sound_Count();
std::vector<int32_t> Sound_List();

// Voices: the next instance id, the table, and the two lookups.
int32_t Noise_NextInstanceId();
std::vector<AudioNoise*>& NoiseTable();
AudioNoise* Noise_FindByInstance(int32_t instanceId); // active and not stopping
AudioNoise* Noise_FindBySound(int32_t soundId);       // active or not, not stopping

int32_t Emitter_Create();
void Emitter_Free(int32_t index); // clears the in-use mark only
AudioEmitter* Emitter_Find(int32_t index);

// Groups take the counter's value; it advances only when the insert succeeds.
int32_t Group_Create();
AudioGroup* Group_Find(int32_t id);
size_t Group_Count();

// Sync groups live in the engine context's table.
int32_t SyncGroup_Create(AudioContext& context, bool loop);
bool SyncGroup_Free(AudioContext& context, int32_t index);
SyncGroup* SyncGroup_Find(AudioContext& context, int32_t index);

// Input device names from a list ended by an empty name (null: no list). The old list
// stays when it holds the same names in any order, so indices stay stable.
int32_t InputDevices_Refresh(const char* list);
const char* InputDevices_Name(int32_t index);

// Open audio inputs by handle: a device with an entry keeps it; otherwise the oldest
// freed handle is reused, else the counter gives the next.
AudioRecorder* AudioInput_FindDevice(const std::string& deviceName);
int32_t AudioInput_TakeHandle();
void AudioInput_GiveBack(int32_t handle); // a failed open
void AudioInput_Add(AudioRecorder* recorder); // the table takes the record
bool AudioInput_Close(int32_t handle);
AudioRecorder* AudioInput_Find(int32_t handle);

struct QueueBufferEvent {
  int32_t queueSoundId;
  int32_t hostBufferId;
  int32_t queueFreed;
};
void QueueBufferEvents_Add(const QueueBufferEvent& event);
std::vector<QueueBufferEvent> QueueBufferEvents_Take();

void AudioTables_ResetState();
