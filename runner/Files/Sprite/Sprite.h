// Sprite assets, first form: the sprite record with the fields instances read
// (frames, size, origin, bounding box, collision kind, kind, nine-slice settings,
// playback speed and the sequence that times its frames) and the sprite table by
// index. Slots are added at the end and never removed; a deleted sprite leaves an
// empty slot. The table owns its sprites and their names. Main thread only.
#pragma once

#include <cstdint>

class CSequence;
class CSprite;

enum SpriteKind : int32_t {
  SPRITE_KIND_BITMAP = 0,
  SPRITE_KIND_SWF = 1,
  SPRITE_KIND_SKELETAL = 2,
  SPRITE_KIND_SVG = 3,
};

enum SpriteCollisionKind : int32_t {
  SPRITE_COLLISION_RECTANGLE = 0,
  SPRITE_COLLISION_PRECISE = 1,
  SPRITE_COLLISION_ROTATED_RECTANGLE = 2,
  SPRITE_COLLISION_SKELETON = 3,
};

// A rectangle in pixels (left <= right, top <= bottom unless said otherwise).
struct SpriteRect {
  float left, top, right, bottom;
};

// Nine-slice settings: drawn scaled, the sprite's borders keep their size and the
// middle stretches.
class CNineSliceData {
public:
  bool m_enabled = false;
};

// Where an instance puts a sprite's frame for a per-pixel test: the frame (wrapped into
// the sprite's frames), the instance's bounding box, position, scales and angle.
struct SpritePose {
  int32_t frame;
  SpriteRect box;
  float x, y;
  float xscale, yscale;
  float angle; // degrees, counter-clockwise
};

class CSprite {
public:
  CSprite() = default;
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Whether nine-slice settings are attached and enabled.
  bool NineSliceEnabled() const { return m_nineSlice && m_nineSlice->m_enabled; }
  // The rectangle, relative to the origin, that the sprite covers drawn with
  // nine-slice scaling at these scales: the whole frame stretched by the scales
  // (normalised, so a negative scale still gives left <= right).
  SpriteRect GetNineSliceRect(float xscale, float yscale) const;
  // The collision box relative to the origin, scaled (unrotated): the box's pixels
  // each cover a whole unit, so the right and bottom edges lie one past the last
  // pixel before scaling.
  SpriteRect GetScaledBoxRect(float xscale, float yscale) const;
  // The unrotated rectangle an instance's rotated box and rotated bounds turn: the
  // nine-slice rectangle when nine-slice is enabled, else the scaled collision box.
  SpriteRect GetCollisionRect(float xscale, float yscale) const {
    return NineSliceEnabled() ? GetNineSliceRect(xscale, yscale) : GetScaledBoxRect(xscale, yscale);
  }

  // Appends a collision mask: width x height bytes, row by row, non-zero where the
  // pixel collides. Made in code or by the loader; the sprite owns its copy.
  void AddMask(const uint8_t* pixels);
  // The mask of a frame (wrapped into the frame count; one shared mask serves every
  // frame); null without masks.
  static const uint8_t* GetMaskData(const CSprite* sprite, int32_t frame);

  // Per-pixel tests: whether a set mask pixel of the posed frame meets the shape. A
  // sprite without masks collides over its bounding box. integerForm (the
  // collision-compatibility option) takes the coordinates as whole pixels, each
  // standing for the pixel it names; otherwise coordinates are positions.
  static bool CollisionInstance(const CSprite* sprite, const SpritePose& pose, const CSprite* other,
                                const SpritePose& otherPose);
  static bool CollisionPoint(const CSprite* sprite, const SpritePose& pose, float px, float py,
                             bool integerForm);
  static bool CollisionRectangle(const CSprite* sprite, const SpritePose& pose, float x1, float y1, float x2,
                                 float y2, bool integerForm);
  static bool CollisionLine(const CSprite* sprite, const SpritePose& pose, float x1, float y1, float x2,
                            float y2, bool integerForm);
  // The ellipse inscribed in the whole-pixel rectangle (x1, y1)-(x2, y2).
  static bool CollisionEllipse(const CSprite* sprite, const SpritePose& pose, int32_t x1, int32_t y1,
                               int32_t x2, int32_t y2);

  int32_t m_kind = SPRITE_KIND_BITMAP;
  int32_t m_frameCount = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
  // Bounding box in frame pixels, inclusive.
  float m_bboxLeft = 0.0f;
  float m_bboxTop = 0.0f;
  float m_bboxRight = 0.0f;
  float m_bboxBottom = 0.0f;
  int32_t m_collisionKind = SPRITE_COLLISION_RECTANGLE;
  float m_playbackSpeed = 30.0f;
  int32_t m_playbackSpeedType = 0;       // 0 frames per second, 1 frames per game step
  CNineSliceData* m_nineSlice = nullptr; // owned
  CSequence* m_sequence = nullptr;       // times the frames when set; owned by its table
  int32_t m_index = -1;
  const char* m_name = nullptr; // the table's copy
  int32_t m_maskCount = 0;
  uint8_t** m_masks = nullptr; // owned, m_maskCount of m_maskWidth x m_maskHeight bytes
  int32_t m_maskWidth = 0;     // the frame size when the first mask was added
  int32_t m_maskHeight = 0;
};

// Destroys every sprite and empties the table.
void Sprite_Init();
// Appends an empty sprite; without a name it is called "__newsprite" followed by
// its index. Returns the index.
int32_t Sprite_AddEmpty(const char* name);
// The sprite of an index: null out of range or for an empty slot.
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
// The sprite's name; "<undefined>" out of range or for an empty slot.
const char* Sprite_GetName(int32_t index);
// The index of the sprite named exactly so; -1 when none.
int32_t Sprite_FindByName(const char* name);
// Destroys a sprite and empties its slot; false out of range or for an empty slot.
bool Sprite_Delete(int32_t index);
// The number of slots, empty ones included.
int32_t Sprite_Count();
// Game end: destroys every sprite and frees the table.
void Sprite_Free();
