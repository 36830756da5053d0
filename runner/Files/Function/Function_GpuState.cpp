// The gpu_* built-ins of "3D..": scripts read and change the render state manager's
// requested states (blending, tests, stencil, fog, per-stage sampling), stack them and
// take them as a ds_map. Setters answer -1; values go to the manager as given, which
// holds codes only and hands them over at the next batch flush, so a code out of range
// is stored and never used to index anything here.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsMap.h"
#include "Debug/Console.h"
#include "Function/Function_GpuState.h"
#include "Graphics/BuiltinHelpers.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/RenderState.h"
#include "Graphics/VertexBatch.h"
#include "Object/Struct.h"
#include "Support/DsSupport.h"

namespace {

using RSM = RenderStateManager;

void Answer(const BuiltinCall& call, double value) { *call.result = RValue(value); }

// --- Single render states

enum Check : uint8_t { kNoCheck, kStencilOp, kCmpFunc };
struct StateSet {
  int32_t id;
  bool asBool;
  Check check;
  const char* countError;
};

bool InRange18(int32_t v, Check check) {
  if (check == kNoCheck || (v >= 1 && v <= 8)) return true;
  Error_Report(check == kStencilOp ? "Invalid argument stencil_op - should be one of the stencilop_* constants"
                                   : "Invalid argument cmp_func - should be one of the cmpfunc_* constants");
  return false;
}

template <const StateSet& S>
void SetState(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != 1) return Error_Report("%s", S.countError);
  int32_t v = S.asBool ? int32_t(Arg_GetBool(call.args, 0)) : Arg_GetInt32(call.args, 0);
  if (InRange18(v, S.check)) RSM::SetRenderState(S.id, v);
}

constexpr StateSet kBlendEnable = {RS_ALPHABLENDENABLE, false, kNoCheck,
                                   "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSet kAlphaTest = {RS_ALPHATESTENABLE, true, kNoCheck,
                                 "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSet kAlphaRef = {RS_ALPHAREF, false, kNoCheck,
                                "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"};
