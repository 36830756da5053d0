// UI layers on writer-made rooms: the first layout places items at the layer's offset
// plus their own; element setters move the item, not the element; layer_x moves only
// the UI layer's offset; showing the layer lays it out; the layer and its elements
// are carried to the next room.
#include <string>

#include "../Function/LayerBuiltinFixture.h"
#include "Room/Layer.h"
#include "Room/LayerHooks.h"
#include "Run/RoomSwitch.h"
#include "UI/UILayer.h"

namespace {

using namespace frametest;
using hm::uilayer::UILayer;
using hm::uilayer::UILayerSpriteGraphic;
using hm::uilayer::UILayerTextItem;
using testvalues::Str;

class UILayers : public LayerBuiltinFixture {
protected:
  void SetUp() override {
    LayerBuiltinFixture::SetUp();
    LayerHook_SetFontCount([] { return 1; });
    m_ui = UILayer_Add("HUD", hm::uilayer::kSpaceView, true, 10);
    auto sprite = std::make_unique<UILayerSpriteGraphic>();
    sprite->m_offsetX = 10;
    sprite->m_offsetY = 20;
    m_sprite = sprite.get();
    auto text = std::make_unique<UILayerTextItem>();
    text->m_text = "score";
    text->m_colour = 0x80112233;
    text->m_offsetX = 5;
    text->m_offsetY = 6;
    text->m_xscale = 2;
    text->m_yscale = 3;
    m_text = text.get();
    m_ui->m_elements.push_back(std::move(sprite));
    m_ui->m_elements.push_back(std::move(text));
    TestRoom a = RoomOf({}, "rm_a");
    DataWriter::LayerDef plain;
    plain.name = "Plain";
    plain.id = 1;
    a.layers = {plain};
    Enter({a, RoomOf({}, "rm_b")});
  }

  static CLayerElementBase* Element(int32_t id) { return Layer_GetElementFromId(Run_Room, id, nullptr); }
  CLayerSpriteElement* Sprite() const { return static_cast<CLayerSpriteElement*>(Element(m_sprite->m_elementId)); }
  CLayerTextElement* Text() const { return static_cast<CLayerTextElement*>(Element(m_text->m_elementId)); }

  UILayer* m_ui = nullptr;
  UILayerSpriteGraphic* m_sprite = nullptr;
  UILayerTextItem* m_text = nullptr;
};

TEST_F(UILayers, TheRoomStartMakesTheLayerAndPlacesItsItems) {
  CLayer* layer = m_ui->GetRoomLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->m_layerType, kLayerKindUI);
  EXPECT_EQ(Layer_GetFromName(Run_Room, "HUD"), layer);
  EXPECT_EQ(UILayer_FindByRoomLayer(layer), m_ui);
  EXPECT_EQ(UILayer_FindByName("hud"), nullptr); // names match exactly
  EXPECT_EQ(UILayer_FindByRoomLayer(Layer_GetFromName(Run_Room, "Plain")), nullptr);
  ASSERT_TRUE(Sprite() && Text());
  EXPECT_EQ(Sprite()->m_layer, layer);
  EXPECT_EQ(Sprite()->m_x, 10.0f);
  EXPECT_EQ(Sprite()->m_y, 20.0f);
  EXPECT_EQ(Text()->m_x, 5.0f);
  EXPECT_EQ(Text()->m_xscale, 2.0f);
  EXPECT_EQ(Text()->m_yscale, 3.0f);
  EXPECT_EQ(Text()->m_blend, 0x112233u);
  EXPECT_NEAR(Text()->m_alpha, 128.0 / 255.0, 1e-6);
  EXPECT_EQ(std::string(Text()->m_text), "score");

  // A pass of the other space leaves the layer alone; its own pass moves the corner.
  UILayers_LayoutPass({100, 100, 200, 200}, 4);
  EXPECT_EQ(Sprite()->m_x, 10.0f);
  UILayers_LayoutPass({100, 50, 200, 200}, 2);
  EXPECT_EQ(Sprite()->m_x, 110.0f);
  EXPECT_EQ(Text()->m_y, 56.0f);
  UILayer_Relayout(nullptr);
}

TEST_F(UILayers, LayerXMovesOnlyTheUILayersOffset) {
  CLayer* layer = m_ui->GetRoomLayer();
  RValue id(layer->m_id);
  EXPECT_EQ(Real("layer_x", {id, RValue(30)}), -1.0);
  Call("layer_y", {Str("HUD"), RValue(-4)});
  EXPECT_EQ(layer->m_xoffset, 0.0f);
  EXPECT_EQ(layer->m_yoffset, 0.0f);
  EXPECT_EQ(m_ui->GetX(), 30.0f);
  EXPECT_EQ(Real("layer_get_x", {id}), 30.0);
  EXPECT_EQ(Real("layer_get_y", {id}), -4.0);
  EXPECT_EQ(Sprite()->m_x, 10.0f); // no layout until the next one
  UILayer_Relayout(m_ui);
  EXPECT_EQ(Sprite()->m_x, 40.0f);
  EXPECT_EQ(Sprite()->m_y, 16.0f);

  // A UI-kind layer that no UI layer owns ignores the offset; a room layer keeps its own.
  RValue gui = Call("layer_create", {RValue(5), Str("loose_gui_layer")});
  Call("layer_x", {gui, RValue(7)});
  EXPECT_EQ(Real("layer_get_x", {gui}), 0.0);
  Call("layer_x", {Str("Plain"), RValue(7)});
  EXPECT_EQ(Real("layer_get_x", {Str("Plain")}), 7.0);
  EXPECT_EQ(m_ui->GetX(), 30.0f);
}

