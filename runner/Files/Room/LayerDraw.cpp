// Layer element drawing. Tiles come from the tile set's own image (else its sprite's
// frame 0), tile s at column s mod columns, row s div columns. A tile set whose image
// lies uncropped on a drawable page writes its cells straight into the batch in runs of
// quads; the others draw cell by cell. Every cell is checked against the frame table
// before it is read; sequences and text are skipped until their systems exist.
#include "Room/LayerDraw.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "Graphics/DrawColour.h"
#include "Graphics/DrawFastPaths.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/RenderState.h"
#include "Graphics/Shader.h"
#include "Graphics/Shapes.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "IO/Display.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Particle/ParticleSystem.h"
#include "Room/Camera.h"
#include "Room/EffectsManager.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/TilemapCollision.h"
#include "Sprite/Sprite.h"

namespace {

// trunc(v) held to [lo, hi] (NaN counts as 0), so no float-to-integer conversion
// overflows.
int32_t TruncClamped(double v, int32_t lo, int32_t hi) {
  if (std::isnan(v)) v = 0.0;
  if (v <= double(lo)) return lo;
  if (v >= double(hi)) return hi;
  return int32_t(std::trunc(v));
}

// Where the tiles of an uncropped page image are, in normalised page coordinates.
struct PageTiles {
  GRTexture* texture = nullptr; // null: the tile set takes the cell-by-cell path
  float u0 = 0, v0 = 0;           // tile 0's top-left, past the border
  float uStride = 0, vStride = 0; // from one tile to the next
  float uTile = 0, vTile = 0;     // one tile's size
};

// The batched path's coordinates for a tile set's own image, when the image is stored
// whole (no trimmed border, not scaled on the page) on a page that can be drawn now.
PageTiles PageTilesOf(const CBackground& set) {
  const TexturePageEntry& e = *set.m_frame;
  if (e.targetX != 0 || e.targetY != 0 || e.targetWidth != e.width || e.targetHeight != e.height) return {};
  CTexture* t = Texture_Get(e.texture, false, false, false, true);
  if (!t || !t->texture) return {};
  PageTiles p;
  p.texture = t->texture;
  p.u0 = (float(uint16_t(e.x)) + float(set.m_tileBorderX)) * t->invGPUWidth;
  p.v0 = (float(uint16_t(e.y)) + float(set.m_tileBorderY)) * t->invGPUHeight;
  p.uStride = float(set.CellStrideX()) * t->invGPUWidth;
  p.vStride = float(set.CellStrideY()) * t->invGPUHeight;
  p.uTile = float(set.m_tileWidth) * t->invGPUWidth;
  p.vTile = float(set.m_tileHeight) * t->invGPUHeight;
  return p;
}

// What drawing a tile set needs, resolved once per tilemap; ok is false when the tile
// set cannot place or show a tile (no sprite or frames, a tile size of 0, no column).
struct TileSource {
  CSprite* sprite = nullptr;
  const CBackground* tileset = nullptr;
  int32_t columns = 0;
  bool ok = false;
  PageTiles page;

  // The tile set's own image when it has one, else its sprite's first frame.
  explicit TileSource(const CBackground* set) : tileset(set) {
    if (!set || set->m_tileWidth <= 0 || set->m_tileHeight <= 0 || set->m_frameCount <= 0) return;
    if (!set->m_frame) {
      sprite = Sprite_Get(set->m_spriteIndex);
      if (!sprite || sprite->m_frameCount < 1) return;
    }
    columns = set->Columns(set->m_frame ? set->m_width : sprite->m_width);
    ok = columns > 0;
    if (ok && set->m_frame) page = PageTilesOf(*set);
  }

  // The tile image a masked word shows at a whole frame; 0 (nothing) for an empty cell
  // or any index or frame outside the frame table.
  int32_t Shown(uint32_t word, int64_t frame) const {
    int64_t index = word & kTileIndexMask;
    if (index == 0) return 0;
    int64_t slot = frame + int64_t(tileset->m_frameCount) * index;
    if (slot < 0 || slot >= int64_t(tileset->m_frames.size())) return 0;
    return std::max(tileset->m_frames[size_t(slot)], 0);
  }

