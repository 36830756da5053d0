// The deferred-change lists and stamps.
#include "Object/DeferredChanges.h"

#include <algorithm>

CInstanceSet g_ActivationChangeSet;
CInstanceSet g_RelinkList;
CInstanceSet g_LayerChangeList;
int64_t g_EventStamp = 0;
bool g_ActiveInstanceListStale = true;
bool g_DeactivatedInstanceListStale = true;
int32_t g_DestroyedInstanceCount = 0;
int32_t g_PendingDeferredDestroyCount = 0;

bool CInstanceSet::Add(CInstance* instance) {
  if (!instance || Contains(instance)) return false;
  if (!m_members) m_members = new Members(8);
  m_members->Insert(instance, instance);
  m_order.push_back(instance);
  return true;
}

void CInstanceSet::Remove(CInstance* instance) {
  if (!m_members || !m_members->Remove(instance)) return;
  m_order.erase(std::find(m_order.begin(), m_order.end(), instance));
}

void CInstanceSet::Clear() {
  if (m_members) m_members->Clear(false);
  m_order.clear();
}

void Instance_RemoveFromPendingLists(CInstance* instance) {
  g_ActivationChangeSet.Remove(instance);
  g_RelinkList.Remove(instance);
  g_LayerChangeList.Remove(instance);
}

void DeferredChanges_ResetState() {
  g_ActivationChangeSet.Clear();
  g_RelinkList.Clear();
  g_LayerChangeList.Clear();
  g_EventStamp = 0;
  g_ActiveInstanceListStale = true;
  g_DeactivatedInstanceListStale = true;
}
