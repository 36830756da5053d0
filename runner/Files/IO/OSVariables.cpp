// The platform services' built-in variables (os_type and the rest), registered after
// the runner's own globals. This runner runs on Linux on a PC, outside a browser.
#include "Variable/Variable_BuiltIn.h"

namespace {

constexpr int32_t kOsLinux = 6;
constexpr int32_t kDevicePc = 0;
constexpr int32_t kBrowserNone = -1;

template <int32_t Value> bool GV_Constant(CInstance*, int32_t, RValue* out) {
  Value_AssignReal(out, Value);
  return true;
}

const BuiltinVariableRow kOsRows[] = {
    {"os_type", GV_Constant<kOsLinux>, nullptr},    {"os_device", GV_Constant<kDevicePc>, nullptr},
    {"os_version", GV_Constant<0>, nullptr},        {"os_browser", GV_Constant<kBrowserNone>, nullptr},
    {"browser_width", GV_Constant<0>, nullptr},     {"browser_height", GV_Constant<0>, nullptr},
};

} // namespace

void Variable_OS_Register() { Variable_BuiltIn_AddRows(kOsRows); }
