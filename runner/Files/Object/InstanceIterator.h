// CInstanceIterator: the walk over the instances a target names (self, other, all,
// global, an object with its descendants, an instance id), used by every operation
// that applies to a target; callers skip destroyed and deactivated candidates. Also
// the instance source variable access reads rooms and objects through. Main thread only.
#pragma once

#include <cstdint>

#include "Object/ObjectResource.h"

class KXObjectBase;
class CInstance;

class CInstanceIterator {
public:
  void Init(int32_t target, KXObjectBase* self, KXObjectBase* other, bool includeDeactivated);
  // The current candidate, null at the end: an instance, or for -1, -2 and -5
  // whatever object self, other or the global object is.
  KXObjectBase* Current();
  void Next();

private:
  bool Matches(CInstance* instance) const;
  // Scans a deferred list from position for a match (phases 1 and 2).
  CInstance* ScanChanges();

  SLinkedList<CInstance>::Node* m_node = nullptr;
  CInstance* m_roomWalk = nullptr;
  CInstance* m_deactivatedWalk = nullptr;
  CObject* m_object = nullptr;
  KXObjectBase* m_single = nullptr;
  int32_t m_target = 0;
  int32_t m_phase = -1;
  int32_t m_position = 0;
  bool m_includeDeactivated = false;
};

// Makes variable access find instances in the current room and the object table
// (Object_Init does it); Uninstall puts the stand-in back when this source is in use.
void RoomInstanceSource_Install();
void RoomInstanceSource_Uninstall();
