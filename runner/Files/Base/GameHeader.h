// The game file's header as the loader keeps it for every module to read: the general
// information (GEN8) and the game-end scripts (HMEN). The game-data loader fills both
// and resets them; nothing else writes them.
#pragma once

#include <cstdint>
#include <vector>

// The general-information chunk (GEN8) as the runner keeps it. Texts point into the
// image. Version-dependent fields keep their defaults when the file's format lacks them.
struct GameHeader {
  bool read = false;      // the main pass took a GEN8 chunk
  bool debugOff = false;  // silences the runner's debug output
  int32_t version = 0;    // format version (byte 1 of the first word)
  bool newFormat = false; // version >= 15: the newer VARI, FUNC and CODE layouts
  const char* configName = "Default";
  int32_t lastInstanceId = 0; // the last instance id the rooms use
  int32_t secondIdCounter = 0;
  uint32_t gameId[5] = {}; // game_id and the four words kept with it
  const char* gameName = "";
  int32_t windowWidth = 640; // version >= 8
  int32_t windowHeight = 480;
  uint32_t optionFlags = 0; // version >= 8; bit 0 (full screen) cleared by -inawindow
  uint32_t word72 = 0;
  uint8_t bytes76[16] = {};
  uint64_t value92 = 0;
  const char* displayName = "Made with Hearthmill"; // version >= 10
  uint64_t value104 = 0;                            // version >= 11
  uint64_t featureFlags = ~0ull;                    // version >= 12; all ones before
  uint32_t word120 = 0;                             // version >= 13
  uint32_t word124 = 0;                             // version >= 14
  std::vector<int32_t> roomOrder;
  float gameSpeed = 0.0f; // version >= 14; 0 while the file gives none
};
extern GameHeader g_GameHeader;

// The loaded game data image's bytes (set by the loader when it takes an image): memory
// inside it is never freed by its users.
void GameData_SetImageRange(const uint8_t* image, uint32_t size);
bool IsInGameData(const void* p);

// GEN8 option-flag bits the runner reads.
enum GameHeaderFlag : uint32_t {
  GEN8_FULLSCREEN = 1u << 0,
  GEN8_KEEP_ASPECT = 1u << 4,
  GEN8_SHOW_CURSOR = 1u << 5,
  GEN8_SIZEABLE = 1u << 6,
  GEN8_PLATFORM_INTEGRATION = 1u << 12,
  GEN8_SAVE_IN_APPDATA = 1u << 13,
  GEN8_BORDERLESS = 1u << 14,
  GEN8_EXTENSION_FLAG = 1u << 16,
  GEN8_KEPT_17 = 1u << 17,
};
// featureFlags bits.
constexpr uint64_t kFeatureXInput = 1ull << 2;
constexpr uint64_t kFeatureCollisionPairs = 1ull << 57;

// HMEN: the code indices of the game-end scripts.
extern std::vector<int32_t> g_GameEndScripts;
