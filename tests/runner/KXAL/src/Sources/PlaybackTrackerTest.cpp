// Playback end tracking: one event per play whichever side learns of the end first,
// plays on one source in order, and everything outstanding reported on a voice change.
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/Sources/ALSource.h"
#include "KXAL/src/Sources/PlaybackTracker.h"
#include "support/KXALFixture.h"

class KXALPlaybackTracker : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    m_tracker.SetVoiceSources({5, 6});
  }
  void MixerStops(std::vector<int32_t> ids) {
    m_tracker.SourcesStopped(ids);
    EXPECT_TRUE(ids.empty());
  }
  std::vector<PlaybackEndEntry> Events() {
    m_tracker.CollectEvents();
    std::vector<PlaybackEndEntry> taken(m_tracker.events.begin(), m_tracker.events.end());
    m_tracker.events.clear();
    return taken;
  }
  PlaybackTracker m_tracker;
};

TEST_F(KXALPlaybackTracker, EachPlayEndsOnceWhicheverSideLearnsFirst) {
  using E = std::vector<PlaybackEndEntry>;
  m_tracker.PlayStarted(0, 100, 7);
  EXPECT_EQ(Events(), E{});
  MixerStops({5, 5}); // a second report of the same end finds no play left
  EXPECT_EQ(Events(), (E{{100, 7, 0}}));

  m_tracker.PlayStarted(1, 101, 8);
  m_tracker.PlayStopped(1);
  MixerStops({6}); // the source's own report of that stop
  m_tracker.PlayStopped(1);
  EXPECT_EQ(Events(), (E{{101, 8, 1}}));
  EXPECT_EQ(Events(), E{});

  m_tracker.PlayStarted(0, 102, 7);
  MixerStops({5});
  m_tracker.PlayStarted(0, 103, 9);
  MixerStops({5});
  EXPECT_EQ(Events(), (E{{102, 7, 0}, {103, 9, 0}}));
}

TEST_F(KXALPlaybackTracker, ReportAllEndsEveryOutstandingPlayAsStopped) {
  m_tracker.PlayStarted(1, 201, 1);
  m_tracker.PlayStarted(0, 200, 2);
  m_tracker.PlayStarted(0, 202, 3);
  MixerStops({5});
  m_tracker.ReportAll();
  EXPECT_EQ(Events(), (std::vector<PlaybackEndEntry>{{200, 2, 1}, {202, 3, 1}, {201, 1, 1}}));
}

TEST_F(KXALPlaybackTracker, TheContextsStoppedListFeedsTheTracker) {
  ALCcontext* context = kxalcCreateContext(nullptr, nullptr);
  kxalcMakeContextCurrent(context);
  uint32_t ids[2] = {};
  kxalGenSources(2, ids);
  m_tracker.SetVoiceSources({int32_t(ids[0]), int32_t(ids[1])});
  m_tracker.PlayStarted(1, 300, 4);
  kxalSourcePlay(ids[1]);
  kxalSourceStop(ids[1]);
  kxalSourceStop(ids[0]); // never played: no stop, no entry
  MixerStops(context->stoppedIds);
  EXPECT_EQ(Events(), (std::vector<PlaybackEndEntry>{{300, 4, 0}}));
}
