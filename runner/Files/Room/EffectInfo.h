// Effect definitions: one EffectInfo per effect name with its typed parameters, read from
// the game data's FEDS chunk or from a JSON text given at run time. Value buffers hold
// max(array size, 1) x elements raw values of the parameter's type (f32, i32, one-byte
// bools, owned sprite names); their size is bounded before anything is allocated.
#pragma once

#include <cstdint>

struct GameDataChunk;
struct RValue;

enum EffectKind : int32_t { kEffectKindNone = 0, kEffectKindFilter = 1, kEffectKindScript = 2 };
enum EffectParamType : int32_t {
  kEffectParamOther = 0,
  kEffectParamFloat = 1,
  kEffectParamInt = 2,
  kEffectParamBool = 3,
  kEffectParamSampler = 4,
};

// The most values one parameter may hold (elements x entries); larger is malformed.
constexpr int64_t kEffectParamMaxValues = 1 << 16;

struct EffectParameter {
  EffectParameter() = default;
  ~EffectParameter();
  EffectParameter(const EffectParameter&) = delete;
  EffectParameter& operator=(const EffectParameter&) = delete;

  // max(array size, 1) x elements.
  int32_t ValueCount() const;

  char* name = nullptr;
  char* displayName = nullptr;
  float period = 0.0f; // time modulation, 0 none
  int32_t type = kEffectParamOther;
  int32_t elements = 0;
  int32_t arraySize = 0;
  void* defaults = nullptr;
  void* minimum = nullptr;
  void* maximum = nullptr;
  uint8_t repeat = 0;
  uint8_t filter = 0;
};

struct EffectInfo {
  EffectInfo() = default;
  ~EffectInfo();
  EffectInfo(const EffectInfo&) = delete;
  EffectInfo& operator=(const EffectInfo&) = delete;

  char* name = nullptr;
  char* displayName = nullptr;
  char* shaderOrScript = nullptr;
  int32_t kind = kEffectKindNone;
  int32_t paramCount = 0;
  EffectParameter* params = nullptr;
};

// Frees a raw value buffer of the given type and count (sampler names included).
void EffectValues_Free(int32_t type, int32_t count, void* values);
// value = the script value of count raw values of the type: one value below two, else
// a new array of them. Floats become reals, ints int32, bools int32 0/1, sampler names
// the sprite's index (-1 when there is none).
void EffectValues_ToValue(int32_t type, int32_t count, const void* values, RValue* value);

// Fills info from a JSON definition (see the FEDS format). Unparsable text reports "JSON
// parse error" and leaves the info empty; a parameter that is not an object, or whose
// value count is negative or over the bound, writes "Malformed parameter in
// filter/effect <name>" and is skipped. The info's name falls back to name.
void EffectInfo_ParseJson(EffectInfo* info, const char* name, const char* text);
// The FEDS chunk: each record's definition parsed and stored under its name. False,
// after a report, when a count, offset or text leaves the chunk or the file.
bool EffectInfos_Load(const GameDataChunk& chunk);
