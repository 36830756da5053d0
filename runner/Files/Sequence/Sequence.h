// Sequences, first form: what a sprite's frame timing needs. A sequence holds a list
// of tracks; a track has a type code, the keyframe store of its kind (none for group
// and clip-mask tracks), and may be linked to another track whose keyframes it then
// uses. Keyframes carry a start position and a length in frames of the sequence. The
// script-visible classes grow from these records. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

enum SequenceTrackType : int32_t {
  TRACK_TYPE_GRAPHIC = 1,
  TRACK_TYPE_AUDIO = 2,
  TRACK_TYPE_REAL = 3,
  TRACK_TYPE_COLOUR = 4,
  TRACK_TYPE_BOOL = 5,
  TRACK_TYPE_STRING = 6,
  TRACK_TYPE_SEQUENCE = 7,
  TRACK_TYPE_CLIP_MASK = 8,
  TRACK_TYPE_CLIP_MASK_MASK = 9,
  TRACK_TYPE_CLIP_MASK_SUBJECT = 10,
  TRACK_TYPE_GROUP = 11,
  TRACK_TYPE_SPRITE_FRAMES = 13,
  TRACK_TYPE_INSTANCE = 14,
  TRACK_TYPE_TEXT = 17,
  TRACK_TYPE_PARTICLE = 18,
  TRACK_TYPE_AUDIO_EFFECT = 19,
};

struct SequenceKeyframe {
  float key;    // start on the sequence's time line, in frames
  float length; // in frames
};

// The keyframes of one track, in time order.
class CKeyFrameStore {
public:
  int32_t Count() const { return int32_t(m_keyframes.size()); }
  void AddKeyframe(float key, float length) { m_keyframes.push_back(SequenceKeyframe{key, length}); }

  std::vector<SequenceKeyframe> m_keyframes;
};

class CSequenceBaseTrack {
public:
  // Tracks of a kind that holds keyframes get an empty store.
  explicit CSequenceBaseTrack(int32_t type);
  virtual ~CSequenceBaseTrack();
  CSequenceBaseTrack(const CSequenceBaseTrack&) = delete;
  CSequenceBaseTrack& operator=(const CSequenceBaseTrack&) = delete;

  // The number of keyframes of the store at the end of the track's link chain; 0
  // without a track or a store.
  static int32_t GetKeyframeCount(const CSequenceBaseTrack* track);

  int32_t m_type;
  CKeyFrameStore* m_keyframeStore = nullptr;   // owned
  CSequenceBaseTrack* m_linkedTrack = nullptr; // target of the track's link tag; not owned
  CSequenceBaseTrack* m_next = nullptr;        // next sibling in the owner's list
};

// The track a link points to, null when it has none.
CSequenceBaseTrack* Track_GetLinkedTrack(const CSequenceBaseTrack* track);
// The keyframe store at the end of the link chain (null for tracks without one). A
// chain that runs back into itself ends where it would repeat.
CKeyFrameStore* Track_GetKeyframeStore(const CSequenceBaseTrack* track);

class CSequence {
public:
  CSequence() = default;
  ~CSequence();
  CSequence(const CSequence&) = delete;
  CSequence& operator=(const CSequence&) = delete;

  // Appends a track (the sequence owns its tracks).
  void AddTrack(CSequenceBaseTrack* track);
  CSequenceBaseTrack* FirstTrack() const { return m_firstTrack; }

  float m_playbackSpeed = 30.0f;
  int32_t m_playbackSpeedType = 0; // 0 frames per second, 1 frames per game step
  float m_length = 0.0f;

private:
  CSequenceBaseTrack* m_firstTrack = nullptr;
  CSequenceBaseTrack* m_lastTrack = nullptr;
};
