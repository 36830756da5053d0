// The ds stack, queue and priority queue: slot arrays of counted copies (DsCommon.h)
// whose unused slots are zero bytes. The stack's top is items[count - 1]; the queue
// holds items[head, tail), oldest first; the priority queue is an unordered pair of
// arrays (value i has priority i), so every extreme is one linear scan.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "DataStructures/DsCommon.h"

class CDS_Stack {
public:
  CDS_Stack() = default;
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue& value);
  // Moves the top into out; false (out untouched) when empty.
  bool Pop(RValue* out);
  const RValue* Top() const { return m_count > 0 ? &m_items[m_count - 1] : nullptr; }
  int32_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  void Clear();
  void Assign(const CDS_Stack* source);
  char* WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
  DS_GCProxy* m_proxy = nullptr;
};

class CDS_Queue {
public:
  CDS_Queue() = default;
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue& value);
  // Moves the head into out; false (out untouched) when empty. Once more than half of
  // the used region (and over 16 slots) is dead, the live entries move to the front.
  bool Dequeue(RValue* out);
  const RValue* Head() const { return m_head < m_tail ? &m_items[m_head] : nullptr; }
  const RValue* Tail() const { return m_head < m_tail ? &m_items[m_tail - 1] : nullptr; }
  int32_t Size() const { return m_tail - m_head; }
  bool Empty() const { return m_head == m_tail; }
  void Clear();
  void Assign(const CDS_Queue* source);
  char* WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t m_tail = 0;
  int32_t m_head = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
  DS_GCProxy* m_proxy = nullptr;
};

class CDS_Priority {
public:
  CDS_Priority() = default;
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue& value, const RValue& priority);
  void ChangePriority(const RValue& value, const RValue& priority);
  void DeleteValue(const RValue& value);
  // out becomes the real 0, then (when not empty) takes the extreme entry's value.
  void DeleteMax(RValue* out) { DeleteExtreme(out, 1); }
  void DeleteMin(RValue* out) { DeleteExtreme(out, -1); }
  const RValue* FindMax() const;
  const RValue* FindMin() const;
  // The priority of the first entry whose value is equal, else null.
  const RValue* FindPriority(const RValue& value) const;
  int32_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  void Clear();
  void Assign(const CDS_Priority* source);
  char* WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t m_count = 0;
  int32_t m_valueCapacity = 0;
  RValue* m_values = nullptr;
  int32_t m_priorityCapacity = 0;
  RValue* m_priorities = nullptr;
  DS_GCProxy* m_proxy = nullptr;

private:
  int32_t FindValue(const RValue& value) const;
  // The index of the highest (sign 1) or lowest (-1) priority, the earliest on ties.
  int32_t Extreme(int32_t sign) const;
  void DeleteExtreme(RValue* out, int32_t sign);
  void RemoveAt(int32_t index);
};
