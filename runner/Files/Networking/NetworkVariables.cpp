// The built-in variables of rollback play and the live-wallpaper link. Neither
// system runs yet: each reads what a runner outside a session and unlinked reads.
#include "Variable/Variable_BuiltIn.h"

namespace {

template <int32_t Value> bool GV_Constant(CInstance*, int32_t, RValue* out) {
  Value_AssignReal(out, Value);
  return true;
}
bool GV_Empty(CInstance*, int32_t, RValue* out) {
  Value_SetString(out, "");
  return true;
}
bool GV_Undefined(CInstance*, int32_t, RValue* out) {
  Value_AssignUndefined(out);
  return true;
}

const BuiltinVariableRow kRollbackRows[] = {
    {"rollback_current_frame", GV_Constant<0>, nullptr}, {"rollback_confirmed_frame", GV_Constant<-1>, nullptr},
    {"rollback_event_id", GV_Constant<-1>, nullptr},     {"rollback_event_param", GV_Undefined, nullptr},
    {"rollback_game_running", GV_Constant<0>, nullptr},  {"rollback_api_server", GV_Empty, nullptr},
};
const BuiltinVariableRow kWallpaperRows[] = {
    {"wallpaper_config", GV_Undefined, nullptr},
    {"wallpaper_subscription_data", GV_Undefined, nullptr},
};

} // namespace

void Variable_Rollback_Register() { Variable_BuiltIn_AddRows(kRollbackRows); }
void Variable_Wallpaper_Register() { Variable_BuiltIn_AddRows(kWallpaperRows); }
