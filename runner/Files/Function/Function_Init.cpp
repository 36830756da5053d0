// The registration hub: the families in their fixed order. A family's ids follow from
// its place here, so rows are only ever appended in the order the runner defines.
#include "Function/Function_Init.h"

#include "Debug/Console.h"

namespace {

struct FamilyStep {
  const char* label; // printed before the routine; null when it continues a family
  void (*registerFamily)();
};

const FamilyStep kFamilies[] = {
    {"Game..", Function_Game_Init},
    {"Math..", Function_Math_Init},
    {"Graphic..", Function_Graphics_Init},
    {"File..", Function_File_Init},
    {"Resource..", Function_Resource_Init},
    {"Interaction..", Function_Interaction_Init},
    {"3D..", Function_Matrix_Init},
    // Particle.. comes here once it exists.
    {"Misc..", Function_Misc_Init},
    {"Time..", Function_Time_Init},
    {"DS..", Function_Data_Structures_Init},
    // Sound.. to Gamepad.. come here once they exist.
    {"Buffers..", Function_Buffer_Init},
    // Networking.. comes here once it exists.
    {"Shaders..", Function_Shader_Init},
    {"Kexo..", Function_Platform_Init},
    // The internal built-ins follow the platform table; Multiplayer.. comes after them.
    {nullptr, InternalBuiltins_Register},
};

} // namespace

void Function_Init() {
  for (const FamilyStep& step : kFamilies) {
    if (step.label) StartupLog->Output("%s", step.label);
    step.registerFamily();
  }
  StartupLog->Output("Fini\n");
}
