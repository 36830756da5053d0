// Format tables, the layer-wide last error and the error report that follows each step
// of the library in the device layer.
#include "KXAL/src/KXOpenAL/AL.h"

#include <atomic>

#include "KXAL/src/Audio_Platform.h"

namespace {

struct FormatRow {
  uint32_t format;
  int32_t channels;
  int32_t bytes;
  bool takesData;
};

constexpr FormatRow kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1, true},          {AL_FORMAT_MONO16, 1, 2, true},
    {AL_FORMAT_STEREO8, 2, 1, true},        {AL_FORMAT_STEREO16, 2, 2, true},
    {AL_FORMAT_QUAD8, 4, 1, false},         {AL_FORMAT_QUAD16, 4, 2, false},
    {AL_FORMAT_QUAD32, 4, 4, false},        {AL_FORMAT_51CHN8, 6, 1, false},
    {AL_FORMAT_51CHN16, 6, 2, false},       {AL_FORMAT_51CHN32, 6, 4, false},
    {AL_FORMAT_61CHN8, 7, 1, false},        {AL_FORMAT_61CHN16, 7, 2, false},
    {AL_FORMAT_61CHN32, 7, 4, false},       {AL_FORMAT_71CHN8, 8, 1, false},
    {AL_FORMAT_71CHN16, 8, 2, false},       {AL_FORMAT_71CHN32, 8, 4, false},
    {AL_FORMAT_QUAD8_LOKI, 4, 1, false},    {AL_FORMAT_QUAD16_LOKI, 4, 2, false},
    {AL_FORMAT_MONO_FLOAT32, 1, 4, true},   {AL_FORMAT_STEREO_FLOAT32, 2, 4, true},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8, true}, {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
};

constexpr FormatRow kUnknownFormat{0, 0, 0, false};

const FormatRow& Row(uint32_t format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return row;
  return kUnknownFormat;
}

std::atomic<int32_t> g_lastError{AL_NO_ERROR};

} // namespace

int32_t FormatChannels(uint32_t format) { return Row(format).channels; }
int32_t FormatBytesPerSample(uint32_t format) { return Row(format).bytes; }
bool FormatTakesData(uint32_t format) { return Row(format).takesData; }

void AL_SetError(int32_t code) { g_lastError.store(code); }
int32_t kxalGetError() { return g_lastError.exchange(AL_NO_ERROR); }

const char* kxalGetString(int32_t code) {
  switch (code) {
  case AL_NO_ERROR: return "No error";
  case AL_INVALID_NAME: return "Invalid name";
  case AL_INVALID_ENUM: return "Invalid enum";
  case AL_INVALID_VALUE: return "Invalid value";
  case AL_INVALID_OPERATION: return "Invalid operation";
  case AL_OUT_OF_MEMORY: return "Out of memory";
  default: return "Unknown error";
  }
}

int32_t CheckALError(const char* message, const char* file, const char* function, int line) {
  const int32_t code = kxalGetError();
  if (code == AL_NO_ERROR) return 0;
  Audio_Log(KXAL_LOG_ERROR,
            "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n", code,
            kxalGetString(code), message, file, function, line);
  return code;
}
