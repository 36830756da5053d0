// The collision event pass. A pair met from both sides is recorded once: an instance
// stamps the pass number when it has searched, and later searchers skip stamped
// candidates. Touching pairs relink the candidate so they are examined again next
// pass while they keep touching; solid pairs go back to their previous positions
// before their events run.
#include "Run/CollisionEvents.h"

#include <cstdlib>

#include "Networking/Rollback.h"
#include "Object/CollisionLists.h"
#include "Object/CollisionTree.h"
#include "Object/Instance.h"
#include "Object/ObjectLists.h"
#include "Object/ObjectResource.h"
#include "Path/PathFollow.h"
#include "Room/EventDispatch.h"
#include "Run/StepOrder.h"
#include "Sprite/Sprite.h"

namespace {

int32_t g_passNumber = 0;
// The pair array: grows to twice max(capacity, 32), so 64 the first time.
CollisionPair* g_pairs = nullptr;
int32_t g_pairCount = 0;
int32_t g_pairCapacity = 0;

void AppendPair(CInstance* searching, CInstance* candidate) {
  if (g_pairCount == g_pairCapacity) {
    int32_t capacity = 2 * (g_pairCapacity > 32 ? g_pairCapacity : 32);
    auto* grown =
        static_cast<CollisionPair*>(std::realloc(g_pairs, sizeof(CollisionPair) * size_t(capacity)));
    if (!grown) std::abort();
    g_pairs = grown;
    g_pairCapacity = capacity;
  }
  g_pairs[g_pairCount++] = CollisionPair{searching, candidate};
}

bool HasCollisionEvent(const CInstance* instance, int32_t otherObjectIndex) {
  return instance->m_object && instance->m_object->GetEvent(EVENT_COLLISION, otherObjectIndex) != nullptr;
}

void MoveBack(CInstance* instance) {
  instance->SetPosition(instance->m_xprevious, instance->m_yprevious);
  if (instance->HasPathState()) instance->SetPathPosition(instance->PathState().pathPositionPrevious);
}

bool EitherSolid(const CInstance* q, const CInstance* p) {
  return ((q->m_instanceFlags | p->m_instanceFlags) & INSTANCE_SOLID) != 0;
}

// Solid handling and both events of a touching pair; refreshBoxes for the re-test of
// the compatibility mode.
void ResolveAndPerform(CInstance* q, CInstance* p, bool refreshBoxes) {
  if (EitherSolid(q, p)) {
    MoveBack(q);
    MoveBack(p);
  }
  Instance_PerformEvent(q, p, EVENT_COLLISION, p->m_objectIndex);
  Instance_PerformEvent(p, q, EVENT_COLLISION, q->m_objectIndex);
  if (!g_CollisionCompatibility || !EitherSolid(q, p)) return;
  for (CInstance* instance : {q, p}) {
    Path_AdvanceInstance(instance);
    instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
  }
  if (q->CollisionInstance(p, refreshBoxes)) {
    MoveBack(q);
    MoveBack(p);
  }
}

bool AnimatedPrecise(CInstance* instance) {
  if (!(instance->m_instanceFlags & INSTANCE_PRECISE_BBOX)) return false;
  CSprite* sprite = Sprite_Get(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
  return sprite && sprite->m_frameCount > 1;
}

bool Live(const CInstance* instance) { return !(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE); }

// Rollback games keep managed instances out of the trees: their object pairs are
// tested instance by instance.
void ProcessManagedPairs() {
  for (uint64_t key : ObjectLists_CollisionPairs()) {
    CObject* a = Object_Find(int32_t(uint32_t(key)));
    CObject* b = Object_Find(int32_t(key >> 32));
    if (!a || !b || !((a->m_flags | b->m_flags) & OBJECT_MANAGED)) continue;
    for (auto* na = a->m_instances.First(); na; na = na->next) {
      // An object paired with itself meets each pair of its instances once.
      auto* nb = a == b ? na->next : b->m_instances.First();
      for (; nb; nb = nb->next) {
        CInstance* ia = na->value;
        CInstance* ib = nb->value;
        if (!ia || !ib || ia == ib || !Live(ia) || !Live(ib)) continue;
        if (!ia->CollisionInstance(ib, true)) continue;
        ResolveAndPerform(ia, ib, true);
      }
    }
  }
}

} // namespace

int32_t Collision_PassNumber() { return g_passNumber; }
int32_t Collision_PairCapacity() { return g_pairCapacity; }

bool Collision_PairCallback(CInstance* candidate, void* context) {
  CInstance* searching = static_cast<CInstance*>(context);
  if (candidate == searching || candidate->m_collisionPassStamp == g_passNumber) return true;
  if (!HasCollisionEvent(searching, candidate->m_objectIndex) &&
      !HasCollisionEvent(candidate, searching->m_objectIndex))
    return true;
  AppendPair(searching, candidate);
  return true;
}

void Collision_DispatchPair(const CollisionPair& pair) {
  CInstance* q = pair.searching;
  CInstance* p = pair.candidate;
  if (((q->m_instanceFlags | p->m_instanceFlags) & INSTANCE_DEACTIVATED) || !q->CollisionInstance(p, false))
    return;
  p->LinkToCollisionEventList();
  ResolveAndPerform(q, p, false);
}

void Collision_ProcessEvents() {
  g_pairCount = 0;
  Collision_FlushMoved();
  InstanceLinkList keep;
  for (CInstance* e = g_CollisionEventList.head; e;) {
    CInstance* next = e->m_collisionEventLink.next;
    // Managed instances kept out of the trees have their pairs tested by object
    // pair after the dispatch; searching from them too would fire those events twice.
    if (!Live(e) || (e->m_instanceFlags & g_CollisionExcludeMask & INSTANCE_MANAGED)) {
      InstanceLinkList_Detach(e, &CInstance::m_collisionEventLink);
      e = next;
      continue;
    }
    const BBox& box = e->m_bbox;
    float min[2] = {box.left < box.right ? box.left : box.right, box.top < box.bottom ? box.top : box.bottom};
    float max[2] = {box.left < box.right ? box.right : box.left, box.top < box.bottom ? box.bottom : box.top};
    CollisionTree_Get(e->GetCollisionSpace())->Search(min, max, Collision_PairCallback, e);
    InstanceLinkList_Detach(e, &CInstance::m_collisionEventLink);
    // An animated precise shape can start or stop touching without moving.
    if (AnimatedPrecise(e)) InstanceLinkList_Attach(&keep, e, &CInstance::m_collisionEventLink);
    e->m_collisionPassStamp = g_passNumber;
    e = next;
  }
  ++g_passNumber;
  for (CInstance* e = g_CollisionEventList.head; e;) {
    CInstance* next = e->m_collisionEventLink.next;
    InstanceLinkList_Detach(e, &CInstance::m_collisionEventLink);
    e = next;
  }
  while (CInstance* e = keep.head)
    InstanceLinkList_Attach(&g_CollisionEventList, e, &CInstance::m_collisionEventLink);
  // Events add no pairs; the count is read each time so that a pass started from an
  // event (which empties the array) leaves nothing stale to dispatch.
  for (int32_t i = 0; i < g_pairCount; ++i)
    Collision_DispatchPair(g_pairs[i]);
  if (g_RollbackActive && !ObjectLists_CollisionPairs().empty()) ProcessManagedPairs();
}

void CollisionEvents_ResetState() {
  std::free(g_pairs);
  g_pairs = nullptr;
  g_pairCount = 0;
  g_pairCapacity = 0;
  g_passNumber = 0;
}

void CollisionEvents_InstallHook() {
  StepHooks hooks = Step_GetHooks();
  hooks.collisionEvents = Collision_ProcessEvents;
  Step_SetHooks(hooks);
}