constexpr StateSet kZTest = {RS_ZENABLE, false, kNoCheck,
                             "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSet kZWrite = {RS_ZWRITEENABLE, true, kNoCheck,
                              "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSet kZFunc = {RS_ZFUNC, false, kNoCheck, "gpu_set_zfunc() - should be passed a single parameter"};
constexpr StateSet kCull = {RS_CULLMODE, false, kNoCheck, "gpu_set_cullmode() - should be passed a single parameter"};
constexpr StateSet kStencilEnable = {RS_STENCILENABLE, true, kNoCheck,
                                     "gpu_set_stencil_enable() - should be passed a single parameter"};
constexpr StateSet kStencilFunc = {RS_STENCILFUNC, false, kCmpFunc,
                                   "gpu_set_stencil_func() - should be given a single parameter"};
constexpr StateSet kStencilRef = {RS_STENCILREF, false, kNoCheck,
                                  "gpu_set_stencil_ref() - should be given a single parameter"};
constexpr StateSet kStencilRead = {RS_STENCILMASK, false, kNoCheck,
                                   "gpu_set_stencil_read_mask() - should be given a single parameter"};
constexpr StateSet kStencilWrite = {RS_STENCILWRITEMASK, false, kNoCheck,
                                    "gpu_set_stencil_write_mask() - should be given a single parameter"};
constexpr StateSet kStencilFail = {RS_STENCILFAIL, false, kStencilOp,
                                   "gpu_set_stencil_fail() - should be passed a single parameter"};
constexpr StateSet kStencilZFail = {RS_STENCILZFAIL, false, kStencilOp,
                                    "gpu_set_stencil_depth_fail() - should be passed a single parameter"};
constexpr StateSet kStencilPass = {RS_STENCILPASS, false, kStencilOp,
                                   "gpu_set_stencil_pass() - should be passed a single parameter"};

// Getters: the state as 1/0, as a signed value or as an unsigned 32-bit number.
enum GetForm : uint8_t { kNonZero, kSigned, kUnsigned };
struct StateGet {
  int32_t id;
  GetForm form;
  const char* name;
};

bool NoArguments(const BuiltinCall& call, const char* name) {
  if (call.argc == 0) return true;
  Error_Report("%s() - shouldn't take any arguments", name);
  return false;
}

template <const StateGet& S>
double GetState(const BuiltinCall& call) {
  if (!NoArguments(call, S.name)) return 0;
  int32_t v = RSM::GetRenderState(S.id);
  return S.form == kNonZero ? double(v != 0) : S.form == kSigned ? double(v) : double(uint32_t(v));
}

#define GET_STATE(var, id, form, name) constexpr StateGet var = {id, form, name};
GET_STATE(kGetBlendEnable, RS_ALPHABLENDENABLE, kNonZero, "gpu_get_blendenable")
GET_STATE(kGetZTest, RS_ZENABLE, kNonZero, "gpu_get_ztestenable")
GET_STATE(kGetZWrite, RS_ZWRITEENABLE, kNonZero, "gpu_get_zwriteenable")
GET_STATE(kGetAlphaTest, RS_ALPHATESTENABLE, kNonZero, "gpu_get_alphatestenable")
GET_STATE(kGetStencilEnable, RS_STENCILENABLE, kNonZero, "gpu_get_stencil_enable")
GET_STATE(kGetSrc, RS_SRCBLEND, kSigned, "gpu_get_blendmode_src")
GET_STATE(kGetDest, RS_DESTBLEND, kSigned, "gpu_get_blendmode_dest")
GET_STATE(kGetSrcAlpha, RS_SRCBLENDALPHA, kSigned, "gpu_get_blendmode_srcalpha")
GET_STATE(kGetDestAlpha, RS_DESTBLENDALPHA, kSigned, "gpu_get_blendmode_destalpha")
GET_STATE(kGetZFunc, RS_ZFUNC, kSigned, "gpu_get_zfunc")
GET_STATE(kGetCull, RS_CULLMODE, kSigned, "gpu_get_cullmode")
GET_STATE(kGetAlphaRef, RS_ALPHAREF, kSigned, "gpu_get_alphatestref")
GET_STATE(kGetStencilFunc, RS_STENCILFUNC, kUnsigned, "gpu_get_stencil_func")
GET_STATE(kGetStencilRef, RS_STENCILREF, kUnsigned, "gpu_get_stencil_ref")
GET_STATE(kGetStencilRead, RS_STENCILMASK, kUnsigned, "gpu_get_stencil_read_mask")
GET_STATE(kGetStencilWrite, RS_STENCILWRITEMASK, kUnsigned, "gpu_get_stencil_write_mask")
GET_STATE(kGetStencilFail, RS_STENCILFAIL, kUnsigned, "gpu_get_stencil_fail")
GET_STATE(kGetStencilZFail, RS_STENCILZFAIL, kUnsigned, "gpu_get_stencil_depth_fail")
GET_STATE(kGetStencilPass, RS_STENCILPASS, kUnsigned, "gpu_get_stencil_pass")
#undef GET_STATE

// --- Blending

// Script equation numbers to internal codes and back; anything unlisted is "add".
int32_t EquationCode(int32_t script) {
  static const int32_t kCode[6] = {0, 0, 4, 1, 3, 2};
  return script >= 1 && script <= 5 ? kCode[script] : 0;
}
double EquationScript(int32_t code) {
  static const int32_t kScript[5] = {1, 3, 5, 4, 2};
  return code >= 0 && code <= 4 ? kScript[code] : 1;
}

void SetFactors(int32_t src, int32_t dest, int32_t srcAlpha, int32_t destAlpha, bool separate) {
  RSM::SetRenderState(RS_SRCBLEND, src);
  RSM::SetRenderState(RS_DESTBLEND, dest);
  RSM::SetRenderState(RS_SRCBLENDALPHA, srcAlpha);
  RSM::SetRenderState(RS_DESTBLENDALPHA, destAlpha);
  RSM::SetRenderState(RS_SEPARATEALPHABLENDENABLE, separate);
}

void SetBlendMode(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != 1) return Error_Report("gpu_set_blendmode() - should be passed a single parameter");
  struct Mode {
    int32_t src, dest, equation;
  };
  static const Mode kModes[6] = {{5, 6, 0}, {5, 2, 0}, {5, 4, 0}, {1, 4, 0}, {2, 2, 3}, {5, 2, 2}};
  int32_t mode = Arg_GetInt32(call.args, 0);
  const Mode& m = kModes[mode >= 0 && mode <= 5 ? mode : 0];
  RSM::SetRenderState(RS_SRCBLEND, m.src);
  RSM::SetRenderState(RS_DESTBLEND, m.dest);
  RSM::SetRenderState(RS_BLENDOP, m.equation);
  RSM::SetRenderState(RS_SRCBLENDALPHA, m.src);
  RSM::SetRenderState(RS_DESTBLENDALPHA, m.dest);
  RSM::SetRenderState(RS_BLENDOPALPHA, m.equation);
  RSM::SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
}

