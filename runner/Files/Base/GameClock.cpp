// The game clock's rate, reset and tick. A fixed step is one frame period in whole
// microseconds, kept within a range that no sum of ticks can overflow.
#include "Base/GameClock.h"

#include <cmath>

#include "Base/Timing.h"

namespace {

// About eleven and a half days: a rate below one frame in that long steps by this much,
// so that the division can neither overflow an int64 nor step by nothing.
constexpr double kLongestStep = 1e12;

int64_t FixedStep(double rate) {
  double step = std::trunc(1000000.0 / rate);
  if (!(step < kLongestStep)) step = kLongestStep;
  return int64_t(step);
}

} // namespace

GameClock g_GameClock;

GameClock::GameClock() { Reset(); }

double GameClock::GetFPS() const {
  double rate = m_rate.load();
  if (rate > 0.0 && m_fixedStepping.load()) return rate;
  int64_t delta = m_delta.load();
  if (delta > 0) return 1000000.0 / double(delta);
  return 30.0;
}

void GameClock::SetFPS(double rate) {
  m_rate.store(rate);
  Reset();
}

void GameClock::Reset() {
  m_accumulated.store(0);
  m_lastTick.store(m_rate.load() > 0.0 ? Timing_Time() : 0);
  m_delta.store(0);
  m_paused = false;
}

void GameClock::Tick() {
  double rate = m_rate.load();
  int64_t last = m_lastTick.load();
  int64_t now = rate > 0.0 && m_fixedStepping.load() ? last + FixedStep(rate) : Timing_Time();
  int64_t delta = now - last;
  m_delta.store(delta);
  if (!m_paused) m_accumulated.fetch_add(delta);
  m_lastTick.store(now);
}

void GameClock::ResetState() {
  m_rate.store(0.0);
  m_fixedStepping.store(true);
  Reset();
  m_frameStart.store(0);
  m_lastPresentTime.store(-1);
  m_pacesFrames.store(true);
}
