// The motion-planning built-ins of the "Game.." family: the mp_grid_* grid built-ins,
// the conversion into ds grids (the other way, ds_grid_to_mp_grid, is a "DS.."
// built-in), and the linear and potential step planners. Grid ids that name no grid
// make the grid built-ins do nothing; path arguments must name an existing path.
#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/Targets.h"
#include "Function/Function_Init.h"
#include "Object/Instance.h"
#include "Object/InstanceIterator.h"
#include "Path/MotionGrid.h"
#include "Path/MotionPlan.h"
#include "Path/Path.h"

namespace {

constexpr int32_t kBlocked = -1;
constexpr int32_t kFree = 0;

// The path of a path argument; null, after the error, when it does not exist.
CPath* ExistingPath(int32_t index) {
  if (Path_Exists(index)) return Path_Find(index);
  Error_Report("Trying to assign to a non-existing path.");
  return nullptr;
}

double MpGridCreate(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                    int32_t cellHeight) {
  return MotionGrid_Create(left, top, hcells, vcells, cellWidth, cellHeight);
}

void MpGridDestroy(int32_t id) { MotionGrid_Destroy(id); }

void MpGridClearAll(int32_t id) {
  if (CGrid* grid = MotionGrid_Get(id)) grid->SetAll(kFree);
}

template <int32_t kValue> void MpGridSetCell(int32_t id, int32_t h, int32_t v) {
  if (CGrid* grid = MotionGrid_Get(id)) grid->SetCell(h, v, kValue);
}

template <int32_t kValue>
void MpGridSetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CGrid* grid = MotionGrid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, kValue);
}

void MpGridAddInstances(const BuiltinCall& call, int32_t id, int32_t obj, bool prec) {
  CGrid* grid = MotionGrid_Get(id);
  if (!grid) return;
  CInstanceIterator it;
  it.Init(obj, call.self, call.other, false);
  for (KXObjectBase* candidate = it.Current(); candidate; it.Next(), candidate = it.Current()) {
    CInstance* instance = Object_AsInstance(candidate);
    if (instance && !(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE)) grid->AddInstance(instance, prec);
  }
}

double MpGridGetCell(int32_t id, int32_t h, int32_t v) {
  CGrid* grid = MotionGrid_Get(id);
  return grid ? grid->GetCell(h, v) : kBlocked;
}

void MpGridPath(const BuiltinCall& call, int32_t id, int32_t pathIndex, int32_t xstart, int32_t ystart,
                int32_t xgoal, int32_t ygoal, bool allowDiagonal) {
  CPath* path = ExistingPath(pathIndex);
  if (!path) return;
  CGrid* grid = MotionGrid_Get(id);
  Value_AssignReal(call.result, grid && grid->FindPath(path, xstart, ystart, xgoal, ygoal, allowDiagonal));
}

void MpGridDraw(int32_t id) {
  if (CGrid* grid = MotionGrid_Get(id)) grid->Draw();
}

void MpGridToDsGrid(int32_t source, int32_t destination) { MotionGrid_ToDsGrid(source, destination); }

// The step planners act on self, which must be an instance; the answer is 0 or 1.
void LinearStep(const BuiltinCall& call, float x, float y, float stepSize, bool checkAll) {
  if (CInstance* self = Function_RequireInstance(call.self))
    Value_AssignReal(call.result, MotionPlan_LinearStep(self, x, y, stepSize, kTargetAll, checkAll));
}
void LinearStepObject(const BuiltinCall& call, float x, float y, float stepSize, int32_t obj) {
  if (CInstance* self = Function_RequireInstance(call.self))
    Value_AssignReal(call.result, MotionPlan_LinearStep(self, x, y, stepSize, obj, true));
}
void PotentialStep(const BuiltinCall& call, float x, float y, float stepSize, bool checkAll) {
  if (CInstance* self = Function_RequireInstance(call.self))
    Value_AssignReal(call.result, MotionPlan_PotentialStep(self, x, y, stepSize, kTargetAll, checkAll));
}
void PotentialStepObject(const BuiltinCall& call, float x, float y, float stepSize, int32_t obj) {
  if (CInstance* self = Function_RequireInstance(call.self))
    Value_AssignReal(call.result, MotionPlan_PotentialStep(self, x, y, stepSize, obj, true));
}