// n ints from n arguments, or from one array argument (of at least n items when
// atLeast, else of exactly n); false after the matching error.
bool ReadInts(const BuiltinCall& call, int32_t n, bool atLeast, int32_t* out, const char* countError,
              const char* arrayError) {
  if (call.argc == 1) {
    int32_t length = Array_LengthOf(&call.args[0]);
    if (length < 0 || (atLeast ? length < n : length != n)) {
      Error_Report("%s", arrayError);
      return false;
    }
    for (int32_t i = 0; i < n; ++i)
      out[i] = Arg_GetInt32(call.args[0].arr->items, i);
    return true;
  }
  if (call.argc != n) {
    Error_Report("%s", countError);
    return false;
  }
  for (int32_t i = 0; i < n; ++i)
    out[i] = Arg_GetInt32(call.args, i);
  return true;
}

void SetBlendModeExt(const BuiltinCall& call) {
  Answer(call, -1);
  int32_t v[2];
  if (ReadInts(call, 2, true, v, "gpu_set_blendmode_ext() - should be passed two parameters",
               "gpu_set_blendmode_ext() - invalid array (must be 2 values)"))
    SetFactors(v[0], v[1], v[0], v[1], false);
}

void SetBlendModeExtSepAlpha(const BuiltinCall& call) {
  Answer(call, -1);
  int32_t v[4];
  if (ReadInts(call, 4, false, v, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
               "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"))
    SetFactors(v[0], v[1], v[2], v[3], true);
}

template <bool kSeparate>
void SetBlendEquation(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != (kSeparate ? 2 : 1))
    return Error_Report(kSeparate ? "gpu_set_blendequation() - should be passed two parameters"
                                  : "gpu_set_blendequation() - should be passed a single parameter");
  int32_t colour = EquationCode(Arg_GetInt32(call.args, 0));
  RSM::SetRenderState(RS_BLENDOP, colour);
  RSM::SetRenderState(RS_BLENDOPALPHA, kSeparate ? EquationCode(Arg_GetInt32(call.args, 1)) : colour);
  RSM::SetRenderState(RS_SEPARATEALPHABLENDENABLE, kSeparate);
}

double GetBlendMode(const BuiltinCall& call) {
  if (!NoArguments(call, "gpu_get_blendmode")) return 0;
  int32_t s = RSM::GetRenderState(RS_SRCBLEND), d = RSM::GetRenderState(RS_DESTBLEND);
  if (s != RSM::GetRenderState(RS_SRCBLENDALPHA) || d != RSM::GetRenderState(RS_DESTBLENDALPHA)) return -1;
  if (s == 1 && d == 4) return 3;
  if (s == 5 && d == 2) return 1;
  if (s == 5 && d == 4) return 2;
  if (s == 5 && d == 6) return 0;
  return -1;
}

// A new array of render states (ids listed), each as a signed number.
template <int32_t... kIds>
void GetStateArray(const BuiltinCall& call, const char* name) {
  if (!NoArguments(call, name)) return;
  double values[] = {double(RSM::GetRenderState(kIds))...};
  Array_MakeReals(call.result, int32_t(sizeof...(kIds)), values);
}
void GetBlendModeExt(const BuiltinCall& call) {
  GetStateArray<RS_SRCBLEND, RS_DESTBLEND>(call, "gpu_get_blendmode_ext");
}
void GetBlendModeExtSepAlpha(const BuiltinCall& call) {
  GetStateArray<RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA>(call,
                                                                                "gpu_get_blendmode_ext_sepalpha");
}
double GetBlendEquation(const BuiltinCall& call) {
  if (!NoArguments(call, "gpu_get_blendequation")) return 0;
  return EquationScript(RSM::GetRenderState(RS_BLENDOP));
}
void GetBlendEquationSepAlpha(const BuiltinCall& call) {
  if (!NoArguments(call, "gpu_get_blendequation_sepalpha")) return;
  double v[2] = {EquationScript(RSM::GetRenderState(RS_BLENDOP)), EquationScript(RSM::GetRenderState(RS_BLENDOPALPHA))};
  Array_MakeReals(call.result, 2, v);
}