  // The batched path: tile image s as six vertices (two triangles) covering the cell
  // whose top-left corner is (x, y). Mirror and flip swap the texture rectangle's edges
  // first, then rotate turns the image a quarter clockwise. colours: the quad's corner
  // words, top-left, top-right, bottom-right, bottom-left.
  void WriteCell(Vertex24* v, int32_t s, uint32_t word, float x, float y, const uint32_t colours[4]) const {
    const PageTiles& p = page;
    float uL = float(s % columns) * p.uStride + p.u0, uR = uL + p.uTile;
    float vT = float(s / columns) * p.vStride + p.v0, vB = vT + p.vTile;
    if (word & kTileMirror) std::swap(uL, uR);
    if (word & kTileFlip) std::swap(vT, vB);
    float right = x + float(tileset->m_tileWidth), bottom = y + float(tileset->m_tileHeight);
    const float xs[4] = {x, right, right, x}, ys[4] = {y, y, bottom, bottom};
    const bool rotate = word & kTileRotate;
    const float us[4] = {uL, rotate ? uL : uR, uR, rotate ? uR : uL};
    const float vs[4] = {rotate ? vB : vT, vT, rotate ? vT : vB, vB};
    static const int32_t kOrder[6] = {0, 1, 3, 3, 1, 2};
    for (int32_t i = 0; i < 6; ++i) {
      int32_t k = kOrder[i];
      v[i] = Vertex24{us[k], vs[k], colours[k], xs[k], ys[k], Graphics_DrawDepth};
    }
  }

