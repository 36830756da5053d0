// Changes events ask for that wait for the end of the event group: the activation-change
// set and the relink list (each insertion-ordered, each instance at most once), the
// event-iteration stamp new instances record, and the stale markers of the activation
// built-ins' cached lists. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/OpenHashMap.h"

class CInstance;

// An insertion-ordered set of instances (one body for both lists).
class CInstanceSet {
public:
  CInstanceSet() = default;
  CInstanceSet(const CInstanceSet&) = delete;
  CInstanceSet& operator=(const CInstanceSet&) = delete;

  // Adds the instance unless it is already in; true when it was added.
  bool Add(CInstance* instance);
  bool Contains(CInstance* instance) const { return m_members && m_members->Contains(instance); }
  void Remove(CInstance* instance);
  void Clear();
  int32_t Count() const { return int32_t(m_order.size()); }
  CInstance* At(int32_t position) const { return m_order[size_t(position)]; }

private:
  using Members = OpenHashMap<PointerKeyTraits<CInstance>, CInstance*>;
  std::vector<CInstance*> m_order;
  Members* m_members = nullptr; // made on first use; lives as long as the process
};

// Instances whose active or deactivated state changed during the current event group.
extern CInstanceSet g_ActivationChangeSet;
// Instances whose object changed and whose object lists are to be relinked.
extern CInstanceSet g_RelinkList;
// Instances whose depth or layer changed, to be moved to their new layer.
extern CInstanceSet g_LayerChangeList;

// Incremented when an event group starts; an instance records its value when made,
// so a group skips instances its own events created.
extern int64_t g_EventStamp;

// Set when an instance's activation flags change: the activation built-ins rebuild
// their cached lists of active and of deactivated instances.
extern bool g_ActiveInstanceListStale;
extern bool g_DeactivatedInstanceListStale;

// Destroyed instances the room has not removed yet; the end-of-step removal runs only
// while it is above 0 and sets it back to 0.
extern int32_t g_DestroyedInstanceCount;
// Deferred destroys waiting for the end-of-step upkeep.
extern int32_t g_PendingDeferredDestroyCount;

// Takes an instance that leaves the room out of every deferred list.
void Instance_RemoveFromPendingLists(CInstance* instance);
// Every list empty, the stamp at 0 and the instance lists marked stale.
void DeferredChanges_ResetState();
