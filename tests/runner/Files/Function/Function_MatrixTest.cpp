// The 3D.. family's matrix, matrix-stack and light built-ins as scripts call them:
// builders against worked points, result arrays, the checks made before anything is
// read (counts, array sizes, stack argument), the stack's limits and the light records.
#include <gtest/gtest.h>

#include <vector>

#include "Code/Array.h"
#include "Graphics/BuiltinHelpers.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "support/BuiltinFixture.h"
#include "Run/RoomSwitch.h"
#include "support/HeadlessGL.h"

namespace {

using testvalues::BuiltinFixture;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Undefined;

std::vector<double> Items(const RValue& v) {
  std::vector<double> out;
  if (!v.IsArray()) return out;
  for (int32_t i = 0; i < v.arr->length; ++i)
    out.push_back(v.arr->items[i].real);
  return out;
}

RValue Matrix(std::vector<double> values) {
  RValue array;
  Array_MakeReals(&array, int32_t(values.size()), values.data());
  return array;
}

RValue Identity() { return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

std::vector<RValue> Nums(std::initializer_list<double> values) {
  std::vector<RValue> out;
  for (double d : values)
    out.push_back(Num(d));
  return out;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

class MatrixBuiltins : public BuiltinFixture {};

TEST_F(MatrixBuiltins, BuildAndTransformAVertex) {
  ExpectNear(Items(Call("matrix_build", Nums({0, 0, 0, 0, 0, 0, 1, 1, 1}))), Items(Identity()));
  RValue m = Call("matrix_build", Nums({5, 6, 7, 0, 0, 90, 1, 1, 1}));
  // A z rotation of 90 degrees turns +x into -y, then the translation.
  ExpectNear(Items(Call("matrix_transform_vertex", {m, Num(1), Num(0), Num(0)})), {5, 5, 7});
  // With w 0 the translation has no effect; an undefined w counts as 1.
  ExpectNear(Items(Call("matrix_transform_vertex", {m, Num(1), Num(0), Num(0), Num(0)})), {0, -1, 0, 0});
  ExpectNear(Items(Call("matrix_transform_vertex", {m, Num(1), Num(0), Num(0), Undefined()})), {5, 5, 7, 1});
  RValue out = Matrix({9, 9, 9, 9});
  EXPECT_TRUE(
      Call("matrix_transform_vertex", {Identity(), Num(1), Num(2), Num(3), Num(1), out}).IsUndefined());
  ExpectNear(Items(out), {1, 2, 3, 1});
  // A sixth argument that is no array gets a new one; seven arguments give nothing.
  ExpectNear(Items(Call("matrix_transform_vertex", {Identity(), Num(1), Num(2), Num(3), Num(1), Num(0)})),
             {1, 2, 3, 1});
  EXPECT_TRUE(Call("matrix_transform_vertex", {Identity(), Num(1), Num(2), Num(3), Num(1), Num(0), Num(0)})
                  .IsUndefined());
}

TEST_F(MatrixBuiltins, ProjectionsAndLookAt) {
  // A size of 0 gives the identity for the orthographic form and an error for the perspective one.
  ExpectNear(Items(Call("matrix_build_projection_ortho", Nums({0, 100, 1, 10}))), Items(Identity()));
  EXPECT_EQ(CallBuiltinError("matrix_build_projection_perspective", Nums({0, 100, 1, 10})),
            "matrix_build_projection_perspective() - can't have width or height of zero");
  EXPECT_EQ(CallBuiltinError("matrix_build_projection_perspective_fov", Nums({90, 0, 1, 10})),
            "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
  ExpectNear(Items(Call("matrix_build_projection_ortho", Nums({4, 2, 0, 10}))),
             {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 1});
  // fov 90: 1 / tan(45 degrees) = 1.
  std::vector<double> fov = Items(Call("matrix_build_projection_perspective_fov", Nums({90, 2, 1, 3})));
  ASSERT_EQ(fov.size(), 16u);
  EXPECT_NEAR(fov[5], 1.0, 1e-5);
  EXPECT_NEAR(fov[0], 0.5, 1e-5);
  EXPECT_NEAR(fov[10], 1.5, 1e-5);
  EXPECT_NEAR(fov[14], -1.5, 1e-5);
  EXPECT_EQ(fov[11], 1.0);
  // Looking from (0, 0, -10) at the origin: the eye lands at the view origin.
  RValue view = Call("matrix_build_lookat", Nums({0, 0, -10, 0, 0, 0, 0, 1, 0}));
  ExpectNear(Items(Call("matrix_transform_vertex", {view, Num(0), Num(0), Num(-10)})), {0, 0, 0});
  ExpectNear(Items(Call("matrix_transform_vertex", {view, Num(0), Num(0), Num(5)})), {0, 0, 15});
}

TEST_F(MatrixBuiltins, MultiplyAndInverse) {
  RValue a = Call("matrix_build", Nums({1, 2, 3, 0, 0, 0, 2, 2, 2}));
  RValue b = Call("matrix_build", Nums({0, 0, 0, 0, 0, 90, 1, 1, 1}));
  // a x b applies a first: scale and move, then turn.
  RValue ab = Call("matrix_multiply", {a, b});
  ExpectNear(Items(Call("matrix_transform_vertex", {ab, Num(1), Num(0), Num(0)})), {2, -3, 3});
  RValue inverse = Call("matrix_inverse", {ab});
  ExpectNear(Items(Call("matrix_multiply", {ab, inverse})), Items(Identity()));
  RValue out = Identity();
  RValue singular = Matrix({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 1, 1, 1});
  EXPECT_TRUE(Call("matrix_inverse", {singular, out}).IsUndefined());
  ExpectNear(Items(out), Items(Identity())); // left alone
  EXPECT_TRUE(Call("matrix_multiply", {a, b, out}).IsUndefined());
  ExpectNear(Items(out), Items(ab));
}

// Every refusal comes before a read: short arrays and missing arguments included.
TEST_F(MatrixBuiltins, CountsAndArraysAreCheckedFirst) {
  RValue shortArray = Matrix({1, 2, 3});
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {"matrix_get", {}, "matrix_get::Illegal argument count expected 1 or 2 got 0"},
      {"matrix_get", {Num(3)}, "Illegal matrix type"},
      {"matrix_set", {Num(-1), Identity()}, "Illegal matrix type"},
      {"matrix_set", {Num(2), Num(0)}, "Illegal argument type, expecting matrix"},
      {"matrix_set", {Num(2), shortArray}, "Illegal matrix"},
      {"matrix_build", Nums({1, 2}), "matrix_build::Illegal argument count expected 9 or 10 got 2"},
      {"matrix_build",
       {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1), shortArray},
       "matrix_build::Illegal result matrix, expecting an array with 16 elements"},
      {"matrix_build_lookat", Nums({1}),
       "matrix_build_lookat::Illegal argument count expected 9 or 10 got 1"},
      {"matrix_build_projection_ortho", Nums({1, 2}),
       "matrix_build_projection_ortho::Illegal argument count expected 4 or 5 got 2"},
      {"matrix_build_projection_perspective",
       {},
       "matrix_build_projection_perspective::Illegal argument count expected 4 or 5 got 0"},
      {"matrix_build_projection_perspective_fov", Nums({1, 2, 3, 4, 5, 6}),
       "matrix_build_projection_perspective_fov::Illegal argument count expected 4 or 5 got 6"},
      {"matrix_multiply", {Identity()}, "Illegal argument count expected 2 or 3 got 1"},
      {"matrix_multiply", {Identity(), Num(1)}, "Illegal argument type expected array"},
      {"matrix_multiply", {shortArray, Identity()}, "Illegal matrix expected array with 16 elements"},
      {"matrix_multiply",
       {Identity(), Identity(), shortArray},
       "matrix_multiply::Illegal result matrix, expecting an array with 16 elements"},
      {"matrix_inverse", {}, "matrix_inverse: Illegal argument count expected 1 got 0"},
      {"matrix_inverse", {Num(1)}, "matrix_inverse: Illegal argument type expected array"},
      {"matrix_inverse", {shortArray}, "matrix_inverse: Illegal matrix expected array with 16 elements"},
      {"matrix_inverse",
       {Identity(), shortArray},
       "matrix_inverse::Illegal result matrix, expecting an array with 16 elements"},
      {"matrix_transform_vertex", {Num(1), Num(1), Num(1), Num(1)}, "Illegal argument type"},
      {"matrix_transform_vertex", {shortArray, Num(1), Num(1), Num(1)}, "Illegal argument type"},
      {"matrix_transform_vertex",
       {Identity()},
       "matrix_transform_vertex::Illegal argument count expected 4, 5 or 6 got 1"},
      {"matrix_transform_vertex",
       {Identity(), Num(1), Num(1), Num(1), Num(1), shortArray},
       "matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements"},
  };
  for (Case& c : cases)
    EXPECT_EQ(CallBuiltinError(c.name, c.args), c.error) << c.name;
}

TEST_F(MatrixBuiltins, TheStackHolds50PushesAndRefusesBadArguments) {
  RValue a = Call("matrix_build", Nums({1, 0, 0, 0, 0, 0, 1, 1, 1}));
  RValue b = Call("matrix_build", Nums({0, 0, 0, 0, 0, 0, 2, 2, 2}));
  Call("matrix_stack_push", {a});
  Call("matrix_stack_push", {b});
  ExpectNear(Items(Call("matrix_stack_top", {})), Items(Call("matrix_multiply", {b, a})));
  // A refused argument leaves the top where it was.
  EXPECT_EQ(CallBuiltinError("matrix_stack_push", {Num(1)}), "matrix_stack_push() - argument must be matrix");
  EXPECT_EQ(CallBuiltinError("matrix_stack_push", {Matrix({1})}), "matrix_stack_push() - matrix not valid");
  EXPECT_EQ(MatrixStack_Index(), 2);
  EXPECT_EQ(CallBuiltinError("matrix_stack_set", {}), "matrix_stack_set() - expects matrix");
  EXPECT_EQ(CallBuiltinError("matrix_stack_set", {Matrix({1})}), "matrix_stack_set() - Illegal matrix");
  Call("matrix_stack_clear", {});
  for (int32_t i = 0; i < 50; ++i)
    ASSERT_EQ(CallBuiltinError("matrix_stack_push", {}), "") << i;
  EXPECT_EQ(CallBuiltinError("matrix_stack_push", {}), "matrix_stack_push() - stack is full");
  for (int32_t i = 0; i < 50; ++i) {
    EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 0.0);
    Call("matrix_stack_pop", {});
  }
  EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 1.0);
  // Popping below the base makes the base the identity again.
  Call("matrix_stack_set", {a});
  Call("matrix_stack_pop", {});
  ExpectNear(Items(Call("matrix_stack_top", {})), Items(Identity()));
}

