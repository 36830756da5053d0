// Display names of events and keys for error reports and the debugger. Each answer
// lives in a static buffer that the next call of the same function overwrites; main
// thread only.
#pragma once

#include <cstdint>

// The name of the event of that type and subtype ("<Unknown Event>" for no type).
const char* Event_GetName(int32_t type, int32_t subtype);
// The name of a virtual-key code ("<unknown>" for codes without one).
const char* Key_GetName(int32_t keyCode);

// Where object names come from (the object table registers itself); without a source,
// and for a null name, the name is "<undefined>".
using ObjectNameSource = const char* (*)(int32_t objectIndex);
void Event_SetObjectNameSource(ObjectNameSource source);
// No object-name source (the name buffers are scratch, rewritten by every call).
void EventNames_ResetState();
