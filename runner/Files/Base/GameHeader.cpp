// The game file's header records; the game-data loader fills and resets them.
#include "Base/GameHeader.h"

GameHeader g_GameHeader;
std::vector<int32_t> g_GameEndScripts;
