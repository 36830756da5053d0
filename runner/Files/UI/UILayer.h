// UI layers: panels of items that own a room layer of the UI kinds (4 screen space,
// 2 view space) and place that layer's elements at each layout. This first form has no
// flex layout: an item lands at the layout rectangle's corner plus the UI layer's
// offset plus its own. Items find their element by id in the current room and act only
// when its `m_uiItem` still names them, so a destroyed element is never touched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CLayer;
struct CLayerElementBase;
struct CRoom;

namespace hm::uilayer {

// Left, top, right, bottom; right and bottom are inclusive.
struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Screen space lays out in pass 4 on a layer of kind 4; view space in pass 2 on kind 2;
// any other non-zero space makes an ordinary room layer that no pass lays out.
constexpr int32_t kSpaceScreen = 1;
constexpr int32_t kSpaceView = 2;

// One item of a UI layer: the element it made and its offset within its panel.
class UILayerElement {
public:
  virtual ~UILayerElement() = default;
  float m_offsetX = 0, m_offsetY = 0;
  int32_t m_elementId = -1;
  // Makes the item's element (pooled, not yet on a layer).
  virtual CLayerElementBase* MakeElement() = 0;
  // Writes the element's placement for the item's corner at (x, y).
  virtual void Place(CLayerElementBase* element, float x, float y) = 0;
};

class UILayerSpriteGraphic : public UILayerElement {
public:
  int32_t m_spriteIndex = -1;
  CLayerElementBase* MakeElement() override;
  void Place(CLayerElementBase* element, float x, float y) override;
};

class UILayerTextItem : public UILayerElement {
public:
  std::string m_text;
  int32_t m_font = -1;
  uint32_t m_colour = 0xFFFFFFFF; // ARGB
  float m_xscale = 1, m_yscale = 1;
  float m_width = -1, m_height = -1; // the frame; -1 none
  CLayerElementBase* MakeElement() override;
  void Place(CLayerElementBase* element, float x, float y) override;
};

class UILayer {
public:
  UILayer(std::string name, int32_t space, bool visible, int32_t depth)
      : m_name(std::move(name)), m_space(space), m_visible(visible), m_depth(depth) {}
  UILayer(const UILayer&) = delete;
  UILayer& operator=(const UILayer&) = delete;

  // The room layer's kind and the layout pass of the space (0: none).
  int32_t Kind() const;
  int32_t Pass() const;
  // Places every item when the pass is the layer's own; keeps the rectangle and pass
  // for a relayout. A hidden room layer is placed once, when first laid out.
  void Layout(const Rect& rect, int32_t pass);
  // Makes the room layer in the room with an element for each item.
  void AttachToRoom(CRoom* room);
  // Lets go of the room layer (the room frees or parks it) and its first layout.
  void Detach() {
    m_roomLayer = nullptr;
    m_laidOut = false;
  }

  float GetX() const { return m_x; }
  float GetY() const { return m_y; }
  void SetX(float x) { m_x = x; }
  void SetY(float y) { m_y = y; }
  CLayer* GetRoomLayer() const { return m_roomLayer; }
  const std::string& Name() const { return m_name; }

  std::vector<std::unique_ptr<UILayerElement>> m_elements;
  Rect m_rect;
  int32_t m_pass = 0;
  bool m_laidOut = false;

private:
  std::string m_name;
  int32_t m_space;
  bool m_visible;
  int32_t m_depth;
  CLayer* m_roomLayer = nullptr;
  float m_x = 0, m_y = 0;
};

} // namespace hm::uilayer

// A new UI layer at the end of the list (the list owns it).
hm::uilayer::UILayer* UILayer_Add(const char* name, int32_t space, bool visible, int32_t depth);
// Binds the UI layers to the starting room once per game, then lays them out there.
void UILayers_LayoutRoom();
// Lays out every UI layer whose pass this is, in list order.
void UILayers_LayoutPass(const hm::uilayer::Rect& rect, int32_t pass);
// Forgets the binding to rooms (restart and game end): the next room start binds anew.
void UILayers_Reset();
// Drops every UI layer (runtime reset).
void UILayer_ResetState();
// The UI layer that owns the room layer, or whose name is exactly this; null when none.
hm::uilayer::UILayer* UILayer_FindByRoomLayer(const CLayer* roomLayer);
hm::uilayer::UILayer* UILayer_FindByName(const char* name);
// Lays the UI layer out again at its last rectangle and pass; nothing for null.
void UILayer_Relayout(hm::uilayer::UILayer* layer);
// The rectangle of each space for the current room: the GUI in screen space; the
// room's first visible view (views on), else the room, in view space.
hm::uilayer::Rect UILayer_GetViewSpaceRect();
hm::uilayer::Rect UILayer_GetScreenRect();

// The rules of element setters on a UI layer's element (its layer is not a room layer
// and an item owns it). ItemOf gives that item, else null (the setter then writes the
// element). MoveItem lays the UI layer out, then moves the item by the distance from
// the placed position (`placed`, read after the layout) to `value`.
hm::uilayer::UILayerElement* UILayer_ItemOf(const CLayerElementBase* element);
void UILayer_MoveItem(CLayerElementBase* element, const float& placed, float value, bool vertical);
