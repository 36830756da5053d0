// Texture stages and render targets of the OpenGL device. One framebuffer object holds
// the top entry's targets; it is re-attached at every apply and made again after the
// device is rebuilt. Stages are bound by texture unit.
#include "Graphics/GLTargets.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTexture.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/RenderState.h"

namespace {

struct TargetEntry {
  GRTexture* colour[kColourTargets];
  GRTexture* depth;
};

GRTexture* s_stages[kTextureStages] = {};
TargetEntry s_stack[kRenderTargetEntries] = {};
int32_t s_top = 0;
int32_t s_swaps = 0;
int32_t s_viewport[4] = {};
int32_t s_scissor[4] = {};
GLuint s_framebuffer = 0;

bool IsTopTarget(const GRTexture* t) {
  if (!t || s_top == 0) return false;
  for (GRTexture* c : s_stack[s_top].colour)
    if (c == t) return true;
  return false;
}

// The white texture stands in on a stage without a texture.
void BindWhite(int32_t stage) {
  GRTexture* white = GR_Texture_White();
  GR_Texture_Prepare(white, true, -1);
  glActiveTexture(GL_TEXTURE0 + GLenum(stage));
  glBindTexture(GL_TEXTURE_2D, white && white->resources ? white->resources->texture : 0);
  glActiveTexture(GL_TEXTURE0);
  ++s_swaps;
}

} // namespace

void GR_SetTexture(int32_t stage, GRTexture* texture) {
  RenderStateManager::SetTexture(stage, texture);
  GR_SetTextureStage(stage, texture, false);
}

void GR_SetTextureStage(int32_t stage, GRTexture* t, bool force) {
  // A sampler lookup that found nothing gives -1: no stage, not one before the table.
  if (stage < 0 || stage >= kTextureStages) return;
  if (!force) {
    if (t == s_stages[stage]) return;
    if (t && s_top > 0 && t == s_stack[s_top].depth) {
      DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
      return;
    }
    if (IsTopTarget(t)) {
      DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
      return;
    }
  }
  if (!GR_D3D_State().deviceExists) return;
  // A stage that had no texture has no sampler object yet.
  if (t && !s_stages[stage]) GR_D3D_MarkSamplerDirty(stage);
  s_stages[stage] = t;
  if (!t) {
    BindWhite(stage);
    return;
  }
  GR_Texture_Prepare(t, true, RenderStateManager::GetAppliedSamplerState(stage, SP_MIPENABLE));
  if (!t->resources) {
    s_stages[stage] = nullptr;
    BindWhite(stage);
    return;
  }
  glActiveTexture(GL_TEXTURE0 + GLenum(stage));
  // A multisampled depth texture is bound as one; everything else is 2-D.
  glBindTexture(t->resources->target, t->resources->texture);
  glActiveTexture(GL_TEXTURE0);
  ++s_swaps;
}

