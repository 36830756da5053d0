// The runner's options record; the options loader fills and resets it.
#include "Base/RunnerOptions.h"

RunnerOptions g_RunnerOptions;
