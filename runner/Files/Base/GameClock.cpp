// The game clock's speed rule.
#include "Base/GameClock.h"

GameClock g_GameClock;

double GameClock::GetFPS() const {
  if (m_fixedSpeed > 0.0) return m_fixedSpeed;
  if (m_framePeriod < 1) return 30.0;
  return 1e6 / double(m_framePeriod);
}
