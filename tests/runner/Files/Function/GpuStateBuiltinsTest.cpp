// The gpu_* built-ins as scripts call them: blend modes read back through their factor
// pairs, the stencil and anisotropy range rules, stage arguments, a whole-state map
// taken and given back, the scissor's count rule, and a colour mask read back from GL.
#include "Code/Conversions.h"
#include "DataStructures/DsMap.h"
#include "Function/Function_Init.h"
#include "Graphics/RenderState.h"
#include "Object/Struct.h"
#include "support/CallBuiltin.h"
#include "support/DrawReadback.h"

namespace {

using namespace headlessgl;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using RSM = RenderStateManager;

class GpuStateBuiltinsTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    Function_Init();
  }
  static double Call(const char* name, std::vector<RValue> args = {}) {
    RValue r = CallBuiltin(name, std::move(args));
    return Value_GetReal(&r);
  }
};

TEST_F(GpuStateBuiltinsTest, BlendModesAndEquationsReadBack) {
  for (auto [mode, got] : {std::pair{1, 1}, {5, 1}, {4, -1}, {3, 3}, {2, 2}, {0, 0}, {99, 0}}) {
    EXPECT_EQ(Call("gpu_set_blendmode", {mode}), -1);
    EXPECT_EQ(Call("gpu_get_blendmode"), got) << mode;
  }
  Call("gpu_set_blendequation", {3});
  EXPECT_EQ(RSM::GetRenderState(RS_BLENDOP), 1);
  EXPECT_EQ(RSM::GetRenderState(RS_BLENDOPALPHA), 1);
  EXPECT_EQ(Call("gpu_get_blendequation"), 3);
  Call("gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 5});
  EXPECT_EQ(Call("gpu_get_blendmode"), -1);
  EXPECT_EQ(RSM::GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1);
  EXPECT_EQ(CallBuiltinError("gpu_set_blendmode_ext", {1, 2, 3}),
            "gpu_set_blendmode_ext() - should be passed two parameters");
  EXPECT_EQ(CallBuiltinError("gpu_get_zfunc", {1}), "gpu_get_zfunc() - shouldn't take any arguments");
}

TEST_F(GpuStateBuiltinsTest, RangesAreCheckedWhereTheyMatterAndCodesStoredElsewhere) {
  int32_t before = RSM::GetRenderState(RS_STENCILFAIL);
  EXPECT_EQ(CallBuiltinError("gpu_set_stencil_fail", {0}),
            "Invalid argument stencil_op - should be one of the stencilop_* constants");
  EXPECT_EQ(CallBuiltinError("gpu_set_stencil_func", {9}),
            "Invalid argument cmp_func - should be one of the cmpfunc_* constants");
  EXPECT_EQ(RSM::GetRenderState(RS_STENCILFAIL), before);
  Call("gpu_set_zfunc", {0});
  Call("gpu_set_cullmode", {7});
  EXPECT_EQ(Call("gpu_get_zfunc"), 0);
  EXPECT_EQ(Call("gpu_get_cullmode"), 7);
  Call("gpu_set_tex_max_aniso", {4});
  Call("gpu_set_tex_max_aniso", {17});
  EXPECT_TRUE(Printed("gpu_set_tex_max_aniso() - value must be between 1 and 16\n"));
  for (int32_t stage = 0; stage < kSamplerStages; ++stage) EXPECT_EQ(RSM::GetSamplerState(stage, SP_MAXANISO), 4);
  Call("gpu_set_texfilter", {false});
  EXPECT_EQ(CallBuiltinError("gpu_set_texfilter_ext", {9, true}), "");
  Call("gpu_set_texfilter_ext", {2, true});
  EXPECT_EQ(Call("gpu_get_texfilter_ext", {2}), 1);
  EXPECT_EQ(Call("gpu_get_texfilter"), 0);
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {8}), -1); // a stage outside: the start result
  Call("gpu_set_fog", {true, 0x123456, 10, 20});
  Call("gpu_set_fog", {false, 0, 1, 2});
  RValue fog = CallBuiltin("gpu_get_fog", {});
  ASSERT_TRUE(fog.IsArray());
  EXPECT_EQ(Value_GetReal(&fog.arr->items[1]), double(0xFF123456u));
  EXPECT_EQ(Value_GetReal(&fog.arr->items[3]), 20);
  EXPECT_EQ(CallBuiltinError("gpu_set_scissor", {1, 2}),
            "gpu_set_scissor() - wrong number of parameters (takes (x, y, w, h) or a struct)");
}

