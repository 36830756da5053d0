// The tables are used from the library's calling thread; records are made with the
// program's global operator new and owned by the table that holds them.
#include "KXAL/src/Audio_Tables.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>
#include <utility>

#include "KXAL/src/Audio_Platform.h"

namespace {

AudioContext* g_context = nullptr;

std::vector<AudioSound*> g_soundTable;
std::vector<std::string> g_soundNames;
std::unordered_map<std::string, int32_t> g_soundNameMap;
std::vector<AudioSound*> g_bufferSounds;
std::vector<AudioSound*> g_queueSounds;
std::vector<AudioSound*> g_streamSounds;

int32_t g_nextInstanceId = kFirstInstanceId + 1;
std::vector<AudioNoise*> g_noiseTable;
std::vector<AudioEmitter*> g_emitters;
std::map<int32_t, AudioGroup*> g_groups;
int32_t g_nextGroupId = 0;

std::vector<std::string> g_inputDeviceNames;
std::map<int32_t, AudioRecorder*> g_inputs;
std::deque<int32_t> g_freedInputHandles;
int32_t g_nextInputHandle = 0;

std::vector<QueueBufferEvent> g_queueBufferEvents;

// The table of a sound id's quotient (asset sounds for any quotient other than 1 to 3).
std::vector<AudioSound*>& TableOf(int32_t id) {
  switch (id / kBufferSoundBase) {
  case 1: return g_bufferSounds;
  case 2: return g_queueSounds;
  case 3: return g_streamSounds;
  default: return g_soundTable;
  }
}

// The slot of a valid index, or null.
template <typename T> T* At(std::vector<T>& table, int32_t index) {
  return index >= 0 && size_t(index) < table.size() ? &table[size_t(index)] : nullptr;
}

// The first slot the predicate finds empty, else a new one at the end.
template <typename T, typename Empty> int32_t FirstFree(std::vector<T>& table, Empty empty) {
  auto it = std::find_if(table.begin(), table.end(), empty);
  if (it != table.end()) return int32_t(it - table.begin());
  table.emplace_back();
  return int32_t(table.size() - 1);
}

template <typename T> void DeleteAll(std::vector<T*>& table) {
  for (T* record : table) delete record;
  table.clear();
}

} // namespace

AudioContext::AudioContext() = default;

AudioContext::~AudioContext() { DeleteAll(syncGroups); }

AudioContext* AudioContext_Get() { return g_context; }

AudioContext* AudioContext_Create() {
  if (!g_context) g_context = new AudioContext;
  return g_context;
}

void AudioContext_Start() {
  if (!g_context) return;
  g_context->queuePool = std::make_unique<BufferQueuePool>(); // replaces an old one
  g_context->state.exchange(2);
}

int32_t AudioContext_State() { return g_context ? g_context->state.load() : 0; }

void AudioContext_Free() {
  if (!g_context) return;
  g_context->state.exchange(0);
  g_context->queuePool.reset();
  delete g_context;
  g_context = nullptr;
}

int32_t SoundTable_AddAsset(AudioSound* sound, const std::string& name, int32_t* indexOut) {
  const auto empty = std::find(g_soundTable.begin(), g_soundTable.end(), nullptr);
  size_t index = size_t(empty - g_soundTable.begin());
  if (empty != g_soundTable.end() && !g_soundNames[index].empty()) {
    delete sound;
    return Audio_Fail(KXAL_ERROR_FAILED, "Audio index already contains asset data\n");
  }
  if (empty == g_soundTable.end()) {
    g_soundTable.push_back(nullptr);
    g_soundNames.emplace_back();
  }
  g_soundTable[index] = sound;
  g_soundNames[index] = name;
  g_soundNameMap.emplace(name, int32_t(index)); // an existing name keeps its first index
  if (indexOut) *indexOut = int32_t(index);
  return KXAL_OK;
}

int32_t SoundTable_AddAt(int32_t base, AudioSound* sound) {
  std::vector<AudioSound*>& table = TableOf(base);
  const int32_t slot = FirstFree(table, [](AudioSound* s) { return !s; });
  table[size_t(slot)] = sound;
  return base + slot;
}

bool SoundTable_Free(int32_t id) {
  if (id < 0) return false;
  AudioSound** slot = At(TableOf(id), id % kBufferSoundBase);
  if (!slot || !*slot) return false;
  delete *slot;
  *slot = nullptr;
  return true;
}

AudioSound* Sound_Find(int32_t id) {
  if (id < 0) return nullptr;
  AudioSound** slot = At(TableOf(id), id % kBufferSoundBase);
  return slot ? *slot : nullptr;
}

const char* SoundNames_Get(int32_t index) {
  std::string* name = At(g_soundNames, index);
  return name && !name->empty() ? name->c_str() : nullptr;
}

int32_t SoundNameMap_Find(const std::string& name) {
  auto it = g_soundNameMap.find(name);
  return it == g_soundNameMap.end() ? -1 : it->second;
}

namespace {
// Each identifier in listing order: asset slots (no placeholders), then the others.
template <typename Visit> void EachSound(Visit visit) {
  for (size_t i = 0; i < g_soundTable.size(); ++i)
    if (g_soundTable[i] && !g_soundTable[i]->placeholder) visit(int32_t(i));
  const std::pair<int32_t, std::vector<AudioSound*>*> others[] = {
      {kBufferSoundBase, &g_bufferSounds}, {kQueueSoundBase, &g_queueSounds}, {kStreamSoundBase, &g_streamSounds}};
  for (const auto& [base, table] : others)
    for (size_t i = 0; i < table->size(); ++i)
      if ((*table)[i]) visit(base + int32_t(i));
}
} // namespace

