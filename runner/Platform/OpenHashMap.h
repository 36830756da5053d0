// OpenHashMap: the runner's open-addressing map with robin-hood probing. Buckets
// hold {value, key, hash}; a stored hash of 0 marks an empty bucket, so live hashes
// are always in 1..0x7FFFFFFF. Iteration walks the bucket array in index order, and
// scripts can see that order (struct variable order, for one), so placement, growth
// and deletion follow fixed rules rather than anything the standard library does.
// The rules where the runtime's maps differ (how a probe is counted, what a rebuild
// forgets, when the release hook runs) are a parameter, so each keeps its own order.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

// Key kinds: the key type, its hash and its equality. One map body serves them all.
struct IntKeyTraits {  // object indices, code indices
  using Key = int32_t;
  static uint32_t Hash(Key key) { return Hash_Int(key); }
  static bool Equal(Key a, Key b) { return Hash_IntEqual(a, b); }
};

struct IdKeyTraits {  // variable ids, low 32 bits of code addresses
  using Key = int32_t;
  static uint32_t Hash(Key key) { return Hash_Id(key); }
  static bool Equal(Key a, Key b) { return a == b; }
};

struct EventKeyTraits {  // 64-bit event keys
  using Key = uint64_t;
  static uint32_t Hash(Key key) { return Hash_EventKey(key); }
  static bool Equal(Key a, Key b) { return a == b; }
};

struct StringKeyTraits {  // names, compared by text
  using Key = const char*;
  static uint32_t Hash(Key key) { return Hash_String(key); }
  static bool Equal(Key a, Key b) { return a == b || (a && b && std::strcmp(a, b) == 0); }
};

template <typename F>
struct FunctionKeyTraits {  // function addresses
  using Key = F;
  static uint32_t Hash(Key key) { return Hash_FunctionAddress(reinterpret_cast<uintptr_t>(key)); }
  static bool Equal(Key a, Key b) { return a == b; }
};

template <typename T>
struct PointerKeyTraits {  // object pointers
  using Key = T*;
  static uint32_t Hash(Key key) { return Hash_Pointer(key); }
  static bool Equal(Key a, Key b) { return Hash_PtrEqual(a, b); }
};

template <typename T>
struct MixedPointerKeyTraits {  // pointers at pool-block strides, whose low bits repeat
  using Key = T*;
  static uint32_t Hash(Key key) {
    return static_cast<uint32_t>((uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >> 32);
  }
  static bool Equal(Key a, Key b) { return a == b; }
};

// The rules of the runtime's general maps. Each setting decides when a map grows and
// so the slot order scripts see; a map keeps the rules it was built with.
struct OpenHashRules {
  // The longest probe is the distance of the entry in hand where it lands or displaces
  // a resident (false), or every step past a slot, displacements included, with
  // overwrites counted too (true).
  static constexpr bool kCountEveryStep = false;
  // Whether a rebuild starts the longest probe over.
  static constexpr bool kRebuildForgetsProbes = false;
  // Whether the release hook runs on removal too, or only when an insert overwrites.
  static constexpr bool kReleaseOnRemove = true;
  // A growth threshold: the given share of the capacity, rounded down.
  static int32_t Share(int32_t capacity, double share) { return int32_t(double(capacity) * share); }
};

// The rules of the step-counting maps (rooms' layer and element maps, the line caches).
struct StepCountRules {
  static constexpr bool kCountEveryStep = true;
  static constexpr bool kRebuildForgetsProbes = true;
  static constexpr bool kReleaseOnRemove = false;
  static int32_t Share(int32_t capacity, double share) { return int32_t(float(capacity) * float(share)); }
};

template <typename Traits, typename V, typename Rules = OpenHashRules>
class OpenHashMap {
public:
  using K = typename Traits::Key;
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "buckets are zero-filled raw storage moved by copy");

  struct Entry {
    V value;
    K key;
    int32_t hash;  // 0 = empty
  };

  // Called on an entry that leaves the map: overwritten by an insert of the same key,
  // removed, or cleared with release. It gets the old key and value.
  using ReleaseHook = void (*)(const K& key, const V& value);

  // A probe longer than this makes the map grow early, at the probe threshold.
  static constexpr int32_t kLongProbe = 16;

