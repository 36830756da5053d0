// The UI layer list and its first layout: items sit at the layout rectangle's corner
// plus the layer's offset plus their own. The list owns its layers; a layer holds its
// room layer by pointer only to compare it (the room owns and carries it), and its
// items reach their elements by id in the current room.
#include "UI/UILayer.h"

#include <cstring>

#include "Code/RValue.h"
#include "IO/Display.h"
#include "Room/Layer.h"
#include "Room/Room.h"

namespace hm::uilayer {
namespace {

CLayerElementBase* ElementOfItem(const UILayerElement* item) {
  if (!Run_Room || item->m_elementId < 0) return nullptr;
  CLayerElementBase* e = Layer_GetElementFromId(Run_Room, item->m_elementId, nullptr);
  return e && e->m_uiItem == item ? e : nullptr;
}

} // namespace

CLayerElementBase* UILayerSpriteGraphic::MakeElement() {
  CLayerSpriteElement* e = LayerElement_AllocSprite();
  e->m_spriteIndex = m_spriteIndex;
  return e;
}

void UILayerSpriteGraphic::Place(CLayerElementBase* element, float x, float y) {
  auto* e = static_cast<CLayerSpriteElement*>(element);
  e->m_x = x;
  e->m_y = y;
}

CLayerElementBase* UILayerTextItem::MakeElement() {
  CLayerTextElement* e = LayerElement_AllocText();
  e->m_text = String_Duplicate(m_text.c_str());
  e->m_ownsText = true;
  e->m_fontIndex = m_font;
  e->m_blend = m_colour & 0xFFFFFF;
  e->m_alpha = static_cast<float>(m_colour >> 24) / 255.0f;
  return e;
}

void UILayerTextItem::Place(CLayerElementBase* element, float x, float y) {
  auto* e = static_cast<CLayerTextElement*>(element);
  e->m_x = x;
  e->m_y = y;
  e->m_xscale = m_xscale;
  e->m_yscale = m_yscale;
  e->m_frameWidth = m_width;
  e->m_frameHeight = m_height;
}

int32_t UILayer::Kind() const {
  return m_space == kSpaceScreen ? kLayerKindUIPanel : m_space == kSpaceView ? kLayerKindUI : kLayerKindRoom;
}

int32_t UILayer::Pass() const { return m_space == kSpaceScreen ? 4 : m_space == kSpaceView ? 2 : 0; }

void UILayer::Layout(const Rect& rect, int32_t pass) {
  if (pass == 0 || pass != Pass()) return;
  m_rect = rect;
  m_pass = pass;
  if (m_laidOut && m_roomLayer && !m_roomLayer->m_visible) return;
  for (const auto& item : m_elements)
    if (CLayerElementBase* e = ElementOfItem(item.get()))
      item->Place(e, rect.left + m_x + item->m_offsetX, rect.top + m_y + item->m_offsetY);
  m_laidOut = true;
}

void UILayer::AttachToRoom(CRoom* room) {
  if (!room) return;
  m_roomLayer = Layer_Create(room, m_depth, m_name.c_str(), Kind());
  m_roomLayer->m_visible = m_visible;
  for (const auto& item : m_elements) {
    CLayerElementBase* e = item->MakeElement();
    e->m_uiItem = static_cast<UILayerElement*>(item.get());
    item->m_elementId = Layer_AddElement(room, m_roomLayer, e, true);
  }
}

} // namespace hm::uilayer

using hm::uilayer::Rect;
using hm::uilayer::UILayer;

namespace {

std::vector<std::unique_ptr<UILayer>> g_UILayers;
bool g_Attached = false; // bound to rooms for this game

Rect RectOfPass(int32_t pass) { return pass == 4 ? UILayer_GetScreenRect() : UILayer_GetViewSpaceRect(); }

} // namespace

UILayer* UILayer_Add(const char* name, int32_t space, bool visible, int32_t depth) {
  g_UILayers.push_back(std::make_unique<UILayer>(name ? name : "", space, visible, depth));
  return g_UILayers.back().get();
}

void UILayers_LayoutRoom() {
  if (!Run_Room) return;
  if (!g_Attached) {
    for (const auto& layer : g_UILayers) layer->AttachToRoom(Run_Room);
    g_Attached = true;
  }
  for (const auto& layer : g_UILayers) layer->Layout(RectOfPass(layer->Pass()), layer->Pass());
}

void UILayers_LayoutPass(const Rect& rect, int32_t pass) {
  for (const auto& layer : g_UILayers) layer->Layout(rect, pass);
}

void UILayers_Reset() {
  g_Attached = false;
  for (const auto& layer : g_UILayers) layer->Detach();
}

void UILayer_ResetState() {
  g_UILayers.clear();
  g_Attached = false;
}

UILayer* UILayer_FindByRoomLayer(const CLayer* roomLayer) {
  if (!roomLayer) return nullptr;
  for (const auto& layer : g_UILayers)
    if (layer->GetRoomLayer() == roomLayer) return layer.get();
  return nullptr;
}

UILayer* UILayer_FindByName(const char* name) {
  if (!name) return nullptr;
  for (const auto& layer : g_UILayers)
    if (layer->Name() == name) return layer.get();
  return nullptr;
}

void UILayer_Relayout(UILayer* layer) {
  if (layer) layer->Layout(layer->m_rect, layer->m_pass);
}

Rect UILayer_GetViewSpaceRect() {
  const CRoom* room = Run_Room;
  if (!room) return {};
  if (room->m_enableViews)
    for (const CView* view : room->m_views)
      if (view && view->visible) return {0, 0, view->viewW, view->viewH};
  return {0, 0, static_cast<float>(room->m_width), static_cast<float>(room->m_height)};
}

Rect UILayer_GetScreenRect() {
  return {0, 0, static_cast<float>(Display_GetGuiWidth()), static_cast<float>(Display_GetGuiHeight())};
}

hm::uilayer::UILayerElement* UILayer_ItemOf(const CLayerElementBase* element) {
  if (!element || !element->m_layer || element->m_layer->m_layerType == kLayerKindRoom || !element->m_uiItem)
    return nullptr;
  return static_cast<hm::uilayer::UILayerElement*>(element->m_uiItem);
}

void UILayer_MoveItem(CLayerElementBase* element, const float& placed, float value, bool vertical) {
  hm::uilayer::UILayerElement* item = UILayer_ItemOf(element);
  if (!item) return;
  UILayer_Relayout(UILayer_FindByRoomLayer(element->m_layer));
  (vertical ? item->m_offsetY : item->m_offsetX) += value - placed;
}