int32_t Sound_Count() {
  int32_t count = 0;
  EachSound([&](int32_t) { ++count; });
  return count;
}

std::vector<int32_t> Sound_List() {
  std::vector<int32_t> ids;
  EachSound([&](int32_t id) { ids.push_back(id); });
  return ids;
}

int32_t Noise_NextInstanceId() { return g_nextInstanceId++; }
std::vector<AudioNoise*>& NoiseTable() { return g_noiseTable; }

AudioNoise* Noise_FindByInstance(int32_t instanceId) {
  for (AudioNoise* noise : g_noiseTable)
    if (noise->active && !noise->stopping && noise->soundInstanceId == instanceId) return noise;
  return nullptr;
}

AudioNoise* Noise_FindBySound(int32_t soundId) {
  for (AudioNoise* noise : g_noiseTable)
    if (!noise->stopping && noise->soundIndex == soundId) return noise;
  return nullptr;
}

int32_t Emitter_Create() {
  const int32_t index = FirstFree(g_emitters, [](AudioEmitter* e) { return !e->inUse; });
  AudioEmitter*& slot = g_emitters[size_t(index)];
  delete slot; // a reused emitter starts afresh
  slot = new AudioEmitter;
  slot->inUse = true;
  return index;
}

void Emitter_Free(int32_t index) {
  if (AudioEmitter* emitter = Emitter_Find(index)) emitter->inUse = false;
}

AudioEmitter* Emitter_Find(int32_t index) {
  AudioEmitter** slot = At(g_emitters, index);
  return slot && (*slot)->inUse ? *slot : nullptr;
}

int32_t Group_Create() {
  auto* group = new AudioGroup;
  group->id = g_nextGroupId;
  if (!g_groups.emplace(group->id, group).second) {
    delete group;
    return -1;
  }
  return g_nextGroupId++;
}

AudioGroup* Group_Find(int32_t id) {
  auto it = g_groups.find(id); // never operator[]: a failed lookup adds no entry
  return it == g_groups.end() ? nullptr : it->second;
}

size_t Group_Count() { return g_groups.size(); }

int32_t SyncGroup_Create(AudioContext& context, bool loop) {
  const int32_t index = FirstFree(context.syncGroups, [](SyncGroup* g) { return !g; });
  context.syncGroups[size_t(index)] = new SyncGroup{loop};
  return index;
}

bool SyncGroup_Free(AudioContext& context, int32_t index) {
  SyncGroup** slot = At(context.syncGroups, index);
  if (!slot || !*slot) return false;
  delete *slot;
  *slot = nullptr;
  return true;
}

SyncGroup* SyncGroup_Find(AudioContext& context, int32_t index) {
  SyncGroup** slot = At(context.syncGroups, index);
  return slot ? *slot : nullptr;
}

int32_t InputDevices_Refresh(const char* list) {
  if (!list) {
    g_inputDeviceNames.clear();
    return 0;
  }
  std::vector<std::string> names;
  for (const char* name = list; *name; name += names.back().size() + 1) names.emplace_back(name);
  std::vector<std::string> sortedOld = g_inputDeviceNames, sortedNew = names;
  std::sort(sortedOld.begin(), sortedOld.end());
  std::sort(sortedNew.begin(), sortedNew.end());
  if (sortedOld != sortedNew) g_inputDeviceNames = std::move(names);
  return int32_t(g_inputDeviceNames.size());
}

const char* InputDevices_Name(int32_t index) {
  std::string* name = At(g_inputDeviceNames, index);
  return name ? name->c_str() : nullptr;
}

AudioRecorder* AudioInput_FindDevice(const std::string& deviceName) {
  for (auto& [handle, recorder] : g_inputs)
    if (recorder->deviceName == deviceName) return recorder;
  return nullptr;
}

int32_t AudioInput_TakeHandle() {
  if (g_freedInputHandles.empty()) return g_nextInputHandle++;
  const int32_t handle = g_freedInputHandles.front();
  g_freedInputHandles.pop_front();
  return handle;
}

void AudioInput_GiveBack(int32_t handle) { g_freedInputHandles.push_back(handle); }

void AudioInput_Add(AudioRecorder* recorder) { g_inputs[recorder->handle] = recorder; }

bool AudioInput_Close(int32_t handle) {
  auto it = g_inputs.find(handle);
  if (it == g_inputs.end()) return false;
  delete it->second;
  g_inputs.erase(it);
  AudioInput_GiveBack(handle);
  return true;
}

AudioRecorder* AudioInput_Find(int32_t handle) {
  auto it = g_inputs.find(handle);
  return it == g_inputs.end() ? nullptr : it->second;
}

void QueueBufferEvents_Add(const QueueBufferEvent& event) { g_queueBufferEvents.push_back(event); }

std::vector<QueueBufferEvent> QueueBufferEvents_Take() { return std::exchange(g_queueBufferEvents, {}); }

void AudioTables_ResetState() {
  // In the order of the library's shut-down: inputs, the context, groups, emitters,
  // sounds with their names, voices.
  for (auto& [handle, recorder] : g_inputs) delete recorder;
  g_inputs.clear();
  g_freedInputHandles.clear();
  g_nextInputHandle = 0;
  g_inputDeviceNames.clear();
  AudioContext_Free();
  for (auto& [id, group] : g_groups) delete group;
  g_groups.clear();
  g_nextGroupId = 0;
  DeleteAll(g_emitters);
  for (auto* table : {&g_soundTable, &g_bufferSounds, &g_queueSounds, &g_streamSounds}) DeleteAll(*table);
  g_soundNames.clear();
  g_soundNameMap.clear();
  DeleteAll(g_noiseTable);
  g_nextInstanceId = kFirstInstanceId + 1;
  g_queueBufferEvents.clear();
}
