// The process environment as the runner reads it (environment_get_variable, the
// gamepad mapping set-up). Texts are UTF-8.
#pragma once

// A copy of the variable's value in a memory-manager block the caller frees, or null
// when the variable is unset (or the name is null). A variable set to "" gives "".
char* Env_GetVariable(const char* name);
