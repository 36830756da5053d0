// The "Game.." family: the instance built-ins (finding, creating, copying, destroying,
// activating) and the game-control built-ins (rooms, the end and the replacement of
// the game). Instance results are instance handles; noone is the handle -4.
#include "Base/RunnerOptions.h"
#include "Base/RunnerSettings.h"
#include "Base/Timing.h"
#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Targets.h"
#include "Function/Function_Init.h"
#include "Networking/Rollback.h"
#include "Object/CollisionTree.h"
#include "Object/Instance.h"
#include "Object/InstanceMotion.h"
#include "Object/ObjectResource.h"
#include "Room/EventDispatch.h"
#include "Room/Room.h"
#include "Run/FrameDriver.h"
#include "Run/GameChange.h"
#include "Run/InstanceControl.h"
#include "Run/InstanceCreate.h"
#include "Run/RoomSwitch.h"
#include "Run/SaveGame.h"

namespace {

RValue HandleOf(const CInstance* instance) {
  return Value_InstanceHandle(instance ? instance->m_id : kTargetNoone);
}

// The optional trailing collision space: read only when the call passes exactly one
// argument more than the declared count, else self's space.
int32_t SpaceArgument(const BuiltinCall& call, int32_t declared) {
  if (call.argc == declared + 1) return Arg_GetInt32(call.args, declared);
  return Instance_GetCollisionSpace(call.self);
}

bool IsLiveInstance(KXObjectBase* object) {
  CInstance* instance = Object_AsInstance(object);
  return instance && !(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE);
}

RValue InstanceFind(const BuiltinCall& call, int32_t target, int32_t n) {
  return HandleOf(Instance_Find(call.self, call.other, target, n));
}

bool InstanceExists(const BuiltinCall& call, const RValue& value) {
  int32_t target;
  switch (value.Kind()) {
  case VALUE_OBJECT: {
    CInstance* instance = Object_AsInstance(value.obj);
    if (!instance) return false;
    target = instance->m_id;
    break;
  }
  case VALUE_REF: {
    int32_t type = Value_RefType(&value);
    if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return false;
    target = Value_RefIndex(&value);
    break;
  }
  case VALUE_UNDEFINED:
  case VALUE_ARRAY:
    return false;
  default:
    target = Arg_GetInt32(call.args, 0);
    break;
  }
  return Instance_ExistsTarget(call.self, call.other, target);
}

int32_t InstanceNumber(const BuiltinCall& call, int32_t target) {
  if (target == kTargetOther) return IsLiveInstance(call.other) ? 1 : 0;
  if (target == kTargetSelf) return IsLiveInstance(call.self) ? 1 : 0;
  return Instance_Count(target);
}

RValue InstanceNearest(float x, float y, int32_t target) { return HandleOf(Instance_Nearest(x, y, target)); }
RValue InstanceFurthest(float x, float y, int32_t target) { return HandleOf(Instance_Furthest(x, y, target)); }

// The arguments both creation built-ins share: at least four, and an optional fifth
// that must be a struct or instance (or undefined). False when too few were passed
// (reported); a fifth of another kind is reported and creation goes on without it.
bool CreationArguments(const BuiltinCall& call, const char* name, KXObjectBase** variables) {
  *variables = nullptr;
  if (call.argc < 4) {
    Error_Report("Insufficient arguments for %s", name);
    return false;
  }
  if (call.argc >= 5) {
    const RValue& source = call.args[4];
    if (source.Kind() == VALUE_OBJECT)
      *variables = source.obj;
    else if (!source.IsUndefined())
      Error_Report("argument 5 needs to be a struct");
  }
  return true;
}

void InstanceCreateDepth(const BuiltinCall& call) {
  *call.result = Value_InstanceHandle(-1);
  KXObjectBase* variables;
  if (!CreationArguments(call, "instance_create_depth", &variables)) return;
  CInstance* instance = Instance_CreateDepth(Arg_GetInt32(call.args, 3), Arg_GetFloat(call.args, 0),
                                             Arg_GetFloat(call.args, 1), Arg_GetInt32(call.args, 2), nullptr,
                                             variables);
  if (instance) *call.result = Value_InstanceHandle(instance->m_id);
}

// The layer is a layer id, or a name when given as a string.
void InstanceCreateLayer(const BuiltinCall& call) {
  *call.result = Value_InstanceHandle(kTargetNoone);
  KXObjectBase* variables;
  if (!CreationArguments(call, "instance_create_layer", &variables)) return;
  int32_t object = Arg_GetInt32(call.args, 3);
  float x = Arg_GetFloat(call.args, 0);
  float y = Arg_GetFloat(call.args, 1);
  CInstance* instance =
      call.args[2].IsString()
          ? Instance_CreateLayerByName(object, x, y, Arg_GetString(call.args, 2), nullptr, variables)
          : Instance_CreateLayer(object, x, y, Arg_GetInt32(call.args, 2), nullptr, variables);
  *call.result = HandleOf(instance);
}

void InstanceCopy(const BuiltinCall& call, bool performEvent) {
  if (!Run_Room) {
    Value_AssignReal(call.result, -1.0);
    return;
  }
  CInstance* copy = Instance_Copy(call.self, performEvent);
  if (copy) *call.result = Value_InstanceHandle(copy->m_id);
}

void InstanceDestroy(const BuiltinCall& call) {
  int32_t target = kTargetSelf;
  bool executeEvent = true;
  if (call.argc >= 1) {
    CInstance* instance = call.args[0].Kind() == VALUE_OBJECT ? Object_AsInstance(call.args[0].obj) : nullptr;
    target = instance ? instance->m_id : Arg_GetInt32(call.args, 0);
  }
  if (call.argc >= 2) executeEvent = Arg_GetBool(call.args, 1);
  Instance_Destroy(call.self, call.other, target, executeEvent, false);
}

// Self takes another object: its old object's destroy and clean-up events and the new
// one's pre-create and create events run when asked; the id and the position stay.
void InstanceChange(const BuiltinCall& call, int32_t objectIndex, bool performEvents) {
  if (!g_RunnerOptions.deprecatedFunctionsAllowed) {
    Error_Report("Calling instance_change when it is marked as deprecated");
    return;
  }
  CInstance* self =
      Object_RequireInstance(call.self, "instance_change() can only be called from an instance\n");
  if (!self) return;
  if (self->m_object && (self->m_object->m_flags & OBJECT_MANAGED) && g_ManagedLock > 0) {
    Error_Report("Unable to change managed object: %s", g_ManagedLockReason);
    return;
  }
  Instance_ChangeObject(self, objectIndex, performEvents);
}

RValue InstanceIdGet(int32_t n) { return HandleOf(Instance_IdGet(n)); }

void InstanceDeactivateAll(const BuiltinCall& call, bool notMe) {
  Instance_DeactivateAll(call.self, notMe, SpaceArgument(call, 1));
}
void InstanceDeactivateObject(const BuiltinCall& call, int32_t target) {
  Instance_DeactivateTarget(call.self, call.other, target, SpaceArgument(call, 1));
}
void InstanceDeactivateRegion(const BuiltinCall& call, float left, float top, float width, float height,
                               bool inside, bool notMe) {
  Instance_DeactivateRegion(call.self, left, top, width, height, inside, notMe, SpaceArgument(call, 6));
}
void InstanceActivateRegion(const BuiltinCall& call, float left, float top, float width, float height,
                            bool inside) {
  Instance_ActivateRegion(left, top, width, height, inside, SpaceArgument(call, 5));
}
void InstanceActivateAll(const BuiltinCall& call) { Instance_ActivateAll(SpaceArgument(call, 0)); }
void InstanceActivateObject(const BuiltinCall& call, int32_t target) {
  Instance_ActivateTarget(call.self, call.other, target, SpaceArgument(call, 1));
}

void RoomGoto(const BuiltinCall& call) {
  Room_RequestChange(Arg_GetRefIndex(call.args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false));
}

int32_t RoomArgument(const BuiltinCall& call) {
  return Arg_GetRefIndex(call.args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
}
void RoomGotoPrevious() { Room_GotoPrevious(); }
void RoomGotoNext() { Room_GotoNext(); }
// -1 for a room that does not exist or sits at that end of the room order; the order
// walks themselves wrap round.
RValue RoomNeighbour(const BuiltinCall& call, int32_t end, int32_t (*step)(int32_t)) {
  int32_t room = RoomArgument(call);
  return Value_MakeRef(REFTYPE_ROOM, Room_Exists(room) && room != end ? step(room) : -1);
}
RValue RoomPrevious(const BuiltinCall& call) { return RoomNeighbour(call, Room_First(), Room_Previous); }
RValue RoomNext(const BuiltinCall& call) { return RoomNeighbour(call, Room_Last(), Room_Next); }
void RoomRestart() { Room_RequestChange(g_CurrentRoomIndex); }

void GameEnd(const BuiltinCall& call) { Game_End(call.argc, call.args); }

void Sleep(int32_t milliseconds) { Timing_Sleep(int64_t(milliseconds) * 1000, false); }
void SchedulerResolutionSet(int32_t milliseconds) { SetSchedulerResolution(milliseconds); }
double SchedulerResolutionGet() { return SchedulerResolution_Get(); }

void GameRestart() { Game_RequestRestart(); }

// The buffer forms leave the result as the caller set it.
void GameLoad(const char* fileName) { SaveGame_LoadFile(fileName); }
void GameSave(const char* fileName) { SaveGame_SaveFile(fileName); }
void GameSaveBuffer(int32_t buffer) { SaveGame_SaveBuffer(buffer); }
void GameLoadBuffer(int32_t buffer) { SaveGame_LoadBuffer(buffer); }

void GameChange(const char* workingDirectory, const char* launchParameters) {
  if (g_RunnerSettings.wallpaper) {
    Error_Report("Error :: %s invalid in a Live Wallpaper\n", "game_change");
    return;
  }
  Game_Change(nullptr, launchParameters, workingDirectory);
}

const BuiltinReg kGameBuiltins[] = {
    {"instance_find", 2, Builtin<&InstanceFind>},
    {"instance_exists", 1, Builtin<&InstanceExists>},
    {"instance_number", 1, Builtin<&InstanceNumber>},
    {"instance_nearest", 3, Builtin<&InstanceNearest>},
    {"instance_furthest", 3, Builtin<&InstanceFurthest>},
    {"instance_create_depth", -1, Builtin<&InstanceCreateDepth>},
    {"instance_create_layer", -1, Builtin<&InstanceCreateLayer>},
    {"instance_copy", 1, Builtin<&InstanceCopy>},
    {"instance_change", 2, Builtin<&InstanceChange>},
    {"instance_destroy", -1, Builtin<&InstanceDestroy>},
    {"instance_id_get", 1, Builtin<&InstanceIdGet>},
    {"instance_deactivate_all", 1, Builtin<&InstanceDeactivateAll>},
    {"instance_deactivate_object", 1, Builtin<&InstanceDeactivateObject>},
    {"instance_deactivate_region", 6, Builtin<&InstanceDeactivateRegion>},
    {"instance_activate_all", 0, Builtin<&InstanceActivateAll>},
    {"instance_activate_object", 1, Builtin<&InstanceActivateObject>},
    {"instance_activate_region", 5, Builtin<&InstanceActivateRegion>},
    {"room_goto", 1, Builtin<&RoomGoto>},
    {"room_goto_previous", 0, Builtin<&RoomGotoPrevious>},
    {"room_goto_next", 0, Builtin<&RoomGotoNext>},
    {"room_previous", 1, Builtin<&RoomPrevious>},
    {"room_next", 1, Builtin<&RoomNext>},
    {"room_restart", 0, Builtin<&RoomRestart>},
    {"game_end", -1, Builtin<&GameEnd>},
    {"game_restart", 0, Builtin<&GameRestart>},
    {"game_load", 1, Builtin<&GameLoad>},
    {"game_save", 1, Builtin<&GameSave>},
    {"game_save_buffer", 1, Builtin<&GameSaveBuffer>},
    {"game_load_buffer", 1, Builtin<&GameLoadBuffer>},
    {"game_change", 2, Builtin<&GameChange>},
    {"sleep", 1, Builtin<&Sleep>},
    {"scheduler_resolution_set", 1, Builtin<&SchedulerResolutionSet>},
    {"scheduler_resolution_get", 0, Builtin<&SchedulerResolutionGet>},
};

} // namespace

void Function_Game_Init() {
  Function_AddTable(kGameBuiltins);
  Function_Motion_Register();
  Function_Collision_Register();
  Function_Path_Init();
  Function_MPGrid_Init();
}
