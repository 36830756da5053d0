// Process entry of the runner.
#include <cstdio>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

int main(int argc, char** argv) {
  Thread_MarkMain();
  MemoryManager::EnablePools();
  OutputConsole->Output("\n***************************************\n *     Hearthmill v%d.%d.%d.%d    *\n***************************************\n",
                        2026, 0, 0, 23);
  OutputConsole->Output("No game data loader yet: nothing to run.\n");
  return 0;
}