  explicit OpenHashMap(int32_t capacity = 8, ReleaseHook hook = nullptr) : m_releaseHook(hook) {
    assert(capacity > 0 && (capacity & (capacity - 1)) == 0);
    Allocate(capacity);
  }
  ~OpenHashMap() { MemoryManager::Free(m_entries); }
  OpenHashMap(const OpenHashMap&) = delete;
  OpenHashMap& operator=(const OpenHashMap&) = delete;

  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }
  int32_t Mask() const { return m_mask; }
  int32_t GrowThreshold() const { return m_growThreshold; }
  int32_t ProbeThreshold() const { return m_probeThreshold; }
  int32_t LongestProbe() const { return m_longestProbe; }
  const Entry& EntryAt(int32_t index) const { return m_entries[index]; }
  void SetReleaseHook(ReleaseHook hook) { m_releaseHook = hook; }

  // The live hash of a key: bit 31 cleared. A key whose hash comes out as 0 would be
  // stored in a bucket that reads as empty (lost, and breaking later probes), so it is
  // given hash 1 instead; keys are always compared, so sharing a hash is harmless.
  static int32_t LiveHash(const K& key) {
    int32_t h = static_cast<int32_t>(Traits::Hash(key) & 0x7FFFFFFFu);
    return h ? h : 1;
  }

  V* Find(const K& key) {
    int32_t index = FindIndex(key);
    return index < 0 ? nullptr : &m_entries[index].value;
  }
  const V* Find(const K& key) const { return const_cast<OpenHashMap*>(this)->Find(key); }
  bool Contains(const K& key) const { return FindIndex(key) >= 0; }

  // Inserts or overwrites; returns the slot now holding the value (valid until the
  // next insert or remove, which may move entries).
  V* Insert(const K& key, const V& value) {
    if (NeedsGrowth()) Rehash(m_capacity * 2);
    return &m_entries[Place(Entry{value, key, LiveHash(key)}, true)].value;
  }

  // Whether the next Insert rebuilds the map at twice its capacity first.
  bool NeedsGrowth() const {
    return m_count > m_growThreshold || (m_longestProbe > kLongProbe && m_count > m_probeThreshold);
  }

  // Removes the key (release hook first, where the rules say so), closing the gap by backward shift: each
  // following entry that is not at its home bucket moves back one place.
  bool Remove(const K& key) {
    int32_t index = FindIndex(key);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
  }

  // Removes the live entry at a bucket index, as Remove does. Only the entries that
  // follow it move, back by one place, so a walk that empties the buckets from the
  // first one on sees every entry once, whatever else is removed meanwhile.
  void RemoveAt(int32_t index) {
    assert(index >= 0 && index < m_capacity && m_entries[index].hash != 0);
    if (Rules::kReleaseOnRemove && m_releaseHook) m_releaseHook(m_entries[index].key, m_entries[index].value);
    int32_t next = (index + 1) & m_mask;
    while (m_entries[next].hash != 0 && Distance(next) != 0) {
      m_entries[index] = m_entries[next];
      index = next;
      next = (next + 1) & m_mask;
    }
    std::memset(static_cast<void*>(&m_entries[index]), 0, sizeof(Entry));
    --m_count;
  }

  // Rebuilds at a new power-of-two capacity (at least the count): every live entry is
  // inserted again in old array order, and both thresholds follow the new capacity.
  void Rehash(int32_t capacity) {
    assert(capacity >= m_count && capacity > 0 && (capacity & (capacity - 1)) == 0);
    Entry* old = m_entries;
    int32_t oldCapacity = m_capacity;
    Allocate(capacity);
    if (Rules::kRebuildForgetsProbes) m_longestProbe = 0;
    for (int32_t i = 0; i < oldCapacity; ++i)
      if (old[i].hash != 0) Place(old[i], false);
    MemoryManager::Free(old);
  }

  // Empties the map with a new bucket array of the given capacity (the old one is
  // freed), without the release hook; the longest probe starts over.
  void Reset(int32_t capacity) {
    assert(capacity > 0 && (capacity & (capacity - 1)) == 0);
    MemoryManager::Free(m_entries);
    Allocate(capacity);
    m_longestProbe = 0;
  }

  // Empties the map at its current capacity; with release, the hook runs on each live
  // entry first (in array order). The longest probe starts over.
  void Clear(bool release) {
    if (release && m_releaseHook)
      for (int32_t i = 0; i < m_capacity; ++i)
        if (m_entries[i].hash != 0) m_releaseHook(m_entries[i].key, m_entries[i].value);
    std::memset(static_cast<void*>(m_entries), 0, sizeof(Entry) * size_t(m_capacity));
    m_count = 0;
    m_longestProbe = 0;
  }

  // Live entries in bucket order. Insert and Remove move entries: don't change the
  // map while iterating it.
  template <typename E>
  class Iter {
  public:
    Iter(E* entries, int32_t index, int32_t capacity) : m_e(entries), m_i(index), m_cap(capacity) { Skip(); }
    E& operator*() const { return m_e[m_i]; }
    E* operator->() const { return &m_e[m_i]; }
    Iter& operator++() {
      ++m_i;
      Skip();
      return *this;
    }
    bool operator==(const Iter& other) const { return m_i == other.m_i; }

  private:
    void Skip() {
      while (m_i < m_cap && m_e[m_i].hash == 0) ++m_i;
    }
    E* m_e;
    int32_t m_i, m_cap;
  };
  Iter<Entry> begin() { return {m_entries, 0, m_capacity}; }
  Iter<Entry> end() { return {m_entries, m_capacity, m_capacity}; }
  Iter<const Entry> begin() const { return {m_entries, 0, m_capacity}; }
  Iter<const Entry> end() const { return {m_entries, m_capacity, m_capacity}; }

