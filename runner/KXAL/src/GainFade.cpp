// FadeList is used only on the thread that calls the library.
#include "KXAL/src/GainFade.h"

#include <algorithm>

#include "KXAL/src/Audio_MixClock.h"

namespace {

struct FadeNode {
  GainFade* fade;
  FadeNode* next;
};

FadeNode* g_head = nullptr;

// Unlinks and frees each node the predicate picks.
template <typename Pick> void RemoveNodes(Pick pick) {
  for (FadeNode** link = &g_head; *link;) {
    FadeNode* node = *link;
    if (pick(node)) {
      *link = node->next;
      delete node;
    } else {
      link = &node->next;
    }
  }
}

} // namespace

void GainFade::Init(float value) {
  m_current = m_start = m_target = value;
  m_change = 0.0f;
  m_startTime = m_endTime = 0;
  m_inverseDuration = 0.0f;
}

void GainFade::SetTarget(float target, int64_t milliseconds) {
  FadeList_Remove(this);
  m_target = target;
  if (milliseconds > 0) {
    m_start = m_current;
    m_change = m_target - m_start;
    m_startTime = MixClock_Now();
    m_endTime = m_startTime + milliseconds * 1000000;
    m_inverseDuration = 1.0f / float(milliseconds * 1000000);
    g_head = new FadeNode{this, g_head};
  } else {
    m_current = m_target;
    m_endTime = MixClock_Now();
  }
}

bool GainFade::Update() {
  const int64_t now = MixClock_Now();
  if (now >= m_endTime) {
    m_current = m_target;
    return false;
  }
  const float t = std::clamp(float(now - m_startTime) * m_inverseDuration, 0.0f, 1.0f);
  m_current = t * m_change + m_start;
  return true;
}

void FadeList_Remove(const GainFade* fade) {
  RemoveNodes([fade](FadeNode* node) { return node->fade == fade; });
}

void FadeList_Update() {
  RemoveNodes([](FadeNode* node) { return !node->fade->Update(); });
}

int32_t FadeList_Count(const GainFade* fade) {
  int32_t count = 0;
  for (FadeNode* node = g_head; node; node = node->next) count += node->fade == fade;
  return count;
}

int32_t FadeList_Size() {
  int32_t count = 0;
  for (FadeNode* node = g_head; node; node = node->next) ++count;
  return count;
}

void FadeList_ResetState() {
  RemoveNodes([](FadeNode*) { return true; });
}
