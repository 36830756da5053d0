// The shared runner block: the memfd mapping a runner makes or inherits, and the
// process's own block with the defaults, used when no mapping could be made. The
// inherited descriptor is outside input: it must be a regular file that holds a block.
#include "Base/SharedRunnerBlock.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Report.h"

namespace {

constexpr SharedRunnerBlock kDefaults = {.clientWidth = 640,
                                         .clientHeight = 480,
                                         .windowWidth = 640,
                                         .windowHeight = 480,
                                         .windowX = 0,
                                         .windowY = 0,
                                         .savedClientWidth = -1,
                                         .savedClientHeight = -1,
                                         .createStyle = 0,
                                         .currentStyle = 0,
                                         .borderlessStyle = 0,
                                         .borderedStyle = 0,
                                         .minClientWidth = -1,
                                         .maxClientWidth = -1,
                                         .minClientHeight = -1,
                                         .maxClientHeight = -1,
                                         .hasFocus = 1,
                                         .fullscreenWanted = 0,
                                         .exclusiveFullscreen = 0,
                                         .borderlessFullscreen = 0,
                                         .unused68 = {},
                                         .mainWindow = 0,
                                         .startedThreadId = 0,
                                         .unused84 = {},
                                         .presentedFrames = 0,
                                         .windowPlacement = {}};

SharedRunnerBlock s_ownBlock = kDefaults;
int s_handle = -1; // the mapping's descriptor while the block is shared
bool s_shared = false;

void* MapBlock(int fd) {
  void* at = mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return at == MAP_FAILED ? nullptr : at;
}

// The descriptor named by the variable's text (up to 32 characters of hex digits), or
// -1; error holds why it cannot carry a block.
int InheritedHandle(const char* text, unsigned* error) {
  char digits[33] = {};
  std::strncpy(digits, text, 32);
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(digits, &end, 16);
  if (!digits[0] || *end || errno || value > 0x7FFFFFFF) {
    *error = EINVAL;
    return -1;
  }
  struct stat info {};
  if (fstat(int(value), &info) != 0) {
    *error = unsigned(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode) || info.st_size < off_t(sizeof(SharedRunnerBlock))) {
    *error = EINVAL;
    return -1;
  }
  return int(value);
}

void Inherit(const char* text) {
  unsigned error = 0;
  int fd = InheritedHandle(text, &error);
  void* block = fd >= 0 ? MapBlock(fd) : nullptr;
  if (!block) {
    if (fd >= 0) error = unsigned(errno);
    Platform_Report(PlatformReportKind::Debug, "Unable to map inherited SharedRunnerBlock (error %u)!\n", error);
    std::exit(1);
  }
  g_SharedRunnerBlock = static_cast<SharedRunnerBlock*>(block);
  s_handle = fd;
  s_shared = true;
  g_SharedRunnerBlockInherited = true;
  unsetenv(kSharedRunnerBlockVariable); // not passed on by accident
}

// Without MFD_CLOEXEC: the runner started by game_change inherits the descriptor.
void CreateShared() {
  int fd = memfd_create("SharedRunnerBlock", 0);
  if (fd < 0 || ftruncate(fd, sizeof(SharedRunnerBlock)) != 0) {
    Platform_Report(PlatformReportKind::Debug,
        "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be unavailable\n",
        unsigned(errno));
    if (fd >= 0) close(fd);
    return;
  }
  void* block = MapBlock(fd);
  if (!block) {
    Platform_Report(PlatformReportKind::Debug,
                    "Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n", unsigned(errno));
    close(fd);
    return;
  }
  std::memcpy(block, &kDefaults, sizeof(kDefaults));
  g_SharedRunnerBlock = static_cast<SharedRunnerBlock*>(block);
  s_handle = fd;
  s_shared = true;
}

} // namespace

SharedRunnerBlock* g_SharedRunnerBlock = &s_ownBlock;
bool g_SharedRunnerBlockInherited = false;

void SharedRunnerBlock_Init() {
  if (s_shared) return; // once per process: a restarted game keeps its block
  if (const char* text = std::getenv(kSharedRunnerBlockVariable))
    Inherit(text);
  else
    CreateShared();
}

void SharedRunnerBlock_ClampToDisplay(int32_t left, int32_t top, int32_t width, int32_t height) {
  SharedRunnerBlock& b = *g_SharedRunnerBlock;
  width = std::max(width, 1);
  height = std::max(height, 1);
  for (int32_t* w : {&b.clientWidth, &b.windowWidth})
    *w = std::clamp(*w, 1, width);
  for (int32_t* h : {&b.clientHeight, &b.windowHeight})
    *h = std::clamp(*h, 1, height);
  for (int32_t* w : {&b.savedClientWidth, &b.minClientWidth, &b.maxClientWidth})
    if (*w != -1) *w = std::clamp(*w, 1, width);
  for (int32_t* h : {&b.savedClientHeight, &b.minClientHeight, &b.maxClientHeight})
    if (*h != -1) *h = std::clamp(*h, 1, height);
  b.windowX = std::clamp(b.windowX, left, int32_t(std::min<int64_t>(int64_t(left) + width - 1, INT32_MAX)));
  b.windowY = std::clamp(b.windowY, top, int32_t(std::min<int64_t>(int64_t(top) + height - 1, INT32_MAX)));
}

bool SharedRunnerBlock_IsShared() { return s_shared; }

void SharedRunnerBlock_PublishHandle() {
  if (!s_shared) return;
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(s_handle));
  setenv(kSharedRunnerBlockVariable, text, 1);
}

void SharedRunnerBlock_ClearHandle() { unsetenv(kSharedRunnerBlockVariable); }

void SharedRunnerBlock_ResetState() {
  if (s_shared) {
    munmap(g_SharedRunnerBlock, sizeof(SharedRunnerBlock));
    close(s_handle);
  }
  s_handle = -1;
  s_shared = false;
  s_ownBlock = kDefaults;
  g_SharedRunnerBlock = &s_ownBlock;
  g_SharedRunnerBlockInherited = false;
}