void LinearPathAny(const BuiltinCall& call, int32_t pathIndex, float x, float y, float stepSize, int32_t obj,
                   bool checkAll) {
  CPath* path = ExistingPath(pathIndex);
  if (!path) return;
  if (CInstance* self = Function_RequireInstance(call.self))
    Value_AssignReal(call.result, MotionPlan_LinearPath(self, path, x, y, stepSize, obj, checkAll));
}
void LinearPath(const BuiltinCall& call, int32_t path, float x, float y, float stepSize, bool checkAll) {
  LinearPathAny(call, path, x, y, stepSize, kTargetAll, checkAll);
}
void LinearPathObject(const BuiltinCall& call, int32_t path, float x, float y, float stepSize, int32_t obj) {
  LinearPathAny(call, path, x, y, stepSize, obj, true);
}

void PotentialPathAny(const BuiltinCall& call, int32_t pathIndex, float x, float y, float stepSize,
                      float factor, int32_t obj, bool checkAll) {
  CPath* path = ExistingPath(pathIndex);
  if (!path) return;
  if (CInstance* self = Function_RequireInstance(call.self))
    Value_AssignReal(call.result,
                     MotionPlan_PotentialPath(self, path, x, y, stepSize, factor, obj, checkAll));
}
void PotentialPath(const BuiltinCall& call, int32_t path, float x, float y, float stepSize, float factor,
                   bool checkAll) {
  PotentialPathAny(call, path, x, y, stepSize, factor, kTargetAll, checkAll);
}
void PotentialPathObject(const BuiltinCall& call, int32_t path, float x, float y, float stepSize,
                         float factor, int32_t obj) {
  PotentialPathAny(call, path, x, y, stepSize, factor, obj, true);
}

void PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
  MotionPlan_SetSettings(maxRotation, rotationStep, ahead, onSpot);
}

const BuiltinReg kMPGridBuiltins[] = {
    {"mp_grid_create", 6, Builtin<&MpGridCreate>},
    {"mp_grid_destroy", 1, Builtin<&MpGridDestroy>},
    {"mp_grid_clear_all", 1, Builtin<&MpGridClearAll>},
    {"mp_grid_clear_cell", 3, Builtin<&MpGridSetCell<kFree>>},
    {"mp_grid_clear_rectangle", 5, Builtin<&MpGridSetRectangle<kFree>>},
    {"mp_grid_add_cell", 3, Builtin<&MpGridSetCell<kBlocked>>},
    {"mp_grid_add_rectangle", 5, Builtin<&MpGridSetRectangle<kBlocked>>},
    {"mp_grid_add_instances", 3, Builtin<&MpGridAddInstances>},
    {"mp_grid_get_cell", 3, Builtin<&MpGridGetCell>},
    {"mp_grid_path", 7, Builtin<&MpGridPath>},
    {"mp_grid_draw", 1, Builtin<&MpGridDraw>},
    {"mp_grid_to_ds_grid", 2, Builtin<&MpGridToDsGrid>},
    {"mp_linear_step", 4, Builtin<&LinearStep>},
    {"mp_linear_step_object", 4, Builtin<&LinearStepObject>},
    {"mp_linear_path", 5, Builtin<&LinearPath>},
    {"mp_linear_path_object", 5, Builtin<&LinearPathObject>},
    {"mp_potential_settings", 4, Builtin<&PotentialSettings>},
    {"mp_potential_step", 4, Builtin<&PotentialStep>},
    {"mp_potential_step_object", 4, Builtin<&PotentialStepObject>},
    {"mp_potential_path", 6, Builtin<&PotentialPath>},
    {"mp_potential_path_object", 6, Builtin<&PotentialPathObject>},
};

} // namespace

void Function_MPGrid_Init() { Function_AddTable(kMPGridBuiltins); }
