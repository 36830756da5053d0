// The runner's start-up settings; the command line sets and resets them.
#include "Base/RunnerSettings.h"

RunnerSettings g_RunnerSettings;
