// Event and key names from tables: single names by subtype, and numbered runs
// ("User Defined 0" to "User Defined 15") as a format with its first subtype.
#include "Debug/EventNames.h"

#include <cstdio>

namespace {

char g_eventName[512];
char g_keyName[64];
ObjectNameSource g_objectNames = nullptr;

// Subtypes first..last are named by format, whose %d gets subtype - first + base.
struct NameRun {
  int32_t first, last;
  const char* format;
  int32_t base;
};

const NameRun kMouseNames[] = {
    {0, 0, "Left Button", 0},
    {1, 1, "Right Button", 0},
    {2, 2, "Middle Button", 0},
    {3, 3, "No Button", 0},
    {4, 4, "Left Pressed", 0},
    {5, 5, "Right Pressed", 0},
    {6, 6, "Middle Pressed", 0},
    {7, 7, "Left Released", 0},
    {8, 8, "Right Released", 0},
    {9, 9, "Middle Released", 0},
    {10, 10, "Mouse Enter", 0},
    {11, 11, "Mouse Leave", 0},
    {16, 16, "Joystick 1 Left", 0},
    {17, 17, "Joystick 1 Right", 0},
    {18, 18, "Joystick 1 Up", 0},
    {19, 19, "Joystick 1 Down", 0},
    {21, 28, "Joystick 1 Button %d", 1},
    {31, 31, "Joystick 2 Left", 0},
    {32, 32, "Joystick 2 Right", 0},
    {33, 33, "Joystick 2 Up", 0},
    {34, 34, "Joystick 2 Down", 0},
    {36, 43, "Joystick 2 Button %d", 1},
    {50, 50, "Glob Left Button", 0},
    {51, 51, "Glob Right Button", 0},
    {52, 52, "Glob Middle Button", 0},
    {53, 53, "Glob Left Pressed", 0},
    {54, 54, "Glob Right Pressed", 0},
    {55, 55, "Glob Middle Pressed", 0},
    {56, 56, "Glob Left Released", 0},
    {57, 57, "Glob Right Released", 0},
    {58, 58, "Glob Middle Released", 0},
    {60, 60, "Mouse Wheel Up", 0},
    {61, 61, "Mouse Wheel Down", 0},
};

const NameRun kOtherNames[] = {
    {0, 0, "Outside Room", 0},      {1, 1, "Intersect Boundary", 0}, {2, 2, "Game Start", 0},
    {3, 3, "Game End", 0},          {4, 4, "Room Start", 0},         {5, 5, "Room End", 0},
    {6, 6, "No More Lives", 0},     {7, 7, "Animation End", 0},      {8, 8, "End Of Path", 0},
    {9, 9, "No More Health", 0},    {10, 25, "User Defined %d", 0},  {30, 30, "Close Button", 0},
    {40, 47, "Outside View %d", 0}, {50, 57, "Boundary View %d", 0}, {58, 58, "Animation Update", 0},
};

const NameRun kAsyncNames[] = {
    {60, 60, "Image Loaded", 0},   {61, 61, "Sound Loaded", 0}, {62, 62, "HTTP", 0},
    {63, 63, "Dialog", 0},         {66, 66, "IAP", 0},          {67, 67, "Cloud", 0},
    {68, 68, "Networking", 0},     {69, 69, "Steam", 0},        {70, 70, "Social", 0},
    {71, 71, "Push", 0},           {72, 72, "Save-Load", 0},    {73, 73, "Audio Recording", 0},
    {74, 74, "Audio Playback", 0}, {75, 75, "System Event", 0}, {80, 80, "Audio Playback Ended", 0},
};

const NameRun kKeyNames[] = {
    {0, 0, "<no key>", 0},     {1, 1, "<any key>", 0},    {8, 8, "<Backspace>", 0},
    {9, 9, "<Tab>", 0},        {13, 13, "<Enter>", 0},    {16, 16, "<Shift>", 0},
    {17, 17, "<Ctrl>", 0},     {18, 18, "<Alt>", 0},      {27, 27, "<Escape>", 0},
    {32, 32, "<Space>", 0},    {33, 33, "<Page Up>", 0},  {34, 34, "<Page Down>", 0},
    {35, 35, "<End>", 0},      {36, 36, "<Home>", 0},     {37, 37, "<Left>", 0},
    {38, 38, "<Up>", 0},       {39, 39, "<Right>", 0},    {40, 40, "<Down>", 0},
    {45, 45, "<Insert>", 0},   {46, 46, "<Delete>", 0},   {96, 105, "Keypad-%d", 0},
    {106, 106, "Keypad *", 0}, {107, 107, "Keypad +", 0}, {109, 109, "Keypad -", 0},
    {110, 110, "Keypad .", 0}, {111, 111, "Keypad /", 0}, {112, 123, "F%d", 1},
};

template <size_t N> void NameFromRuns(const NameRun (&runs)[N], int32_t subtype, char* out, size_t size) {
  for (const NameRun& run : runs) {
    if (subtype < run.first || subtype > run.last) continue;
    std::snprintf(out, size, run.format, subtype - run.first + run.base);
    return;
  }
  std::snprintf(out, size, "%s", "<unknown>");
}

const char* ObjectName(int32_t index) {
  const char* name = g_objectNames ? g_objectNames(index) : nullptr;
  return name ? name : "<undefined>";
}

} // namespace

