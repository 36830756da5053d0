// The path-following built-ins of the "Game.." family: path_start and path_end, both
// acting on self, which must be an instance.
#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Object/Instance.h"
#include "Path/Path.h"
#include "Path/PathFollow.h"

namespace {

// The path argument is the first, so its reference error names argument 1.
void PathStart(const BuiltinCall& call, const RValue& pathArg, float speed, int32_t endAction,
               bool absolute) {
  CInstance* self = Object_RequireInstance(
      call.self, "path_start :: function cannot be called from outside the scope of an instance");
  if (!self) return;
  int32_t path = Arg_GetRefIndex(&pathArg, 0, REFTYPE_PATH, Path_Count(), nullptr, false, false);
  Path_StartInstance(self, path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void PathEnd(const BuiltinCall& call) {
  CInstance* self = Object_RequireInstance(
      call.self, "path_end :: function cannot be called from outside the scope of an instance");
  if (!self) return;
  Path_StartInstance(self, -1, 0.0f, 1.0f, 0.0f, false, 0);
}

const BuiltinReg kPathBuiltins[] = {
    {"path_start", 4, Builtin<&PathStart>},
    {"path_end", 0, Builtin<&PathEnd>},
};

} // namespace

void Function_Path_Init() { Function_AddTable(kPathBuiltins); }
