// The game file's header records; the game-data loader fills and resets them.
#include "Base/GameHeader.h"

GameHeader g_GameHeader;
std::vector<int32_t> g_GameEndScripts;

namespace {
const uint8_t* g_imageStart = nullptr;
uint32_t g_imageSize = 0;
} // namespace

void GameData_SetImageRange(const uint8_t* image, uint32_t size) {
  g_imageStart = image;
  g_imageSize = image ? size : 0;
}

bool IsInGameData(const void* p) {
  auto* byte = static_cast<const uint8_t*>(p);
  return g_imageStart && byte >= g_imageStart && byte < g_imageStart + g_imageSize;
}
