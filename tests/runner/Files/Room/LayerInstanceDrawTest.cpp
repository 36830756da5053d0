// An instance element with a draw event: the event runs with the instance as the
// drawing instance, and the drawing instance is cleared afterwards even when the event
// ends in an error (an instance freed later must not stay reachable through it).
#include "../Run/FrameFixture.h"
#include "Code/Exception.h"
#include "Graphics/DrawFastPaths.h"
#include "Room/LayerDraw.h"

namespace {

CInstance* g_drawingSeen = nullptr;

} // namespace

RIL_EVENT(obj_ld_draws, Draw, 0) {
  g_drawingSeen = g_DrawingInstance;
  frametest::NoteSelf(self, "draw");
}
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

} // namespace
