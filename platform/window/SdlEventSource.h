// The system event source behind the message queue (internal to platform/window).
// It hides SDL: callers see InputEvents only.
#pragma once

#include <cstdint>

#include "platform/window/InputEvent.h"

bool SdlEvents_Init();
void SdlEvents_Shutdown();
// Takes system events until one the runner has a use for; false when none is left.
bool SdlEvents_Poll(InputEvent* out);
// Waits until a system event is queued or the timeout passes (negative: no limit),
// leaving it queued. True when one is.
bool SdlEvents_Wait(int32_t timeoutMs);
// Any thread: ends a wait in progress (a posted message is there to be taken).
void SdlEvents_Wake();