void Event_SetObjectNameSource(ObjectNameSource source) { g_objectNames = source; }
void EventNames_ResetState() { g_objectNames = nullptr; }

const char* Key_GetName(int32_t keyCode) {
  // Digits and letters are named by their own character.
  if ((keyCode >= 48 && keyCode <= 57) || (keyCode >= 65 && keyCode <= 90))
    std::snprintf(g_keyName, sizeof g_keyName, "%c-key", char(keyCode));
  else
    NameFromRuns(kKeyNames, keyCode, g_keyName, sizeof g_keyName);
  return g_keyName;
}

const char* Event_GetName(int32_t type, int32_t subtype) {
  char part[128];
  char* out = g_eventName;
  const size_t size = sizeof g_eventName;
  switch (type) {
  case 0:
    std::snprintf(out, size, "Create Event");
    break;
  case 1:
    std::snprintf(out, size, "Destroy Event");
    break;
  case 2:
    std::snprintf(out, size, "Alarm Event for alarm %d", subtype);
    break;
  case 3:
    std::snprintf(out, size, " Step Event%d", subtype);
    break;
  case 4:
    std::snprintf(out, size, " Step Event%s", ObjectName(subtype));
    break;
  case 5:
    std::snprintf(out, size, "%s%s%s", "Keyboard Event for ", Key_GetName(subtype), " Key");
    break;
  case 6:
    NameFromRuns(kMouseNames, subtype, part, sizeof part);
    std::snprintf(out, size, "%s%s", "Mouse Event for ", part);
    break;
  case 7:
    if (subtype >= 60) {
      NameFromRuns(kAsyncNames, subtype, part, sizeof part);
      std::snprintf(out, size, "Async Event: %s", part);
    } else {
      NameFromRuns(kOtherNames, subtype, part, sizeof part);
      std::snprintf(out, size, "%s%s", "Other Event: ", part);
    }
    break;
  case 8:
    std::snprintf(out, size, "Draw Event");
    break;
  case 9:
    std::snprintf(out, size, "%s%s%s", "Key Press Event for ", Key_GetName(subtype), " Key");
    break;
  case 10:
    std::snprintf(out, size, "%s%s%s", "Key Release Event for ", Key_GetName(subtype), " Key");
    break;
  case 14:
    std::snprintf(out, size, "PreCreate Event");
    break;
  default:
    std::snprintf(out, size, "<Unknown Event>");
    break;
  }
  return out;
}
