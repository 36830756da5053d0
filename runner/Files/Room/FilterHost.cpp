// The filter host. Between "layer_begin" and "layer_end" of a single-layer filter the
// borrowed layer surface is the render target and one GPU state entry is pushed;
// "layer_end" undoes both, then composites the layer through the shader straight onto
// the target. Every borrowed surface goes back to the effects manager's pool, which
// frees it a frame later when nobody takes it again.
#include "Room/FilterHost.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Base/Timing.h"
#include "Code/Arguments.h"
#include "Code/Conversions.h"
#include "Code/Method.h"
#include "Graphics/GLProgram.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/RenderState.h"
#include "Graphics/Shader.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "IO/Display.h"
#include "Object/ObjectResource.h"
#include "Object/Struct.h"
#include "Room/Camera.h"
#include "Room/EffectInfo.h"
#include "Room/EffectsManager.h"
#include "Room/EventDispatch.h"
#include "Room/Room.h"
#include "Sprite/Sprite.h"

namespace {

constexpr const char* kUniformNames[kFilterUniformCount] = {"hm_vTime",           "hm_pTime",
                                                            "hm_pSurfaceDimensions", "hm_pSurfaceTexelSize",
                                                            "hm_pCamOffset",      "hm_pPreMultiplyAlpha"};
// Room y 0 of every target is clip y +1 (the room projections put y upwards in clip
// space), so a quad covering clip space starts at clip y +1 and runs down.
constexpr float kTargetYSign = 1.0f;

FilterHost* HostOf(KXObjectBase* self) {
  return self && self->m_kind == OBJECT_KIND_FILTER_HOST ? static_cast<FilterHost*>(self) : nullptr;
}

// Method bodies: each runs on the host it is bound to.
template <void (FilterHost::*F)()>
RValue* HostMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  if (FilterHost* host = HostOf(self)) (host->*F)();
  return result;
}
RValue* ForgetSurface(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  if (FilterHost* host = HostOf(self)) host->m_layerSurface = -1;
  return result;
}
RValue* Nothing(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) { return result; }

struct MethodDef {
  const char* name;
  ScriptFunction fn;
};
const MethodDef kMethods[] = {
    {"cleanup", ForgetSurface},
    {"step", HostMethod<&FilterHost::Step>},
    {"layer_begin", HostMethod<&FilterHost::LayerBegin>},
    {"layer_end", HostMethod<&FilterHost::LayerEnd>},
    {"room_start", Nothing},
    {"room_end", HostMethod<&FilterHost::RoomEnd>},
    {"@@Dispose@@", ForgetSurface},
};

bool InNormalDrawPass() { return Event_CurrentType() == EVENT_DRAW && Event_CurrentSubtype() == 0; }

void TexelSize(float width, float height, float out[2]) {
  out[0] = width < 1.0f ? 0.0f : 1.0f / width;
  out[1] = height < 1.0f ? 0.0f : 1.0f / height;
}

void SetUniform2(int32_t handle, float a, float b) {
  const float values[4] = {a, b, 0.0f, 0.0f};
  Shader_SetUniformF(handle, 2, values);
}

// The surface's texture as one quad over the whole of clip space.
void DrawClipQuad(int32_t surface, int32_t width, int32_t height) {
  Graphics_DrawTexture(Surface_GetTexture(surface), 0.0f, 0.0f, -1.0f, kTargetYSign, 2.0f / float(width),
                       -2.0f * kTargetYSign / float(height), 0.0f, 0xFFFFFF, 1.0f);
  VertexBuilder_Flush();
}

// With views on, the shader's quad stays inside the port of the view being drawn: the
// whole of the view's own surface, or its port in the window's scale.
void ScissorToViewPort() {
  if (!Run_Room || !Run_Room->m_enableViews || g_ViewCurrent < 0 || g_ViewCurrent >= CRoom::kViewCount) return;
  const CView& v = *Run_Room->m_views[g_ViewCurrent];
  if (CSurface* own = v.surfaceId >= 0 ? Surface_Get(v.surfaceId) : nullptr) {
    GR_D3D_SetScissor(0, 0, own->width, own->height);
    return;
  }
  float sx = g_Display.portScaleX, sy = g_Display.portScaleY;
  GR_D3D_SetScissor(int32_t(float(v.portX) * sx), int32_t(float(v.portY) * sy), int32_t(float(v.portW) * sx),
                    int32_t(float(v.portH) * sy));
}

