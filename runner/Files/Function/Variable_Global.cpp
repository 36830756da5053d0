// The global built-in variables. Families that differ only in the field they touch
// share one accessor body, instantiated per field. With no current room the room and
// view getters answer their fallbacks and the setters do nothing.
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <type_traits>

#include "Base/GameClock.h"
#include "Base/Timing.h"
#include "Code/Arguments.h"
#include "Code/CodeRecord.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "Graphics/Surface.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "IO/WindowInput.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Room/EventDispatch.h"
#include "Run/FrameDriver.h"
#include "Base/GameHeader.h"
#include "Run/RoomSwitch.h"
#include "IO/FilePlaces.h"
#include "IO/RunnerPaths.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/VariableAccess.h"
#include "Window/WindowCoords.h"

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;
constexpr int32_t kNoOne = -4;

bool Real(RValue* out, double d) {
  Value_AssignReal(out, d);
  return true;
}
bool Ref(RValue* out, int32_t type, int32_t index) {
  *out = Value_MakeRef(type, index);
  return true;
}

// ---- script arguments

// argumentN: N is the template parameter; the array index picks an element.
template <int32_t N> bool GV_ArgumentN(CInstance* self, int32_t index, RValue* out) {
  if (N >= g_VMArgCount || !g_VMArgs) {
    Value_AssignUndefined(out);
    return true;
  }
  return Variable_SlotGet(out, &g_VMArgs[N], self, index, false, false);
}
bool ArgumentMissing(int32_t i) {
  if (i >= 0 && i < g_VMArgCount && g_VMArgs) return false;
  // The call's argument array holds argument_count values: a write past it would
  // land outside the array.
  Error_Report("illegal access of argument, argument is not provided to script");
  return true;
}
template <int32_t N> bool SV_ArgumentN(CInstance* self, int32_t index, RValue* value) {
  if (ArgumentMissing(N)) return false;
  Variable_SlotSet(&g_VMArgs[N], value, self, index);
  return true;
}
bool GV_Argument(CInstance*, int32_t index, RValue* out) {
  if (index < 0 || index >= g_VMArgCount || !g_VMArgs) {
    Error_Report("illegal access of argument, argument is not provided to script");
    return false;
  }
  Value_Assign(out, &g_VMArgs[index]);
  return true;
}
bool SV_Argument(CInstance*, int32_t index, RValue* value) {
  if (index < 0 || index > 15) index = 0;
  if (ArgumentMissing(index)) return false;
  Value_Assign(&g_VMArgs[index], value);
  return true;
}
bool GV_ArgumentCount(CInstance*, int32_t, RValue* out) { return Real(out, g_VMArgCount); }
// The interpreter keeps no relative flag: native code never runs relative actions.
bool GV_ArgumentRelative(CInstance*, int32_t, RValue* out) { return Real(out, 0); }

// ---- constants

bool GV_DebugMode(CInstance*, int32_t, RValue* out) { return Real(out, g_GameHeader.debugOff ? 0 : 1); }
bool GV_PointerInvalid(CInstance*, int32_t, RValue* out) {
  Value_Release(out);
  out->kind = VALUE_PTR;
  out->v64 = -1;
  return true;
}
bool GV_PointerNull(CInstance*, int32_t, RValue* out) {
  Value_Release(out);
  out->kind = VALUE_PTR;
  out->v64 = 0;
  return true;
}
bool GV_Undefined(CInstance*, int32_t, RValue* out) {
  Value_AssignUndefined(out);
  return true;
}
bool GV_NaN(CInstance*, int32_t, RValue* out) { return Real(out, std::numeric_limits<double>::quiet_NaN()); }
bool GV_Infinity(CInstance*, int32_t, RValue* out) { return Real(out, std::numeric_limits<double>::infinity()); }

// ---- rooms

bool GV_Room(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, g_CurrentRoomIndex); }
bool SV_Room(CInstance*, int32_t, RValue* value) {
  Room_RequestChange(Arg_GetInt32(value, 0));
  return true;
}
bool GV_RoomFirst(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, Room_First()); }
bool GV_RoomLast(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, Room_Last()); }

