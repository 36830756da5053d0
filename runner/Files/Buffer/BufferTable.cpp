// The buffer table. Slots are atomic pointers in a table record that is replaced, never
// changed in size, when it grows: a reader loads the record and then the slot, and a
// record it may still hold is only freed at the reset. Allocation and deletion take
// "Buffer_Alloc"; a reserved slot holds a marker that Buffer_Get reports as free.
#include "Buffer/BufferTable.h"

#include <atomic>
#include <memory>
#include <vector>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Platform/Mutex.h"

namespace {

struct Table {
  explicit Table(int32_t n) : length(n), slots(new std::atomic<IBuffer*>[size_t(n)]) {
    for (int32_t i = 0; i < n; ++i)
      slots[i].store(nullptr, std::memory_order_relaxed);
  }
  int32_t length;
  std::unique_ptr<std::atomic<IBuffer*>[]> slots;
};

// The marker of a slot taken while its buffer is made.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(alignof(IBuffer));

std::atomic<Table*> g_table{nullptr};
std::vector<std::unique_ptr<Table>> g_tables; // the current one last; older ones retired

IBuffer* Live(IBuffer* b) { return b == kReserved ? nullptr : b; }

// Under the allocation lock: the first free slot, reserved; the table grows when full.
int32_t AllocSlot() {
  Table* table = g_table.load(std::memory_order_acquire);
  int32_t length = table ? table->length : 0;
  for (int32_t i = 0; i < length; ++i) {
    if (!table->slots[i].load(std::memory_order_relaxed)) {
      table->slots[i].store(kReserved, std::memory_order_release);
      return i;
    }
  }
  auto grown = std::make_unique<Table>(length ? length * 2 : 32);
  for (int32_t i = 0; i < length; ++i)
    grown->slots[i].store(table->slots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
  grown->slots[length].store(kReserved, std::memory_order_relaxed);
  g_table.store(grown.get(), std::memory_order_release);
  g_tables.push_back(std::move(grown));
  return length;
}

void SetSlot(int32_t index, IBuffer* buffer) {
  g_table.load(std::memory_order_acquire)->slots[index].store(buffer, std::memory_order_release);
}

} // namespace

CMutex* Buffer_AllocMutex() {
  static CMutex* mutex = Mutex_Named("Buffer_Alloc");
  return mutex;
}

CMutex* Buffer_ContentMutex() {
  static CMutex* mutex = Mutex_Named("g_pBufferMutex");
  return mutex;
}

int32_t Buffer_Store(IBuffer* buffer) {
  CMutexLock lock(Buffer_AllocMutex());
  int32_t index = AllocSlot();
  SetSlot(index, buffer);
  return index;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
  IBuffer* buffer = nullptr;
  switch (type) {
  case eBuffer_Fixed:
  case eBuffer_Grow:
  case eBuffer_Wrap:
  case eBuffer_VBuffer:
    buffer = new Buffer_Standard(size, type, alignment);
    break;
  case eBuffer_Fast:
    buffer = new Buffer_Fast(size, type, alignment);
    break;
  default:
    Error_Report("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                 "buffer_vbuffer");
    return -1;
  }
  return Buffer_Store(buffer);
}

int32_t Buffer_CreateFromData(void* memory, int32_t size, bool take, int32_t type, int32_t alignment) {
  IBuffer* buffer;
  if (type == eBuffer_Fast) {
    buffer = new Buffer_Fast(size, type, alignment);
    buffer->WriteRaw(1, memory, size);
  } else {
    buffer = new Buffer_Standard(memory, size, type, alignment, take);
  }
  buffer->m_usedSize = buffer->m_size;
  return Buffer_Store(buffer);
}

IBuffer* Buffer_Get(int32_t index) {
  Table* table = g_table.load(std::memory_order_acquire);
  if (!table || index < 0 || index >= table->length) return nullptr;
  return Live(table->slots[index].load(std::memory_order_acquire));
}

int32_t Buffer_TableLength() {
  Table* table = g_table.load(std::memory_order_acquire);
  return table ? table->length : 0;
}

void Buffer_Delete(int32_t index) {
  IBuffer* buffer = nullptr;
  {
    CMutexLock lock(Buffer_AllocMutex());
    Table* table = g_table.load(std::memory_order_acquire);
    if (!table || index < 0 || index >= table->length) return;
    buffer = Live(table->slots[index].exchange(nullptr, std::memory_order_acq_rel));
  }
  delete buffer;
}

void Buffer_FreeAll() {
  CMutexLock lock(Buffer_AllocMutex());
  Table* table = g_table.load(std::memory_order_acquire);
  for (int32_t i = 0; table && i < table->length; ++i)
    delete Live(table->slots[i].exchange(nullptr, std::memory_order_acq_rel));
}

int32_t Buffer_CountInUse(int32_t* highest, int32_t* length) {
  Table* table = g_table.load(std::memory_order_acquire);
  int32_t count = 0, top = -1, n = table ? table->length : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (Live(table->slots[i].load(std::memory_order_acquire))) {
      ++count;
      top = i;
    }
  }
  if (highest) *highest = top;
  if (length) *length = n;
  return count;
}

namespace {
IBuffer* CheckedGet(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) Error_Report("Illegal Buffer Index %d", index);
  return buffer;
}
} // namespace

int32_t Buffer_WriteRawByIndex(int32_t index, const void* memory, int32_t count) {
  IBuffer* buffer = CheckedGet(index);
  return buffer ? buffer->WriteRaw(1, memory, count) : -1;
}

int32_t Buffer_Write(int32_t index, int32_t type, const RValue* value) {
  IBuffer* buffer = CheckedGet(index);
  return buffer ? buffer->Write(type, value) : -1;
}

RValue Buffer_Handle(int32_t index) { return Value_MakeRef(REFTYPE_BUFFER, index); }

void Buffer_ResetState() {
  Buffer_FreeAll();
  CMutexLock lock(Buffer_AllocMutex());
  g_table.store(nullptr, std::memory_order_release);
  g_tables.clear();
}
