// The collector's hooks that stores into objects call: the store-container stack
// (the object values are being stored into) and the write barrier.
#pragma once

#include <cstdint>

class KXObjectBase;

// Whether the collector is on (it is unless the runner runs without one).
extern bool g_GCEnabled;

void StoreContainer_Push(KXObjectBase* object);
void StoreContainer_Pop(int n);
KXObjectBase* StoreContainer_Top();
int StoreContainer_Depth();

// Tells the collector that child is now referenced from container.
void GC_WriteBarrier(KXObjectBase* container, KXObjectBase* child);
// Tells the collector that an object just lost a reference (undefined stored over it).
void GC_NoteReleasedObject(KXObjectBase* object);
int32_t GC_ReleasedHint();
void GC_ResetReleasedHint();

// The global object (null until the game data makes it).
extern KXObjectBase* g_GlobalObject;
