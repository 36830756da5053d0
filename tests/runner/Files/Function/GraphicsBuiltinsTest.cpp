// The "Graphic.." built-ins as scripts call them: colour and alpha round trips, the
// clears' argument rules, outline switches read as numbers or bools, primitive
// textures and the anti-aliasing levels.
#include "Code/Conversions.h"
#include "Graphics/DrawColour.h"
#include "Graphics/Shapes.h"
#include "Graphics/VertexBatch.h"
#include "support/CallBuiltin.h"
#include "support/HeadlessGL.h"
#include "support/TestValues.h"

namespace {

using headlessgl::HeadlessGLBuiltins;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Undefined;

class GraphicsBuiltinsTest : public HeadlessGLBuiltins {};

double Real(const RValue& v) { return Value_GetReal(&v); }

TEST_F(GraphicsBuiltinsTest, ColourAndAlphaKeepEachOther) {
  CallBuiltin("draw_set_alpha", {0.5});
  EXPECT_EQ(Real(CallBuiltin("draw_get_alpha", {})), double(127.0f / 255.0f)); // the alpha byte / 255
  CallBuiltin("draw_set_colour", {255});
  EXPECT_EQ(Draw_GetColour() >> 24, 127u);
  EXPECT_EQ(Real(CallBuiltin("draw_get_colour", {})), 255.0);
  for (auto [asked, got] : {std::pair{30, 28}, {2, 4}, {100, 64}}) {
    CallBuiltin("draw_set_circle_precision", {asked});
    EXPECT_EQ(Real(CallBuiltin("draw_get_circle_precision", {})), got);
  }
}

TEST_F(GraphicsBuiltinsTest, ClearsCheckTheirArguments) {
  EXPECT_EQ(CallBuiltinError("draw_clear_depth", {}), "draw_clear_depth() - should be passed a single parameter");
  EXPECT_EQ(CallBuiltinError("draw_clear_stencil", {1, 2}),
            "draw_clear_stencil() - should be passed a single parameter");
  EXPECT_EQ(CallBuiltinError("draw_clear_ext", {255}),
            "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
  EXPECT_EQ(CallBuiltinError("draw_clear_ext", {Undefined(), 1}),
            "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
  EXPECT_EQ(CallBuiltinError("draw_clear_ext", {Undefined(), Undefined(), 1}), "");
}

TEST_F(GraphicsBuiltinsTest, OutlineSwitchesAndPrimitiveTextures) {
  // A triangle's outline is a number above 0 (a strip of 4), a rectangle's a bool.
  VertexBuilder_Flush();
  CallBuiltin("draw_triangle", {0, 0, 5, 0, 0, 5, 0.3});
  EXPECT_EQ(VertexBuilder_Count(), 4);
  VertexBuilder_Flush();
  CallBuiltin("draw_rectangle", {0, 0, 5, 5, 0.3});
  EXPECT_EQ(VertexBuilder_Count(), 6);
  EXPECT_EQ(CallBuiltinError("draw_primitive_begin_texture", {4, 5000}), "Illegal texture supplied.");
  EXPECT_EQ(CallBuiltinError("draw_path", {3, 0, 0, false}), "Trying to drawn non-existing path.");
  CallBuiltin("draw_set_svg_aa_level", {2});
  EXPECT_EQ(Real(CallBuiltin("draw_get_svg_aa_level", {})), 1.0);
  CallBuiltin("draw_set_swf_aa_level", {-1});
  EXPECT_EQ(Real(CallBuiltin("draw_get_swf_aa_level", {})), 0.0);
}

} // namespace