private:
  void Allocate(int32_t capacity) {
    m_entries = static_cast<Entry*>(
        MemoryManager::Alloc(sizeof(Entry) * uint64_t(capacity), __FILE__, __LINE__, true));
    m_capacity = capacity;
    m_mask = capacity - 1;
    m_count = 0;
    m_growThreshold = Rules::Share(capacity, 0.6);
    m_probeThreshold = Rules::Share(capacity, 0.4);
  }

  // How far the entry at index sits from its home bucket.
  int32_t Distance(int32_t index) const {
    return m_mask & (m_capacity + index - (m_mask & m_entries[index].hash));
  }

  int32_t FindIndex(const K& key) const {
    int32_t hash = LiveHash(key);
    int32_t index = hash & m_mask;
    for (int32_t dist = 0;; ++dist) {
      const Entry& e = m_entries[index];
      if (e.hash == 0 || dist > Distance(index)) return -1;
      if (e.hash == hash && Traits::Equal(e.key, key)) return index;
      index = (index + 1) & m_mask;
    }
  }

  // Robin-hood placement; returns where the given entry landed. The caller has made
  // sure there is an empty bucket. Keys already present are only looked for on a
  // fresh insert (a rehash moves distinct keys).
  int32_t Place(Entry entry, bool replace) {
    ++m_count;
    int32_t index = entry.hash & m_mask;
    int32_t landed = -1;
    for (int32_t dist = 0, steps = 0;; ++dist, ++steps) {
      Entry& e = m_entries[index];
      if (e.hash == 0) {
        e = entry;
        NoteProbe(dist, steps);
        return landed < 0 ? index : landed;
      }
      if (replace && landed < 0 && e.hash == entry.hash && Traits::Equal(e.key, entry.key)) {
        if (m_releaseHook) m_releaseHook(e.key, e.value);
        e.key = entry.key;
        e.value = entry.value;
        --m_count;
        if (Rules::kCountEveryStep) NoteProbe(dist, steps);
        return index;
      }
      int32_t resident = Distance(index);
      if (resident < dist) {
        Entry displaced = e;
        e = entry;
        entry = displaced;
        NoteProbe(dist, steps); // the steps only grow: under step counting the landing decides
        if (landed < 0) landed = index;
        dist = resident;
      }
      index = (index + 1) & m_mask;
    }
  }

  void NoteProbe(int32_t dist, int32_t steps) {
    int32_t probe = Rules::kCountEveryStep ? steps : dist;
    if (probe > m_longestProbe) m_longestProbe = probe;
  }

  Entry* m_entries = nullptr;
  int32_t m_capacity = 0;
  int32_t m_mask = 0;
  int32_t m_count = 0;
  int32_t m_growThreshold = 0;
  int32_t m_probeThreshold = 0;
  int32_t m_longestProbe = 0;
  ReleaseHook m_releaseHook = nullptr;
};
