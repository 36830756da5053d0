// CHashMap: open addressing with linear probing and robin-hood placement over slots
// {value, key, hash}; a stored hash of 0 marks an empty slot. Scripts see slot order
// (tag queries walk it), so growth follows fixed rules: double when count passed 60%
// of the capacity, or 40% once a probe sequence longer than 16 was seen since the last
// rebuild, where a probe is every step past a slot. Removal shifts the rest of the
// probe run back one slot, so no tombstones are left and the placement order holds.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"

// Keys compared as addresses and hashed ((address >> 8) + 1): source texts, functions.
template <typename T> struct AddressKeyTraits {
  using Key = const T*;
  static uint32_t Hash(Key key) { return Hash_FunctionAddress(reinterpret_cast<uintptr_t>(key)); }
  static bool Equal(Key a, Key b) { return a == b; }
};

template <typename Traits, typename V> class CHashMap {
public:
  using K = typename Traits::Key;
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "slots are zero-filled raw storage moved by copy");

  struct Slot {
    V value;
    K key;
    int32_t hash; // 0 = empty
  };

  // Called with the slot's old key and value when an insert overwrites that key.
  using ReplaceHook = void (*)(const K& key, const V& value);

  static constexpr int32_t kLongProbe = 16;

  explicit CHashMap(int32_t capacity = 8, ReplaceHook hook = nullptr) : m_capacity(capacity), m_hook(hook) {
    Init();
  }
  ~CHashMap() { MemoryManager::Free(m_slots); }
  CHashMap(const CHashMap&) = delete;
  CHashMap& operator=(const CHashMap&) = delete;

  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }
  int32_t Mask() const { return m_mask; }
  int32_t GrowAt() const { return m_growAt; }
  int32_t GrowAtLongProbes() const { return m_growAtLongProbes; }
  int32_t MaxProbe() const { return m_maxProbe; }
  const Slot& SlotAt(int32_t index) const { return m_slots[index]; }
  void SetReplaceHook(ReplaceHook hook) { m_hook = hook; }

  // The stored hash of a key: its hash with bit 31 cleared. The hashes add 1 so that
  // none is 0, but the clearing can still make one 0 (a hash of exactly 0x80000000);
  // such a key would sit in a slot that reads as empty, so it is stored as 1.
  static int32_t StoredHash(const K& key) {
    int32_t h = static_cast<int32_t>(Traits::Hash(key) & 0x7FFFFFFFu);
    return h ? h : 1;
  }

  // Empties the map with a new slot array of the given capacity (the old array is
  // freed): the reset of the collector's remembered sets.
  void Reset(int32_t capacity) {
    MemoryManager::Free(m_slots);
    m_capacity = capacity;
    Init();
  }

  // Inserts or replaces.
  void Insert(const K& key, const V& value) {
    if (m_count > m_growAt || (m_maxProbe > kLongProbe && m_count > m_growAtLongProbes)) Grow();
    Place(key, value);
  }

  // The value slot of a key, null when absent.
  V* Find(const K& key) {
    int32_t i = IndexOf(key);
    return i < 0 ? nullptr : &m_slots[i].value;
  }
  const V* Find(const K& key) const { return const_cast<CHashMap*>(this)->Find(key); }

  // Removes a key; false when it is absent. Each following entry of the probe run that
  // is not at its home slot moves back one slot (backward-shift deletion).
  bool Remove(const K& key) {
    int32_t i = IndexOf(key);
    if (i < 0) return false;
    for (;;) {
      int32_t next = (i + 1) & m_mask;
      if (m_slots[next].hash == 0 || Distance(next) == 0) break;
      m_slots[i] = m_slots[next];
      i = next;
    }
    std::memset(static_cast<void*>(&m_slots[i]), 0, sizeof(Slot));
    --m_count;
    return true;
  }

private:
  // The slot of a key, -1 when absent. The walk stops at an empty slot or at a
  // resident nearer its home than the walk has come, where the key would have been.
  int32_t IndexOf(const K& key) const {
    int32_t h = StoredHash(key);
    int32_t i = h & m_mask;
    for (int32_t d = 0;; ++d) {
      const Slot& s = m_slots[i];
      if (s.hash == 0 || d > Distance(i)) return -1;
      if (s.hash == h && Traits::Equal(s.key, key)) return i;
      i = (i + 1) & m_mask;
    }
  }

  // A new, empty slot array at the current capacity, with its mask and thresholds.
  void Init() {
    assert(m_capacity > 0 && (m_capacity & (m_capacity - 1)) == 0);
    m_slots = static_cast<Slot*>(
        MemoryManager::Alloc(sizeof(Slot) * uint64_t(m_capacity), __FILE__, __LINE__, true));
    m_mask = m_capacity - 1;
    m_count = 0;
    m_growAt = int32_t(float(m_capacity) * 0.6f);
    m_growAtLongProbes = int32_t(float(m_capacity) * 0.4f);
    m_maxProbe = 0;
  }

  // Doubles: every occupied slot of the old array, in array order, is inserted again.
  void Grow() {
    Slot* old = m_slots;
    int32_t oldCapacity = m_capacity;
    m_capacity *= 2;
    Init();
    for (int32_t i = 0; i < oldCapacity; ++i)
      if (old[i].hash != 0) Place(old[i].key, old[i].value);
    MemoryManager::Free(old);
  }

  int32_t Distance(int32_t index) const {
    return m_mask & (m_capacity + index - (m_slots[index].hash & m_mask));
  }

  void Place(const K& key, const V& value) {
    ++m_count;
    Slot entry{value, key, StoredHash(key)};
    int32_t i = entry.hash & m_mask;
    int32_t d = 0;
    int32_t probes = 0;
    for (;;) {
      Slot& s = m_slots[i];
      if (s.hash == 0) {
        s = entry;
        break;
      }
      if (s.hash == entry.hash && Traits::Equal(s.key, entry.key)) {
        if (m_hook) m_hook(s.key, s.value);
        s = entry;
        --m_count;
        break;
      }
      int32_t r = Distance(i);
      if (r < d) {
        Slot resident = s;
        s = entry;
        entry = resident;
        d = r;
      }
      i = (i + 1) & m_mask;
      ++d;
      ++probes;
    }
    if (probes > m_maxProbe) m_maxProbe = probes;
  }

  Slot* m_slots = nullptr;
  int32_t m_capacity;
  int32_t m_count = 0;
  int32_t m_mask = 0;
  int32_t m_growAt = 0;
  int32_t m_growAtLongProbes = 0;
  int32_t m_maxProbe = 0;
  ReplaceHook m_hook;
};
