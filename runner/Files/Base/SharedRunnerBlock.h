// The window state a runner hands to the runner it starts (game_change): 136 bytes read
// and written in place through one process-wide pointer, little-endian, so the new game
// opens in the same place, size and mode. Until a mapping is made the pointer holds a
// block of this process with the defaults. SharedRunnerBlock_Init maps it: the one a
// parent runner handed down (a memfd whose descriptor number comes in hex in
// HEARTHMILL_RUNNER_BLOCK_HANDLE), else a new one this runner can hand on. Main thread only.
#pragma once

#include <cstdint>

struct SharedRunnerBlock {
  int32_t clientWidth; // the requested client size
  int32_t clientHeight;
  int32_t windowWidth, windowHeight;
  int32_t windowX, windowY;
  int32_t savedClientWidth; // the windowed size to restore, -1 none
  int32_t savedClientHeight;
  int32_t createStyle, currentStyle, borderlessStyle, borderedStyle;
  int32_t minClientWidth, maxClientWidth, minClientHeight, maxClientHeight; // -1 no limit
  uint8_t hasFocus;
  uint8_t fullscreenWanted;
  uint8_t exclusiveFullscreen;  // exclusive full screen in effect
  uint8_t borderlessFullscreen; // window_enable_borderless_fullscreen
  uint8_t unused68[4];
  uint64_t mainWindow;
  uint32_t startedThreadId;
  uint8_t unused84[4];
  int32_t presentedFrames; // increased at every presented frame
  uint8_t windowPlacement[44];
};
static_assert(sizeof(SharedRunnerBlock) == 136, "the block's layout is shared between runners");

extern SharedRunnerBlock* g_SharedRunnerBlock;
// This runner was started by another and takes its window from the block.
extern bool g_SharedRunnerBlockInherited;

constexpr const char* kSharedRunnerBlockVariable = "HEARTHMILL_RUNNER_BLOCK_HANDLE";

// Maps the inherited block when the variable is set (and removes the variable); a
// handle that is no regular file of at least 136 bytes, or that cannot be mapped, ends
// the process with exit code 1 after its message. Otherwise makes a new shared block
// with the defaults; when that fails the process's own block is kept, with a message.
void SharedRunnerBlock_Init();
// An inherited block is another process's data: its sizes are brought into 1 .. the
// display's size (the -1 "none" of the optional ones kept) and the window's place into
// the display, before the window or the screen texture is made from them.
void SharedRunnerBlock_ClampToDisplay(int32_t left, int32_t top, int32_t width, int32_t height);
// Whether the block is a shared mapping that a started runner can inherit.
bool SharedRunnerBlock_IsShared();
// Puts the mapping's handle in the environment for the runner about to be started, or
// takes it out again when the start failed.
void SharedRunnerBlock_PublishHandle();
void SharedRunnerBlock_ClearHandle();
// Unmaps a shared block and points the block back at this process's own with the defaults.
void SharedRunnerBlock_ResetState();
