// The eight texture stages and the stack of render targets of the OpenGL device (four
// colour targets and one depth target per entry, nine entries), with the viewport and
// scissor. Entry 0 draws into the window's framebuffer when it holds no target. A
// texture bound as a target of the top entry is never sampled at the same time.
#pragma once

#include <cstdint>

struct GRTexture;

constexpr int32_t kTextureStages = 8, kRenderTargetEntries = 9, kColourTargets = 4;

// Out-of-range stages are ignored; force binds even when the stage holds the texture.
void GR_SetTexture(int32_t stage, GRTexture* texture);
void GR_SetTextureStage(int32_t stage, GRTexture* texture, bool force);
void GR_ClearTextureStages();
// Binds on unit 0 what stage 0 holds (its texture, or the white one): GL work that binds
// a texture on unit 0 for its own ends puts the stage back with this, since the stages
// skip binding a texture they already hold.
void GR_RestoreStageZeroBinding();
GRTexture* GR_TextureOnStage(int32_t stage);
int32_t GR_TextureSwapCount();

bool GR_PushRenderTargets();
bool GR_PopRenderTargets();
bool GR_SetRenderTarget(int32_t slot, GRTexture* colour, GRTexture* depth);
void GR_ApplyRenderTargets();
int32_t GR_RenderTargetTop();
GRTexture* GR_RenderTarget(int32_t entry, int32_t slot); // slot 4: the depth target

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
// The rectangle last set: x, y, width, height.
void GR_D3D_GetScissor(int32_t out[4]);

// False (after the script error) when the texture is a colour target of any entry;
// otherwise it is taken out of every entry and stage.
bool GLTargets_Forget(GRTexture* texture);
// Takes the texture out of every entry and stage without a check (a flushed texture).
void GLTargets_Drop(GRTexture* texture);
// Drops the device objects of the module (the target framebuffer).
void GLTargets_ReleaseGPU();
void GLTargets_ResetState();