// --- Colour write and fog

void SetColourWrite(const BuiltinCall& call) {
  Answer(call, -1);
  int32_t v[4];
  if (ReadInts(call, 4, false, v, "gpu_set_colourwriteenable() - should be passed four parameters",
               "gpu_set_colourwriteenable() - invalid array (must be 4 values)"))
    RSM::SetRenderState(RS_COLORWRITEENABLE, (v[0] != 0) | (v[1] != 0) << 1 | (v[2] != 0) << 2 | (v[3] != 0) << 3);
}
void GetColourWrite(const BuiltinCall& call) {
  if (!NoArguments(call, "gpu_get_colorwriteenable_r")) return;
  int32_t mask = RSM::GetRenderState(RS_COLORWRITEENABLE);
  double v[4] = {double(mask & 1), double(mask >> 1 & 1), double(mask >> 2 & 1), double(mask >> 3 & 1)};
  Array_MakeReals(call.result, 4, v);
}

void SetFog(const BuiltinCall& call) {
  Answer(call, -1);
  const char* countError = "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))";
  const RValue* args = call.args;
  if (call.argc == 1) {
    if (Array_LengthOf(&call.args[0]) != 4) return Error_Report("gpu_set_fog() - invalid array (must be 4 values)");
    args = call.args[0].arr->items;
  } else if (call.argc != 4) {
    return Error_Report("%s", countError);
  }
  int32_t enable = Arg_GetInt32(args, 0);
  RSM::SetRenderState(RS_FOGENABLE, enable);
  if (!enable) return;
  RSM::SetRenderState(RS_FOGCOLOR, int32_t(uint32_t(Arg_GetInt32(args, 1)) | 0xFF000000u));
  RSM::SetRenderStateFloat(RS_FOGSTART, Arg_GetFloat(args, 2));
  RSM::SetRenderStateFloat(RS_FOGEND, Arg_GetFloat(args, 3));
}
void GetFog(const BuiltinCall& call) {
  double v[4] = {double(RSM::GetRenderState(RS_FOGENABLE) != 0), double(uint32_t(RSM::GetRenderState(RS_FOGCOLOR))),
                 double(RSM::GetRenderStateFloat(RS_FOGSTART)), double(RSM::GetRenderStateFloat(RS_FOGEND))};
  Array_MakeReals(call.result, 4, v);
}

// --- Sampler parameters: one body for every setter and getter, all stages or one.

enum SamplerKind : uint8_t { kFilter, kRepeat, kIntParam, kFloatParam, kAniso };
struct SamplerDef {
  SamplerKind kind;
  int32_t param;
  const char* setAll;
  const char* setExt;
  const char* getAll;
  const char* getExt;
};

void ApplySampler(const SamplerDef& S, int32_t stage, const RValue* args, int32_t i) {
  switch (S.kind) {
  case kFilter: {
    int32_t v = Arg_GetBool(args, i) ? 1 : 0;
    RSM::SetSamplerState(stage, SP_MAGFILTER, v);
    RSM::SetSamplerState(stage, SP_MINFILTER, v);
    return;
  }
  case kRepeat: {
    int32_t v = Arg_GetBool(args, i) ? 0 : 1;
    RSM::SetSamplerState(stage, SP_ADDRESSU, v);
    RSM::SetSamplerState(stage, SP_ADDRESSV, v);
    return;
  }
  case kFloatParam: return RSM::SetSamplerStateFloat(stage, S.param, Arg_GetFloat(args, i));
  default: return RSM::SetSamplerState(stage, S.param, Arg_GetInt32(args, i));
  }
}