  // Tile image s into the cell whose top-left corner is (x, y): mirror and flip turn
  // the image over first, then rotate turns it a quarter clockwise, staying in the cell.
  void DrawCell(int32_t s, uint32_t word, float x, float y, uint32_t colour, float alpha) const {
    const CBackground& t = *tileset;
    float tw = float(t.m_tileWidth), th = float(t.m_tileHeight);
    float left = float(t.TileLeft(s, columns)), top = float(t.TileTop(s, columns));
    bool mirror = word & kTileMirror, flip = word & kTileFlip, rotate = word & kTileRotate;
    float ox, oy;
    if (rotate) {
      ox = flip ? 0.0f : th;
      oy = mirror ? tw : 0.0f;
    } else {
      ox = mirror ? tw : 0.0f;
      oy = flip ? th : 0.0f;
    }
    float xscale = mirror ? -1.0f : 1.0f, yscale = flip ? -1.0f : 1.0f;
    if (!t.m_frame)
      return sprite->DrawGeneral(0, left, top, tw, th, x + ox, y + oy, xscale, yscale, rotate ? -90.0f : 0.0f,
                                 colour, colour, colour, colour, alpha);
    // The entry lies in the game data image, which drawing never writes.
    Graphics_DrawTPEGeneral(const_cast<TexturePageEntry*>(t.m_frame), left, top, tw, th, x + ox, y + oy, xscale,
                            yscale, rotate ? -1.5707964f : 0.0f, colour, colour, colour, colour, alpha);
  }
};

// Draws with the draw depth set to depth, then puts the earlier one back.
class DepthScope {
public:
  explicit DepthScope(float depth) : m_saved(Graphics_DrawDepth) { Graphics_DrawDepth = depth; }
  ~DepthScope() { Graphics_DrawDepth = m_saved; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

private:
  float m_saved;
};

bool BoxMeets(const GraphicsCullRectangle& r, float x, float y, float w, float h) {
  float x2 = x + w, y2 = y + h;
  return r.right >= std::min(x, x2) && r.bottom >= std::min(y, y2) && std::max(x, x2) >= r.left &&
         std::max(y, y2) >= r.top;
}

// The colour word of a background without a sprite: its blend with the alpha byte.
uint32_t FillWord(const CBackGM& b) {
  return (uint32_t(b.blendColour) & 0xFFFFFFu) | Draw_AlphaByte(b.blendAlpha) << 24;
}

// Covers the whole render target whatever the view: a strip in clip space under
// identity matrices, with culling and fog off for it.
void FillTarget(uint32_t word) {
  struct Vertex16 {
    float x, y, z;
    uint32_t colour;
  };
  float saved[3][16], identity[16];
  const int32_t kinds[3] = {kMatrixWorld, kMatrixView, kMatrixProjection};
  for (int32_t k = 0; k < 3; ++k)
    Graphics_GetMatrix(kinds[k], saved[k]);
  Matrix_Identity(identity);
  Graphics_SetMatrices(identity, identity, identity);
  RenderStateManager::SaveStates();
  RenderStateManager::SetRenderState(8, 0);  // cull mode
  RenderStateManager::SetRenderState(13, 0); // fog
  if (auto* v = static_cast<Vertex16*>(VertexBuilder_Alloc(PR_TRIANGLESTRIP, Graphics_WhiteGPUTexture(), 16, 4))) {
    v[0] = {-1, -1, 1, word};
    v[1] = {-1, 1, 1, word};
    v[2] = {1, -1, 1, word};
    v[3] = {1, 1, 1, word};
  }
  VertexBuilder_Flush();
  Graphics_SetMatrices(saved[0], saved[1], saved[2]);
  RenderStateManager::RestoreStates(false);
}

void SpriteElement_Draw(CLayer* layer, CLayerSpriteElement* e) {
  CSprite* s = Sprite_Get(e->m_spriteIndex);
  if (!s) return;
  float x = e->m_x + layer->m_xoffset, y = e->m_y + layer->m_yoffset;
  uint32_t colour = e->m_imageBlend & 0xFFFFFFu;
  s->Draw(e->m_imageIndex, x, y, e->m_imageXScale, e->m_imageYScale, e->m_imageAngle, colour, e->m_imageAlpha);
}

void TileElement_Draw(const GraphicsCullRectangle& r, CLayer* layer, CLayerTileElement* t) {
  CSprite* s = Sprite_Get(t->m_spriteIndex);
  if (!t->m_visible || !s) return;
  if (!BoxMeets(r, t->m_x, t->m_y, float(t->m_width) * t->m_xscale, float(t->m_height) * t->m_yscale)) return;
  s->DrawPart(0, float(t->m_xo), float(t->m_yo), float(t->m_width), float(t->m_height), t->m_x + layer->m_xoffset,
              t->m_y + layer->m_yoffset, t->m_xscale, t->m_yscale, t->m_blend & 0xFFFFFFu, t->m_alpha);
}

void LegacyTiles_Draw(const GraphicsCullRectangle& r, CLayer* layer, CLayerOldTilemapElement* e) {
  for (TileBlock* block = e->m_blocksHead; block; block = block->m_next)
    for (int32_t k = 0; k < std::min(block->m_used, TileBlock::kTiles); ++k) {
      const PreparedTile& t = block->m_tiles[k];
      CSprite* s = Sprite_Get(t.spriteIndex);
      if (!t.visible || !s || !BoxMeets(r, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale))
        continue;
      s->DrawPart(0, float(t.sourceX), float(t.sourceY), float(t.width), float(t.height), t.x + layer->m_xoffset,
                  t.y + layer->m_yoffset, t.xscale, t.yscale, t.blend & 0xFFFFFFu, t.alpha);
    }
}

} // namespace

void BackgroundElement_Draw(const GraphicsCullRectangle& r, CLayer* layer, CLayerBackgroundElement* element) {
  CBackGM* b = element->m_background;
  if (!b || !b->visible) return;
  CSprite* s = Sprite_Get(b->spriteIndex);
  if (!s) return FillTarget(FillWord(*b));
  if (s->NineSliceEnabled()) {
    Error_Report("Background can't draw sprites that have nine-slice drawing enabled\n");
    return;
  }
  float xscale = b->xscale, yscale = b->yscale;
  if (b->stretch && Run_Room) {
    xscale = float(Run_Room->m_width) / float(s->m_width);
    yscale = float(Run_Room->m_height) / float(s->m_height);
  }
  // Backgrounds tile from their top-left corner whatever the sprite's origin.
  int32_t ox = s->m_originX, oy = s->m_originY;
  s->m_originX = s->m_originY = 0;
  struct Restore {
    CSprite* s;
    int32_t x, y;
    ~Restore() { s->m_originX = x, s->m_originY = y; }
  } restore{s, ox, oy};
  s->DrawTiled(std::trunc(b->imageIndex), layer->m_xoffset, layer->m_yoffset, xscale, yscale, b->htiled, b->vtiled,
               r.left, r.top, r.right - r.left, r.bottom - r.top, uint32_t(b->blendColour) & 0xFFFFFFu,
               b->blendAlpha);
}

void TilemapElement_Draw(const GraphicsCullRectangle& r, CLayer* layer, CLayerTilemapElement* e, float x, float y,
                         float depth) {
  TileSource source(Background_Get(e->m_tilesetIndex));
  if (!source.ok || e->m_width <= 0 || e->m_height <= 0 || !Tilemap_EnsureOwnedCells(e)) return;
  if (layer) {
    x = layer->m_xoffset + e->m_x;
    y = layer->m_yoffset + e->m_y;
    depth = Graphics_DrawDepth;
  }
  DepthScope depthScope(depth);
  uint32_t mask = e->m_dataMask & g_TileGlobalMask;
  double tw = source.tileset->m_tileWidth, th = source.tileset->m_tileHeight;
  int32_t c0 = 0, c1 = e->m_width, r0 = 0, r1 = e->m_height;
  if (!g_SpriteCullOff) {
    // Culled from the whole-pixel origin; the cells themselves sit at (x, y).
    double x0 = std::trunc(double(x)), y0 = std::trunc(double(y));
    c0 = TruncClamped((r.left - x0) / tw, 0, e->m_width);
    c1 = TruncClamped((r.right - x0 + tw) / tw, 0, e->m_width);
    r0 = TruncClamped((r.top - y0) / th, 0, e->m_height);
    r1 = TruncClamped((r.bottom - y0 + th) / th, 0, e->m_height);
  }
  int64_t frame = int64_t(TruncClamped(e->m_animationTime, INT32_MIN, INT32_MAX));
  if (!source.page.texture) {
    for (int32_t row = r0; row < r1; ++row)
      for (int32_t col = c0; col < c1; ++col) {
        uint32_t word = e->m_cells[size_t(row) * size_t(e->m_width) + size_t(col)] & mask;
        if (int32_t s = source.Shown(word, frame))
          source.DrawCell(s, word, float(col * tw) + x, float(row * th) + y, 0xFFFFFF, 1.0f);
      }
    return;
  }
  if (r0 >= r1 || c0 >= c1) return;
  // Quads are reserved in runs of as many as the batch holds (or as many cells as are
  // left to visit); what a run did not use is given back at the end.
  constexpr int64_t kRunQuads = kVertexBuilderMaxVerts / 6;
  uint32_t colours[4];
  std::copy_n(Draw_GetQuadColours(0xFFFFFF, 1.0f), 4, colours);
  int64_t toVisit = int64_t(r1 - r0) * (c1 - c0);
  int64_t free = 0;
  Vertex24* v = nullptr;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col, --toVisit) {
      uint32_t word = e->m_cells[size_t(row) * size_t(e->m_width) + size_t(col)] & mask;
      int32_t s = source.Shown(word, frame);
      if (!s) continue;
      if (free == 0) {
        free = std::min(toVisit, kRunQuads);
        v = static_cast<Vertex24*>(
            VertexBuilder_Alloc(PR_TRIANGLELIST, source.page.texture, kFormat24, int32_t(free * 6)));
        if (!v) return;
      }
      source.WriteCell(v, s, word, float(col * tw) + x, float(row * th) + y, colours);
      v += 6;
      --free;
    }
  VertexBuilder_Unalloc(int32_t(free * 6));
}

