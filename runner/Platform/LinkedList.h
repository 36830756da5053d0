// SLinkedList: a doubly linked list of pointers (object instance lists and the like),
// one memory-manager node per element. The list does not own what it points at. A
// pointer may be held more than once; removal by value takes the one nearest the front.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename T>
class SLinkedList {
public:
  struct Node {
    Node* next;
    Node* prev;
    T* value;
  };

  SLinkedList() = default;
  ~SLinkedList() { Clear(); }
  SLinkedList(const SLinkedList&) = delete;
  SLinkedList& operator=(const SLinkedList&) = delete;

  int32_t Count() const { return m_count; }
  Node* First() const { return m_first; }
  Node* Last() const { return m_last; }

  Node* Append(T* value) {
    Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
    node->value = value;
    node->prev = m_last;
    if (m_last) m_last->next = node;
    else m_first = node;
    m_last = node;
    ++m_count;
    return node;
  }

  // Removes the first node holding the value, searching from the front.
  bool Remove(T* value) {
    for (Node* n = m_first; n; n = n->next)
      if (n->value == value) {
        RemoveNode(n);
        return true;
      }
    return false;
  }

  void RemoveNode(Node* node) {
    if (node->prev) node->prev->next = node->next;
    else m_first = node->next;
    if (node->next) node->next->prev = node->prev;
    else m_last = node->prev;
    MemoryManager::Free(node);
    --m_count;
  }

  void Clear() {
    for (Node* n = m_first; n;) {
      Node* next = n->next;
      MemoryManager::Free(n);
      n = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
  }

  // Values front to back. The iterator has already stepped past the node it yields,
  // so removing the current value while iterating is safe.
  class Iterator {
  public:
    explicit Iterator(Node* node) : m_node(node), m_next(node ? node->next : nullptr) {}
    T* operator*() const { return m_node->value; }
    Iterator& operator++() {
      m_node = m_next;
      m_next = m_node ? m_node->next : nullptr;
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_node == other.m_node; }

  private:
    Node* m_node;
    Node* m_next;
  };
  Iterator begin() const { return Iterator(m_first); }
  Iterator end() const { return Iterator(nullptr); }

private:
  Node* m_first = nullptr;
  Node* m_last = nullptr;
  int32_t m_count = 0;
};
