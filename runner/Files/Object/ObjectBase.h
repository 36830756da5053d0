// KXObjectBase: the base of every object a script value can hold (structs,
// instances, method values, array holders, proxies). Objects are freed only by the
// collector, never by the values that point at them.
#pragma once

#include <cstdint>

#include "Code/Array.h"

struct VarMap;
class CWeakRef;

enum ObjectKind : int32_t {
  OBJECT_KIND_STRUCT = 0,
  OBJECT_KIND_INSTANCE = 1,
  OBJECT_KIND_ACCESSOR_PAIR = 2,
  OBJECT_KIND_SCRIPTREF = 3,
  OBJECT_KIND_PROPERTY = 4,
  OBJECT_KIND_ARRAY = 5,
  OBJECT_KIND_WEAKREF = 6,
  OBJECT_KIND_CONTAINER = 7,
  OBJECT_KIND_PROTOTYPE = 29,
};

class CInstanceBase {
public:
  virtual ~CInstanceBase() = default;
};

class KXObjectBase : public CInstanceBase {
public:
  KXObjectBase() = default;
  ~KXObjectBase() override = default;

  VarMap* m_varMap = nullptr;
  KXObjectBase* m_next = nullptr;
  KXObjectBase* m_prev = nullptr;
  KXObjectBase* m_prototype = nullptr;
  const char* m_className = nullptr;
  void* m_getOwnProperty = nullptr;
  void* m_deleteProperty = nullptr;
  void* m_defineOwnProperty = nullptr;
  CWeakRef** m_weakReferrers = nullptr;
  uint32_t m_weakReferrerCount = 0;
  uint32_t m_capacityHint = 0;
  int32_t m_flags = 0;
  uint32_t m_largestCapacityHint = 0;
  uint32_t m_markCycle = 0;
  int32_t m_generation = 0;
  uint32_t m_creationCycle = 0;
  int32_t m_slot = -1;
  int32_t m_kind = OBJECT_KIND_STRUCT;
  uint32_t m_defaultVarKind = 0xFFFFFF;
};

// The collector-managed holder of one array; the holder and its record are made
// and freed together.
class GCArrayThing : public KXObjectBase {
public:
  GCArrayThing() {
    m_kind = OBJECT_KIND_ARRAY;
    m_array.holder = this;
  }
  ~GCArrayThing() override;

  ValueArray* Array() { return &m_array; }
  RValue* ItemAddress(int32_t i) { return &m_array.items[i]; }
  int32_t Length() const { return m_array.length; }

private:
  ValueArray m_array{};
};
