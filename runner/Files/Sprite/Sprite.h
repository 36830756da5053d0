// Sprite assets: the sprite record (frames as texture-page entries or textures, size,
// origin, bounding box, collision data, kind, nine-slice settings, playback speed and
// the sequence that times its frames), the sprite table by index with its name map,
// the SPRT reader and the draw operations. Slots are added at the end and never
// removed; a deleted sprite leaves an empty slot. The table owns its sprites and their
// names; every used slot's sprite has its slot as index and the slot's name. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct GameDataChunk;
struct RValue;
class DataReader;
struct TexturePageEntry;
class CBitmap32;
class CInstance;
class CSequence;
class CSkeletonSprite;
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

// One collision mask: bits packed most significant first, (W + 7) / 8 bytes per box
// row, rows from the box top down.
struct MaskEntry {
  int32_t size;
  uint8_t* bits;
};

// The drawing cache of a tiled nine-slice: the triangles built for one key (target
// size, frame, sprite), positions relative to the sprite's top-left corner.
struct NineSliceMesh {
  bool dirty = true;
  float width = 0.0f, height = 0.0f;
  int32_t spriteIndex = -1, frame = -1;
  float originX = 0.0f, originY = 0.0f; // the scaled origin
  int32_t capacity = 0, count = 0;
  float* positions = nullptr; // x, y per vertex (memory manager)
  float* uvs = nullptr;       // u, v per vertex

  void AddVertex(float x, float y, float u, float v);
};

// Nine-slice settings: drawn at another size, the frame is cut along four guides into
// corners that keep their size, edges that follow one direction and a centre that
// follows both; each edge and the centre stretch, repeat, mirror, show once or hide.
class CNineSliceData {
public:
  CNineSliceData() = default;
  ~CNineSliceData();
  CNineSliceData(const CNineSliceData&) = delete;
  CNineSliceData& operator=(const CNineSliceData&) = delete;

  int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  bool m_enabled = false;
  // Left, top, right and bottom edges and the centre: 0 stretch, 1 repeat, 2 mirror,
  // 3 one copy, 4 hidden; any other value draws as 3.
  int32_t m_tileModes[5] = {};
  NineSliceMesh m_mesh;

  // Script access to "left", "top", "right", "bottom", "enabled" and "tilemode": index
  // is the access's array index (INT32_MIN for none). Misuse raises the runtime's
  // error; an unknown name is false and changes nothing. Changes of the guides or tile
  // modes mark the mesh dirty.
  bool GetProperty(const char* name, int32_t index, RValue* out) const;
  bool SetProperty(const char* name, const RValue* value, int32_t index);