// Room fields: the int width and height, the persistent flag.
template <int32_t CRoom::*Field> bool GV_RoomInt(CInstance*, int32_t, RValue* out) {
  return Real(out, Run_Room ? Run_Room->*Field : -1);
}
template <int32_t CRoom::*Field> bool SV_RoomInt(CInstance*, int32_t, RValue* value) {
  if (Run_Room) Run_Room->*Field = BuiltinValue_Round(value);
  return true;
}
bool GV_RoomPersistent(CInstance*, int32_t, RValue* out) {
  return Real(out, Run_Room ? (Run_Room->m_persistent ? 1 : 0) : -1);
}
bool SV_RoomPersistent(CInstance*, int32_t, RValue* value) {
  if (Run_Room) Run_Room->m_persistent = BuiltinValue_Flag(value);
  return true;
}
bool GV_RoomCaption(CInstance*, int32_t, RValue* out) {
  Value_SetString(out, Run_Room && Run_Room->m_caption ? Run_Room->m_caption : "");
  return true;
}
bool SV_RoomCaption(CInstance*, int32_t, RValue* value) {
  if (!Run_Room) return true;
  MEM_FREE(Run_Room->m_caption);
  Run_Room->m_caption = value->IsString() ? MemoryManager_StrDup(Value_CStringOrEmpty(value)) : nullptr;
  return true;
}
bool GV_RoomSpeed(CInstance*, int32_t, RValue* out) { return Real(out, g_GameClock.GetFPS()); }
bool SV_RoomSpeed(CInstance*, int32_t, RValue* value) {
  double speed = BuiltinValue_Real(value);
  if (Real_RoundToInt32(speed) <= 0 || std::isnan(speed)) {
    Error_Report("Trying to set the room speed to a value <= 0.");
    return false;
  }
  g_GameClock.SetFPS(speed);
  return true;
}
bool GV_TransitionKind(CInstance*, int32_t, RValue* out) { return Real(out, g_ScoreState.transitionKind); }
bool SV_TransitionKind(CInstance*, int32_t, RValue* value) {
  g_ScoreState.transitionKind = BuiltinValue_Round(value);
  DebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
  g_ScoreState.transitionKind = 0;
  return true;
}
bool GV_TransitionSteps(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
bool SV_TransitionSteps(CInstance*, int32_t, RValue*) { return true; }

bool GV_InstanceCount(CInstance*, int32_t, RValue* out) { return Real(out, Run_Room ? Run_Room->m_active.count : -1); }
bool GV_InstanceId(CInstance*, int32_t index, RValue* out) {
  CInstance* at = Run_Room && index >= 0 && index < Run_Room->m_active.count ? Run_Room->m_active.head : nullptr;
  for (int32_t i = 0; at && i < index; ++i)
    at = at->m_roomNext;
  return Ref(out, REFTYPE_INSTANCE, at ? at->m_id : kNoOne);
}

// ---- views: element 0-7, anything else view 0

CView* ViewAt(int32_t index) {
  if (!Run_Room) return nullptr;
  return Run_Room->m_views[index >= 0 && index < CRoom::kViewCount ? index : 0];
}
template <typename T, T CView::*Field, int32_t NoRoom = -1> bool GV_View(CInstance*, int32_t index, RValue* out) {
  CView* v = ViewAt(index);
  return Real(out, v ? double(v->*Field) : NoRoom);
}
template <typename T, T CView::*Field> bool SV_View(CInstance*, int32_t index, RValue* value) {
  CView* v = ViewAt(index);
  if (!v) return true;
  if constexpr (std::is_same_v<T, bool>)
    v->*Field = BuiltinValue_Flag(value);
  else if constexpr (std::is_same_v<T, float>)
    v->*Field = float(BuiltinValue_Real(value));
  else
    v->*Field = BuiltinValue_Round(value);
  return true;
}
#define VIEW_ROW(name, type, field) {name, GV_View<type, &CView::field>, SV_View<type, &CView::field>}

bool GV_ViewEnabled(CInstance*, int32_t, RValue* out) {
  return Real(out, Run_Room ? (Run_Room->m_enableViews ? 1 : 0) : -1);
}
bool SV_ViewEnabled(CInstance*, int32_t, RValue* value) {
  if (Run_Room) Run_Room->m_enableViews = BuiltinValue_Flag(value);
  return true;
}
bool GV_ViewCurrent(CInstance*, int32_t, RValue* out) { return Real(out, Run_Room ? g_ViewCurrent : -1); }
bool GV_ViewSurfaceId(CInstance*, int32_t index, RValue* out) {
  CView* v = ViewAt(index);
  return Ref(out, REFTYPE_SURFACE, v ? v->surfaceId : -1);
}
bool SV_ViewSurfaceId(CInstance*, int32_t index, RValue* value) {
  CView* v = ViewAt(index);
  if (v) v->surfaceId = Arg_GetRefChecked(value, 0, REFTYPE_SURFACE, nullptr, true, false);
  return true;
}

// ---- identity and directories

bool GV_GameId(CInstance*, int32_t, RValue* out) { return Real(out, g_GameHeader.gameId[0]); }
template <const char* GameHeader::*Field> bool GV_HeaderText(CInstance*, int32_t, RValue* out) {
  const char* text = g_GameHeader.*Field;
  Value_SetString(out, text ? text : "");
  return true;
}
// Directory texts end in "/".
bool Directory(RValue* out, const char* path) {
  std::string text = path ? path : "";
  if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += '/';
  Value_SetString(out, text.c_str());
  return true;
}
bool GV_GameSaveId(CInstance*, int32_t, RValue* out) { return Directory(out, SaveArea_GetPrefix()); }
bool GV_WorkingDirectory(CInstance*, int32_t, RValue* out) { return Directory(out, Game_GetDirectory()); }
bool GV_ProgramDirectory(CInstance*, int32_t, RValue* out) {
  std::string path = Runner_GetExecutablePath();
  size_t cut = path.find_last_of("/\\");
  return Directory(out, cut == std::string::npos ? "" : path.substr(0, cut + 1).c_str());
}
// Undefined while the folder does not exist.
template <const char* (*Folder)()> bool GV_SpecialDirectory(CInstance*, int32_t, RValue* out) {
  if (const char* path = Folder()) return Directory(out, path);
  Value_AssignUndefined(out);
  return true;
}

// ---- score, lives and health

template <int32_t ScoreState::*Field> bool GV_ScoreInt(CInstance*, int32_t, RValue* out) {
  return Real(out, g_ScoreState.*Field);
}
template <int32_t ScoreState::*Field> bool SV_ScoreInt(CInstance*, int32_t, RValue* value) {
  g_ScoreState.*Field = BuiltinValue_Round(value);
  return true;
}
bool SV_Lives(CInstance*, int32_t, RValue* value) {
  int32_t old = g_ScoreState.lives;
  g_ScoreState.lives = BuiltinValue_Round(value);
  if (old > 0 && g_ScoreState.lives < 1) PerformEventAll(kEventOther, kOtherNoMoreLives);
  return true;
}
bool GV_Health(CInstance*, int32_t, RValue* out) { return Real(out, g_ScoreState.health); }
bool SV_Health(CInstance*, int32_t, RValue* value) {
  double old = g_ScoreState.health;
  g_ScoreState.health = BuiltinValue_Real(value);
  if (old > 0 && g_ScoreState.health <= 0) PerformEventAll(kEventOther, kOtherNoMoreHealth);
  return true;
}
template <bool ScoreState::*Field> bool GV_ScoreFlag(CInstance*, int32_t, RValue* out) {
  return Real(out, g_ScoreState.*Field ? 1 : 0);
}
template <bool ScoreState::*Field> bool SV_ScoreFlag(CInstance*, int32_t, RValue* value) {
  g_ScoreState.*Field = BuiltinValue_Flag(value);
  if (Field == &ScoreState::showScore) g_ScoreState.showScoreSetByGame = true;
  return true;
}
// Captions and error_last keep a reference to the text of a string; another value
// reads back as the empty string.
bool GV_Text(const RValue& text, RValue* out) {
  if (text.IsString())
    Value_Assign(out, &text);
  else
    Value_SetString(out, "");
  return true;
}
bool SV_Text(RValue* text, const RValue* value) {
  if (value->IsString())
    Value_Assign(text, value);
  else
    *text = RValue();
  return true;
}
template <RValue ScoreState::*Field> bool GV_Caption(CInstance*, int32_t, RValue* out) {
  return GV_Text(g_ScoreState.*Field, out);
}
template <RValue ScoreState::*Field> bool SV_Caption(CInstance*, int32_t, RValue* value) {
  return SV_Text(&(g_ScoreState.*Field), value);
}

// ---- input

// An instance placed in GUI space reads the mouse in GUI units.
template <bool kY> bool GV_Mouse(CInstance* self, int32_t, RValue* out) {
  if (self && (self->m_instanceFlags & INSTANCE_SPACE_2)) {
    float gx, gy;
    Window_ToGui(float(IO_DeviceRawX(0)), float(IO_DeviceRawY(0)), &gx, &gy);
    return Real(out, kY ? gy : gx);
  }
  return Real(out, kY ? IO_DeviceMouseY(0) : IO_DeviceMouseX(0));
}
bool GV_MouseButton(CInstance*, int32_t, RValue* out) { return Real(out, IO_GetMouseButton(0)); }
bool SV_MouseButton(CInstance*, int32_t, RValue* value) {
  IO_SetMouseButton(0, BuiltinValue_Round(value));
  return true;
}
bool GV_MouseLastButton(CInstance*, int32_t, RValue* out) { return Real(out, IO_GetMouseLastButton(0)); }
bool SV_MouseLastButton(CInstance*, int32_t, RValue* value) {
  IO_SetMouseLastButton(0, BuiltinValue_Round(value));
  return true;
}
bool GV_KeyboardKey(CInstance*, int32_t, RValue* out) { return Real(out, IO_GetKey()); }
bool SV_KeyboardKey(CInstance*, int32_t, RValue* value) {
  IO_SetKey(BuiltinValue_Round(value));
  return true;
}
bool GV_KeyboardLastKey(CInstance*, int32_t, RValue* out) { return Real(out, IO_GetLastKey()); }
bool SV_KeyboardLastKey(CInstance*, int32_t, RValue* value) {
  IO_SetLastKey(BuiltinValue_Round(value));
  return true;
}
bool GV_KeyboardLastChar(CInstance*, int32_t, RValue* out) {
  char text[5];
  IO_GetLastCharUtf8(text);
  Value_SetString(out, text);
  return true;
}
bool SV_KeyboardLastChar(CInstance*, int32_t, RValue* value) {
  const char* text = value->IsString() ? Value_CStringOrEmpty(value) : "";
  if (text[0]) IO_SetLastChar(uint8_t(text[0]));
  return true;
}
bool GV_KeyboardString(CInstance*, int32_t, RValue* out) {
  Value_SetString(out, IO_GetKeyboardString());
  return true;
}
bool SV_KeyboardString(CInstance*, int32_t, RValue* value) {
  IO_SetKeyboardString(value->IsString() ? Value_CStringOrEmpty(value) : "");
  return true;
}

// ---- time and frames

bool GV_Fps(CInstance*, int32_t, RValue* out) { return Real(out, g_FrameTiming.fpsReal); }
// The work of the last frame, in single precision.
bool GV_FpsReal(CInstance*, int32_t, RValue* out) {
  int64_t spent = g_FrameTiming.frameTimeSpent;
  return Real(out, spent > 0 ? double(1000000.0f / float(spent)) : 0.0);
}
bool GV_CurrentTime(CInstance*, int32_t, RValue* out) { return Real(out, double(Timing_Time() / 1000)); }
template <int32_t Part> bool GV_CurrentDate(CInstance*, int32_t, RValue* out) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const int32_t parts[] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec};
  return Real(out, parts[Part]);
}

