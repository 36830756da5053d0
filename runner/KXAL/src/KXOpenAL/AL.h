// The device layer's shared vocabulary: OpenAL error, parameter and format values,
// channel ids, and the layer-wide last error. That error is written on any thread (the
// output thread buffers stream data) and read-and-cleared on the calling thread, so it
// is one atomic word: each recorded error is taken exactly once.
#pragma once

#include <cstdint>

enum : int32_t {
  AL_NO_ERROR = 0,
  AL_INVALID_NAME = 0xA001,
  AL_INVALID_ENUM = 0xA002,
  AL_INVALID_VALUE = 0xA003,
  AL_INVALID_OPERATION = 0xA004,
  AL_OUT_OF_MEMORY = 0xA005,
};

enum : int32_t {
  AL_POSITION = 0x1004,
  AL_VELOCITY = 0x1006,
  AL_GAIN = 0x100A,
  AL_ORIENTATION = 0x100F,
  ALC_DEVICE_SPECIFIER = 0x1005,
  ALC_CAPTURE_DEVICE_SPECIFIER = 0x310,
  ALC_CAPTURE_SAMPLES = 0x312,
};

enum : uint32_t {
  AL_FORMAT_MONO8 = 0x1100,
  AL_FORMAT_MONO16 = 0x1101,
  AL_FORMAT_STEREO8 = 0x1102,
  AL_FORMAT_STEREO16 = 0x1103,
  AL_FORMAT_QUAD8 = 0x1204,
  AL_FORMAT_QUAD16 = 0x1205,
  AL_FORMAT_QUAD32 = 0x1206,
  AL_FORMAT_51CHN8 = 0x120A,
  AL_FORMAT_51CHN16 = 0x120B,
  AL_FORMAT_51CHN32 = 0x120C,
  AL_FORMAT_61CHN8 = 0x120D,
  AL_FORMAT_61CHN16 = 0x120E,
  AL_FORMAT_61CHN32 = 0x120F,
  AL_FORMAT_71CHN8 = 0x1210,
  AL_FORMAT_71CHN16 = 0x1211,
  AL_FORMAT_71CHN32 = 0x1212,
  AL_FORMAT_QUAD8_LOKI = 0x10004,
  AL_FORMAT_QUAD16_LOKI = 0x10005,
  AL_FORMAT_MONO_FLOAT32 = 0x10010,
  AL_FORMAT_STEREO_FLOAT32 = 0x10011,
  AL_FORMAT_MONO_DOUBLE_EXT = 0x10012,
  AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013,
};

// Speaker positions.
enum ALChannel : int32_t {
  FrontLeft = 0,
  FrontRight = 1,
  FrontCenter = 2,
  LFE = 3,
  BackLeft = 4,
  BackRight = 5,
  BackCenter = 6,
  SideLeft = 7,
  SideRight = 8,
  kALChannelCount = 9,
};

// Channels and bytes per sample of a format; 0 for a code the layer does not know.
int32_t FormatChannels(uint32_t format);
int32_t FormatBytesPerSample(uint32_t format);
// Whether sample buffers take data in the format (mono and stereo only).
bool FormatTakesData(uint32_t format);

// The layer-wide last error: recorded by any thread, taken (read and cleared) once.
void AL_SetError(int32_t code);
int32_t kxalGetError();
// The name of an error code, as the error report prints it.
const char* kxalGetString(int32_t code);

// The library's check after a step in the device layer: takes the last error and, when
// there is one, logs the fixed report at error level. Returns the code.
int32_t CheckALError(const char* message, const char* file, const char* function, int line);