TEST_F(GpuStateBuiltinsTest, TheScissorGoesOutAsNumbersAndComesBackAsAStruct) {
  CallBuiltin("gpu_set_scissor", {1, 2, 30, 40});
  RValue box = CallBuiltin("gpu_get_scissor", {});
  ASSERT_TRUE(box.IsObject());
  RValue w;
  ASSERT_TRUE(Struct_Get(box.obj, "w", &w));
  EXPECT_EQ(Value_GetReal(&w), 30);
  // The struct form; one lacking a member changes nothing.
  RValue partial;
  Struct_CreateValue(&partial);
  RValue x(5.0);
  Struct_Set(partial.obj, "x", &x);
  CallBuiltin("gpu_set_scissor", {partial});
  RValue again = CallBuiltin("gpu_get_scissor", {});
  RValue h;
  ASSERT_TRUE(Struct_Get(again.obj, "h", &h));
  EXPECT_EQ(Value_GetReal(&h), 40);
  Struct_Get(again.obj, "x", &x);
  EXPECT_EQ(Value_GetReal(&x), 1);
}

TEST_F(GpuStateBuiltinsTest, AStateMapGivesEverythingBack) {
  Call("gpu_set_stencil_read_mask", {-1});
  Call("gpu_set_fog", {true, 0xFF, 2.5, 9});
  Call("gpu_set_tex_mip_bias_ext", {5, 0.25});
  int32_t map = int32_t(Call("gpu_get_state"));
  ASSERT_GE(map, 0);
  RValue key("stencilreadmask");
  EXPECT_EQ(Value_GetReal(&DsMap_Get(map)->Find(&key)->value), 4294967295.0);
  Call("gpu_set_stencil_read_mask", {3});
  Call("gpu_set_fog", {true, 0, 0, 1});
  Call("gpu_set_tex_mip_bias_ext", {5, 0});
  Call("gpu_set_state", {map});
  EXPECT_EQ(uint32_t(RSM::GetRenderState(RS_STENCILMASK)), 0xFFFFFFFFu);
  EXPECT_EQ(RSM::GetRenderStateFloat(RS_FOGSTART), 2.5f);
  EXPECT_EQ(RSM::GetSamplerStateFloat(5, SP_MIPBIAS), 0.25f);
  // Stage suffixes: none is stage 0, one in range is that stage, anything else nothing.
  int32_t other = DsMap_CreateFromPairs(3, "mipfilter3", 2.0, nullptr, "mipfilter", 1.0, nullptr, "mipfilter12", 2.0,
                                        nullptr);
  for (int32_t stage = 0; stage < kSamplerStages; ++stage) RSM::SetSamplerState(stage, SP_MIPFILTER, 0);
  Call("gpu_set_state", {other});
  for (int32_t stage = 0; stage < kSamplerStages; ++stage)
    EXPECT_EQ(RSM::GetSamplerState(stage, SP_MIPFILTER), stage == 3 ? 2 : stage == 0 ? 1 : 0) << stage;
  EXPECT_EQ(CallBuiltinError("gpu_set_state", {12345}), "gpu_set_state() - ds_map index is invalid");
}

TEST_F(GpuStateBuiltinsTest, AColourMaskAndThePushedStateShowInWhatIsDrawn) {
  CallBuiltin("gpu_push_state", {});
  Call("gpu_set_colourwriteenable", {0, 1, 1, 1}); // red is masked out
  EXPECT_EQ(RSM::GetRenderState(RS_COLORWRITEENABLE), 14);
  CallBuiltin("draw_rectangle_colour", {0, 0, 10, 10, 0xFF, 0xFF, 0xFF, 0xFF, false});
  EXPECT_EQ(Pixel(5, 5), kBlack);
  CallBuiltin("gpu_pop_state", {});
  RValue mask = CallBuiltin("gpu_get_colourwriteenable", {});
  ASSERT_TRUE(mask.IsArray());
  EXPECT_EQ(Value_GetReal(&mask.arr->items[0]), 1);
  CallBuiltin("draw_rectangle_colour", {0, 0, 10, 10, 0xFF, 0xFF, 0xFF, 0xFF, false});
  EXPECT_EQ(Pixel(5, 5), kRed);
}

} // namespace