void Tile_Draw(CBackground* tileset, uint32_t word, float frame, float x, float y, float depth) {
  TileSource source(tileset);
  if (!source.ok) return;
  word &= g_TileGlobalMask;
  int64_t whole = int64_t(TruncClamped(frame, INT32_MIN, INT32_MAX)) % tileset->m_frameCount;
  if (whole < 0) whole += tileset->m_frameCount;
  DepthScope depthScope(depth);
  int32_t s = source.Shown(word, whole);
  if (!s) return;
  if (!source.page.texture) return source.DrawCell(s, word, x, y, Draw_GetColour() & 0xFFFFFFu, Draw_GetAlpha());
  uint32_t colours[4];
  std::copy_n(Draw_GetQuadColours(Draw_GetColour() & 0xFFFFFFu, Draw_GetAlpha()), 4, colours);
  if (auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, source.page.texture, kFormat24, 6)))
    source.WriteCell(v, s, word, x, y, colours);
}

namespace {

// Whether an instance takes part in drawing: visible, live, active and of an object.
bool Drawable(const CInstance* in) {
  constexpr uint32_t kHidden = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED;
  return (in->m_instanceFlags & INSTANCE_VISIBLE) && !(in->m_instanceFlags & kHidden) && in->m_object;
}

} // namespace

