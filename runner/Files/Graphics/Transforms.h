// The current transforms (view, projection, world and their two products), target
// clearing, the 4 x 4 matrix arithmetic every drawing part shares, the scripts' matrix
// stack and the scripts' light table. A matrix is 16 floats, row-major; points are row
// vectors on the left, so a x b applies a first, then b, and the translation sits in
// m12..m14. Projections are left-handed with clip depth 0..1. Main thread only.
#pragma once

#include <cstdint>

// Numbers of Graphics_GetMatrix; 0 to 2 are the scripts' matrix kinds.
constexpr int32_t kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2, kMatrixWorldView = 3,
                  kMatrixWorldViewProjection = 4;

// Without a device nothing happens. Flushes the vertex batch, stores, recomputes the
// products and marks the device's transform constants.
void Graphics_SetMatrix(int32_t kind, const float m[16]);
// Any subset (null for those not given) in one step.
void Graphics_SetMatrices(const float* world, const float* view, const float* projection);
void Graphics_GetMatrix(int32_t number, float out[16]);
const float* Graphics_GetMatrixPtr(int32_t number);
// Raised when the view or the projection is set; whoever derives the view from them clears it.
bool Graphics_ViewOrProjectionChanged();
void Graphics_ClearViewOrProjectionChanged();

// Clear flags.
constexpr uint32_t kClearColour = 0x1, kClearDepth = 0x2, kClearStencil = 0x4;
// Clears the bound targets (colour 0xAABBGGRR) inside the device viewport only; write
// masks and the scissor do not limit it.
void GR_D3D_Clear(uint32_t colour, float depth, int32_t stencil, uint32_t flags);
// The display set-up's empty hook.
int32_t GR_D3D_DisplaySetupHook();

// Matrix arithmetic; the builders allocate nothing and check no vector for zero length.
constexpr float kDegToRad = 0.017453292f;
void Matrix_Identity(float m[16]);
void Matrix_Multiply(float dst[16], const float a[16], const float b[16]);
float* Matrix_MultiplyRet(float dst[16], const float a[16], const float b[16]);
// False, m unchanged, when the determinant is exactly 0.
bool Matrix_Invert(float m[16]);
void Matrix_BuildOrtho(float m[16], float w, float h, float znear, float zfar);
void Matrix_BuildPerspective(float m[16], float w, float h, float znear, float zfar);
void Matrix_BuildPerspectiveFov(float m[16], float fov, float aspect, float znear, float zfar);
void Matrix_BuildLookAt(float m[16], const float eye[3], const float target[3], const float up[3]);
void Matrix_BuildRotationZ(float m[16], float degrees);
// Translation, rotations about x, y and z in degrees and scales.
void Matrix_Build(float m[16], float x, float y, float z, float xrot, float yrot, float zrot, float xscale,
                  float yscale, float zscale);
// (x, y, z, w) x m.
void Matrix_TransformVertex(const float m[16], const float in[4], float out[4]);

// The scripts' matrix stack: 51 slots, the top index 0..50, slot 0 the base.
constexpr int32_t kMatrixStackSlots = 51;
int32_t MatrixStack_Index();
const float* MatrixStack_Top();
// False when full. With m the new top is m x the old top, otherwise a copy of it.
bool MatrixStack_Push(const float* m);
void MatrixStack_Pop();
void MatrixStack_Set(const float m[16]);
void MatrixStack_Clear();

// The scripts' lights; defining a light also hands it to the back end's copy.
struct LightTable {
  float enabled[8];
  int32_t kind[8];
  uint8_t lighting;
  float direction[8][4]; // negated, pointing towards the light, w 1
  float position[8][4];  // x, y, z, range
  float colour[8][4];
  uint32_t ambient;
};
const LightTable& LightTable_Get();
void LightTable_DefineAmbient(uint32_t colour);
void LightTable_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
void LightTable_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void LightTable_Enable(int32_t index, bool enable);
void LightTable_SetLighting(bool on);

// Matrices back to identity, the stack to its base, the lights to zero.
void Transforms_ResetState();