  // Draws the frame at target size (width, height; negative flips) at (x, y).
  void Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha,
            int32_t frame, CSprite* sprite, bool ignoreOrigin);
  void BuildMesh(float width, float height, int32_t frame, const CSprite* sprite);
  void DrawCachedMesh(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                      bool ignoreOrigin);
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
  CSprite();
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Releases everything the sprite holds and returns it to the empty bitmap state
  // (1 x 1, no frames); playback speed, file masks, cull radius and the texture format
  // are kept.
  void Clear();
  // Fills the sprite from its SPRT record at recordOffset of the reader's image. False
  // with the reader's failure set when the record is damaged.
  bool LoadFromChunk(DataReader& reader, uint32_t recordOffset);
  // (Re)makes one texture per frame from m_bitmaps: their bytes as they are in the
  // sprite's texture format (rawData), else as 32-bit RGBA. Nothing for frames the
  // sprite does not own.
  void CreateTextures(bool rawData, bool fromDDS);
  // (Re)makes owned page entries of the whole bitmaps on their textures; nothing for
  // frames the sprite does not own.
  void BuildFrameEntries();
  // Unloads every texture of m_textures (each becomes -1).
  void UnloadTextures();
  void FreeRuntimeMasks();
  // The frame's entry (bitmap and skeletal sprites with frames; the frame wrapped into
  // the frame count), or its texture index when the frames are whole textures; -1 for
  // vector sprites, sprites without frames and skeletal frames past the entry list.
  intptr_t GetTexturePageEntry(int32_t frame) const;
  // {left, top, right, bottom} of the frame's stored image; zeros outside the frames.
  void GetFrameBounds(int32_t frame, float out[4]) const;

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

  // Appends a run-time collision mask built from a frame-sized image of bytes (row by
  // row, non-zero where the pixel collides), packed to bits over the current box.
  void AddMask(const uint8_t* pixels);
  // The mask bits of a frame (negative frames wrap to the end): the run-time masks
  // when built, else the game data's; one shared mask serves every frame without
  // separate masks. Null without masks.
  static const uint8_t* GetMaskData(const CSprite* sprite, int32_t frame);
  // Mask bytes for the current box: (W + 7) / 8 per row times H rows, 64 bits; 0 for
  // an empty box.
  uint64_t MaskByteSize() const;
  // The mask bit of image pixel (x, y); false outside the box.
  bool MaskBitAt(int32_t x, int32_t y, const uint8_t* bits) const;
  // Mask generation (the worker behind sprite_collision_mask for bitmap sprites).
  // tolerance is shifted into the alpha byte's place (tolerance << 24).
  void GenerateMasks(bool separate, int32_t bboxMode, const SpriteRect& box, int32_t maskKind,
                     uint32_t tolerance);
  // Fills one mask entry from a frame image, then ORs first into it when given.
  void BuildMask(const MaskEntry* first, MaskEntry* entry, const CBitmap32* frameBitmap, int32_t maskKind,
                 uint32_t threshold);
  // Recomputes the cull radius and (unless manual) the box from the mode and kind.
  void ComputeBoundingBox();

  // Run-time editing. Masks are laid out over the box they were built for, so a box
  // change rebuilds them; a sprite whose masks cannot be rebuilt (the game data's, or
  // frames it keeps no bitmaps of) keeps its box and reports it.
  // The manual box (manual mode only); a change rebuilds the run-time masks.
  void SetBoundingBox(float left, float top, float right, float bottom);
  // Mode 0..2 other than the present one: taken, and the box recomputed.
  void SetBoundingBoxMode(int32_t mode);
  // Frees the run-time masks and, for a precise, transparent bitmap sprite keeping a
  // bitmap of every frame in frames it owns, builds one from each frame's alpha.
  void BuildRuntimeMasks();
  // A frame read back from its texture page as a new bitmap of the whole frame (its
  // entry's margins transparent); null for another kind, a frame outside the frames or
  // a page that is not on the GPU. A page of another format than 8-bit RGBA raises the
  // runtime's error.
  CBitmap32* GenerateBitmapDataForFrame(int32_t frame) const;
  // Reads every frame back into the sprite's bitmaps; false at the first frame that
  // cannot be read (the frames read so far stay).
  bool GenerateBitmaps();
  // Becomes a copy of a bitmap sprite (nothing for another kind): its settings, frame
  // bitmaps, textures and entries (the game data's entries shared), nine-slice
  // settings and masks rebuilt; not its sequence, playback speed or game-data masks.
  void CopyFrom(const CSprite* source);
  // Appends the source's frames, fitted to this sprite's size. The game data's sprites
  // refuse with the runtime's error; a source without frames changes nothing.
  void Merge(const CSprite* source);
  // Each frame's alpha from the source's frame of the same index (modulo its frames).
  // Sprites sharing the game data's entries refuse with the runtime's error.
  void SetAlphaFromSprite(const CSprite* source);
  void ComputeBoundingRadius();
  // The box relative to the instance position before rotation, nine-slice aware;
  // right and bottom are reduced by 1 under the integer collision option.
  SpriteRect GetScaledBoundingBox(float xscale, float yscale) const;

  // Precise tests. A pose gives the frame, the instance's box in room coordinates, its
  // position, scales and angle. The integer forms take rounded positions and sample
  // whole pixels with inclusive edges; the exact forms sample pixel centres.
  bool MaskPointTest(float x, float y, const uint8_t* bits, float xscale, float yscale, bool floorFlag) const;
  bool CollidePointInteger(const SpritePose& pose, float px, float py) const;
  bool CollidePoint(const SpritePose& pose, float px, float py) const;
  bool CollideLineInteger(const SpritePose& pose, float x1, float y1, float x2, float y2) const;
  bool CollideLine(const SpritePose& pose, float x1, float y1, float x2, float y2) const;
  bool CollideRectInteger(const SpritePose& pose, float left, float top, float right, float bottom) const;
  bool CollideRect(const SpritePose& pose, float left, float top, float right, float bottom) const;
  bool CollideEllipse(const SpritePose& pose, float left, float top, float right, float bottom) const;
  bool CollideMasksInteger(const SpritePose& pose, const CSprite* other, const SpritePose& otherPose) const;
  bool CollideMasks(const SpritePose& pose, const CSprite* other, const SpritePose& otherPose) const;

  // Drawing (frames are sub-images, wrapped into the frame count after flooring; a
  // frame that is not finite draws frame 0; angles in degrees; colours 0xBBGGRR).
  void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
            float alpha);
  void DrawForInstance(CInstance* instance);
  void DrawSimple(float frame, float x, float y);
  void DrawSimpleForInstance(CInstance* instance);
  void DrawGeneral(float frame, float left, float top, float width, float height, float x, float y,
                   float xscale, float yscale, float angle, uint32_t colour0, uint32_t colour1, uint32_t colour2,
                   uint32_t colour3, float alpha);
  void DrawPart(float frame, float left, float top, float width, float height, float x, float y, float xscale,
                float yscale, uint32_t colour, float alpha);
  void DrawPos(float frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
               uint32_t colour, float alpha);
  void DrawStretched(float frame, float x, float y, float width, float height, uint32_t colour, float alpha);
  void DrawTiled(float frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float left,
                 float top, float width, float height, uint32_t colour, float alpha);
  // Vector drawing is not built yet: named hooks that draw nothing.
  void DrawSwf(int32_t frame, float originX, float originY, float x, float y, float xscale, float yscale,
               float angle, uint32_t colour, float alpha);
  void DrawSvg(int32_t frame, float originX, float originY, float x, float y, float xscale, float yscale,
               float angle, uint32_t colour, float alpha);
  void DrawSwfTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                    float left, float top, float width, float height, uint32_t colour, float alpha);
  void DrawSvgTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                    float left, float top, float width, float height, uint32_t colour, float alpha);

  // The frame's index into the frames: floor(frame) modulo the frame count (0 for a
  // frame that is not finite). The frame count must be above 0.
  int32_t WrapFrame(float frame) const;

  int32_t m_kind = SPRITE_KIND_BITMAP;
  int32_t m_frameCount = 0;
  int32_t m_width = 1;
  int32_t m_height = 1;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
  // Bounding box in frame pixels, inclusive.
  float m_bboxLeft = 0.0f;
  float m_bboxTop = 0.0f;
  float m_bboxRight = 0.0f;
  float m_bboxBottom = 0.0f;
  int32_t m_bboxMode = 0; // 0 automatic, 1 full image, 2 manual
  int32_t m_collisionKind = SPRITE_COLLISION_PRECISE;
  // The largest distance from the origin to a frame corner, rounded up.
  int32_t m_cullRadius = 0;
  float m_playbackSpeed = 30.0f;
  int32_t m_playbackSpeedType = 0;       // 0 frames per second, 1 frames per game step
  CNineSliceData* m_nineSlice = nullptr; // owned
  CSequence* m_sequence = nullptr;       // times the frames when set; owned by its table
  CSkeletonSprite* m_skeleton = nullptr; // skeletal sprites; none until skeletons are read
  int32_t m_index = 0;
  const char* m_name = nullptr; // the table's copy

  // Frames: page entries (into the game data, or owned), else whole textures.
  TexturePageEntry** m_frames = nullptr;
  int32_t m_frameEntryCount = 0; // entries in m_frames
  int32_t m_ownedFrameCount = 0; // of them allocated by the sprite (m_ownsFrames)
  int32_t* m_textures = nullptr; // texture index per frame, -1 for none
  int32_t m_textureCount = 0;
  CBitmap32** m_bitmaps = nullptr; // frame images of sprites made at run time
  int32_t m_bitmapCount = 0;
  int32_t m_textureFormat = 0;

  // The game data's collision masks (bits packed per box row), read in place.
  const uint8_t* m_fileMasks = nullptr;
  int32_t m_fileMaskCount = 0;
  // Masks generated at run time or in code, one entry per frame, same layout.
  MaskEntry* m_runtimeMasks = nullptr; // owned with their bits
  int32_t m_runtimeMaskCount = 0;
  bool m_runtimeMasksBuilt = false;

  bool m_fromGameData = false;
  bool m_transparent = true;
  bool m_smooth = false;
  bool m_preload = true;
  bool m_separateMasks = true;
  bool m_ownsFrames = false;
};