template <const SamplerDef& S, bool kExt>
void SetSampler(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != (kExt ? 2 : 1)) return Error_Report("%s", kExt ? S.setExt : S.setAll);
  int32_t stage = kExt ? Arg_GetInt32(call.args, 0) : 0;
  int32_t i = kExt ? 1 : 0;
  if (kExt && (stage < 0 || stage >= kSamplerStages)) return;
  if (S.kind == kAniso) {
    int32_t v = Arg_GetInt32(call.args, i);
    if (v < 1 || v > 16) {
      DebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
      return;
    }
  }
  for (int32_t s = kExt ? stage : 0; s < (kExt ? stage + 1 : kSamplerStages); ++s)
    ApplySampler(S, s, call.args, i);
}

template <const SamplerDef& S, bool kExt>
double GetSampler(const BuiltinCall& call) {
  double start = S.kind == kFilter || S.kind == kRepeat ? 0 : -1;
  if (call.argc != (kExt ? 1 : 0)) {
    Error_Report("%s", kExt ? S.getExt : S.getAll);
    return start;
  }
  int32_t stage = kExt ? Arg_GetInt32(call.args, 0) : 0;
  if (stage < 0 || stage >= kSamplerStages) return start;
  switch (S.kind) {
  case kFilter: return RSM::GetSamplerState(stage, SP_MAGFILTER) == 1;
  case kRepeat: return RSM::GetSamplerState(stage, SP_ADDRESSU) == 0;
  case kFloatParam: return RSM::GetSamplerStateFloat(stage, S.param);
  default: return RSM::GetSamplerState(stage, S.param);
  }
}

constexpr SamplerDef kTexFilter = {kFilter, SP_MAGFILTER,
                                   "gpu_set_texfilter() - should be passed a single parameter",
                                   "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
                                   "gpu_get_texfilter() - shouldn't take any arguments",
                                   "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerDef kTexRepeat = {kRepeat, SP_ADDRESSU,
                                   "gpu_set_texrepeat() - should be passed a single parameter",
                                   "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
                                   "gpu_get_texrepeat() - shouldn't take any arguments",
                                   "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerDef kMipFilter = {
    kIntParam, SP_MIPFILTER, "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
    "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerDef kMipBias = {kFloatParam, SP_MIPBIAS, "gpu_set_texmipbias() - should be passed a single parameter",
                                 "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
                                 "gpu_get_texmipbias() - shouldn't take any parameters",
                                 "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerDef kMinMip = {kFloatParam, SP_MINMIP, "gpu_set_texminmip() - should be passed a single parameter",
                                "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
                                "gpu_get_texminmip() - shouldn't take any parameters",
                                "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerDef kMaxMip = {kFloatParam, SP_MAXMIP, "gpu_set_texmaxmip() - should be passed a single parameter",
                                "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
                                "gpu_get_texmaxmip() - shouldn't take any parameters",
                                "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerDef kMaxAniso = {kAniso, SP_MAXANISO, "gpu_set_texmaxaniso() - should be passed a single parameter",
                                  "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
                                  "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                  "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerDef kMipEnable = {
    kIntParam, SP_MIPENABLE, "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
    "gpu_get_texmipenable() - shouldn't take any parameters", "gpu_get_texmipenable_ext() - should take stage index"};

// --- Whole-state snapshots

struct KeyDef {
  const char* key;
  int32_t id;
  bool isFloat;
};
const KeyDef kRenderKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false}, {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},                  {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},          {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},             {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},            {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},          {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},        {"alphatestfunc", RS_ALPHAFUNC, false},
    {"stencilenable", RS_STENCILENABLE, false},  {"stencilfunc", RS_STENCILFUNC, false},
    {"stencilref", RS_STENCILREF, false},        {"stencilreadmask", RS_STENCILMASK, false},
    {"stencilwritemask", RS_STENCILWRITEMASK, false}, {"stencilfail", RS_STENCILFAIL, false},
    {"stencilzfail", RS_STENCILZFAIL, false},    {"stencilpass", RS_STENCILPASS, false},
};
const KeyDef kSamplerKeys[] = {
    {"magfilter", SP_MAGFILTER, false}, {"minfilter", SP_MINFILTER, false}, {"mipfilter", SP_MIPFILTER, false},
    {"addressu", SP_ADDRESSU, false},   {"addressv", SP_ADDRESSV, false},   {"mipmip", SP_MINMIP, true},
    {"maxmip", SP_MAXMIP, true},        {"mipbias", SP_MIPBIAS, true},      {"maxaniso", SP_MAXANISO, false},
    {"mipenable", SP_MIPENABLE, false},
};

