// The text-element built-ins through the registered table: creation (layer by any
// letter case, text form of numbers, font checks), the alignment word's halves, blend
// as an unsigned word, setters returning their default, and destroy: gone to the
// accessors at once, removed after the event group with an emptied managed layer.
#include <string>
#include <vector>

#include "LayerBuiltinFixture.h"
#include "Room/Layer.h"
#include "Room/LayerHooks.h"

namespace {

using namespace frametest;
using testvalues::Str;

class LayerTextBuiltins : public LayerBuiltinFixture {
protected:
  void SetUp() override {
    LayerBuiltinFixture::SetUp();
    LayerHook_SetFontCount([] { return 2; });
    TestRoom room = RoomOf({}, "rm_a");
    DataWriter::LayerDef words;
    words.name = "Words";
    words.id = 1;
    room.layers = {words};
    Enter({room});
  }

  static RValue Create(RValue layer, RValue text = Str("hi")) {
    return Call("layer_text_create", {std::move(layer), RValue(4), RValue(5), RValue(1), std::move(text)});
  }
};

TEST_F(LayerTextBuiltins, CreateFieldsAndTheAlignmentWord) {
  RValue e = Create(Str("wORDS"), RValue(12));
  ASSERT_GE(Value_GetReal(&e), 0.0);
  RValue text = Call("layer_text_get_text", {e});
  EXPECT_EQ(std::string(Value_CStringOrEmpty(&text)), "12");
  EXPECT_EQ(Real("layer_text_get_x", {e}), 4.0);
  RValue font = Call("layer_text_get_font", {e});
  EXPECT_EQ(Value_RefType(&font), REFTYPE_FONT);
  EXPECT_EQ(Value_RefIndex(&font), 1);

  EXPECT_EQ(Real("layer_text_valign", {e, RValue(0x1FF)}), 0.0);
  EXPECT_EQ(Real("layer_text_get_valign", {e}), 255.0);
  Call("layer_text_valign", {e, RValue(1)});
  Call("layer_text_halign", {e, RValue(2)});
  EXPECT_EQ(Real("layer_text_get_valign", {e}), 1.0);
  EXPECT_EQ(Real("layer_text_get_halign", {e}), 2.0);
  EXPECT_EQ(Real("layer_text_blend", {e, RValue(-1)}), -1.0);
  EXPECT_EQ(Real("layer_text_get_blend", {e}), 4294967295.0);
  Call("layer_text_wrap", {e, RValue(5)});
  EXPECT_EQ(Real("layer_text_get_wrap", {e}), 1.0);

  EXPECT_EQ(ErrorOf("layer_text_create", {Str("none"), RValue(0), RValue(0), RValue(0), Str("x")}),
            "layer_textitem_create() - could not find specified layer in current room\n");
  EXPECT_NE(ErrorOf("layer_text_font", {e, RValue(-1)}), "");
  EXPECT_NE(ErrorOf("layer_text_font", {e, RValue(2)}), "");
  EXPECT_EQ(Value_RefIndex(&font), 1);
  EXPECT_EQ(ErrorOf("layer_text_alpha", {e}), "layer_text_alpha() - wrong number of arguments");
  EXPECT_EQ(Layer_GetFromName(Run_Room, "Words")->m_elements.count, 1);
}

TEST_F(LayerTextBuiltins, DestroyedTextIsGoneAtOnceAndLeavesAfterTheGroup) {
  RValue kept = Create(Str("Words"));
  RValue made = Call("layer_create", {RValue(50)});
  RValue onMade = Create(made);
  // A managed layer of its own, as made for an instance at a depth without a layer.
  CLayerTextElement* loose = LayerElement_AllocText();
  int32_t looseId = Layer_AddElementAtDepth(Run_Room, 77, loose, true, true);
  CLayer* managed = loose->m_layer;
  ASSERT_TRUE(managed && managed->m_dynamic);
  int32_t managedId = managed->m_id;

  for (RValue e : {kept, onMade, RValue(looseId)})
    EXPECT_EQ(Real("layer_text_destroy", {e}), -1.0);
  EXPECT_EQ(Real("layer_text_exists", {Str("Words"), kept}), 0.0);
  EXPECT_EQ(Real("layer_text_get_alpha", {kept}), -1.0);
  Layer_ProcessPendingRemovals(Run_Room);
  EXPECT_EQ(Layer_GetFromId(Run_Room, managedId), nullptr);
  EXPECT_NE(Layer_GetFromId(Run_Room, Value_RefIndex(&made)), nullptr);
  EXPECT_EQ(Layer_GetFromName(Run_Room, "Words")->m_elements.count, 0);
}

} // namespace