TEST_F(UILayers, ElementSettersMoveTheItemAndScaleIsTheItems) {
  RValue sprite(m_sprite->m_elementId);
  RValue text(m_text->m_elementId);
  UILayer_Relayout(m_ui); // the start's rectangle: its corner is (0, 0)
  Call("layer_x", {Str("HUD"), RValue(100)});
  // The layout inside the call places the sprite at 110 first; the item then moves by
  // the rest, so the next layout puts the element where it was asked.
  EXPECT_EQ(Real("layer_sprite_x", {sprite, RValue(150)}), 0.0);
  EXPECT_EQ(Sprite()->m_x, 110.0f);
  EXPECT_EQ(m_sprite->m_offsetX, 50.0f);
  Call("layer_sprite_y", {sprite, RValue(0)});
  EXPECT_EQ(m_sprite->m_offsetY, 0.0f);
  Call("layer_text_x", {text, RValue(-5)});
  EXPECT_EQ(Real("layer_text_get_x", {text}), 105.0);
  Call("layer_text_y", {text, RValue(9)});
  Call("layer_text_xscale", {text, RValue(4)});
  Call("layer_text_yscale", {text, RValue(5)});
  EXPECT_EQ(Real("layer_text_get_xscale", {text}), 2.0);
  EXPECT_EQ(m_text->m_xscale, 4.0f);
  UILayer_Relayout(m_ui);
  EXPECT_EQ(Sprite()->m_x, 150.0f);
  EXPECT_EQ(Sprite()->m_y, 0.0f);
  EXPECT_EQ(Text()->m_x, -5.0f);
  EXPECT_EQ(Text()->m_y, 9.0f);
  EXPECT_EQ(Text()->m_yscale, 5.0f);

  // On a room layer the setters write the element.
  RValue own = Call("layer_text_create", {Str("Plain"), RValue(1), RValue(2), RValue(0), Str("x")});
  Call("layer_text_x", {own, RValue(33)});
  Call("layer_text_xscale", {own, RValue(6)});
  EXPECT_EQ(Real("layer_text_get_x", {own}), 33.0);
  EXPECT_EQ(Real("layer_text_get_xscale", {own}), 6.0);
}

TEST_F(UILayers, AHiddenLayerIsLaidOutAgainWhenShown) {
  Call("layer_set_visible", {Str("HUD"), RValue(false)});
  UILayers_LayoutPass({100, 100, 200, 200}, 2);
  EXPECT_EQ(Sprite()->m_x, 10.0f);
  EXPECT_EQ(m_ui->m_rect.left, 100.0f); // kept for the next layout
  Call("layer_set_visible", {Str("HUD"), RValue(true)});
  EXPECT_EQ(Sprite()->m_x, 10.0f); // shown: laid out in the room's view-space rectangle
  UILayers_LayoutPass({100, 100, 200, 200}, 2);
  EXPECT_EQ(Sprite()->m_x, 110.0f);
}

TEST_F(UILayers, TheLayerAndItsElementsComeToTheNextRoom) {
  int32_t layerId = m_ui->GetRoomLayer()->m_id;
  Call("layer_x", {Str("HUD"), RValue(3)});
  SwitchRoom(1);
  ASSERT_EQ(g_CurrentRoomIndex, 1);
  CLayer* layer = Layer_GetFromId(Run_Room, layerId);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer, m_ui->GetRoomLayer());
  EXPECT_EQ(Layer_GetFromName(Run_Room, "HUD"), layer);
  ASSERT_NE(Sprite(), nullptr);
  EXPECT_EQ(Sprite()->m_x, 13.0f); // the room start laid it out again
  EXPECT_EQ(layer->m_elements.count, 2);
}

TEST_F(UILayers, ADestroyedElementIsLeftAloneAndTheResetForgetsTheLayers) {
  RValue sprite(m_sprite->m_elementId);
  Call("layer_text_destroy", {sprite}); // removes an element of any kind
  Layer_ProcessPendingRemovals(Run_Room);
  EXPECT_EQ(Sprite(), nullptr);
  UILayer_Relayout(m_ui); // finds no element of its item and writes nothing
  EXPECT_EQ(Text()->m_x, 5.0f);
  UILayers_Reset();
  EXPECT_EQ(m_ui->GetRoomLayer(), nullptr);
  EXPECT_EQ(UILayer_FindByName("HUD"), m_ui);
  UILayer_ResetState();
  EXPECT_EQ(UILayer_FindByName("HUD"), nullptr);
}

} // namespace
