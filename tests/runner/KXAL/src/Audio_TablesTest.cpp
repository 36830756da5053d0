// Identifiers to records: unknown ones give nothing and add nothing, slots are reused
// as the rules say, and the one runtime reset empties the tables and restarts counters.
#include "KXAL/src/Audio_Tables.h"
#include "support/KXALFixture.h"

using KXALTables = KXALFixture;

namespace {
AudioSound* Named(const char* name, bool placeholder = false) {
  auto* sound = new AudioSound;
  sound->name = name;
  sound->placeholder = placeholder;
  return sound;
}
} // namespace

TEST_F(KXALTables, SoundIdentifiersPickTheirTable) {
  int32_t index = -1;
  ASSERT_EQ(SoundTable_AddAsset(Named("snd_a"), "snd_a", &index), KXAL_OK);
  EXPECT_EQ(index, 0);
  for (int32_t id : {100000, 99999, -1, 200000, 300000, 1}) EXPECT_EQ(Sound_Find(id), nullptr) << id;
  EXPECT_EQ(SoundTable_AddAt(kBufferSoundBase, Named("buffer sound: 100000")), 100000);
  EXPECT_EQ(SoundTable_AddAt(kStreamSoundBase, Named("a.ogg")), 300000);
  EXPECT_EQ(SoundTable_AddAt(kStreamSoundBase, Named("a.ogg")), 300001); // the same file, a new slot
  EXPECT_EQ(Sound_Find(0)->name, "snd_a");
  EXPECT_EQ(Sound_Find(100000)->name, "buffer sound: 100000");
  EXPECT_EQ(Sound_Find(300001)->name, "a.ogg");

  EXPECT_TRUE(SoundTable_Free(300000));
  EXPECT_FALSE(SoundTable_Free(300000));
  EXPECT_EQ(Sound_Find(300000), nullptr);
  EXPECT_EQ(SoundTable_AddAt(kStreamSoundBase, Named("b.ogg")), 300000); // first empty slot
}

TEST_F(KXALTables, AssetSlotsNamesAndCounting) {
  ASSERT_EQ(SoundTable_AddAsset(Named("unused", true), "unused", nullptr), KXAL_OK);
  ASSERT_EQ(SoundTable_AddAsset(Named("snd_b"), "snd_b", nullptr), KXAL_OK);
  ASSERT_EQ(SoundTable_AddAsset(Named("snd_b"), "snd_b", nullptr), KXAL_OK);
  EXPECT_EQ(SoundNameMap_Find("snd_b"), 1); // an existing name keeps its first index
  EXPECT_EQ(SoundNameMap_Find("SND_B"), -1);
  EXPECT_STREQ(SoundNames_Get(2), "snd_b");
  EXPECT_EQ(SoundNames_Get(3), nullptr);
  EXPECT_EQ(SoundNames_Get(-1), nullptr);
  SoundTable_AddAt(kQueueSoundBase, Named("queue"));

  // The placeholder takes a slot but is neither counted nor listed.
  EXPECT_EQ(Sound_Count(), 3);
  EXPECT_EQ(Sound_List(), (std::vector<int32_t>{1, 2, 200000}));

  // An emptied slot that still has its name refuses the next asset.
  ASSERT_TRUE(SoundTable_Free(1));
  int32_t index = -1;
  EXPECT_EQ(SoundTable_AddAsset(Named("snd_c"), "snd_c", &index), KXAL_ERROR_FAILED);
  EXPECT_STREQ(KXAL_GetLastErrorText(), "Audio index already contains asset data\n");
  EXPECT_EQ(index, -1);
}

