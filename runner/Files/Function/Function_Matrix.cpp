// The "3D.." family: matrix built-ins, the matrix stack and the lights, one row per
// built-in in the family's registration order. Script matrices are arrays of 16
// numbers read into floats; results are doubles made from those floats. Every count
// and array is checked before anything is read from it.
#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_GpuState.h"
#include "Function/Function_Init.h"
#include "Graphics/BuiltinHelpers.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Run/RoomSwitch.h"

namespace {

constexpr const char* kLightRange = "Light index out of range - must be between 0 and 7 (inclusive)";

bool IsArrayOf(const RValue& v, int32_t length) { return Array_LengthOf(&v) == length; }

// The 16 numbers of a matrix argument, or false after the error for a value that is no
// array or an array of another size (checked before anything is read).
bool ReadMatrixArg(const RValue& v, float out[16], const char* notArray, const char* notMatrix) {
  if (!v.IsArray()) {
    Error_Report("%s", notArray);
    return false;
  }
  if (!IsArrayOf(v, 16)) {
    Error_Report("%s", notMatrix);
    return false;
  }
  const RValue* items = v.arr->items;
  for (int32_t i = 0; i < 16; ++i)
    out[i] = float(Value_GetReal(&items[i]));
  return true;
}

// The values into the result array when the call gave one (argument resultIndex), which
// must hold exactly n numbers; otherwise a new array as the result.
void ReturnFloats(const BuiltinCall& c, int32_t resultIndex, const float* values, int32_t n,
                  const char* name) {
  double d[16];
  for (int32_t i = 0; i < n; ++i)
    d[i] = double(values[i]);
  if (c.argc <= resultIndex) {
    Array_MakeReals(c.result, n, d);
    return;
  }
  RValue* out = &c.args[resultIndex];
  if (!IsArrayOf(*out, n)) {
    Error_Report("%s::Illegal result matrix, expecting an array with %d elements", name, n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    RValue item(d[i]);
    Array_SetElement(out, &item, i);
  }
}

bool CountIn(const BuiltinCall& c, int32_t low, int32_t high, const char* format) {
  if (c.argc >= low && c.argc <= high) return true;
  Error_Report(format, c.argc);
  return false;
}

void F_MatrixGet(const BuiltinCall& c) {
  if (!CountIn(c, 1, 2, "matrix_get::Illegal argument count expected 1 or 2 got %d")) return;
  int32_t type = Arg_GetInt32(c.args, 0);
  if (type < 0 || type > 2) {
    Error_Report("Illegal matrix type");
    return;
  }
  float m[16];
  Graphics_GetMatrix(type, m);
  ReturnFloats(c, 1, m, 16, "matrix_get");
}

// Behind matrix_set: the world is stored alone; the view and the projection as well.
void Matrix_SetFromArray(int32_t type, const RValue& array) {
  float m[16];
  if (ReadMatrixArg(array, m, "Illegal argument type, expecting matrix", "Illegal matrix"))
    Graphics_SetMatrix(type, m);
}

void F_MatrixSet(int32_t type, const RValue& matrix) {
  if (type < 0 || type > 2) {
    Error_Report("Illegal matrix type");
    return;
  }
  Matrix_SetFromArray(type, matrix);
}

void F_MatrixBuildIdentity(const BuiltinCall& c) {
  float m[16];
  Matrix_Identity(m);
  ReturnFloats(c, c.argc + 1, m, 16, "matrix_build_identity");
}

// Builders of nine numbers and an optional result.
struct NineBuilder {
  const char* name;
  const char* countError;
  void (*build)(float m[16], const float a[9]);
};
constexpr NineBuilder kBuild = {"matrix_build",
                                "matrix_build::Illegal argument count expected 9 or 10 got %d",
                                [](float m[16], const float a[9]) {
                                  Matrix_Build(m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
                                }};
constexpr NineBuilder kLookAt = {
    "matrix_build_lookat", "matrix_build_lookat::Illegal argument count expected 9 or 10 got %d",
    [](float m[16], const float a[9]) { Matrix_BuildLookAt(m, a, a + 3, a + 6); }};

template <const NineBuilder& B> void F_BuildNine(const BuiltinCall& c) {
  if (!CountIn(c, 9, 10, B.countError)) return;
  float a[9], m[16];
  for (int32_t i = 0; i < 9; ++i)
    a[i] = Arg_GetFloat(c.args, i);
  B.build(m, a);
  ReturnFloats(c, 9, m, 16, B.name);
}

// Projections of four numbers and an optional result; zeroError (when given) refuses
// a zero first or second number.
struct Projection {
  const char* name;
  const char* countError;
  const char* zeroError;
  bool degrees;
  void (*build)(float m[16], float a, float b, float znear, float zfar);
};
constexpr Projection kOrtho = {"matrix_build_projection_ortho",
                               "matrix_build_projection_ortho::Illegal argument count expected 4 or 5 got %d",
                               nullptr, false, Matrix_BuildOrtho};
constexpr Projection kPerspective = {
    "matrix_build_projection_perspective",
    "matrix_build_projection_perspective::Illegal argument count expected 4 or 5 got %d",
    "matrix_build_projection_perspective() - can't have width or height of zero", false,
    Matrix_BuildPerspective};
constexpr Projection kPerspectiveFov = {
    "matrix_build_projection_perspective_fov",
    "matrix_build_projection_perspective_fov::Illegal argument count expected 4 or 5 got %d",
    "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true,
    Matrix_BuildPerspectiveFov};

template <const Projection& P> void F_BuildProjection(const BuiltinCall& c) {
  if (!CountIn(c, 4, 5, P.countError)) return;
  float a = Arg_GetFloat(c.args, 0), b = Arg_GetFloat(c.args, 1);
  float znear = Arg_GetFloat(c.args, 2), zfar = Arg_GetFloat(c.args, 3);
  if (P.zeroError && (a == 0.0f || b == 0.0f)) {
    Error_Report("%s", P.zeroError);
    return;
  }
  float m[16];
  P.build(m, P.degrees ? a * kDegToRad : a, b, znear, zfar);
  ReturnFloats(c, 4, m, 16, P.name);
}

void F_MatrixMultiply(const BuiltinCall& c) {
  if (!CountIn(c, 2, 3, "Illegal argument count expected 2 or 3 got %d")) return;
  float ab[2][16], m[16];
  for (int32_t i = 0; i < 2; ++i)
    if (!ReadMatrixArg(c.args[i], ab[i], "Illegal argument type expected array",
                       "Illegal matrix expected array with 16 elements"))
      return;
  Matrix_Multiply(m, ab[0], ab[1]);
  ReturnFloats(c, 2, m, 16, "matrix_multiply");
}

void F_MatrixTransformVertex(const BuiltinCall& c) {
  if (c.argc > 6) return;
  if (c.argc < 4) {
    Error_Report("matrix_transform_vertex::Illegal argument count expected 4, 5 or 6 got %d", c.argc);
    return;
  }
  // A wrong-sized array is no matrix either: nothing is read past its items.
  float m[16], in[4], out[4];
  if (!ReadMatrixArg(c.args[0], m, "Illegal argument type", "Illegal argument type")) return;
  for (int32_t i = 0; i < 3; ++i)
    in[i] = Arg_GetFloat(c.args, i + 1);
  in[3] = c.argc >= 5 && !c.args[4].IsUndefined() ? Arg_GetFloat(c.args, 4) : 1.0f;
  Matrix_TransformVertex(m, in, out);
  // A sixth argument that is no array asks for a new one.
  int32_t resultIndex = c.argc == 6 && c.args[5].IsArray() ? 5 : 6;
  ReturnFloats(c, resultIndex, out, c.argc == 4 ? 3 : 4, "matrix_transform_vertex");
}

void F_MatrixInverse(const BuiltinCall& c) {
  if (!CountIn(c, 1, 2, "matrix_inverse: Illegal argument count expected 1 got %d")) return;
  float m[16];
  if (!ReadMatrixArg(c.args[0], m, "matrix_inverse: Illegal argument type expected array",
                     "matrix_inverse: Illegal matrix expected array with 16 elements"))
    return;
  if (!Matrix_Invert(m)) return; // singular: undefined, a result array left alone
  ReturnFloats(c, 1, m, 16, "matrix_inverse");
}

// The argument is checked before the top moves, so a refused one leaves the stack as it was.
void F_MatrixStackPush(const BuiltinCall& c) {
  if (MatrixStack_Index() >= kMatrixStackSlots - 1) {
    Error_Report("matrix_stack_push() - stack is full");
    return;
  }
  if (c.argc < 1) {
    MatrixStack_Push(nullptr);
    return;
  }
  float m[16];
  if (ReadMatrixArg(c.args[0], m, "matrix_stack_push() - argument must be matrix",
                    "matrix_stack_push() - matrix not valid"))
    MatrixStack_Push(m);
}

void F_MatrixStackPop() { MatrixStack_Pop(); }

void F_MatrixStackSet(const BuiltinCall& c) {
  const char* expects = "matrix_stack_set() - expects matrix";
  if (c.argc != 1) {
    Error_Report("%s", expects);
    return;
  }
  float m[16];
  if (ReadMatrixArg(c.args[0], m, expects, "matrix_stack_set() - Illegal matrix")) MatrixStack_Set(m);
}

void F_MatrixStackClear() { MatrixStack_Clear(); }

void F_MatrixStackTop(const BuiltinCall& c) {
  ReturnFloats(c, c.argc + 1, MatrixStack_Top(), 16, "matrix_stack_top");
}

bool F_MatrixStackIsEmpty() { return MatrixStack_Index() == 0; }

bool LightIndexValid(int32_t index) {
  if (index >= 0 && index < 8) return true;
  Error_Report("%s", kLightRange);
  return false;
}

void F_LightDefineAmbient(uint32_t colour) { LightTable_DefineAmbient(colour); }

void F_LightDefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour) {
  if (LightIndexValid(index)) LightTable_DefineDirection(index, dx, dy, dz, colour);
}

void F_LightDefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
  if (LightIndexValid(index)) LightTable_DefinePoint(index, x, y, z, range, colour);
}

void F_LightEnable(int32_t index, bool enable) {
  if (LightIndexValid(index)) LightTable_Enable(index, enable);
}

void F_SetLighting(bool on) { LightTable_SetLighting(on); }

bool F_GetLighting() { return LightTable_Get().lighting != 0; }

// [enabled, kind, x, y, z, w, colour]: the direction as it was defined (the table keeps
// it negated), or the position and range; the colour with its alpha in the top byte.
void F_LightGet(const BuiltinCall& c) {
  if (c.argc != 1) {
    Error_Report("draw_light_get() - wrong number of arguments - should take light index");
    return;
  }
  int32_t i = Arg_GetInt32(c.args, 0);
  if (i < 0 || i > 7) {
    Error_Report("draw_light_get() - light index out of range");
    return;
  }
  const LightTable& t = LightTable_Get();
  bool point = t.kind[i] == 1;
  const float* p = point ? t.position[i] : t.direction[i];
  float sign = point ? 1.0f : -1.0f;
  uint32_t colour = 0;
  for (int32_t k = 0; k < 4; ++k)
    colour |= uint32_t(int32_t(t.colour[i][k] * 255.0f + 0.5f) & 0xFF) << (8 * k);
  double values[7] = {t.enabled[i],
                      double(t.kind[i]),
                      double(sign * p[0] + 0.0f),
                      double(sign * p[1] + 0.0f),
                      double(sign * p[2] + 0.0f),
                      double(p[3]),
                      double(colour)};
  Array_MakeReals(c.result, 7, values);
}

uint32_t F_LightGetAmbient() { return LightTable_Get().ambient; }

// Scripts force what the batch holds to the device.
double F_DrawFlush() {
  VertexBuilder_Flush();
  return 0;
}

// The debugger link's message kind for the flush notice.
constexpr int32_t kDebuggerMessageFlush = 4;

// Every texture without the keep flag gives its GPU resources back; each is made again
// on its next use.
double F_DrawTextureFlush() {
  VertexBuilder_Flush();
  Texture_FlushAll(false);
  DebuggerLink_Message(kDebuggerMessageFlush, "Flushed all textures");
  return 0;
}

const BuiltinReg kMatrixBuiltins[] = {
    {"matrix_get", -1, Builtin<&F_MatrixGet>},
    {"matrix_set", 2, Builtin<&F_MatrixSet>},
    {"matrix_build_identity", 0, Builtin<&F_MatrixBuildIdentity>},
    {"matrix_build", -1, Builtin<&F_BuildNine<kBuild>>},
    {"matrix_build_lookat", -1, Builtin<&F_BuildNine<kLookAt>>},
    {"matrix_build_projection_ortho", -1, Builtin<&F_BuildProjection<kOrtho>>},
    {"matrix_build_projection_perspective", -1, Builtin<&F_BuildProjection<kPerspective>>},
    {"matrix_build_projection_perspective_fov", -1, Builtin<&F_BuildProjection<kPerspectiveFov>>},
    {"matrix_multiply", -1, Builtin<&F_MatrixMultiply>},
    {"matrix_transform_vertex", 4, Builtin<&F_MatrixTransformVertex>},
    {"matrix_inverse", -1, Builtin<&F_MatrixInverse>},
    {"draw_texture_flush", 0, Builtin<&F_DrawTextureFlush>},
    {"draw_flush", 0, Builtin<&F_DrawFlush>},
};

const BuiltinReg kMatrixStackBuiltins[] = {
    {"matrix_stack_push", 0, Builtin<&F_MatrixStackPush>},
    {"matrix_stack_pop", 0, Builtin<&F_MatrixStackPop>},
    {"matrix_stack_set", 1, Builtin<&F_MatrixStackSet>},
    {"matrix_stack_clear", 0, Builtin<&F_MatrixStackClear>},
    {"matrix_stack_top", 0, Builtin<&F_MatrixStackTop>},
    {"matrix_stack_is_empty", 0, Builtin<&F_MatrixStackIsEmpty>},
};

const BuiltinReg kLightBuiltins[] = {
    {"draw_light_define_ambient", 1, Builtin<&F_LightDefineAmbient>},
    {"draw_light_define_direction", 5, Builtin<&F_LightDefineDirection>},
    {"draw_light_define_point", 6, Builtin<&F_LightDefinePoint>},
    {"draw_light_enable", 2, Builtin<&F_LightEnable>},
    {"draw_set_lighting", 1, Builtin<&F_SetLighting>},
    {"draw_get_lighting", 0, Builtin<&F_GetLighting>},
    {"draw_light_get", 1, Builtin<&F_LightGet>},
    {"draw_light_get_ambient", 0, Builtin<&F_LightGetAmbient>},
};

} // namespace

void Function_Matrix_Init() {
  Function_AddTable(kMatrixBuiltins);
  // The drawing colour comes here.
  Function_AddTable(kMatrixStackBuiltins);
  GpuState_RegisterBuiltins();
  Function_AddTable(kLightBuiltins);
  MatrixStack_Clear();
}
