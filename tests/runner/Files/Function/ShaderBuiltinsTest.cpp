// The vertex-format built-ins as scripts call them: ids, offsets and masks, the info
// struct, the error texts of the builder and the 32-element limit.
#include <string>

#include "Code/Conversions.h"
#include "Graphics/VertexFormat.h"
#include "Object/ObjectBase.h"
#include "support/BuiltinFixture.h"

using testvalues::BuiltinFixture;
using testvalues::Num;
using testvalues::Str;

namespace {

class ShaderBuiltinsTest : public BuiltinFixture {
protected:
  // Declares a format with the given adders; the reference vertex_format_end gives.
  static RValue Declare(std::initializer_list<const char*> adders) {
    Call("vertex_format_begin", {});
    for (const char* adder : adders)
      Call(adder, {});
    return Call("vertex_format_end", {});
  }
  static bool Exists(const RValue& format) {
    RValue v = Call("vertex_format_exists", {format});
    return Value_GetBool(&v);
  }
  static double Field(const RValue& s, const char* name) {
    RValue* v = s.obj ? s.obj->FindVarByName(name) : nullptr;
    return v ? Value_GetReal(v) : -999;
  }
};

TEST_F(ShaderBuiltinsTest, PositionColourTexcoordLaysOutTwentyBytes) {
  RValue format =
      Declare({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  ASSERT_EQ(format.Kind(), VALUE_REF);
  EXPECT_EQ(Value_RefType(&format), REFTYPE_VERTEX_FORMAT);
  EXPECT_EQ(uint32_t(Value_RefIndex(&format)), 0x1000000u);
  const CVertexFormat* f = VertexFormat_Get(0x1000000);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->stride, 20);
  EXPECT_EQ(f->usageMask, 0x16u);
  EXPECT_EQ(f->allElementsMask, 7u);
  int32_t offsets[] = {0, 8, 12};
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(f->elements[i].offset, offsets[i]);

  RValue info = Call("vertex_format_get_info", {format});
  ASSERT_EQ(info.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Field(info, "stride"), 20);
  EXPECT_EQ(Field(info, "num_elements"), 3);
  RValue* elements = info.obj->FindVarByName("elements");
  ASSERT_NE(elements, nullptr);
  ASSERT_EQ(elements->Kind(), VALUE_ARRAY);
  RValue* colour = Value_ArrayElement(elements, 1);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(Field(*colour, "usage"), 2);
  EXPECT_EQ(Field(*colour, "type"), 5);
  EXPECT_EQ(Field(*colour, "size"), 4);
  EXPECT_EQ(Field(*colour, "offset"), 8);
}

TEST_F(ShaderBuiltinsTest, IdsAreNeverReusedAfterADelete) {
  RValue first = Declare({"vertex_format_add_position"});
  EXPECT_TRUE(Exists(first));
  RValue parsed = Call("handle_parse", {Str("ref vertex_format 16777216")});
  EXPECT_EQ(Value_RefIndex(&parsed), 0x1000000);
  Call("vertex_format_delete", {first});
  EXPECT_FALSE(Exists(first));
  parsed = Call("handle_parse", {Str("ref vertex_format 16777216")});
  EXPECT_EQ(Value_RefIndex(&parsed), -1);
  EXPECT_EQ(Call("vertex_format_get_info", {first}).Kind(), VALUE_UNDEFINED);
  RValue second = Declare({"vertex_format_add_position"});
  EXPECT_EQ(uint32_t(Value_RefIndex(&second)), 0x1000001u);
  Call("vertex_format_delete", {Num(12345)}); // unknown: nothing happens
}

TEST_F(ShaderBuiltinsTest, SemanticIndicesCountPerUsageAndCustomBlendUsagesBecomeTexcoords) {
  Call("vertex_format_begin", {});
  Call("vertex_format_add_texcoord", {});
  Call("vertex_format_add_custom", {Num(VERTEX_TYPE_FLOAT4), Num(VERTEX_USAGE_BLENDWEIGHT)});
  Call("vertex_format_add_custom", {Num(VERTEX_TYPE_UBYTE4), Num(VERTEX_USAGE_FOG)});
  RValue format = Call("vertex_format_end", {});
  const CVertexFormat* f = VertexFormat_Get(uint32_t(Value_RefIndex(&format)));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->elements[1].usage, VERTEX_USAGE_TEXCOORD);
  EXPECT_EQ(f->layout[0].semanticIndex, 0);
  EXPECT_EQ(f->layout[1].semanticIndex, 1);
  EXPECT_EQ(f->layout[1].deviceFormat, VERTEX_DEVICE_R32G32B32A32_FLOAT);
  EXPECT_EQ(f->layout[2].deviceFormat, VERTEX_DEVICE_R8G8B8A8_UINT);
  EXPECT_EQ(f->stride, 8 + 16 + 4);
}

TEST_F(ShaderBuiltinsTest, AFormatWithoutElementsHasStrideZeroAndNoElements) {
  RValue format = Declare({});
  RValue info = Call("vertex_format_get_info", {format});
  EXPECT_EQ(Field(info, "stride"), 0);
  RValue* elements = info.obj->FindVarByName("elements");
  ASSERT_NE(elements, nullptr);
  EXPECT_EQ(elements->Kind(), VALUE_ARRAY);
  EXPECT_EQ(CallReal("array_length", {*elements}), 0);
}

TEST_F(ShaderBuiltinsTest, BuilderMisuseRaisesItsTexts) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* text;
  };
  const Case idle[] = {
      {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
      {"vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
      {"vertex_format_add_texcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
      {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
      {"vertex_format_begin", {Num(1)}, "vertex_format_begin(): Illegal argument count"},
  };
  for (const Case& c : idle)
    EXPECT_NE(Error(c.name, c.args).find(c.text), std::string::npos) << c.name;
  Call("vertex_format_begin", {});
  const Case building[] = {
      {"vertex_format_begin",
       {},
       "vertex_format_begin(): Can't start a new format, still creating another one."},
      {"vertex_format_add_custom", {Num(7), Num(1)}, "vertex_format_add_custom(): illegal types"},
      {"vertex_format_add_custom", {Num(1), Num(15)}, "vertex_format_add_custom(): illegal usage"},
  };
  for (const Case& c : building)
    EXPECT_NE(Error(c.name, c.args).find(c.text), std::string::npos) << c.name;
  for (int32_t i = 0; i < 32; ++i)
    ASSERT_EQ(Error("vertex_format_add_position", {}), "");
  EXPECT_NE(Error("vertex_format_add_position", {}).find("vertex_format_add_position(): Too many elements"),
            std::string::npos);
  EXPECT_NE(Error("vertex_format_add_normal", {}).find("vertex_format_add_normal(): Too many elements"),
            std::string::npos);
  RValue format = Call("vertex_format_end", {});
  EXPECT_EQ(VertexFormat_Get(uint32_t(Value_RefIndex(&format)))->elementCount, 32);
}

} // namespace