TEST_F(MatrixBuiltins, LightsAreRecordedAndReadBack) {
  Call("draw_light_define_direction", Nums({0, 0, 0, 2, 255}));
  ExpectNear(Items(Call("draw_light_get", Nums({0}))), {0, 0, 0, 0, 1, 1, 4278190335.0});
  EXPECT_EQ(LightTable_Get().direction[0][2], -1.0f); // kept pointing towards the light
  EXPECT_EQ(Light_Get(0).position[2], 1.0f);          // the back end's copy as defined
  Call("draw_light_define_point", Nums({3, 1, 2, 3, 50, 0xFF00}));
  ExpectNear(Items(Call("draw_light_get", Nums({3}))), {0, 1, 1, 2, 3, 50, 0xFF00FF00});
  Call("draw_light_enable", {Num(3), Num(1)});
  EXPECT_EQ(Items(Call("draw_light_get", Nums({3})))[0], 1.0);
  EXPECT_TRUE(Light_Get(3).enabled);
  Call("draw_light_define_ambient", Nums({0x102030}));
  EXPECT_EQ(Call("draw_light_get_ambient", {}).real, double(0x102030));
  Call("draw_set_lighting", {Num(1)});
  EXPECT_EQ(Call("draw_get_lighting", {}).real, 1.0);
  EXPECT_EQ(RenderStateManager::GetRenderState(RS_LIGHTING), 1);
  const char* range = "Light index out of range - must be between 0 and 7 (inclusive)";
  EXPECT_EQ(CallBuiltinError("draw_light_define_direction", Nums({8, 0, 0, 1, 0})), range);
  EXPECT_EQ(CallBuiltinError("draw_light_define_point", Nums({-1, 0, 0, 1, 1, 0})), range);
  EXPECT_EQ(CallBuiltinError("draw_light_enable", Nums({8, 1})), range);
  EXPECT_EQ(CallBuiltinError("draw_light_get", {}),
            "draw_light_get() - wrong number of arguments - should take light index");
  EXPECT_EQ(CallBuiltinError("draw_light_get", Nums({8})), "draw_light_get() - light index out of range");
}

