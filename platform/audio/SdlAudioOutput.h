// The SDL2 output endpoint as the audio library's output table: SDL's queued audio on
// the default device, 32-bit float. Only one endpoint is open at a time.
#pragma once

#include <cstdint>

#include "KXAL/src/KXAL.h"

const KXAL_OutputFunctions& SdlAudio_OutputFunctions();
// From the event pump: the removal of the open output device raises the library's
// device-change signal, so its next tick re-opens the device.
void SdlAudio_DeviceRemoved(uint32_t deviceId, bool capture);
