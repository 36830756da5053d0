// The filter host: the script-visible object (kind 21) behind a filter effect. It holds
// one pixel shader and its parameters' uniform handles; around its layer's drawing it
// either runs the shader over everything drawn so far, or, for a single-layer filter,
// sends the layer into a borrowed surface and composites that through the shader with
// premultiplied alpha. Only the normal draw pass's draw event runs it, never GUI drawing.
#pragma once

#include <cstdint>

#include "Object/ObjectBase.h"

struct EffectInfo;
struct CShader;

// Uniform handles the host fills in for every shader that declares them.
enum FilterUniform : int32_t {
  kFilterVTime,
  kFilterPTime,
  kFilterSurfaceDimensions,
  kFilterSurfaceTexelSize,
  kFilterCamOffset,
  kFilterPreMultiplyAlpha,
  kFilterUniformCount
};

class FilterHost : public KXObjectBase {
public:
  FilterHost(CShader* shader, EffectInfo* info);
  ~FilterHost() override;

  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;

  void BindParameterUniforms();
  void LayerBegin();
  void LayerEnd();
  // The "step" method: the start time on the first call, the elapsed time after.
  void Step();
  // The "room_end" method: a layer surface still held is freed.
  void RoomEnd();

  CShader* m_shader;
  EffectInfo* m_info;
  int32_t m_layerSurface = -1;
  int64_t m_startTime = -1;
  int64_t m_elapsed = 0;
  int32_t m_uniforms[kFilterUniformCount];
  int32_t* m_paramHandles = nullptr;
  int32_t* m_paramDimensions = nullptr;
  int32_t* m_paramTexelSizes = nullptr;
  float m_savedWorld[16], m_savedView[16], m_savedProjection[16];

private:
  void UploadParameters(float seconds);
};

// A new host for the shader slot and info (null when the slot holds no shader).
KXObjectBase* FilterHost_Create(int32_t shaderSlot, EffectInfo* info);
// A float parameter's value under time modulation: with period p > 0 and v != 0, a
// sawtooth from 0 to sign(v) repeating |v| / p times a second; else v itself.
float FilterHost_TimeModulate(float value, float period, float seconds);
