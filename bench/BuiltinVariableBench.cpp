// Built-in instance variables through the variable table against direct field access:
// each frame reads and writes x, y, image_index and speed of 10,000 instances. The
// table side goes through Object_GetVariable / Object_SetVariable, as script code
// does; the direct side reads and writes the same fields with the same setters.
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/BuiltinVariables.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Variable/VariableAccess.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

constexpr int32_t kInstances = 10000;

struct Population {
  std::vector<CInstance*> instances;
  int32_t x, y, imageIndex, speed;
  Population() {
    if (!g_GlobalObject) GC_InitGlobalObject();
    Variable_BuiltIn_Init();
    x = Variable_BuiltIn_Find("x");
    y = Variable_BuiltIn_Find("y");
    imageIndex = Variable_BuiltIn_Find("image_index");
    speed = Variable_BuiltIn_Find("speed");
    for (int32_t i = 0; i < kInstances; ++i)
      instances.push_back(new CInstance(float(i), float(i), 100000 + i, -1, false));
  }
};

Population& Instances() {
  static Population p;
  return p;
}

void BuiltinVariables_Table(benchmark::State& s) {
  Population& p = Instances();
  for (auto _ : s) {
    for (CInstance* inst : p.instances) {
      RValue v;
      for (int32_t id : {p.x, p.y, p.imageIndex, p.speed}) {
        Object_GetVariable(inst, id, ARRAY_INDEX_WHOLE, &v, false, false);
        v.real += 1.0;
        Object_SetVariable(inst, id, ARRAY_INDEX_WHOLE, &v);
      }
    }
  }
  s.SetItemsProcessed(s.iterations() * kInstances * 4);
}

void BuiltinVariables_Direct(benchmark::State& s) {
  Population& p = Instances();
  for (auto _ : s) {
    for (CInstance* inst : p.instances) {
      inst->SetPosition(inst->m_x + 1.0f, inst->m_y);
      inst->SetPosition(inst->m_x, inst->m_y + 1.0f);
      inst->SetImageIndex(inst->GetImageIndex() + 1.0f);
      inst->SetSpeed(inst->m_speed + 1.0f);
      benchmark::DoNotOptimize(inst);
    }
  }
  s.SetItemsProcessed(s.iterations() * kInstances * 4);
}

BENCHMARK(BuiltinVariables_Table)->Name("BuiltinVariables/table")->Unit(benchmark::kMicrosecond);
BENCHMARK(BuiltinVariables_Direct)->Name("BuiltinVariables/direct")->Unit(benchmark::kMicrosecond);

} // namespace