void IdentityMatrices() {
  float identity[16];
  Matrix_Identity(identity);
  Graphics_SetMatrices(identity, identity, identity);
}

} // namespace

float FilterHost_TimeModulate(float value, float period, float seconds) {
  if (period <= 0.0f || value == 0.0f) return value;
  float q = period / std::fabs(value);
  return std::copysign(std::fmod(seconds, q) / q, value);
}

FilterHost::FilterHost(CShader* shader, EffectInfo* info) : KXObjectBase(0, VALUE_UNSET), m_shader(shader), m_info(info) {
  m_className = "FilterHost";
  Register();
  m_kind = OBJECT_KIND_FILTER_HOST;
  for (int32_t& handle : m_uniforms)
    handle = -1;
  Matrix_Identity(m_savedWorld);
  Matrix_Identity(m_savedView);
  Matrix_Identity(m_savedProjection);
  for (const MethodDef& m : kMethods) {
    RValue method;
    Method_Make(&method, m.fn, this);
    AddRValue(m.name, &method, kStructMemberFlags);
  }
  if (!m_shader) return;
  for (int32_t i = 0; i < kFilterUniformCount; ++i)
    m_uniforms[i] = GR_Shader_GetUniform(m_shader->program, kUniformNames[i]);
  BindParameterUniforms();
}

FilterHost::~FilterHost() {
  delete[] m_paramHandles;
  delete[] m_paramDimensions;
  delete[] m_paramTexelSizes;
}

void FilterHost::Free(bool keepSmallMap) {
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

void FilterHost::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}

void FilterHost::BindParameterUniforms() {
  int32_t count = m_info ? m_info->paramCount : 0;
  if (!m_shader || count <= 0) return;
  m_paramHandles = new int32_t[size_t(count)];
  m_paramDimensions = new int32_t[size_t(count)];
  m_paramTexelSizes = new int32_t[size_t(count)];
  for (int32_t i = 0; i < count; ++i) {
    const EffectParameter& p = m_info->params[i];
    const char* name = p.name ? p.name : "";
    m_paramDimensions[i] = m_paramTexelSizes[i] = -1;
    if (p.type != kEffectParamSampler) {
      m_paramHandles[i] = GR_Shader_GetUniform(m_shader->program, name);
      continue;
    }
    m_paramHandles[i] = GR_Shader_GetSampler(m_shader->program, name);
    m_paramDimensions[i] = GR_Shader_GetUniform(m_shader->program, (std::string(name) + "Dimensions").c_str());
    m_paramTexelSizes[i] = GR_Shader_GetUniform(m_shader->program, (std::string(name) + "TexelSize").c_str());
  }
}

void FilterHost::Step() {
  int64_t now = Timing_Time();
  if (m_startTime < 0) m_startTime = now;
  else m_elapsed = now - m_startTime;
}

void FilterHost::RoomEnd() {
  if (m_layerSurface >= 0) Surface_Free(m_layerSurface, false);
  m_layerSurface = -1;
}

void FilterHost::LayerBegin() {
  if (!InNormalDrawPass()) return;
  RValue* single = FindVarByName("hmAffectsSingleLayerOnly");
  if (!single || !Arg_GetBool(single, 0)) return;
  int32_t width, height, target = Surface_GetTarget();
  if (target >= 0) {
    width = Surface_GetWidth(target);
    height = Surface_GetHeight(target);
  } else {
    Graphics_GetDisplaySize(&width, &height);
  }
  int32_t surface = g_EffectsManager.AcquireTempSurface(width, height);
  if (surface < 0) return;
  m_layerSurface = surface;
  Graphics_GetMatrix(kMatrixWorld, m_savedWorld);
  Graphics_GetMatrix(kMatrixView, m_savedView);
  Graphics_GetMatrix(kMatrixProjection, m_savedProjection);
  Surface_SetTargetExt(0, surface, -1);
  Draw_ClearAlpha(0, 0.0f);
  // The layer draws into the surface with the transforms it would have had on the target.
  Graphics_SetMatrices(m_savedWorld, m_savedView, m_savedProjection);
  RenderStateManager::SaveStates();
  using RSM = RenderStateManager;
  if (!RSM::GetRenderState(RS_SEPARATEALPHABLENDENABLE) && RSM::GetRenderState(RS_SRCBLEND) == 5 &&
      RSM::GetRenderState(RS_DESTBLEND) == 6) {
    RSM::SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
    RSM::SetRenderState(RS_SRCBLENDALPHA, 8);
    RSM::SetRenderState(RS_DESTBLENDALPHA, 2);
  }
}

