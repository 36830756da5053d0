// Backgrounds: the tile sets that tilemaps cut into tiles, and their table. Game-data
// records come from the BGND chunk; their image entry points into the loaded image and
// their tile frames are copied out after the whole table was checked against the chunk.
// A tile of index s sits at column s mod columns, row s div columns, each cell being
// 2 x border + tile size wide and high, the tile itself inside the border.
#pragma once

#include <cstdint>
#include <vector>

struct GameDataChunk;
struct TexturePageEntry;

// A tile set: its image, tile geometry, the animation frames of each tile (tile_count x
// frame_count tile images, image 0 = empty), the time one animation frame shows, its
// sprite and the sprite whose collision masks hold the tile images.
class CBackground {
public:
  int32_t m_width = 0; // of the image
  int32_t m_height = 0;
  bool m_transparent = false;
  bool m_smooth = false;
  bool m_preload = false;
  const TexturePageEntry* m_frame = nullptr; // in the game data; null = none
  int32_t m_tileWidth = 0;
  int32_t m_tileHeight = 0;
  int32_t m_tileHorizontalSeparator = 0;
  int32_t m_tileVerticalSeparator = 0;
  int32_t m_tileBorderX = 0;
  int32_t m_tileBorderY = 0;
  int32_t m_tileColumns = 0; // 0: as many as the image holds
  int32_t m_tileCount = 0;
  int32_t m_frameCount = 1;
  std::vector<int32_t> m_frames;
  int32_t m_maskSprite = -1; // the default collision-mask sprite
  int32_t m_spriteIndex = -1;
  int64_t m_frameLength = 0; // microseconds; 0 or less: not animated

  // The image's cell size (in 64 bits: the fields come from the data) and where tile s
  // starts in it, past its border; columns come from the record, else from imageWidth.
  int64_t CellStrideX() const { return 2 * int64_t(m_tileBorderX) + m_tileWidth; }
  int64_t CellStrideY() const { return 2 * int64_t(m_tileBorderY) + m_tileHeight; }
  int32_t Columns(int32_t imageWidth) const {
    if (m_tileColumns > 0) return m_tileColumns;
    return CellStrideX() > 0 ? int32_t(imageWidth / CellStrideX()) : 0;
  }
  double TileLeft(int32_t s, int32_t columns) const {
    return double(s % columns * CellStrideX() + m_tileBorderX);
  }
  double TileTop(int32_t s, int32_t columns) const {
    return double(s / columns * CellStrideY() + m_tileBorderY);
  }
};

// The table. Background_Add takes ownership and returns the index.
int32_t Background_Add(CBackground* tileset, const char* name = "");
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
bool Background_Delete(int32_t index);
// The lowest used index named exactly so; -1 when none.
int32_t Background_Find(const char* name);
const char* Background_GetName(int32_t index); // "<undefined>" for no background
void Background_ListIndices(std::vector<int32_t>* out);
int32_t Background_GetGameDataCount();
// Deletes every background; the table is empty afterwards.
void Background_Free();

// The BGND chunk: refused (with the reader's error reported, table empty) when a record,
// its image entry or its tile frames do not lie inside the chunk and image.
bool Background_Load(const GameDataChunk& chunk);
