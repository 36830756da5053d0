// The game clock: the one rate that paces frames and that every per-second setting is
// turned into per-frame steps by. The frame driver ticks it once per frame; with fixed
// stepping and a rate each tick advances it by exactly one frame period, else by the
// real time that passed. Set and ticked on the main thread; every field but the paused
// flag is atomic, so readers on other threads see whole values.
#pragma once

#include <atomic>
#include <cstdint>

class GameClock {
public:
  GameClock();

  // The rate when it is set and stepping is fixed, else the measured rate of the last
  // frame, else 30.
  double GetFPS() const;
  // Stores the rate (0 or less: none) and restarts the clock.
  void SetFPS(double rate);
  // Accumulated time and delta back to 0, paused off; the last tick is now while a
  // rate is set, else 0.
  void Reset();
  void Tick();

  // Whether frames are paced by the rate (a rate with fixed stepping).
  bool FpsSet() const { return m_rate.load() > 0.0 && m_fixedStepping.load(); }
  void SetFixedStepping(bool on) { m_fixedStepping.store(on); }
  bool FixedStepping() const { return m_fixedStepping.load(); }
  void SetPaused(bool paused) { m_paused = paused; }
  int64_t AccumulatedTime() const { return m_accumulated.load(); }
  int64_t LastTick() const { return m_lastTick.load(); }
  int64_t Delta() const { return m_delta.load(); }

  // Where the frame stands, for the collector's per-frame budget: the frame driver marks
  // each frame's start (Timing_Time) and, once shown, how long it took to its present.
  void BeginFrame(int64_t now) { m_frameStart.store(now); }
  int64_t FrameStart() const { return m_frameStart.load(); }
  void SetLastPresentTime(int64_t microseconds) { m_lastPresentTime.store(microseconds); }
  // The previous frame's time from its start to its present; -1 while unknown.
  int64_t LastPresentTime() const { return m_lastPresentTime.load(); }
  // Whether the frame loop waits out the frame period itself (rather than the
  // display's vertical sync doing it).
  bool PacesFrames() const { return m_pacesFrames.load(); }
  void SetPacesFrames(bool paces) { m_pacesFrames.store(paces); }

  // Everything as at start: no rate, fixed stepping on, reset.
  void ResetState();

private:
  std::atomic<int64_t> m_accumulated{0};
  std::atomic<int64_t> m_lastTick{0};
  bool m_paused = false;
  std::atomic<bool> m_fixedStepping{true};
  std::atomic<double> m_rate{0.0};
  std::atomic<int64_t> m_delta{0};

  std::atomic<int64_t> m_frameStart{0};
  std::atomic<int64_t> m_lastPresentTime{-1};
  std::atomic<bool> m_pacesFrames{true};
};

extern GameClock g_GameClock;
