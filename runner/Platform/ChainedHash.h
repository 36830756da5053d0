// ChainedHash: a chained table keyed by a 32-bit int, with a bucket count fixed at
// creation (a power of two; bucket = key & (count - 1)). Each bucket keeps its nodes
// in insertion order, new ones at the end, so duplicate keys are all kept and a find
// returns the oldest. Iteration runs bucket by bucket, each in node order.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <typename V>
class ChainedHash {
public:
  static_assert(std::is_trivially_copyable_v<V>, "nodes are raw memory-manager blocks");

  struct Node {
    Node* prev;
    Node* next;
    int32_t key;
    V value;
  };
  struct Bucket {
    Node* first;
    Node* last;
  };

  explicit ChainedHash(int32_t bucketCount) : m_bucketCount(bucketCount) {
    assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0);
    m_buckets = static_cast<Bucket*>(
        MemoryManager::Alloc(sizeof(Bucket) * uint64_t(bucketCount), __FILE__, __LINE__, true));
  }
  ~ChainedHash() {
    Clear();
    MemoryManager::Free(m_buckets);
  }
  ChainedHash(const ChainedHash&) = delete;
  ChainedHash& operator=(const ChainedHash&) = delete;

  int32_t Count() const { return m_count; }
  int32_t BucketCount() const { return m_bucketCount; }
  const Bucket& BucketAt(int32_t index) const { return m_buckets[index]; }
  int32_t BucketOf(int32_t key) const { return key & (m_bucketCount - 1); }

  // Appends a node at the end of the key's bucket (an equal key already there stays).
  Node* Insert(int32_t key, const V& value) {
    Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
    node->key = key;
    node->value = value;
    Bucket& b = m_buckets[BucketOf(key)];
    node->prev = b.last;
    if (b.last) b.last->next = node;
    else b.first = node;
    b.last = node;
    ++m_count;
    return node;
  }

  // The first (oldest) node with the key, or null.
  Node* FindNode(int32_t key) const {
    for (Node* n = m_buckets[BucketOf(key)].first; n; n = n->next)
      if (n->key == key) return n;
    return nullptr;
  }
  V* Find(int32_t key) const {
    Node* n = FindNode(key);
    return n ? &n->value : nullptr;
  }

  // Removes the node that Find would return; false when the key is absent.
  bool Remove(int32_t key) {
    Node* n = FindNode(key);
    if (!n) return false;
    RemoveNode(n);
    return true;
  }

  void RemoveNode(Node* node) {
    Bucket& b = m_buckets[BucketOf(node->key)];
    if (node->prev) node->prev->next = node->next;
    else b.first = node->next;
    if (node->next) node->next->prev = node->prev;
    else b.last = node->prev;
    MemoryManager::Free(node);
    --m_count;
  }

  void Clear() {
    for (int32_t i = 0; i < m_bucketCount; ++i) {
      for (Node* n = m_buckets[i].first; n;) {
        Node* next = n->next;
        MemoryManager::Free(n);
        n = next;
      }
      m_buckets[i] = Bucket{nullptr, nullptr};
    }
    m_count = 0;
  }

  // Nodes in bucket order. The iterator has already stepped past the node it yields,
  // so removing that node (and only that one) while iterating is safe.
  class Iterator {
  public:
    Iterator(const ChainedHash* table, int32_t bucket) : m_table(table), m_bucket(bucket) {
      m_next = bucket < table->m_bucketCount ? table->m_buckets[bucket].first : nullptr;
      Advance();
    }
    Node& operator*() const { return *m_node; }
    Node* operator->() const { return m_node; }
    Iterator& operator++() {
      Advance();
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_node == other.m_node; }

  private:
    void Advance() {
      while (!m_next && m_bucket + 1 < m_table->m_bucketCount) m_next = m_table->m_buckets[++m_bucket].first;
      m_node = m_next;
      m_next = m_node ? m_node->next : nullptr;
    }
    const ChainedHash* m_table;
    int32_t m_bucket;
    Node* m_node = nullptr;
    Node* m_next = nullptr;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, m_bucketCount); }

private:
  Bucket* m_buckets = nullptr;
  int32_t m_bucketCount;
  int32_t m_count = 0;
};