// ---- events, errors, handles

bool GV_EventType(CInstance*, int32_t, RValue* out) { return Real(out, Event_CurrentType()); }
bool GV_EventNumber(CInstance*, int32_t, RValue* out) { return Real(out, Event_CurrentSubtype()); }
bool GV_EventObject(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_OBJECT, Event_CurrentObject()); }
bool GV_EventAction(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
bool GV_ErrorOccurred(CInstance*, int32_t, RValue* out) { return Real(out, g_ErrorOccurred ? 1 : 0); }
bool SV_ErrorOccurred(CInstance*, int32_t, RValue* value) {
  g_ErrorOccurred = BuiltinValue_Real(value) >= 0.5;
  return true;
}
bool GV_ErrorLast(CInstance*, int32_t, RValue* out) { return GV_Text(g_ErrorLast, out); }
bool SV_ErrorLast(CInstance*, int32_t, RValue* value) { return SV_Text(&g_ErrorLast, value); }
bool GV_ApplicationSurface(CInstance*, int32_t, RValue* out) {
  return Ref(out, REFTYPE_SURFACE, Surface_GetApplicationSurface()); // 0xFEEEDEAD until the draw makes it
}
int32_t g_fontTexturePageSize = 1024;
bool GV_FontTexturePageSize(CInstance*, int32_t, RValue* out) {
  Value_AssignInt64(out, g_fontTexturePageSize);
  return true;
}
bool SV_FontTexturePageSize(CInstance*, int32_t, RValue* value) {
  g_fontTexturePageSize = Arg_GetInt32(value, 0);
  return true;
}
// The audio engine's main bus does not exist yet.
bool GV_AudioBusMain(CInstance*, int32_t, RValue* out) {
  Value_AssignUndefined(out);
  return true;
}

const BuiltinVariableRow kGlobalRows[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    {"argument0", GV_ArgumentN<0>, SV_ArgumentN<0>},
    {"argument1", GV_ArgumentN<1>, SV_ArgumentN<1>},
    {"argument2", GV_ArgumentN<2>, SV_ArgumentN<2>},
    {"argument3", GV_ArgumentN<3>, SV_ArgumentN<3>},
    {"argument4", GV_ArgumentN<4>, SV_ArgumentN<4>},
    {"argument5", GV_ArgumentN<5>, SV_ArgumentN<5>},
    {"argument6", GV_ArgumentN<6>, SV_ArgumentN<6>},
    {"argument7", GV_ArgumentN<7>, SV_ArgumentN<7>},
    {"argument8", GV_ArgumentN<8>, SV_ArgumentN<8>},
    {"argument9", GV_ArgumentN<9>, SV_ArgumentN<9>},
    {"argument10", GV_ArgumentN<10>, SV_ArgumentN<10>},
    {"argument11", GV_ArgumentN<11>, SV_ArgumentN<11>},
    {"argument12", GV_ArgumentN<12>, SV_ArgumentN<12>},
    {"argument13", GV_ArgumentN<13>, SV_ArgumentN<13>},
    {"argument14", GV_ArgumentN<14>, SV_ArgumentN<14>},
    {"argument15", GV_ArgumentN<15>, SV_ArgumentN<15>},
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"NaN", GV_NaN, nullptr},
    {"infinity", GV_Infinity, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps},
    {"score", GV_ScoreInt<&ScoreState::score>, SV_ScoreInt<&ScoreState::score>},
    {"lives", GV_ScoreInt<&ScoreState::lives>, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_display_name", GV_HeaderText<&GameHeader::displayName>, nullptr},
    {"game_project_name", GV_HeaderText<&GameHeader::gameName>, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_SpecialDirectory<TempDirectory_Get>, nullptr},
    {"cache_directory", GV_SpecialDirectory<CacheDirectory_Get>, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomInt<&CRoom::m_width>, SV_RoomInt<&CRoom::m_width>},
    {"room_height", GV_RoomInt<&CRoom::m_height>, SV_RoomInt<&CRoom::m_height>},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    VIEW_ROW("view_visible", bool, visible),
    VIEW_ROW("view_xview", float, viewX),
    VIEW_ROW("view_yview", float, viewY),
    VIEW_ROW("view_wview", float, viewW),
    VIEW_ROW("view_hview", float, viewH),
    VIEW_ROW("view_xport", int32_t, portX),
    VIEW_ROW("view_yport", int32_t, portY),
    VIEW_ROW("view_wport", int32_t, portW),
    VIEW_ROW("view_hport", int32_t, portH),
    VIEW_ROW("view_angle", float, angle),
    VIEW_ROW("view_hborder", int32_t, hborder),
    VIEW_ROW("view_vborder", int32_t, vborder),
    VIEW_ROW("view_hspeed", int32_t, hspeed),
    VIEW_ROW("view_vspeed", int32_t, vspeed),
    VIEW_ROW("view_object", int32_t, objectFollowed),
    {"view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId},
    {"view_camera", GV_View<int32_t, &CView::cameraId, 0>, SV_View<int32_t, &CView::cameraId>},
    {"mouse_x", GV_Mouse<false>, nullptr},
    {"mouse_y", GV_Mouse<true>, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_ScoreInt<&ScoreState::cursorSprite>, SV_ScoreInt<&ScoreState::cursorSprite>},
    {"show_score", GV_ScoreFlag<&ScoreState::showScore>, SV_ScoreFlag<&ScoreState::showScore>},
    {"show_lives", GV_ScoreFlag<&ScoreState::showLives>, SV_ScoreFlag<&ScoreState::showLives>},
    {"show_health", GV_ScoreFlag<&ScoreState::showHealth>, SV_ScoreFlag<&ScoreState::showHealth>},
    {"caption_score", GV_Caption<&ScoreState::captionScore>, SV_Caption<&ScoreState::captionScore>},
    {"caption_lives", GV_Caption<&ScoreState::captionLives>, SV_Caption<&ScoreState::captionLives>},
    {"caption_health", GV_Caption<&ScoreState::captionHealth>, SV_Caption<&ScoreState::captionHealth>},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_CurrentDate<0>, nullptr},
    {"current_month", GV_CurrentDate<1>, nullptr},
    {"current_day", GV_CurrentDate<2>, nullptr},
    {"current_weekday", GV_CurrentDate<3>, nullptr},
    {"current_hour", GV_CurrentDate<4>, nullptr},
    {"current_minute", GV_CurrentDate<5>, nullptr},
    {"current_second", GV_CurrentDate<6>, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_EventAction, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_ApplicationSurface, nullptr},
    {"font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize},
    {"audio_bus_main", GV_AudioBusMain, nullptr},
};

} // namespace

void Variable_BuiltIn_RegisterGlobal() {
  g_BuiltinGlobalFirst = g_BuiltinVariableCount;
  Variable_BuiltIn_AddRows(kGlobalRows);
  Variable_OS_Register();
  Variable_Rollback_Register();
  Variable_Wallpaper_Register();
}

// The global values registered among the instance variables (they ignore self).
bool GV_AsyncLoad(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_DS_MAP, g_AsyncLoadMap); }
bool GV_EventData(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_DS_MAP, -1); }
bool GV_IapData(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_DS_MAP, -1); }
bool GV_DisplayAa(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
bool GV_DeltaTime(CInstance*, int32_t, RValue* out) { return Real(out, double(g_FrameTiming.deltaTime)); }
bool GV_WebglEnabled(CInstance*, int32_t, RValue* out) { return Real(out, 1); }

void Variable_Global_ResetState() { g_fontTexturePageSize = 1024; }

// The table is filled from here, above every system the accessors read.
void Variable_BuiltIn_Init() {
  BuiltinVariables_Clear();
  Variable_BuiltIn_RegisterInstance();
  Variable_BuiltIn_RegisterGlobal();
}

void BuiltinVariables_ResetState() {
  ScoreState_Reset();
  g_ErrorOccurred = false;
  g_ErrorLast = RValue();
  Variable_Global_ResetState();
}