double GetStateMap(const BuiltinCall&) {
  int32_t map = DsMap_CreateFromPairs(0);
  if (map < 0) return -1;
  for (const KeyDef& k : kRenderKeys)
    DsMap_AddRealChecked(map, k.key,
                         k.isFloat ? double(RSM::GetRenderStateFloat(k.id)) : double(uint32_t(RSM::GetRenderState(k.id))));
  char key[32];
  for (const KeyDef& k : kSamplerKeys)
    for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
      snprintf(key, sizeof key, "%s%d", k.key, stage);
      DsMap_AddRealChecked(map, key,
                           k.isFloat ? double(RSM::GetSamplerStateFloat(stage, k.id))
                                     : double(uint32_t(RSM::GetSamplerState(stage, k.id))));
    }
  return map;
}

// The stage a sampler key's suffix names: empty is stage 0; anything but one or two
// decimal digits naming 0..7 is no stage (-1).
int32_t StageOf(const char* suffix) {
  if (!*suffix) return 0;
  size_t n = strlen(suffix);
  if (n > 2 || strspn(suffix, "0123456789") != n) return -1;
  int32_t stage = atoi(suffix);
  return stage < kSamplerStages ? stage : -1;
}

void ApplyStateEntry(const DsMapEntry* e) {
  const char* key = e->key.Kind() == VALUE_STRING ? Value_CStringOrNull(&e->key) : nullptr;
  if (!key) return;
  for (const KeyDef& k : kRenderKeys)
    if (strcmp(key, k.key) == 0) {
      if (k.isFloat) return RSM::SetRenderStateFloat(k.id, float(Value_GetReal(&e->value)));
      return RSM::SetRenderState(k.id, Arg_GetInt32(&e->value, 0));
    }
  for (const KeyDef& k : kSamplerKeys) {
    size_t n = strlen(k.key);
    if (strncmp(key, k.key, n) != 0) continue;
    int32_t stage = StageOf(key + n);
    if (stage < 0) return;
    if (k.isFloat) return RSM::SetSamplerStateFloat(stage, k.id, float(Value_GetReal(&e->value)));
    return RSM::SetSamplerState(stage, k.id, Arg_GetInt32(&e->value, 0));
  }
}

void SetStateMap(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != 1) return Error_Report("gpu_set_state() - wrong number of arguments - should take ds_map");
  DsMutexScope lock;
  CDS_Map* map = DsMap_Get(Arg_GetInt32(call.args, 0));
  if (!map) return Error_Report("gpu_set_state() - ds_map index is invalid");
  map->ForEach([](const DsMapEntry* e) { ApplyStateEntry(e); });
}

void PushState() { RSM::SaveStates(); }
void PopState() { RSM::RestoreStates(false); }

// --- Scissor, culling, depth and flushes

// Four numbers, or a struct with all of "x", "y", "w" and "h". Any other count is an
// error: the four values are never read past what the call gave.
constexpr const char* kScissorNames[4] = {"x", "y", "w", "h"};

void SetScissor(const BuiltinCall& call) {
  int32_t v[4];
  if (call.argc == 1 && call.args[0].IsObject()) {
    KXObjectBase* s = call.args[0].obj;
    for (int32_t i = 0; i < 4; ++i) {
      RValue member;
      if (!Struct_Get(s, kScissorNames[i], &member)) return;
      v[i] = Value_GetInt32(&member);
    }
  } else if (call.argc == 4) {
    for (int32_t i = 0; i < 4; ++i)
      v[i] = Arg_GetInt32(call.args, i);
  } else {
    return Error_Report("gpu_set_scissor() - wrong number of parameters (takes (x, y, w, h) or a struct)");
  }
  VertexBuilder_Flush();
  GR_D3D_SetScissor(v[0], v[1], v[2], v[3]);
}

