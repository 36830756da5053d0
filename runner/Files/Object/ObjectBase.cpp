// Object base first form: array holders free their items with the holder.
#include "Object/ObjectBase.h"

#include "Platform/MemoryManager.h"

GCArrayThing::~GCArrayThing() {
  for (int32_t i = 0; i < m_array.length; ++i) Value_Release(&m_array.items[i]);
  MemoryManager::Free(m_array.items);
}
