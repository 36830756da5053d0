// A gain that jumps to a target or moves to it linearly over milliseconds of the
// library clock. A running fade has exactly one node on FadeList, which the tick
// advances; the list never owns a fade, so an owner unlinks its fade before it goes.
#pragma once

#include <cstdint>

class GainFade {
public:
  GainFade() { Init(1.0f); }
  explicit GainFade(float value) { Init(value); }

  void Init(float value);
  // Over 0 ms or less the value is there at once and the fade is idle; otherwise it
  // starts from the current value (as the last Update left it) and joins FadeList.
  void SetTarget(float target, int64_t milliseconds);
  // False once the end time is reached (the value is then the target).
  bool Update();
  float Current() const { return m_current; }
  float Target() const { return m_target; }

private:
  float m_current;
  float m_start;
  float m_target;
  float m_change;
  int64_t m_startTime;
  int64_t m_endTime;
  float m_inverseDuration;
};

// Unlinks and frees every FadeList node of the fade (its owner is going).
void FadeList_Remove(const GainFade* fade);
// The tick step: updates every running fade and drops the finished ones.
void FadeList_Update();
// Nodes pointing to the fade (0 or 1 while the rules hold).
int32_t FadeList_Count(const GainFade* fade);
int32_t FadeList_Size();

void FadeList_ResetState();
