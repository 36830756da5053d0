// Store-container stack and the released-generation hint. The write barrier has
// nothing to record until the generational collector exists.
#include "Object/GC.h"

#include <algorithm>

#include "Object/ObjectBase.h"
#include "Platform/MemoryManager.h"

bool g_GCEnabled = true;
KXObjectBase* g_GlobalObject = nullptr;

namespace {
KXObjectBase** g_storeStack = nullptr;
int g_storeCount = 0;
int g_storeCapacity = 0;
int32_t g_releasedHint = -1;
} // namespace

void StoreContainer_Push(KXObjectBase* object) {
  if (!g_GCEnabled) return;
  if (g_storeCount == g_storeCapacity) {
    int cap = g_storeCapacity == 0 ? 1 : g_storeCapacity * 2;
    MemoryManager::ReAllocVar(g_storeStack, uint64_t(cap) * sizeof(KXObjectBase*), __FILE__, __LINE__);
    g_storeCapacity = cap;
  }
  g_storeStack[g_storeCount++] = object;
}

void StoreContainer_Pop(int n) { g_storeCount = std::max(0, g_storeCount - n); }

KXObjectBase* StoreContainer_Top() { return g_storeCount > 0 ? g_storeStack[g_storeCount - 1] : nullptr; }

int StoreContainer_Depth() { return g_storeCount; }

void GC_WriteBarrier(KXObjectBase*, KXObjectBase*) {}

void GC_NoteReleasedObject(KXObjectBase* object) {
  if (object) g_releasedHint = std::max(g_releasedHint, object->m_generation);
}

int32_t GC_ReleasedHint() { return g_releasedHint; }
void GC_ResetReleasedHint() { g_releasedHint = -1; }
