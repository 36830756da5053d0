// Drawing the elements of the current room's layers for one view: every visible layer
// of a pass, greatest depth first, each element in list order by its kind. Tilemap
// cells that name no tile the tile set has (index or frame past its frame table, a tile
// set without frames or tile size) are skipped, never read. UI layers of kind 2 draw in
// the space of the view being drawn (CLayer::BeginViewSpaceDraw); an element's clip
// rectangle is drawn as a scissor, the pass's own put back after it. Main thread only.
#pragma once

#include <cstdint>

class CBackground;
class CInstance;
struct RValue;
struct CLayer;
struct CLayerBackgroundElement;
struct CLayerTilemapElement;
struct GraphicsCullRectangle;

// Kind masks of the passes: room and view-space UI layers, GUI-space UI layers.
constexpr int32_t kLayerPassRoom = 3;
constexpr int32_t kLayerPassGUI = 4;

// Every visible layer whose kind bit is in mask; r is the culling rectangle. Around
// each layer's elements: its effect's hooks, its shader and its begin and end scripts.
void Layers_Draw(const GraphicsCullRectangle& r, int32_t mask);
// A layer's begin or end script in the context of event (type, subtype) of the layer:
// a method value is called; -1 does nothing; a number n runs script n + 100000 (ids
// above 99999 as they are) on the layer-script instance, placed on the layer meanwhile.
void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t subtype);
void BackgroundElement_Draw(const GraphicsCullRectangle& r, CLayer* layer, CLayerBackgroundElement* element);
// With a layer the position is the element's plus the layer's offsets and the depth the
// current draw depth; without one (draw_tilemap) x, y and depth are used as given.
void TilemapElement_Draw(const GraphicsCullRectangle& r, CLayer* layer, CLayerTilemapElement* element, float x,
                         float y, float depth);
// One tile word at (x, y) with the current draw colour and alpha (draw_tile).
void Tile_Draw(CBackground* tileset, uint32_t word, float frame, float x, float y, float depth);
// An instance element: its draw event when its object has one, else its sprite.
void LayerInstance_Draw(CInstance* instance);
// An event (draw begin, draw end, the GUI events...) on the instances of every visible
// layer of the mask, greatest depth first; r becomes the culling rectangle. On a room
// layer instances come first, so the walk stops at the first element that is not an
// instance and at the first deactivated one.
void Layers_PerformDrawEvent(const GraphicsCullRectangle& r, int32_t type, int32_t subtype, int32_t mask);
// The pre-draw pass: every visible layer whatever its kind, no drawing depth; with
// clear, the target is cleared with colourWord (0xAABBGGRR) before the first event
// runs. True when that clear happened.
bool Layers_PerformPreDraw(const GraphicsCullRectangle& r, int32_t type, int32_t subtype, bool clear,
                           uint32_t colourWord);
