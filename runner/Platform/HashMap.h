// CHashMap: the runtime's map with step-counting rules, for the rooms' layer and
// element maps and the source line caches. Scripts see its slot order (tag queries
// walk it), so growth follows its own fixed rules: double when count passed 60% of the
// capacity, or 40% once a probe sequence longer than 16 was seen since the last
// rebuild, where a probe is every step past a slot. The body is OpenHashMap's.
#pragma once

#include <cstdint>

#include "Platform/OpenHashMap.h"

// Keys compared as addresses and hashed ((address >> 8) + 1): source texts, functions.
template <typename T> struct AddressKeyTraits {
  using Key = const T*;
  static uint32_t Hash(Key key) { return Hash_FunctionAddress(reinterpret_cast<uintptr_t>(key)); }
  static bool Equal(Key a, Key b) { return a == b; }
};

template <typename Traits, typename V> class CHashMap : public OpenHashMap<Traits, V, StepCountRules> {
  using Base = OpenHashMap<Traits, V, StepCountRules>;

public:
  using K = typename Base::K;
  using Slot = typename Base::Entry;
  // Called with the slot's old key and value when an insert overwrites that key.
  using ReplaceHook = typename Base::ReleaseHook;

  explicit CHashMap(int32_t capacity = 8, ReplaceHook hook = nullptr) : Base(capacity, hook) {}

  int32_t GrowAt() const { return this->GrowThreshold(); }
  int32_t GrowAtLongProbes() const { return this->ProbeThreshold(); }
  int32_t MaxProbe() const { return this->LongestProbe(); }
  const Slot& SlotAt(int32_t index) const { return this->EntryAt(index); }
  void SetReplaceHook(ReplaceHook hook) { this->SetReleaseHook(hook); }
  static int32_t StoredHash(const K& key) { return Base::LiveHash(key); }
};