TEST_F(KXALTables, EmittersSyncGroupsAndGroups) {
  const int32_t first = Emitter_Create();
  EXPECT_EQ(Emitter_Create(), 1);
  Emitter_Find(first)->gain.Init(0.25f);
  Emitter_Free(first);
  for (int32_t index : {first, -1, 2}) EXPECT_EQ(Emitter_Find(index), nullptr) << index;
  EXPECT_EQ(Emitter_Create(), first);
  EXPECT_EQ(Emitter_Find(first)->gain.Current(), 1.0f); // reset for reuse

  AudioContext& context = *AudioContext_Create();
  EXPECT_EQ(SyncGroup_Create(context, true), 0);
  EXPECT_EQ(SyncGroup_Create(context, false), 1);
  EXPECT_TRUE(SyncGroup_Free(context, 0));
  EXPECT_FALSE(SyncGroup_Free(context, 0));
  EXPECT_FALSE(SyncGroup_Free(context, 7));
  EXPECT_EQ(SyncGroup_Find(context, 0), nullptr);
  EXPECT_FALSE(SyncGroup_Find(context, 1)->loop);
  EXPECT_EQ(SyncGroup_Create(context, true), 0);
  EXPECT_EQ(AudioContext_Create(), &context); // an existing context stays

  for (int32_t id = 0; id < 5; ++id) EXPECT_EQ(Group_Create(), id);
  EXPECT_EQ(Group_Find(5), nullptr);
  EXPECT_EQ(Group_Count(), 5u);
  EXPECT_EQ(Group_Find(4)->id, 4);
}

TEST_F(KXALTables, VoicesByInstanceAndBySound) {
  auto& voices = NoiseTable();
  voices.push_back(new AudioNoise{Noise_NextInstanceId(), 3, true, true});   // stopping
  voices.push_back(new AudioNoise{Noise_NextInstanceId(), 3, false, false}); // inactive
  voices.push_back(new AudioNoise{Noise_NextInstanceId(), 3, true, false});
  EXPECT_EQ(voices[0]->soundInstanceId, 400001);
  EXPECT_EQ(Noise_FindByInstance(400001), nullptr);
  EXPECT_EQ(Noise_FindByInstance(400002), nullptr);
  EXPECT_EQ(Noise_FindByInstance(400003), voices[2]);
  EXPECT_EQ(Noise_FindBySound(3), voices[1]);
  Runtime_Reset();
  EXPECT_TRUE(NoiseTable().empty());
  EXPECT_EQ(Noise_NextInstanceId(), 400001);
}

TEST_F(KXALTables, InputNamesKeepTheirIndicesWhenOnlyReordered) {
  EXPECT_EQ(InputDevices_Refresh("Mic A\0Mic B\0"), 2);
  EXPECT_EQ(InputDevices_Refresh("Mic B\0Mic A\0"), 2);
  EXPECT_STREQ(InputDevices_Name(0), "Mic A");
  EXPECT_EQ(InputDevices_Refresh("Mic B\0Headset\0"), 2);
  EXPECT_STREQ(InputDevices_Name(0), "Mic B");
  EXPECT_EQ(InputDevices_Name(2), nullptr);
  EXPECT_EQ(InputDevices_Refresh(nullptr), 0);
  EXPECT_EQ(InputDevices_Name(0), nullptr);
}

TEST_F(KXALTables, InputHandlesReuseTheOldestFreedFirst) {
  for (int32_t expected = 0; expected < 3; ++expected) {
    const int32_t handle = AudioInput_TakeHandle();
    EXPECT_EQ(handle, expected);
    AudioInput_Add(new AudioRecorder{"Mic " + std::to_string(handle), handle});
  }
  EXPECT_EQ(AudioInput_FindDevice("Mic 1")->handle, 1);
  EXPECT_TRUE(AudioInput_Close(2));
  EXPECT_TRUE(AudioInput_Close(0));
  EXPECT_FALSE(AudioInput_Close(0));
  EXPECT_EQ(AudioInput_Find(0), nullptr);
  EXPECT_EQ(AudioInput_TakeHandle(), 2);
  const int32_t failed = AudioInput_TakeHandle();
  EXPECT_EQ(failed, 0);
  AudioInput_GiveBack(failed); // a failed open gives its handle back
  EXPECT_EQ(AudioInput_TakeHandle(), 0);
  EXPECT_EQ(AudioInput_TakeHandle(), 3);
}

TEST_F(KXALTables, QueueBufferEventsAreTakenWhole) {
  QueueBufferEvents_Add({200000, 7, 0});
  QueueBufferEvents_Add({200000, 8, 1});
  const auto events = QueueBufferEvents_Take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].hostBufferId, 8);
  EXPECT_TRUE(QueueBufferEvents_Take().empty());
}