void LayerInstance_Draw(CInstance* in) {
  constexpr uint32_t kSequenceOwned = INSTANCE_SEQUENCE_HELD | INSTANCE_DRAWN_BY_SEQUENCE;
  if (!Drawable(in) || (in->m_instanceFlags & kSequenceOwned) == kSequenceOwned) return;
  if (!in->m_object->HasEvent(EVENT_DRAW, 0)) return Instance_DrawDefault(in);
  // The instance is the drawing instance for its own draw event, and not after it,
  // however the event ends.
  struct Clear {
    ~Clear() { g_DrawingInstance = nullptr; }
  } clear;
  g_DrawingInstance = in;
  Instance_PerformEvent(in, in, EVENT_DRAW, 0);
}

namespace {

// The drawing depth of a layer: the forced one when layer_force_draw_depth is on.
void SetLayerDepth(const CLayer* layer) {
  if (g_LayerForceDrawDepth)
    Graphics_DrawDepth = g_LayerForcedDepth;
  else
    Graphics_SetDepth(float(layer->m_depth));
}

constexpr int32_t kDrawGuiSubtype = 64;

// A layer's enabled effect hears "layer_begin" / "layer_end" with the layer id, in the
// context of the pass's draw event (a filter only acts in the normal draw pass).
void CallLayerEffect(CLayer* layer, const char* hook, int32_t mask) {
  if (!layer->m_effectEnabled) return;
  RValue effect = layer->m_effect; // the hook may replace the layer's effect
  KXObjectBase* inner = Value_GetEffectObject(&effect);
  if (!inner) return;
  VertexBuilder_Flush();
  EventContextScope context(layer->m_id, EVENT_DRAW, mask == kLayerPassGUI ? kDrawGuiSubtype : 0);
  RValue id;
  Value_InitInt32(&id, layer->m_id);
  Effect_CallHook(inner, hook, 1, &id);
}

} // namespace

namespace {

// The event walk shared by the draw passes and the pre-draw pass. The pre-draw pass
// visits every visible layer whatever its kind, leaves the depth alone and clears the
// target (when asked) just before the first event runs; true when it cleared.
bool PerformEventWalk(const GraphicsCullRectangle& r, int32_t type, int32_t subtype, int32_t mask, bool setDepth,
                      const uint32_t* clearWord) {
  Graphics_CullRect = r;
  if (!Run_Room) return false;
  bool cleared = false;
  for (CLayer* layer = Run_Room->m_layersTail; layer; layer = layer->m_prev) {
    if (!layer->m_visible || !(layer->m_layerType & mask)) continue;
    if (setDepth) SetLayerDepth(layer);
    bool roomLayer = layer->m_layerType == kLayerKindRoom;
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
      CInstance* in = e->Kind() == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(e)->m_instance : nullptr;
      if (roomLayer && (!in || (in->m_instanceFlags & INSTANCE_DEACTIVATED))) break;
      if (!in || !Drawable(in) || !in->m_object->HasEvent(type, subtype)) continue;
      if (clearWord && !cleared) {
        Draw_Clear(*clearWord);
        cleared = true;
      }
      Instance_PerformEvent(in, in, type, subtype);
    }
  }
  return cleared;
}

} // namespace

void Layers_PerformDrawEvent(const GraphicsCullRectangle& r, int32_t type, int32_t subtype, int32_t mask) {
  PerformEventWalk(r, type, subtype, mask, true, nullptr);
}