void GR_RestoreStageZeroBinding() {
  if (!GR_D3D_State().deviceExists) return;
  GRTexture* t = s_stages[0] ? s_stages[0] : GR_Texture_White();
  if (t && t->resources)
    glBindTexture(t->resources->target, t->resources->texture);
  else
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GR_ClearTextureStages() {
  if (!GR_D3D_State().deviceExists) return;
  for (int32_t stage = 0; stage < kTextureStages; ++stage) {
    s_stages[stage] = nullptr;
    BindWhite(stage);
  }
}

GRTexture* GR_TextureOnStage(int32_t stage) {
  return stage >= 0 && stage < kTextureStages ? s_stages[stage] : nullptr;
}
int32_t GR_TextureSwapCount() { return s_swaps; }

bool GR_PushRenderTargets() {
  if (s_top >= kRenderTargetEntries - 1) return false;
  s_stack[s_top + 1] = s_stack[s_top];
  ++s_top;
  return true;
}

bool GR_PopRenderTargets() {
  VertexBuilder_Flush();
  if (s_top > 0) --s_top;
  GR_ApplyRenderTargets();
  return true;
}

bool GR_SetRenderTarget(int32_t slot, GRTexture* colour, GRTexture* depth) {
  VertexBuilder_Flush();
  if (slot < 0 || slot >= kColourTargets) return false;
  TargetEntry& e = s_stack[s_top];
  e.colour[slot] = colour;
  if (slot == 0) e.depth = depth ? depth : colour;
  GR_ApplyRenderTargets();
  return true;
}

void GR_ApplyRenderTargets() {
  if (!GR_D3D_State().deviceExists) return;
  const TargetEntry& e = s_stack[s_top];
  // Preparing makes objects and binds framebuffers of its own: all of it comes first.
  for (GRTexture* t : e.colour) GR_Texture_Prepare(t, false, -1);
  GR_Texture_Prepare(e.depth, false, -1);
  // A texture drawn into is not sampled at the same time.
  for (GRTexture* t : e.colour)
    for (int32_t stage = 0; t && stage < kTextureStages; ++stage)
      if (s_stages[stage] == t) GR_SetTextureStage(stage, nullptr, true);
  if (!s_framebuffer) glGenFramebuffers(1, &s_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, s_framebuffer);
  GLenum buffers[kColourTargets];
  bool any = false;
  for (int32_t slot = 0; slot < kColourTargets; ++slot) {
    GRTexture* t = e.colour[slot];
    // A texture without a render-target view (one with pixels of its own) gives none.
    GRTextureResources* r = t && !(t->flags & kTexDepth) ? t->resources : nullptr;
    bool view = r && r->framebuffer;
    bool multisampled = view && r->msTexture;
    if (multisampled) r->flags |= kResRendered;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(slot),
                           multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D,
                           !view ? 0 : multisampled ? r->msTexture : r->texture, 0);
    buffers[slot] = view ? GL_COLOR_ATTACHMENT0 + GLenum(slot) : GL_NONE;
    any |= view;
  }
  GRTexture* d = e.depth;
  bool depthView = d && d->resources && (d->flags & kTexDepth);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depthView ? d->resources->target : GL_TEXTURE_2D,
                         depthView ? d->resources->texture : 0, 0);
  if (!any && !depthView) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0); // the back buffer
  } else {
    glDrawBuffers(kColourTargets, buffers);
  }
  GR_GL_CHECK("GR_D3D_Context->OMSetRenderTargets");
}

int32_t GR_RenderTargetTop() { return s_top; }

GRTexture* GR_RenderTarget(int32_t entry, int32_t slot) {
  if (entry < 0 || entry >= kRenderTargetEntries || slot < 0 || slot > kColourTargets) return nullptr;
  return slot == kColourTargets ? s_stack[entry].depth : s_stack[entry].colour[slot];
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  s_viewport[0] = x, s_viewport[1] = y, s_viewport[2] = width, s_viewport[3] = height;
  if (!GR_D3D_State().deviceExists) return;
  glViewport(x, y, width, height);
  glDepthRange(0.0, 1.0);
  GR_D3D_SetScissor(x, y, width, height);
}

void GR_D3D_GetScissor(int32_t out[4]) { memcpy(out, s_scissor, sizeof s_scissor); }

void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  s_scissor[0] = x, s_scissor[1] = y, s_scissor[2] = width, s_scissor[3] = height;
  if (!GR_D3D_State().deviceExists) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

bool GLTargets_Forget(GRTexture* t) {
  if (t != GR_Texture_Screen()) {
    for (int32_t i = 0; i <= s_top; ++i)
      for (GRTexture* c : s_stack[i].colour)
        if (c == t) {
          Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n");
          return false;
        }
  }
  GLTargets_Drop(t);
  return true;
}

void GLTargets_Drop(GRTexture* t) {
  for (TargetEntry& e : s_stack) {
    for (GRTexture*& c : e.colour)
      if (c == t) c = nullptr;
    if (e.depth == t) e.depth = nullptr;
  }
  // GL unbinds a deleted texture from its unit: the stage must not think it holds it.
  for (int32_t stage = 0; stage < kTextureStages; ++stage)
    if (s_stages[stage] == t) GR_SetTextureStage(stage, nullptr, true);
}

void GLTargets_ReleaseGPU() {
  if (s_framebuffer && GR_D3D_State().deviceExists) glDeleteFramebuffers(1, &s_framebuffer);
  s_framebuffer = 0;
  // A new context has nothing bound: forgetting the stages makes the next binding real.
  memset(s_stages, 0, sizeof s_stages);
}

void GLTargets_ResetState() {
  GLTargets_ReleaseGPU();
  memset(s_stack, 0, sizeof s_stack);
  s_top = 0;
  s_swaps = 0;
  memset(s_viewport, 0, sizeof s_viewport);
  memset(s_scissor, 0, sizeof s_scissor);
}
