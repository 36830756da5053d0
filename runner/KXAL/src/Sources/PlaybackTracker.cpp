// The tracker's operations; each but the event query holds the tracker's lock, which
// is never taken inside the context lock.
#include "KXAL/src/Sources/PlaybackTracker.h"

#include <algorithm>
#include <cassert>

#include "KXAL/src/Audio_Platform.h"

PlaybackTracker::PlaybackTracker() : m_lock(Audio_MutexCreate()) {}
PlaybackTracker::~PlaybackTracker() { Audio_MutexDestroy(m_lock); }

void PlaybackTracker::SetVoiceSources(std::vector<int32_t> sourceIds) {
  AudioLock hold(m_lock);
  m_voiceSources = std::move(sourceIds);
}

int32_t PlaybackTracker::SourceOf(int32_t voiceIndex) const {
  assert(voiceIndex >= 0 && size_t(voiceIndex) < m_voiceSources.size());
  return m_voiceSources[size_t(voiceIndex)];
}

bool PlaybackTracker::FinishOne(int32_t source, bool markStopped) {
  auto& pending = plays[source];
  const auto finished = std::count(finishedSources.begin(), finishedSources.end(), source);
  if (size_t(finished) >= pending.size()) return false;
  if (markStopped) pending.back().stopped = 1;
  finishedSources.push_back(source);
  return true;
}

void PlaybackTracker::PlayStarted(int32_t voiceIndex, int32_t instanceId, int32_t soundId) {
  AudioLock hold(m_lock);
  plays[SourceOf(voiceIndex)].push_back({instanceId, soundId, 0});
}

void PlaybackTracker::PlayStopped(int32_t voiceIndex) {
  AudioLock hold(m_lock);
  FinishOne(SourceOf(voiceIndex), true);
}

void PlaybackTracker::SourcesStopped(std::vector<int32_t>& sourceIds) {
  AudioLock hold(m_lock);
  for (int32_t source : sourceIds) FinishOne(source, false);
  sourceIds.clear();
}

void PlaybackTracker::CollectEvents() {
  AudioLock hold(m_lock);
  while (!finishedSources.empty()) {
    auto& pending = plays[finishedSources.front()];
    events.push_back(pending.front());
    pending.pop_front();
    finishedSources.pop_front();
  }
}

void PlaybackTracker::ReportAll() {
  AudioLock hold(m_lock);
  for (auto& [source, pending] : plays)
    for (PlaybackEndEntry entry : pending) {
      entry.stopped = 1;
      events.push_back(entry);
    }
  plays.clear();
  finishedSources.clear();
}
