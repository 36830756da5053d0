// Textured quad drawing: a texture slot (the Texture routines) or a texture-page entry
// (the TPE routines) turned into quads in the vertex batch, six vertices of format 24
// (u, v, colour, x, y, z) per quad in the order top-left, top-right, bottom-right,
// bottom-right, bottom-left, top-left; corner colours 0 top-left, 1 top-right, 2
// bottom-right, 3 bottom-left; z the drawing depth. No clipping and no state changes
// of their own. Each returns false when there is nothing to draw with. Main thread.
#pragma once

#include <cstdint>

struct GRTexture;
struct TexturePageEntry;

// Angles are radians, counter-clockwise on screen; colours 0xBBGGRR with alpha 0..1.
bool Graphics_DrawTexture(int32_t index, float xorig, float yorig, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha);
bool Graphics_DrawTPE(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                      float yscale, float angle, uint32_t colour, float alpha);
bool Graphics_DrawTexturePart(int32_t index, float left, float top, float width, float height, float x,
                              float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool Graphics_DrawTPEPart(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool Graphics_DrawTextureGeneral(int32_t index, float left, float top, float width, float height, float x,
                                 float y, float xscale, float yscale, float angle, uint32_t colour0,
                                 uint32_t colour1, uint32_t colour2, uint32_t colour3, float alpha);
bool Graphics_DrawTPEGeneral(TexturePageEntry* entry, float left, float top, float width, float height,
                             float x, float y, float xscale, float yscale, float angle, uint32_t colour0,
                             uint32_t colour1, uint32_t colour2, uint32_t colour3, float alpha);
// Corners top-left, top-right, bottom-right, bottom-left; the entry's crop is not applied.
bool Graphics_DrawTPEPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha);
// White at the draw alpha, unscaled, top-left at (x, y).
bool Graphics_DrawTextureSimple(int32_t index, float x, float y);
bool Graphics_DrawTPESimple(TexturePageEntry* entry, float x, float y);
// One triangle fan per tile over the area (left, top, width, height).
bool Graphics_DrawTextureTiled(int32_t index, float xorig, float yorig, float x, float y, float xscale,
                               float yscale, bool tileX, bool tileY, float areaLeft, float areaTop,
                               float areaWidth, float areaHeight, uint32_t colour, float alpha);
// One quad per tile over the current view (the origin and area are not used).
bool Graphics_DrawTPETiled(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, bool tileX, bool tileY, float areaLeft, float areaTop,
                           float areaWidth, float areaHeight, uint32_t colour, float alpha);

// Corners in quad order: top-left, top-right, bottom-right, bottom-left.
struct QuadCorners {
  float x[4], y[4];
};
// Six vertices of one quad for the GPU texture.
void Graphics_EmitQuad(GRTexture* texture, const QuadCorners& corners, float u0, float v0, float u1, float v1,
                       const uint32_t colours[4]);

// More tiles than this in one tiled draw are refused with a message: tiles that small
// cover no pixel each, and drawing billions of them never ends.
constexpr int64_t kMaxTiledQuads = int64_t(1) << 22;
