// The runtime's global state as it is before start-up begins: checked in a fresh
// process (a re-executed copy of this binary that runs only this test), since every
// other test changes it. Containers exist and are empty, nothing of the game exists,
// the random generator is seeded from 0, and the locks made on first use are not yet.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Code/Function.h"
#include "DataStructures/DsTables.h"
#include "Base/Random.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Platform/Mutex.h"
#include "Room/Room.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

namespace {

// 0 when every start-state check holds, else the number of the first that fails.
int FirstFailedStartCheck() {
  RandomState seeded{};
  uint32_t x = 0;
  for (uint32_t& word : seeded.state) {
    x = (x * 214013u + 2531011u) >> 16;
    word = x;
  }
  bool randomSeededFromZero = g_RandomState.index == 0;
  for (int i = 0; i < 16; ++i)
    randomSeededFromZero = randomSeededFromZero && g_RandomState.state[i] == seeded.state[i];

  // Looked up before the counts below, which take the lock and so make it.
  bool dsMutexNotMade = Mutex_FindNamed("DsMutex") == nullptr;
  int32_t highest = 0, length = 0;
  const bool checks[] = {
      g_ObjectTable.liveCount == 0,
      InstanceMap_Count() == 0,
      g_ActivationChangeSet.Count() == 0,
      g_GlobalObject == nullptr && g_ObjectContainer == nullptr,
      Run_Room == nullptr,
      g_GlobalVarFlags == nullptr && g_GlobalVarFlagCount == 0,
      Variable_UserCount() == 0,
      Function_Count() == 0,
      randomSeededFromZero,
      DsGrid_CountInUse(&highest, &length) == 0 && highest == -1 && length == 0,
      DsList_CountInUse(&highest, &length) == 0 && length == 0,
      dsMutexNotMade,
  };
  for (size_t i = 0; i < sizeof checks / sizeof checks[0]; ++i)
    if (!checks[i]) return int(i + 1);
  return 0;
}

TEST(RuntimeGlobalsAtStart, ContainersAreEmptyAndNothingOfTheGameExists) {
  // "threadsafe" re-executes the binary for the check instead of forking this process.
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FirstFailedStartCheck()), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
