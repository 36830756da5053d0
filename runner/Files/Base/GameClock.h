// The game clock: the game speed and where the current frame stands. The frame
// loop fills it in; the collector reads it to size its per-frame work. Main thread.
#pragma once

#include <cstdint>

class GameClock {
public:
  // The game speed in frames per second: the fixed speed when set, else 1e6 / the
  // frame period; 30 when the period is below 1 microsecond.
  double GetFPS() const;
  // Whether the game has a speed at all (a fixed speed or a frame period); without
  // one the frame loop runs unpaced and counts 60 frames per second.
  bool FpsSet() const { return m_fixedSpeed > 0.0 || m_framePeriod >= 1; }
  void SetFixedSpeed(double fps) { m_fixedSpeed = fps; }
  void SetFramePeriod(int64_t microseconds) { m_framePeriod = microseconds; }

  // The frame loop marks each frame's start (Timing_Time) and, once shown, how long
  // the frame took up to its present.
  void BeginFrame(int64_t now) { m_frameStart = now; }
  int64_t FrameStart() const { return m_frameStart; }
  void SetLastPresentTime(int64_t microseconds) { m_lastPresentTime = microseconds; }
  // The previous frame's time from its start to its present; -1 while unknown.
  int64_t LastPresentTime() const { return m_lastPresentTime; }

  // Whether the frame loop waits out the frame period itself (rather than the
  // display's vertical sync doing it).
  bool PacesFrames() const { return m_pacesFrames; }
  void SetPacesFrames(bool paces) { m_pacesFrames = paces; }

private:
  double m_fixedSpeed = 0.0;
  int64_t m_framePeriod = 0;
  int64_t m_frameStart = 0;
  int64_t m_lastPresentTime = -1;
  bool m_pacesFrames = true;
};

extern GameClock g_GameClock;
