// The gpu_* built-ins (state setters and getters, the state stack, snapshots as a
// ds_map, the scissor), registered by "3D.." between the matrix stack and the lights.
#pragma once

void GpuState_RegisterBuiltins();