void FilterHost::UploadParameters(float seconds) {
  if (!m_info || !m_paramHandles) return;
  for (int32_t i = 0; i < m_info->paramCount; ++i) {
    const EffectParameter& p = m_info->params[i];
    RValue* value = p.name ? FindVarByName(p.name) : nullptr;
    if (!value) continue;
    int32_t handle = m_paramHandles[i];
    if (value->Kind() == VALUE_ARRAY && value->arr) {
      int32_t n = value->arr->length;
      if (n <= 0 || p.type == kEffectParamSampler) continue;
      if (p.type == kEffectParamFloat) {
        std::vector<float> values(size_t(n), 0.0f);
        for (int32_t k = 0; k < n; ++k)
          values[size_t(k)] = FilterHost_TimeModulate(Arg_GetFloat(value->arr->items, k), p.period, seconds);
        Shader_SetUniformFArray(handle, n, values.data());
      } else if (p.type == kEffectParamInt || p.type == kEffectParamBool) {
        std::vector<int32_t> values(size_t(n), 0);
        for (int32_t k = 0; k < n; ++k)
          values[size_t(k)] = Arg_GetInt32(value->arr->items, k);
        Shader_SetUniformIArray(handle, n, values.data());
      }
      continue;
    }
    switch (p.type) {
    case kEffectParamFloat: {
      const float v[4] = {FilterHost_TimeModulate(float(Arg_GetReal(value, 0)), p.period, seconds), 0, 0, 0};
      Shader_SetUniformF(handle, 1, v);
      break;
    }
    case kEffectParamInt:
    case kEffectParamBool: {
      const int32_t v[4] = {Arg_GetInt32(value, 0), 0, 0, 0};
      Shader_SetUniformI(handle, 1, v);
      break;
    }
    case kEffectParamSampler: {
      int32_t index = Arg_GetRefIndex(value, 0, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, true);
      CSprite* sprite = index >= 0 ? Sprite_Get(index) : nullptr;
      if (!sprite || sprite->m_kind != SPRITE_KIND_BITMAP || handle < 0) break;
      const auto* entry = reinterpret_cast<const TexturePageEntry*>(sprite->GetTexturePageEntry(0));
      if (!entry || !Texture_GetIfValid(entry->texture)) break;
      GR_SetTexture(handle, Texture_GetGPUTexture(entry->texture));
      float texel[2];
      TexelSize(float(sprite->m_width), float(sprite->m_height), texel);
      SetUniform2(m_paramDimensions[i], float(sprite->m_width), float(sprite->m_height));
      SetUniform2(m_paramTexelSizes[i], texel[0], texel[1]);
      int32_t wrap = p.repeat ? 0 : 1, filter = p.filter ? 1 : 0;
      RenderStateManager::SetSamplerState(handle, SP_ADDRESSU, wrap);
      RenderStateManager::SetSamplerState(handle, SP_ADDRESSV, wrap);
      RenderStateManager::SetSamplerState(handle, SP_MAGFILTER, filter);
      RenderStateManager::SetSamplerState(handle, SP_MINFILTER, filter);
      break;
    }
    default: break;
    }
  }
}

