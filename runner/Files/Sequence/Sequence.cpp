// Sequence tracks and their keyframe stores (first form).
#include "Sequence/Sequence.h"

namespace {

bool HoldsKeyframes(int32_t type) {
  switch (type) {
  case TRACK_TYPE_CLIP_MASK:
  case TRACK_TYPE_CLIP_MASK_MASK:
  case TRACK_TYPE_CLIP_MASK_SUBJECT:
  case TRACK_TYPE_GROUP:
  case 0:
    return false;
  default:
    return true;
  }
}

} // namespace

CSequenceBaseTrack::CSequenceBaseTrack(int32_t type) : m_type(type) {
  if (HoldsKeyframes(type)) m_keyframeStore = new CKeyFrameStore();
}

CSequenceBaseTrack::~CSequenceBaseTrack() { delete m_keyframeStore; }

CSequenceBaseTrack* Track_GetLinkedTrack(const CSequenceBaseTrack* track) {
  return track ? track->m_linkedTrack : nullptr;
}

CKeyFrameStore* Track_GetKeyframeStore(const CSequenceBaseTrack* track) {
  if (!track) return nullptr;
  // The fast walker catches the slow one only on a chain that loops, which would
  // otherwise never end.
  const CSequenceBaseTrack* fast = track;
  while (const CSequenceBaseTrack* next = Track_GetLinkedTrack(track)) {
    track = next;
    fast = Track_GetLinkedTrack(Track_GetLinkedTrack(fast));
    if (fast == track) break;
  }
  return track->m_keyframeStore;
}

int32_t CSequenceBaseTrack::GetKeyframeCount(const CSequenceBaseTrack* track) {
  CKeyFrameStore* store = Track_GetKeyframeStore(track);
  return store ? store->Count() : 0;
}

CSequence::~CSequence() {
  for (CSequenceBaseTrack* track = m_firstTrack; track;) {
    CSequenceBaseTrack* next = track->m_next;
    delete track;
    track = next;
  }
}

void CSequence::AddTrack(CSequenceBaseTrack* track) {
  if (!track) return;
  track->m_next = nullptr;
  if (m_lastTrack)
    m_lastTrack->m_next = track;
  else
    m_firstTrack = track;
  m_lastTrack = track;
}