// matrix_get and matrix_set reach the current transforms, which need a device.
class MatrixBuiltinsOnDevice : public headlessgl::HeadlessGLBuiltins {};

TEST_F(MatrixBuiltinsOnDevice, SetAndGetTheCurrentMatrices) {
  RValue world = CallBuiltin("matrix_build", Nums({1, 2, 3, 0, 0, 0, 1, 1, 1}));
  CallBuiltin("matrix_set", {Num(2), world});
  ExpectNear(Items(CallBuiltin("matrix_get", {Num(2)})), Items(world));
  RValue out = Identity();
  EXPECT_TRUE(CallBuiltin("matrix_get", {Num(2), out}).IsUndefined());
  ExpectNear(Items(out), Items(world));
  EXPECT_EQ(testvalues::CallBuiltinError("matrix_get", {Num(2), Matrix({1})}),
            "matrix_get::Illegal result matrix, expecting an array with 16 elements");
}

std::vector<std::pair<int32_t, std::string>> g_notices;

TEST_F(MatrixBuiltinsOnDevice, TextureFlushReleasesTexturesWithoutTheKeepFlag) {
  const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  int32_t plain = Texture_CreateFromPixels(2, 2, pixels, sizeof pixels, kTexFormatRGBA8, 0);
  int32_t kept = Texture_CreateFromPixels(2, 2, pixels, sizeof pixels, kTexFormatRGBA8, 0);
  ASSERT_GE(plain, 0);
  Texture_GetGPUTexture(kept)->flags |= kTexKeep;
  for (int32_t t : {plain, kept})
    GR_Texture_Prepare(Texture_GetGPUTexture(t), false, -1); // on the device, as a first use makes them
  ASSERT_NE(Texture_GetGPUTexture(plain)->resources, nullptr);
  g_notices.clear();
  Room_SetDebuggerMessageHook([](int32_t kind, const char* text) { g_notices.emplace_back(kind, text); });
  EXPECT_EQ(CallBuiltin("draw_texture_flush", {}).real, 0.0);
  Room_SetDebuggerMessageHook(nullptr);
  EXPECT_EQ(Texture_GetGPUTexture(plain)->resources, nullptr) << "made again on its next use";
  EXPECT_NE(Texture_GetGPUTexture(kept)->resources, nullptr);
  EXPECT_EQ(g_notices, (std::vector<std::pair<int32_t, std::string>>{{4, "Flushed all textures"}}));
}

} // namespace
