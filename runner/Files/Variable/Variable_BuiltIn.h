// The runner's built-in variables: registration of the whole table in its fixed order
// (the instance variables, then the global ones from g_BuiltinGlobalFirst), the legacy
// game values they serve, and the conversions every accessor shares. The accessors
// live in Variable_Instance.cpp and Variable_Global.cpp. Main thread only.
#pragma once

#include <cstdint>

#include "Code/BuiltinVariables.h"
#include "Code/RValue.h"

// The runner's legacy game values (also saved with the game).
struct ScoreState {
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100.0;
  bool showScore = true;
  bool showScoreSetByGame = false;
  bool showLives = false;
  bool showHealth = false;
  RValue captionScore;
  RValue captionLives;
  RValue captionHealth;
  int32_t cursorSprite = -1;
  int32_t transitionKind = 0;
};
extern ScoreState g_ScoreState;
// The game-state reset's start values (captions "Score: '", "Lives: ", "Health: ").
void ScoreState_Reset();
// A room change request puts the transition kind back to 0.
void Variable_ResetTransitionKind();

// The error variables, set when an error is reported.
extern bool g_ErrorOccurred;
extern RValue g_ErrorLast;

// Creates the name map, clears the table, registers the instance, then the global
// variables (ids fixed from here on).
void Variable_BuiltIn_Init();
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobal();
// Registered by the platform services and the networking, after the runner's own.
void Variable_OS_Register();
void Variable_Rollback_Register();
void Variable_Wallpaper_Register();

// Conversions of set values: any script value, never undefined behaviour. Rounding
// is to the nearest, ties to even, saturated to 32 bits (NaN gives 0).
double BuiltinValue_Real(const RValue* value);
int32_t BuiltinValue_Round(const RValue* value);
bool BuiltinValue_Flag(const RValue* value); // rounded, then above 0.5
int32_t Real_RoundToInt32(double d);

// One table row: a name, its getter and its setter (null: read-only).
struct BuiltinVariableRow {
  const char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;
};
void Variable_BuiltIn_AddRows(const BuiltinVariableRow* rows, int32_t count);
template <int32_t N> void Variable_BuiltIn_AddRows(const BuiltinVariableRow (&rows)[N]) {
  Variable_BuiltIn_AddRows(rows, N);
}

void BuiltinVariables_ResetState();
