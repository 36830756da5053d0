// Event and key names as error reports show them.
#include <gtest/gtest.h>

#include "Debug/EventNames.h"

namespace {

TEST(EventNames, EveryKindOfName) {
  Event_SetObjectNameSource([](int32_t index) -> const char* { return index == 3 ? "obj_player" : nullptr; });
  struct Case {
    int32_t type, subtype;
    const char* name;
  } cases[] = {
      {0, 0, "Create Event"},
      {1, 0, "Destroy Event"},
      {2, 11, "Alarm Event for alarm 11"},
      {3, 2, " Step Event2"},
      {4, 3, " Step Eventobj_player"},
      {4, 9, " Step Event<undefined>"},
      {5, 65, "Keyboard Event for A-key Key"},
      {5, 37, "Keyboard Event for <Left> Key"},
      {6, 0, "Mouse Event for Left Button"},
      {6, 21, "Mouse Event for Joystick 1 Button 1"},
      {6, 43, "Mouse Event for Joystick 2 Button 8"},
      {6, 61, "Mouse Event for Mouse Wheel Down"},
      {6, 20, "Mouse Event for <unknown>"},
      {7, 62, "Async Event: HTTP"},
      {7, 80, "Async Event: Audio Playback Ended"},
      {7, 64, "Async Event: <unknown>"},
      {7, 30, "Other Event: Close Button"},
      {7, 10, "Other Event: User Defined 0"},
      {7, 25, "Other Event: User Defined 15"},
      {7, 47, "Other Event: Outside View 7"},
      {7, 50, "Other Event: Boundary View 0"},
      {7, 59, "Other Event: <unknown>"},
      {7, -1, "Other Event: <unknown>"},
      {8, 0, "Draw Event"},
      {9, 112, "Key Press Event for F1 Key"},
      {10, 100, "Key Release Event for Keypad-4 Key"},
      {14, 0, "PreCreate Event"},
      {11, 0, "<Unknown Event>"},
      {-2, 0, "<Unknown Event>"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(Event_GetName(c.type, c.subtype), c.name) << c.type << "/" << c.subtype;
  Event_SetObjectNameSource(nullptr);
  EXPECT_STREQ(Event_GetName(4, 3), " Step Event<undefined>");
}

TEST(KeyNames, NamedCodesCharactersAndRuns) {
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {
      {0, "<no key>"},
      {1, "<any key>"},
      {13, "<Enter>"},
      {46, "<Delete>"},
      {48, "0-key"},
      {57, "9-key"},
      {65, "A-key"},
      {90, "Z-key"},
      {96, "Keypad-0"},
      {105, "Keypad-9"},
      {106, "Keypad *"},
      {111, "Keypad /"},
      {112, "F1"},
      {123, "F12"},
      {108, "<unknown>"},
      {124, "<unknown>"},
      {97 - 1000, "<unknown>"},
      {58, "<unknown>"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(Key_GetName(c.code), c.name) << c.code;
}

} // namespace
