// An instance element with a draw event: the event runs with the instance as the
// drawing instance, and the drawing instance is cleared afterwards even when the event
// ends in an error (an instance freed later must not stay reachable through it).
#include "../Run/FrameFixture.h"
#include "Code/Exception.h"
#include "Graphics/DrawFastPaths.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Run/RoomDraw.h"

namespace {

CInstance* g_drawingSeen = nullptr;

} // namespace

RIL_EVENT(obj_ld_draws, Draw, 0) {
  g_drawingSeen = g_DrawingInstance;
  frametest::NoteSelf(self, "draw");
}
RIL_EVENT(obj_ld_passes, Draw, 72) { frametest::NoteSelf(self, "begin"); }
RIL_EVENT(obj_ld_passes, Draw, 0) { frametest::NoteSelf(self, "draw"); }
RIL_EVENT(obj_ld_passes, Draw, 73) { frametest::NoteSelf(self, "end"); }
RIL_EVENT(obj_ld_fails, Draw, 0) {
  g_drawingSeen = g_DrawingInstance;
  Error_Report("draw failed");
}

namespace {

using namespace frametest;

class LayerInstanceDraw : public FrameFixture {};

TEST_F(LayerInstanceDraw, TheDrawEventRunsAsTheDrawingInstanceWhichIsClearedOnEveryExit) {
  Load({Obj("obj_ld_draws", {Ev(EVENT_DRAW, 0, "ril_Object_obj_ld_draws_Draw_0")}),
        Obj("obj_ld_fails", {Ev(EVENT_DRAW, 0, "ril_Object_obj_ld_fails_Draw_0")})});
  Enter({RoomOf({0, 1})});
  CInstance* draws = First(0);
  CInstance* fails = First(1);
  ASSERT_TRUE(draws && fails);
  Log().clear();
  LayerInstance_Draw(draws);
  EXPECT_EQ(g_drawingSeen, draws);
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(g_DrawingInstance, nullptr);

  static int32_t s_exitCode = -1;
  ExitHook previous = Exception_SetExitHook([](int32_t code) { s_exitCode = code; });
  g_drawingSeen = nullptr;
  LayerInstance_Draw(fails);
  Exception_SetExitHook(previous);
  EXPECT_EQ(g_drawingSeen, fails);
  EXPECT_EQ(s_exitCode, 1); // the error was reported as uncaught
  EXPECT_EQ(g_DrawingInstance, nullptr);

  fails->m_instanceFlags &= ~INSTANCE_VISIBLE; // invisible: not drawn
  g_drawingSeen = nullptr;
  LayerInstance_Draw(fails);
  EXPECT_EQ(g_drawingSeen, nullptr);
}

// A view runs draw begin, the layers (with the draw events) and draw end; the event
// passes stop at the first element of a room layer that is not an instance, the
// element drawing does not.
TEST_F(LayerInstanceDraw, AViewRunsItsPassesInOrderAndEventPassesStopAtOtherElements) {
  Load({Obj("obj_ld_passes", {Ev(EVENT_DRAW, 72, "ril_Object_obj_ld_passes_Draw_72"),
                              Ev(EVENT_DRAW, 0, "ril_Object_obj_ld_passes_Draw_0"),
                              Ev(EVENT_DRAW, 73, "ril_Object_obj_ld_passes_Draw_73")})});
  Enter({RoomOf({0})});
  CInstance* in = First(0);
  ASSERT_NE(in, nullptr);
  std::string id = std::to_string(in->m_id);
  const GraphicsCullRectangle whole{0, 0, 640, 480};
  Log().clear();
  Room_DrawView(whole, 640, 480);
  EXPECT_EQ(Log(), (std::vector<std::string>{id + ":begin", id + ":draw", id + ":end"}));

  CLayer* layer = Layer_GetFromId(Run_Room, in->m_layer);
  ASSERT_NE(layer, nullptr);
  // A sprite element at the head of the list, ahead of the instance.
  Layer_AddElement(Run_Room, layer, LayerElement_AllocSprite(), false);
  LayerElementList& list = layer->m_elements;
  ASSERT_EQ(list.tail->Kind(), LAYER_ELEMENT_SPRITE);
  CLayerElementBase* sprite = list.tail;
  list.tail = sprite->m_prev;
  list.tail->m_next = nullptr;
  sprite->m_prev = nullptr;
  sprite->m_next = list.head;
  list.head->m_prev = sprite;
  list.head = sprite;
  Log().clear();
  Room_DrawView(whole, 640, 480);
  EXPECT_EQ(Log(), (std::vector<std::string>{id + ":draw"}));
}

} // namespace
