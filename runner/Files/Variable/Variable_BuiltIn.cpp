// Registration of the built-in variable table and the conversions its setters share.
// The table is filled once at start-up; ids stay fixed for the process (a test may
// register its own rows, so Init clears the table first).
#include "Variable/Variable_BuiltIn.h"

#include <cmath>
#include <limits>

#include "Code/Conversions.h"

ScoreState g_ScoreState;
bool g_ErrorOccurred = false;
RValue g_ErrorLast;

void Variable_Global_ResetState(); // Variable_Global.cpp

int32_t Real_RoundToInt32(double d) {
  if (std::isnan(d)) return 0;
  double r = std::nearbyint(d); // the default rounding: to nearest, ties to even
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(r);
}

double BuiltinValue_Real(const RValue* value) { return Value_GetReal(value); }
int32_t BuiltinValue_Round(const RValue* value) { return Real_RoundToInt32(BuiltinValue_Real(value)); }
bool BuiltinValue_Flag(const RValue* value) { return BuiltinValue_Round(value) > 0.5; }

void Variable_BuiltIn_AddRows(const BuiltinVariableRow* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    Variable_BuiltIn_Add(rows[i].name, rows[i].getter, rows[i].setter);
}

void ScoreState_Reset() {
  g_ScoreState = ScoreState{};
  Value_SetString(&g_ScoreState.captionScore, "Score: '");
  Value_SetString(&g_ScoreState.captionLives, "Lives: ");
  Value_SetString(&g_ScoreState.captionHealth, "Health: ");
}

void Variable_ResetTransitionKind() { g_ScoreState.transitionKind = 0; }

