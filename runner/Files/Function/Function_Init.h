// Registration of every built-in function family. Function_Init calls each family's
// one registration routine in a fixed order; a new family adds its routine here and
// one row in Function_Init.cpp (explicit calls: nothing registers itself).
#pragma once

// Registers every family into the built-in table, printing each family's label on
// the start-up log first and "Fini\n" at the end.
void Function_Init();

// The families, in registration order.
void Function_Game_Init();        // "Game..": game control, instances, collisions
void Function_Math_Init();        // "Math..": kinds, methods, arrays, math, strings
void Function_Graphics_Init();    // "Graphic..": drawing state, shapes and primitives
void Function_File_Init();        // "File..": files, INI, HTTP, JSON, zip
void Function_Resource_Init();    // "Resource..": assets at run time
void Function_Interaction_Init(); // "Interaction..": keyboard, mouse, dialogs
void Function_Matrix_Init();      // "3D..": matrices, the matrix stack and lights
void Function_Misc_Init();        // "Misc..": debugging and event built-ins
void Function_Time_Init();        // "Time..": time sources and call_later
void Function_Data_Structures_Init(); // "DS..": the ds_* built-ins
void Function_Buffer_Init();      // "Buffers..": buffers by handle
void Function_Shader_Init();      // "Shaders..": shaders, then vertex formats
void Function_Platform_Init();    // "Kexo..": the platform table
void Function_Layer_Init();       // the layer rows that close "Kexo.."
void Function_Tilemap_Register(); // its tilemap and tile-data rows
void Function_LayerText_Register(); // its text-element rows
void Function_LayerSprite_Register(); // its sprite-element rows
void Function_LayerTile_Register(); // its single-tile rows
void InternalBuiltins_Register(); // the 28 internal built-ins, in their fixed order, last

// Parts of the "Game.." family, registered from Function_Game_Init.
void Function_Motion_Register(); // motion and move actions
void Function_Collision_Register(); // collision queries and geometry
void Function_Path_Init();   // path_start, path_end
void Function_MPGrid_Init(); // mp_grid_* and the step planners