bool Layers_PerformPreDraw(const GraphicsCullRectangle& r, int32_t type, int32_t subtype, bool clear,
                           uint32_t colourWord) {
  return PerformEventWalk(r, type, subtype, ~0, false, clear ? &colourWord : nullptr);
}

void CLayer::BeginViewSpaceDraw() {
  if (m_layerType != kLayerKindUI) return;
  int32_t* vp = m_savedViewport;
  Graphics_GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
  CCamera* camera = g_CameraManager.GetActiveCamera();
  if (camera) {
    camera->RunBeginScript();
    camera->ApplyMatrices();
    m_savedCameraView[0] = camera->GetViewX(), m_savedCameraView[1] = camera->GetViewY();
    m_savedCameraView[2] = camera->GetViewWidth(), m_savedCameraView[3] = camera->GetViewHeight();
  }
  if (!Run_Room || !Run_Room->m_enableViews) return;
  assert(g_ViewCurrent >= 0 && g_ViewCurrent < CRoom::kViewCount);
  const CView& v = *Run_Room->m_views[g_ViewCurrent];
  float sx = g_Display.portScaleX, sy = g_Display.portScaleY;
  Graphics_SetViewport(int32_t(float(v.portX) * sx), int32_t(float(v.portY) * sy), int32_t(float(v.portW) * sx),
                       int32_t(float(v.portH) * sy));
  float w = camera ? m_savedCameraView[2] : float(v.portW), h = camera ? m_savedCameraView[3] : float(v.portH);
  Camera_ApplyView(0.0f, 0.0f, w, h, 0.0f, camera);
}

void CLayer::EndViewSpaceDraw() {
  if (m_layerType != kLayerKindUI) return;
  if (Run_Room && Run_Room->m_enableViews)
    Graphics_SetViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
  CCamera* camera = g_CameraManager.GetActiveCamera();
  if (!camera) return;
  camera->RunEndScript();
  Camera_ApplyView(m_savedCameraView[0], m_savedCameraView[1], std::trunc(m_savedCameraView[2]),
                   std::trunc(m_savedCameraView[3]), 0.0f, camera);
}

namespace {

// The scissor of elements' clip rectangles over one Layers_Draw: the scissor in force
// when the pass began is put back after a clipped element and at the end of a layer's
// walk; the scissor (and the batch) change only when the clip rectangle changes.
class ElementClip {
public:
  ElementClip() { GR_D3D_GetScissor(m_saved); }

  void Apply(const CLayer* layer, const float* clip) {
    if (!clip) return Release();
    if (m_active && std::equal(clip, clip + 4, m_clip)) return;
    std::copy_n(clip, 4, m_clip);
    m_active = true;
    float left = clip[0], top = clip[1], right = clip[2], bottom = clip[3];
    float sx = 1.0f, sy = 1.0f, ox = 0.0f, oy = 0.0f;
    int32_t vx, vy, vw, vh;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (layer->m_layerType == kLayerKindUI && camera && camera->GetViewWidth() != 0.0f &&
        camera->GetViewHeight() != 0.0f) {
      sx = float(vw) / camera->GetViewWidth();
      sy = float(vh) / camera->GetViewHeight();
    }
    if (Run_Room && Run_Room->m_enableViews) ox = float(vx), oy = float(vy);
    if (layer->m_layerType == kLayerKindUIPanel) {
      // GUI units to window pixels.
      ToWindow(&left, &top);
      ToWindow(&right, &bottom);
    }
    VertexBuilder_Flush();
    GR_D3D_SetScissor(TruncClamped(left * sx + ox, INT32_MIN, INT32_MAX),
                      TruncClamped(top * sy + oy, INT32_MIN, INT32_MAX),
                      TruncClamped((double(right) - left + 1.0) * sx, INT32_MIN, INT32_MAX),
                      TruncClamped((double(bottom) - top + 1.0) * sy, INT32_MIN, INT32_MAX));
  }

  // Back to the scissor the pass began with, when a clip is in force.
  void Release() {
    if (!m_active) return;
    m_active = false;
    VertexBuilder_Flush();
    GR_D3D_SetScissor(m_saved[0], m_saved[1], m_saved[2], m_saved[3]);
  }

private:
  static void ToWindow(float* x, float* y) {
    float view[16], in[4] = {*x, *y, 0.0f, 1.0f}, out[4];
    Graphics_GetMatrix(kMatrixView, view);
    Matrix_TransformVertex(view, in, out);
    *x = out[0] + float(g_Display.clientWidth) / 2.0f;
    *y = out[1] + float(g_Display.clientHeight) / 2.0f;
  }

