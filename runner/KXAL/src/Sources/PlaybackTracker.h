// Playback end tracking: pairs the plays started on each source with the ends learned
// from the mixer (stopped sources) and the game thread (stops on request), giving one
// event per play. Invariant: a source id is never in `finishedSources` more often than
// its deque in `plays` has entries, so a play is reported exactly once.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

struct PlaybackEndEntry {
  int32_t instanceId = 0;
  int32_t soundId = 0;
  uint8_t stopped = 0;
  bool operator==(const PlaybackEndEntry&) const = default;
};

class PlaybackTracker {
public:
  PlaybackTracker();
  ~PlaybackTracker();
  PlaybackTracker(const PlaybackTracker&) = delete;
  PlaybackTracker& operator=(const PlaybackTracker&) = delete;

  // The source id of each voice, in voice order; the voice layer sets it when it
  // (re)generates its sources.
  void SetVoiceSources(std::vector<int32_t> sourceIds);

  void PlayStarted(int32_t voiceIndex, int32_t instanceId, int32_t soundId);
  void PlayStopped(int32_t voiceIndex);
  // The mixer thread's stopped list after a block; emptied here.
  void SourcesStopped(std::vector<int32_t>& sourceIds);
  void CollectEvents();
  void ReportAll();

  // Game thread only (the event query): ready events, oldest first.
  std::deque<PlaybackEndEntry> events;

private:
  int32_t SourceOf(int32_t voiceIndex) const;
  // Appends s to the finished list when it has a play not yet finished; the play's
  // newest entry is marked stopped first when asked. Caller holds the lock.
  bool FinishOne(int32_t source, bool markStopped);

  std::map<int32_t, std::deque<PlaybackEndEntry>> plays;
  std::deque<int32_t> finishedSources;
  std::vector<int32_t> m_voiceSources;
  void* m_lock;
};