void GetScissor(const BuiltinCall& call) {
  int32_t v[4];
  GR_D3D_GetScissor(v);
  Struct_CreateValue(call.result);
  for (int32_t i = 0; i < 4; ++i) {
    RValue member(double(v[i]));
    Struct_Set(call.result->obj, kScissorNames[i], &member);
  }
}

void SetSpriteCull(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != 1) return Error_Report("gpu_set_sprite_cull() - should be given a single parameter");
  g_SpriteCullOff = !Arg_GetBool(call.args, 0);
}
double GetSpriteCull(const BuiltinCall& call) {
  if (!NoArguments(call, "gpu_get_sprite_cull")) return 0;
  return g_SpriteCullOff ? 0 : 1;
}
void SetDepth(const BuiltinCall& call) {
  Answer(call, -1);
  if (call.argc != 1)
    return Error_Report("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
  Graphics_DrawDepth = float(Arg_GetReal(call.args, 0));
}
double GetDepth(const BuiltinCall& call) {
  if (!NoArguments(call, "gpu_get_depth")) return 0;
  return Graphics_DrawDepth;
}

#define SET(def) Builtin<&SetState<def>>
#define GET(def) Builtin<&GetState<def>>
#define SAMPLER_ROWS(name, def)                                                                                       \
  {"gpu_set_" name, 1, Builtin<&SetSampler<def, false>>}, {                                                          \
    "gpu_set_" name "_ext", 2, Builtin<&SetSampler<def, true>>                                                       \
  }
#define SAMPLER_GET_ROWS(name, def)                                                                                   \
  {"gpu_get_" name, 0, Builtin<&GetSampler<def, false>>}, {                                                          \
    "gpu_get_" name "_ext", 1, Builtin<&GetSampler<def, true>>                                                       \
  }

const BuiltinReg kGpuBuiltins[] = {
    {"gpu_set_sprite_cull", 1, Builtin<&SetSpriteCull>},
    {"gpu_set_stencil_enable", 1, SET(kStencilEnable)},
    {"gpu_set_stencil_func", 1, SET(kStencilFunc)},
    {"gpu_set_stencil_ref", 1, SET(kStencilRef)},
    {"gpu_set_stencil_read_mask", 1, SET(kStencilRead)},
    {"gpu_set_stencil_write_mask", 1, SET(kStencilWrite)},
    {"gpu_set_stencil_fail", 1, SET(kStencilFail)},
    {"gpu_set_stencil_depth_fail", 1, SET(kStencilZFail)},
    {"gpu_set_stencil_pass", 1, SET(kStencilPass)},
    {"gpu_set_blendenable", 1, SET(kBlendEnable)},
    {"gpu_set_depth", 1, Builtin<&SetDepth>},
    {"gpu_set_ztestenable", 1, SET(kZTest)},
    {"gpu_set_zfunc", 1, SET(kZFunc)},
    {"gpu_set_zwriteenable", 1, SET(kZWrite)},
    {"gpu_set_fog", -1, Builtin<&SetFog>},
    {"gpu_set_cullmode", 1, SET(kCull)},
    {"gpu_set_blendmode", 1, Builtin<&SetBlendMode>},
    {"gpu_set_blendmode_ext", -1, Builtin<&SetBlendModeExt>},
    {"gpu_set_blendmode_ext_sepalpha", -1, Builtin<&SetBlendModeExtSepAlpha>},
    {"gpu_set_blendequation", 1, Builtin<&SetBlendEquation<false>>},
    {"gpu_set_blendequation_sepalpha", 2, Builtin<&SetBlendEquation<true>>},
    {"gpu_set_colorwriteenable", -1, Builtin<&SetColourWrite>},
    {"gpu_set_colourwriteenable", -1, Builtin<&SetColourWrite>},
    {"gpu_set_alphatestenable", 1, SET(kAlphaTest)},
    {"gpu_set_alphatestref", 1, SET(kAlphaRef)},
    SAMPLER_ROWS("texfilter", kTexFilter),
    SAMPLER_ROWS("tex_filter", kTexFilter),
    SAMPLER_ROWS("texrepeat", kTexRepeat),
    SAMPLER_ROWS("tex_repeat", kTexRepeat),
    SAMPLER_ROWS("tex_mip_filter", kMipFilter),
    SAMPLER_ROWS("tex_mip_bias", kMipBias),
    SAMPLER_ROWS("tex_min_mip", kMinMip),
    SAMPLER_ROWS("tex_max_mip", kMaxMip),
    SAMPLER_ROWS("tex_max_aniso", kMaxAniso),
    SAMPLER_ROWS("tex_mip_enable", kMipEnable),
    {"gpu_get_sprite_cull", 0, Builtin<&GetSpriteCull>},
    {"gpu_get_stencil_enable", 0, GET(kGetStencilEnable)},
    {"gpu_get_stencil_func", 0, GET(kGetStencilFunc)},
    {"gpu_get_stencil_ref", 0, GET(kGetStencilRef)},
    {"gpu_get_stencil_read_mask", 0, GET(kGetStencilRead)},
    {"gpu_get_stencil_write_mask", 0, GET(kGetStencilWrite)},
    {"gpu_get_stencil_fail", 0, GET(kGetStencilFail)},
    {"gpu_get_stencil_depth_fail", 0, GET(kGetStencilZFail)},
    {"gpu_get_stencil_pass", 0, GET(kGetStencilPass)},
    {"gpu_get_blendenable", 0, GET(kGetBlendEnable)},
    {"gpu_get_depth", 0, Builtin<&GetDepth>},
    {"gpu_get_ztestenable", 0, GET(kGetZTest)},
    {"gpu_get_zfunc", 0, GET(kGetZFunc)},
    {"gpu_get_zwriteenable", 0, GET(kGetZWrite)},
    {"gpu_get_fog", -1, Builtin<&GetFog>},
    {"gpu_get_cullmode", 0, GET(kGetCull)},
    {"gpu_get_blendmode", 0, Builtin<&GetBlendMode>},
    {"gpu_get_blendmode_ext", 0, Builtin<&GetBlendModeExt>},
    {"gpu_get_blendmode_ext_sepalpha", 0, Builtin<&GetBlendModeExtSepAlpha>},
    {"gpu_get_blendmode_src", 0, GET(kGetSrc)},
    {"gpu_get_blendmode_dest", 0, GET(kGetDest)},
    {"gpu_get_blendmode_srcalpha", 0, GET(kGetSrcAlpha)},
    {"gpu_get_blendmode_destalpha", 0, GET(kGetDestAlpha)},
    {"gpu_get_blendequation", 0, Builtin<&GetBlendEquation>},
    {"gpu_get_blendequation_sepalpha", 0, Builtin<&GetBlendEquationSepAlpha>},
    {"gpu_get_colorwriteenable", 0, Builtin<&GetColourWrite>},
    {"gpu_get_colourwriteenable", 0, Builtin<&GetColourWrite>},
    {"gpu_get_alphatestenable", 0, GET(kGetAlphaTest)},
    {"gpu_get_alphatestref", 0, GET(kGetAlphaRef)},
    SAMPLER_GET_ROWS("texfilter", kTexFilter),
    SAMPLER_GET_ROWS("tex_filter", kTexFilter),
    SAMPLER_GET_ROWS("texrepeat", kTexRepeat),
    SAMPLER_GET_ROWS("tex_repeat", kTexRepeat),
    SAMPLER_GET_ROWS("tex_mip_filter", kMipFilter),
    SAMPLER_GET_ROWS("tex_mip_bias", kMipBias),
    SAMPLER_GET_ROWS("tex_min_mip", kMinMip),
    SAMPLER_GET_ROWS("tex_max_mip", kMaxMip),
    SAMPLER_GET_ROWS("tex_max_aniso", kMaxAniso),
    SAMPLER_GET_ROWS("tex_mip_enable", kMipEnable),
    {"gpu_push_state", 0, Builtin<&PushState>},
    {"gpu_pop_state", 0, Builtin<&PopState>},
    {"gpu_get_state", 0, Builtin<&GetStateMap>},
    {"gpu_set_state", 1, Builtin<&SetStateMap>},
    {"gpu_set_scissor", -1, Builtin<&SetScissor>},
    {"gpu_get_scissor", 0, Builtin<&GetScissor>},
};

#undef SET
#undef GET
#undef SAMPLER_ROWS
#undef SAMPLER_GET_ROWS

} // namespace

void GpuState_RegisterBuiltins() { Function_AddTable(kGpuBuiltins); }