void FilterHost::LayerEnd() {
  if (!InNormalDrawPass()) return;
  int32_t source = Surface_GetTarget();
  if (source < 0) return;
  bool single = m_layerSurface >= 0;
  using RSM = RenderStateManager;
  if (single) {
    VertexBuilder_Flush();
    RSM::RestoreStates(true);
    Surface_ResetTarget();
    Graphics_SetMatrices(m_savedWorld, m_savedView, m_savedProjection);
    source = m_layerSurface;
  }
  int32_t width = Surface_GetWidth(source), height = Surface_GetHeight(source);
  // Everything drawn so far runs through the shader into a borrowed surface that then
  // replaces the target; a single layer runs through it straight onto the target.
  int32_t target = -1;
  if (!single) {
    target = g_EffectsManager.AcquireTempSurface(width, height);
    if (target < 0) return;
  }
  CShader* previousShader = Shader_Current();
  float world[16], view[16], projection[16];
  VertexBuilder_Flush();
  RSM::SaveStates();
  Graphics_GetMatrix(kMatrixWorld, world);
  Graphics_GetMatrix(kMatrixView, view);
  Graphics_GetMatrix(kMatrixProjection, projection);
  float camX = 0.0f, camY = 0.0f;
  if (CCamera* camera = g_CameraManager.GetActiveCamera()) camX = camera->GetViewX(), camY = camera->GetViewY();
  if (!single) Surface_SetTargetExt(0, target, -1);

  Shader_SetPending(m_shader);
  Shader_CommitPending();
  RSM::SetRenderState(RS_ZENABLE, 0);
  RSM::SetRenderState(RS_ZWRITEENABLE, 0);
  RSM::SetRenderState(RS_ALPHABLENDENABLE, 0);
  RSM::SetRenderState(RS_COLORWRITEENABLE, -1);
  RSM::SetRenderState(RS_CULLMODE, 0); // no culling
  IdentityMatrices();

  float seconds = float(double(m_elapsed) / 1000000.0);
  const float t[4] = {seconds, 0, 0, 0};
  Shader_SetUniformF(m_uniforms[kFilterVTime], 1, t);
  Shader_SetUniformF(m_uniforms[kFilterPTime], 1, t);
  float texel[2];
  TexelSize(float(width), float(height), texel);
  SetUniform2(m_uniforms[kFilterSurfaceDimensions], float(width), float(height));
  SetUniform2(m_uniforms[kFilterSurfaceTexelSize], texel[0], texel[1]);
  SetUniform2(m_uniforms[kFilterCamOffset], camX, camY);
  const float premultiplied[4] = {single ? 1.0f : 0.0f, 0, 0, 0};
  Shader_SetUniformF(m_uniforms[kFilterPreMultiplyAlpha], 1, premultiplied);
  UploadParameters(seconds);

  if (single) {
    // The layer's colours are premultiplied by their alpha in the transparent surface.
    RSM::SetRenderState(RS_ALPHABLENDENABLE, 1);
    RSM::SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
    RSM::SetRenderState(RS_SRCBLEND, 2);
    RSM::SetRenderState(RS_DESTBLEND, 6);
  }
  float depth = Graphics_DrawDepth;
  Graphics_DrawDepth = 0.0f;
  int32_t scissor[4];
  GR_D3D_GetScissor(scissor);
  ScissorToViewPort();
  DrawClipQuad(source, width, height);

  if (single) {
    g_EffectsManager.ReleaseTempSurface(m_layerSurface);
    m_layerSurface = -1;
  } else {
    Surface_ResetTarget();
    int32_t vx, vy, vw, vh;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    Graphics_SetViewport(0, 0, width, height);
    // Outside the port the borrowed surface holds nothing of this frame: it must not
    // replace what the target has there.
    ScissorToViewPort();
    IdentityMatrices();
    Shader_SetPending(nullptr);
    Shader_CommitPending();
    DrawClipQuad(target, width, height);
    g_EffectsManager.ReleaseTempSurface(target);
    Graphics_SetViewport(vx, vy, vw, vh);
  }
  RSM::RestoreStates(true);
  Shader_SetPending(previousShader);
  Shader_CommitPending();
  Graphics_DrawDepth = depth;
  Graphics_SetMatrices(world, view, projection);
  // The layers after this one draw with the scissor they had before it.
  GR_D3D_SetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
}

KXObjectBase* FilterHost_Create(int32_t shaderSlot, EffectInfo* info) {
  CShader* shader = Shader_Get(shaderSlot);
  return shader ? new FilterHost(shader, info) : nullptr;
}