  int32_t m_saved[4];
  float m_clip[4] = {};
  bool m_active = false;
};

} // namespace

void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t subtype) {
  EventContextScope context(layerId, type, subtype);
  RValue result;
  if (script.IsObject()) {
    // Outside a room the camera manager has no script instance yet; the layer-script
    // instance stands in, so a method is never called without a self.
    CInstance* caller = g_CameraManager.ScriptInstance();
    if (!caller) caller = Layer_EnsureScriptSelf();
    Method_Call(caller, caller, &result, 0, &script, nullptr);
    return;
  }
  int32_t index = Value_GetInt32(&script);
  if (index == -1) return;
  // The script runs as if on the layer: layer_get_id_at and the like see it there.
  CInstance* self = Layer_EnsureScriptSelf();
  struct Restore {
    CInstance* self;
    uint32_t flags;
    int32_t layer;
    ~Restore() { self->m_instanceFlags = flags, self->m_layer = layer; }
  } restore{self, self->m_instanceFlags, self->m_layer};
  self->m_instanceFlags |= INSTANCE_ON_LAYER;
  self->m_layer = layerId;
  Script_Perform(index > 99999 ? index : index + 100000, self, self, 0, &result, nullptr);
}

void Layers_Draw(const GraphicsCullRectangle& r, int32_t mask) {
  if (!Run_Room) return;
  ElementClip clip;
  for (CLayer* layer = Run_Room->m_layersTail; layer; layer = layer->m_prev) {
    if (!layer->m_visible || !(layer->m_layerType & mask)) continue;
    SetLayerDepth(layer);
    layer->BeginViewSpaceDraw();
    CallLayerEffect(layer, "layer_begin", mask);
    // The shader id is read once: the begin script may change it, and the end must
    // undo what the begin did.
    const bool shaded = layer->m_shaderID != -1;
    if (shaded) Shader_Set(layer->m_shaderID);
    Layer_RunScript(layer->m_id, layer->m_beginScript, EVENT_DRAW, 0);
    bool walking = true;
    for (CLayerElementBase* e = layer->m_elements.head; e && walking; e = e->m_next) {
      clip.Apply(layer, e->m_clipRect);
      switch (e->Kind()) {
      case LAYER_ELEMENT_BACKGROUND: BackgroundElement_Draw(r, layer, static_cast<CLayerBackgroundElement*>(e)); break;
      case LAYER_ELEMENT_INSTANCE: {
        CInstance* in = static_cast<CLayerInstanceElement*>(e)->m_instance;
        // Deactivated instances sit after the active ones on a room layer.
        if (in && layer->m_layerType == kLayerKindRoom && (in->m_instanceFlags & INSTANCE_DEACTIVATED))
          walking = false;
        else if (in)
          LayerInstance_Draw(in);
        break;
      }
      case LAYER_ELEMENT_OLD_TILEMAP: LegacyTiles_Draw(r, layer, static_cast<CLayerOldTilemapElement*>(e)); break;
      case LAYER_ELEMENT_SPRITE: SpriteElement_Draw(layer, static_cast<CLayerSpriteElement*>(e)); break;
      case LAYER_ELEMENT_TILEMAP:
        TilemapElement_Draw(r, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
        break;
      case LAYER_ELEMENT_TILE: TileElement_Draw(r, layer, static_cast<CLayerTileElement*>(e)); break;
      case LAYER_ELEMENT_PARTICLE: ParticleElement_Draw(static_cast<CLayerParticleElement*>(e)); break;
      default: break; // sequences and text: drawn by their systems
      }
    }
    clip.Release();
    Layer_RunScript(layer->m_id, layer->m_endScript, EVENT_DRAW, 0);
    if (shaded) Shader_Reset();
    CallLayerEffect(layer, "layer_end", mask);
    layer->EndViewSpaceDraw();
  }
  VertexBuilder_Flush();
}