// The instance whose own sprite is being drawn, or null: skeletal sprites drawn while
// it is set pose from that instance's animation state.
extern CInstance* g_DrawingInstance;

// Destroys every sprite and empties the table and its name map.
void Sprite_Init();
// Reads the SPRT chunk into the table (after Sprite_Init). False after a report.
bool Sprite_Load(const GameDataChunk& chunk);
// Once the device exists: textures and entries for every sprite made from bitmaps.
void Sprite_InitTextures();
// The number of slots the game data defined.
int32_t Sprite_GameDataCount();
// The sprite the game data made for a slot (null out of range or for a hole).
CSprite* Sprite_GameDataSprite(int32_t index);
// The number of used slots, and their indices in ascending order appended to out.
int32_t Sprite_CountUsed();
void Sprite_ListIndices(std::vector<int32_t>* out);
// The SPRT reader's table writes: the slot count the game data defines (the table
// grows to it), a read sprite into its slot, and the skeletal error text.
void Sprite_SetGameDataCount(int32_t count);
void Sprite_SetSlot(int32_t index, CSprite* sprite, const char* name);
void Sprite_SetSkeletalError(const char* text);
// The last skeletal error text (a skeletal sprite whose skeleton failed sets it).
const char* Sprite_SkeletalError();
// Whether a sphere (centre, radius) may show in the current view: false only when it
// lies wholly outside one plane of the view frustum. With transform, centre and radius
// go through the world matrix first.
bool Graphics_SphereVisible(float x, float y, float z, float radius, bool transform);
// A copy of the sprite at index in a new slot named "__newsprite" followed by its
// index; -1 out of range or for an empty slot.
int32_t Sprite_Duplicate(int32_t index);
// The destination slot (made when empty) becomes a copy of the source; false when
// either index is outside the table or the source slot is empty.
bool Sprite_Assign(int32_t destination, int32_t source);
// Appends an empty sprite; without a name it is called "__newsprite" followed by
// its index. Returns the index.
int32_t Sprite_AddEmpty(const char* name);
// The sprite of a slot inside the table, an empty sprite named as Sprite_AddEmpty
// names it put there first when the slot is empty; null outside the table.
CSprite* Sprite_GetOrMake(int32_t index);
// The sprite of an index: null out of range or for an empty slot.
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
// The sprite's name; "<undefined>" out of range or for an empty slot.
const char* Sprite_GetName(int32_t index);
// The index of the sprite named exactly so; -1 when none. Names of equal hash are told
// apart by their text.
int32_t Sprite_FindByName(const char* name);
// Destroys a sprite and empties its slot; false out of range or for an empty slot.
bool Sprite_Delete(int32_t index);
// The number of slots, empty ones included.
int32_t Sprite_Count();
// Game end: destroys every sprite and frees the table.
void Sprite_Free();
