// Where variable access by target and `with` find instances: the current room's
// active list, an object's instance list (its descendants' instances included), the
// pending object-change list, the activation-change set, instances by id, and the
// few object facts they need. The room and instance modules provide the real source
// through InstanceSource_Set; until then CInstanceRegistry, a plain table that tests
// fill, stands in. Main thread only.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

class CInstance;

// A callback over instances: return false to stop the walk. Holds a reference to the
// callable, so it must not outlive the call it is passed to.
class InstanceVisitor {
public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::remove_cv_t<F>, InstanceVisitor>>>
  InstanceVisitor(F& f) // NOLINT: implicit on purpose, callers pass lambdas
      : m_context(&f), m_call([](void* c, CInstance* i) { return (*static_cast<F*>(c))(i); }) {}
  bool operator()(CInstance* instance) const { return m_call(m_context, instance); }

private:
  void* m_context;
  bool (*m_call)(void*, CInstance*);
};

class CInstanceSource {
public:
  // Instance flag bits that target resolution reads.
  static constexpr uint32_t kDestroyed = 0x1;
  static constexpr uint32_t kDeactivated = 0x2;
  static constexpr uint32_t kCreated = 0x4;
  static constexpr uint32_t kDestroyPending = 0x100000;
  static constexpr uint32_t kManagedInstance = 0x200000;
  static constexpr uint32_t kNotLive = kDestroyed | kDestroyPending;
  static constexpr uint32_t kNotActive = kDestroyed | kDeactivated | kDestroyPending;

  virtual ~CInstanceSource() = default;

  // The instance with that id, live or not; null when none exists.
  virtual CInstance* Find(int32_t id) = 0;
  virtual uint32_t Flags(CInstance* instance) = 0;
  virtual int32_t ObjectIndex(CInstance* instance) = 0;

  // Whether a room is current; the walk covers its active list in list order.
  virtual bool HasRoom() = 0;
  virtual void ForEachRoomInstance(InstanceVisitor visit) = 0;
  // The object's instance list: its own instances and its descendants', in order.
  virtual void ForEachObjectInstance(int32_t objectIndex, InstanceVisitor visit) = 0;
  // Instances whose object changed during this step and are not yet relinked.
  virtual void ForEachPendingObjectChange(InstanceVisitor visit) = 0;
  // Instances whose active state changed during the current event group.
  virtual void ForEachActivationChange(InstanceVisitor visit) = 0;

  virtual bool ObjectExists(int32_t objectIndex) = 0;
  // The object's name; null when there is no such object or it has none.
  virtual const char* ObjectName(int32_t objectIndex) = 0;
  // Object flag 0x80: the object takes part in rollback.
  virtual bool ObjectIsManaged(int32_t objectIndex) = 0;
  // Whether the object is `ancestor` or derives from it through its parents.
  virtual bool ObjectIsOrDerivesFrom(int32_t objectIndex, int32_t ancestor) = 0;
};

// The source in use (never null) and its replacement; null restores the stand-in.
CInstanceSource* InstanceSource_Get();
void InstanceSource_Set(CInstanceSource* source);
// Back to the stand-in, emptied.
void InstanceSource_ResetState();

// The stand-in source: objects and instances registered by hand, one room whose
// active list is every registered instance in registration order. It does not own
// the instances.
class CInstanceRegistry : public CInstanceSource {
public:
  void AddObject(int32_t index, const char* name, int32_t parentIndex = -1, bool managed = false);
  // Appended to the room and to the lists of its object and the object's ancestors.
  void AddInstance(CInstance* instance, int32_t objectIndex, uint32_t flags = kCreated);
  void SetFlags(CInstance* instance, uint32_t flags);
  void SetHasRoom(bool hasRoom) { m_hasRoom = hasRoom; }
  void AddPendingObjectChange(CInstance* instance) { m_pending.push_back(instance); }
  void AddActivationChange(CInstance* instance) { m_activation.push_back(instance); }
  void Clear();

  CInstance* Find(int32_t id) override;
  uint32_t Flags(CInstance* instance) override;
  int32_t ObjectIndex(CInstance* instance) override;
  bool HasRoom() override { return m_hasRoom; }
  void ForEachRoomInstance(InstanceVisitor visit) override;
  void ForEachObjectInstance(int32_t objectIndex, InstanceVisitor visit) override;
  void ForEachPendingObjectChange(InstanceVisitor visit) override;
  void ForEachActivationChange(InstanceVisitor visit) override;
  bool ObjectExists(int32_t objectIndex) override;
  const char* ObjectName(int32_t objectIndex) override;
  bool ObjectIsManaged(int32_t objectIndex) override;
  bool ObjectIsOrDerivesFrom(int32_t objectIndex, int32_t ancestor) override;

private:
  struct ObjectRecord {
    int32_t index;
    const char* name;
    int32_t parentIndex;
    bool managed;
  };
  struct InstanceRecord {
    CInstance* instance;
    int32_t objectIndex;
    uint32_t flags;
  };
  ObjectRecord* FindObject(int32_t index);
  InstanceRecord* FindRecord(CInstance* instance);

  std::vector<ObjectRecord> m_objects;
  std::vector<InstanceRecord> m_instances;
  std::vector<CInstance*> m_pending;
  std::vector<CInstance*> m_activation;
  bool m_hasRoom = true;
};
