// The "DS.." family: every ds_* built-in over the six handle tables, and the direct
// entry points. A handle argument is a reference of the kind's type or a plain slot
// index; a failed check is reported and the built-in then does nothing (its result
// stays undefined). Map built-ins hold DsMutex for their whole call, so threads that
// build result maps never see a map half edited.
#include "Function/Function_Data_Structures.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Buffer/BufferTable.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsSequences.h"
#include "DataStructures/DsTables.h"
#include "Function/Function_Init.h"
#include "Function/Json.h"
#include "IO/FilePlaces.h"
#include "Path/MotionGrid.h"
#include "Platform/MemoryManager.h"
#include "Support/Base64.h"
#include "Support/DsSupport.h"
#include "Support/ValueCompare.h"
#include "Variable/VariableAccess.h"

namespace {

// ---------------------------------------------------------------------------
// Handles

template <typename T> struct DsTraits;
template <> struct DsTraits<CDS_List> {
  static DsHandleTable<CDS_List>& Table() { return g_DsListTable; }
  static constexpr int32_t kRef = REFTYPE_DS_LIST;
};
template <> struct DsTraits<CDS_Map> {
  static DsHandleTable<CDS_Map>& Table() { return g_DsMapTable; }
  static constexpr int32_t kRef = REFTYPE_DS_MAP;
};
template <> struct DsTraits<CDS_Grid> {
  static DsHandleTable<CDS_Grid>& Table() { return g_DsGridTable; }
  static constexpr int32_t kRef = REFTYPE_DS_GRID;
};
template <> struct DsTraits<CDS_Queue> {
  static DsHandleTable<CDS_Queue>& Table() { return g_DsQueueTable; }
  static constexpr int32_t kRef = REFTYPE_DS_QUEUE;
};
template <> struct DsTraits<CDS_Stack> {
  static DsHandleTable<CDS_Stack>& Table() { return g_DsStackTable; }
  static constexpr int32_t kRef = REFTYPE_DS_STACK;
};
template <> struct DsTraits<CDS_Priority> {
  static DsHandleTable<CDS_Priority>& Table() { return g_DsPriorityTable; }
  static constexpr int32_t kRef = REFTYPE_DS_PRIORITY;
};

// A checked handle argument: the live structure, or null once a check failed (and
// its report returned).
template <typename T> struct Ds {
  T* p;
  int32_t index;
  const RValue* value; // the argument as given (undefined when it was missing)
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};
// A handle argument checked against the table's count only: a free slot passes.
template <typename T> struct DsSlot {
  int32_t index;
  bool inRange;
};

template <typename T> Ds<T> CheckHandle(const RValue* args, int32_t i) {
  auto& table = DsTraits<T>::Table();
  int32_t index = Arg_GetRefIndex(args, i, DsTraits<T>::kRef, table.count, table.entries, false, false);
  return {table.At(index), index, &args[i]};
}

// A value copied out of a list or map: its marks and flag bits cleared.
void CopyOut(RValue* result, const RValue* value) {
  *result = *value;
  result->kind &= KIND_MASK;
}
void CopyOrUndefined(RValue* result, const RValue* value) {
  if (value)
    *result = *value;
  else
    Value_AssignUndefined(result);
}

// The form of a map built-in that holds DsMutex around the whole call.
template <auto F> void Locked(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  DsMutexScope lock;
  Builtin<F>(result, self, other, argc, args);
}

} // namespace

template <typename T> struct BuiltinArg<Ds<T>> {
  static Ds<T> Get(const BuiltinArgs& a, int32_t i) { return CheckHandle<T>(a.values, i); }
};
template <typename T> struct BuiltinArg<DsSlot<T>> {
  static DsSlot<T> Get(const BuiltinArgs& a, int32_t i) {
    auto& table = DsTraits<T>::Table();
    int32_t index = Arg_GetRefIndex(a.values, i, DsTraits<T>::kRef, table.count, nullptr, false, false);
    return {index, index >= 0 && index < table.count};
  }
};

namespace {

// ---------------------------------------------------------------------------
// The family every kind has

template <typename T> void Create(const BuiltinCall& c) {
  Value_AssignRef(c.result, DsTraits<T>::kRef, DsTable_Insert(DsTraits<T>::Table(), new T()));
}
void MapCreate(const BuiltinCall& c) {
  int32_t buckets = c.argc >= 1 ? Arg_GetInt32(c.args, 0) : 256;
  Value_AssignRef(c.result, REFTYPE_DS_MAP, DsTable_Insert(g_DsMapTable, new CDS_Map(buckets)));
}
void GridCreate(const BuiltinCall& c, int32_t width, int32_t height) { DsGrid_Create(c.result, width, height); }

// Empties the slot first, so a mark that leads back to the structure finds it free.
template <typename T> void DestroyAt(int32_t index) {
  DsMutexScope lock;
  auto& table = DsTraits<T>::Table();
  T* structure = table.At(index);
  if (!structure) return;
  table.entries[index] = nullptr;
  delete structure;
}
template <typename T> void Destroy(Ds<T> h) {
  if (h) DestroyAt<T>(h.index);
}
void ListDestroy(DsSlot<CDS_List> h) {
  if (h.inRange) DestroyAt<CDS_List>(h.index);
}
void MapDestroy(DsSlot<CDS_Map> h) {
  if (!h.inRange) return;
  if (g_DsMapTable.At(h.index))
    DestroyAt<CDS_Map>(h.index);
  else
    Error_ShowWarning("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", h.index);
}

template <typename T> void Clear(Ds<T> h) {
  if (h) h->Clear();
}
void GridClear(Ds<CDS_Grid> g, const RValue& value) {
  if (g) g->Clear(&value);
}
template <typename T> void Copy(Ds<T> destination, Ds<T> source) {
  if (destination && source) destination->Assign(source.p);
}
template <typename T> void Size(const BuiltinCall& c, Ds<T> h) {
  if (h) Value_AssignReal(c.result, h->Size());
}
template <typename T> void Empty(const BuiltinCall& c, Ds<T> h) {
  if (h) Value_AssignReal(c.result, h->Empty() ? 1.0 : 0.0);
}
void GridWidth(const BuiltinCall& c, Ds<CDS_Grid> g) {
  if (g) Value_AssignReal(c.result, g->width);
}
void GridHeight(const BuiltinCall& c, Ds<CDS_Grid> g) {
  if (g) Value_AssignReal(c.result, g->height);
}
template <typename T> void Write(const BuiltinCall& c, Ds<T> h) {
  if (!h) return;
  char* text = h->WriteToString();
  Value_SetString(c.result, text ? text : "");
  MemoryManager::Free(text);
}

// The legacy flag of the read built-ins: a third argument above 0 (as an int) or,
// for the priority queue, true.
enum class LegacyFlag { Int, Bool };
template <typename T, LegacyFlag kFlag> void Read(const BuiltinCall& c, Ds<T> h, const char* text) {
  if (!h || !text) return;
  bool legacy = false;
  if (c.argc == 3) legacy = kFlag == LegacyFlag::Bool ? Arg_GetBool(c.args, 2) : Arg_GetInt32(c.args, 2) > 0;
  h->ReadFromString(text, legacy);
}
void MapRead(const BuiltinCall& c, Ds<CDS_Map> m, const char* text) {
  if (c.argc >= 3) Arg_GetInt32(c.args, 2); // read, as the runner always has, but not used
  if (m) m->ReadFromString(text);
}

// Secure maps: this machine's 80-character header, then the Base64 of the map's JSON
// text and its zero byte. They take DsMutex only through the JSON helpers.

constexpr size_t kDsSecureHeaderLength = 80;

std::string SecureText(int32_t mapIndex) {
  char* json = nullptr;
  DsMap_ToJsonText(mapIndex, &json);
  std::string text = json ? json : "{ }";
  MemoryManager::Free(json);
  int64_t length = int64_t(text.size()) + 1;
  std::string encoded(size_t(Base64_EncodedSize(length)), '\0');
  Base64_Encode(text.c_str(), length, encoded.data(), int64_t(encoded.size()));
  encoded.resize(std::strlen(encoded.c_str()));
  char* header = DsSecure_MakeHeader();
  std::string out = std::string(header ? header : "") + encoded;
  MemoryManager::Free(header);
  return out;
}

// A new map from secure data (header and rest), or -1 when the header is not this
// machine's or the text is no JSON object.
int32_t SecureMap(const std::string& header, const std::string& rest) {
  if (header.size() < kDsSecureHeaderLength || !DsSecure_CheckHeader(header.c_str())) return -1;
  std::vector<uint8_t> decoded(rest.size() * 3 / 4 + 4, 0);
  Base64_Decode(rest.c_str(), decoded.data(), int64_t(decoded.size()), true);
  return Json_DecodeToDsMap(reinterpret_cast<const char*>(decoded.data()), -1);
}

double MapSecureSave(Ds<CDS_Map> m, const char* name) {
  if (!m) return 0.0;
  std::string text = SecureText(m.index);
  File_SaveToSaveArea(name, text.data(), int64_t(text.size()));
  return 0.0;
}

double MapSecureSaveBuffer(Ds<CDS_Map> m, int32_t buffer) {
  if (!m) return 0.0;
  RValue text(SecureText(m.index).c_str());
  return double(Buffer_Write(buffer, eBuffer_Text, &text));
}

RValue MapSecureLoad(const char* name) {
  int32_t length = 0;
  uint8_t* data = File_LoadFromSaveArea(name, &length);
  if (!data) return Value_MakeRef(REFTYPE_DS_MAP, -1);
  std::string bytes(reinterpret_cast<const char*>(data), size_t(length));
  MemoryManager::Free(data);
  // Text: the rest ends at a zero byte as it does in a zero-filled read.
  std::string rest = length > int32_t(kDsSecureHeaderLength) ? bytes.substr(kDsSecureHeaderLength) : "";
  return Value_MakeRef(REFTYPE_DS_MAP, SecureMap(bytes.substr(0, kDsSecureHeaderLength), rest.c_str()));
}

RValue MapSecureLoadBuffer(const BuiltinCall& c) {
  BuiltinArgsAtLeast<1> padded(c.args, c.argc);
  IBuffer* buffer = Buffer_Get(Arg_GetRefChecked(padded.Values(), 0, REFTYPE_BUFFER, nullptr, true, false));
  if (!buffer) return Value_MakeRef(REFTYPE_DS_MAP, -1);
  std::string header(kDsSecureHeaderLength, '\0');
  header.resize(size_t(buffer->ReadBytes(header.data(), 1, int32_t(kDsSecureHeaderLength))));
  // The rest is measured from the buffer's size, as the runner always has; the read
  // stops at the buffer's end.
  int64_t wanted = std::max<int64_t>(int64_t(buffer->Size()) - int64_t(kDsSecureHeaderLength) + 1, 0);
  std::string rest(size_t(wanted), '\0');
  rest.resize(size_t(buffer->ReadBytes(rest.data(), 1, int32_t(std::min<int64_t>(wanted, INT32_MAX)))));
  return Value_MakeRef(REFTYPE_DS_MAP, SecureMap(header, rest.c_str()));
}

void DsExists(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  if (c.argc < 2 || c.args[0].Kind() == VALUE_UNDEFINED) return;
  DsMutexScope lock;
  int32_t kind = Arg_GetInt32(c.args, 1);
  static const struct {
    int32_t ref;
    DsSlots (*slots)();
  } kTables[] = {
      {},
      {REFTYPE_DS_MAP, [] { return DsTable_Slots(g_DsMapTable); }},
      {REFTYPE_DS_LIST, [] { return DsTable_Slots(g_DsListTable); }},
      {REFTYPE_DS_STACK, [] { return DsTable_Slots(g_DsStackTable); }},
      {REFTYPE_DS_QUEUE, [] { return DsTable_Slots(g_DsQueueTable); }},
      {REFTYPE_DS_GRID, [] { return DsTable_Slots(g_DsGridTable); }},
      {REFTYPE_DS_PRIORITY, [] { return DsTable_Slots(g_DsPriorityTable); }},
  };
  if (kind < 1 || kind > 6) return;
  const RValue* handle = &c.args[0];
  int64_t index;
  if (handle->Kind() == VALUE_REF) {
    if (Value_RefType(handle) != kTables[kind].ref) return;
    index = Value_RefIndex(handle);
  } else {
    index = Arg_GetInt32(c.args, 0);
  }
  DsSlots slots = kTables[kind].slots();
  Value_AssignBool(c.result, index >= 0 && index < *slots.count && (*slots.entries)[index]);
}

void SetPrecision(double precision) { Ds_SetPrecision(precision); }

// ---------------------------------------------------------------------------
// Stack, queue, priority

void StackPush(const BuiltinCall& c, Ds<CDS_Stack> s) {
  for (int32_t i = 1; s && i < c.argc; ++i)
    s->Push(c.args[i]);
}
void StackPop(const BuiltinCall& c, Ds<CDS_Stack> s) {
  if (s) s->Pop(c.result);
}
void StackTop(const BuiltinCall& c, Ds<CDS_Stack> s) {
  if (s) CopyOrUndefined(c.result, s->Top());
}
void QueueEnqueue(const BuiltinCall& c, Ds<CDS_Queue> q) {
  for (int32_t i = 1; q && i < c.argc; ++i)
    q->Enqueue(c.args[i]);
}
void QueueDequeue(const BuiltinCall& c, Ds<CDS_Queue> q) {
  if (q) q->Dequeue(c.result);
}
template <const RValue* (CDS_Queue::*kEnd)() const> void QueueEnd(const BuiltinCall& c, Ds<CDS_Queue> q) {
  if (q) CopyOrUndefined(c.result, (q.p->*kEnd)());
}
void PriorityAdd(Ds<CDS_Priority> p, const RValue& value, const RValue& priority) {
  if (p) p->Add(value, priority);
}
void PriorityChange(Ds<CDS_Priority> p, const RValue& value, const RValue& priority) {
  if (p) p->ChangePriority(value, priority);
}
void PriorityFindPriority(const BuiltinCall& c, Ds<CDS_Priority> p, const RValue& value) {
  if (p) CopyOrUndefined(c.result, p->FindPriority(value));
}
void PriorityDeleteValue(Ds<CDS_Priority> p, const RValue& value) {
  if (p) p->DeleteValue(value);
}
template <void (CDS_Priority::*kDelete)(RValue*)> void PriorityDelete(const BuiltinCall& c, Ds<CDS_Priority> p) {
  if (p) (p.p->*kDelete)(c.result);
}
template <const RValue* (CDS_Priority::*kFind)() const> void PriorityFind(const BuiltinCall& c, Ds<CDS_Priority> p) {
  if (p) CopyOrUndefined(c.result, (p.p->*kFind)());
}

// ---------------------------------------------------------------------------
// Lists

void ListAdd(const BuiltinCall& c, Ds<CDS_List> l) {
  for (int32_t i = 1; l && i < c.argc; ++i)
    l->Add(c.args[i]);
}
void ListInsert(Ds<CDS_List> l, int32_t pos, const RValue& value) {
  if (l) l->Insert(pos, value);
}
void ListReplace(Ds<CDS_List> l, int32_t pos, const RValue& value) {
  if (l) l->Replace(pos, value);
}
void ListDelete(Ds<CDS_List> l, int32_t pos) {
  if (l) l->Delete(pos);
}
void ListFindIndex(const BuiltinCall& c, Ds<CDS_List> l, const RValue& value) {
  if (l) Value_AssignReal(c.result, l->Find(value));
}
void ListFindValue(const BuiltinCall& c, Ds<CDS_List> l, int32_t pos) {
  if (!l) return;
  if (const RValue* item = l->GetItem(pos))
    CopyOut(c.result, item);
  else
    Value_AssignUndefined(c.result);
}
template <uint32_t kMark> void ListIs(const BuiltinCall& c, Ds<CDS_List> l, int32_t pos) {
  if (!l) return;
  if (const RValue* item = l->GetItem(pos))
    Value_AssignBool(c.result, (item->kind & kMark) != 0);
  else
    Value_AssignUndefined(c.result);
}
template <uint32_t kMark> void ListMark(const BuiltinCall& c, Ds<CDS_List> l, int32_t pos) {
  Value_AssignReal(c.result, -1);
  if (!l) return;
  if (RValue* item = l->GetItemForWrite(pos)) {
    item->kind |= kMark;
    CopyOut(c.result, item);
  }
}
void ListSort(Ds<CDS_List> l, bool ascending) {
  if (l) l->Sort(ascending);
}
void ListShuffle(Ds<CDS_List> l) {
  if (l) l->Shuffle();
}
void ListSet(Ds<CDS_List> l, int32_t pos, const RValue& value) {
  if (!l) return;
  if (pos < 0) {
    Error_ShowWarning("LIST %d index is negative (%d)\n", l.index, pos);
    return;
  }
  l->Set(pos, value);
}
void ListSetPost(const BuiltinCall& c, Ds<CDS_List> l, int32_t pos, const RValue& value) {
  if (l) l->Set(pos, value, c.result);
}
void ListSetPre(const BuiltinCall& c, Ds<CDS_List> l, int32_t pos, const RValue& value) {
  if (!l) return;
  l->Set(pos, value);
  *c.result = value;
}

// ---------------------------------------------------------------------------
// Maps (all run under DsMutex through Locked<>)

void MapAdd(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, const RValue& value) {
  if (!m) {
    if (m.index >= 0 && m.index < g_DsMapTable.count)
      Error_Report("Data structure with index %d, does not exist", m.index);
    return;
  }
  Value_AssignReal(c.result, m->Add(&key, &value) ? 1.0 : 0.0);
}
void MapSet(Ds<CDS_Map> m, const RValue& key, const RValue& value) {
  if (m) m->Set(&key, &value);
}
void MapSetPre(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, const RValue& value) {
  if (!m) return;
  *c.result = value;
  m->Set(&key, &value);
}
void MapSetPost(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, const RValue& value) {
  if (m) m->Set(&key, &value, c.result);
}
// The nested value: the handle's kind word with its top four bits cleared and the mark set.
RValue Marked(const RValue& value, uint32_t mark) {
  RValue marked = value;
  marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
  return marked;
}
void MapAddList(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, Ds<CDS_List> l) {
  if (!m || !l) return;
  RValue value = Marked(*l.value, DsMarkList);
  Value_AssignReal(c.result, m->Add(&key, &value) ? 1.0 : 0.0);
}
void MapAddMap(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, Ds<CDS_Map> nested) {
  if (!m || !nested) return;
  RValue value = Marked(*nested.value, DsMarkMap);
  Value_AssignReal(c.result, m->Add(&key, &value) ? 1.0 : 0.0);
}
void MapReplace(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, const RValue& value) {
  if (m) Value_AssignReal(c.result, m->Replace(&key, &value) ? 1.0 : 0.0);
}
// The nested handle of the replace built-ins is read as a number, with no type check.
void MapReplaceList(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, const RValue& list) {
  Value_AssignReal(c.result, 0);
  if (!m) return;
  if (!g_DsListTable.At(Arg_GetInt32(&list, 0))) {
    Error_Report("Invalid list index for value");
    return;
  }
  RValue value = Marked(list, DsMarkList);
  Value_AssignReal(c.result, m->Replace(&key, &value) ? 1.0 : 0.0);
}
void MapReplaceMap(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key, const RValue& nested) {
  Value_AssignReal(c.result, 0);
  if (!m) return;
  int32_t map = Arg_GetInt32(&nested, 0);
  if (map == m.index) {
    Error_Report("Unable to use same map for replace");
    return;
  }
  if (!g_DsMapTable.At(map)) {
    Error_Report("Invalid map index for value");
    return;
  }
  RValue value = Marked(nested, DsMarkMap);
  Value_AssignReal(c.result, m->Replace(&key, &value) ? 1.0 : 0.0);
}
void MapDelete(Ds<CDS_Map> m, const RValue& key) {
  if (m) m->Delete(&key);
}
void MapExists(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key) {
  if (m) Value_AssignReal(c.result, m->Exists(&key) ? 1.0 : 0.0);
}
void MapFindValue(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key) {
  if (!m) return;
  if (DsMapEntry* e = m->Find(&key))
    CopyOut(c.result, &e->value);
  else
    Value_AssignUndefined(c.result);
}
template <uint32_t kMark> void MapIs(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key) {
  if (!m) return;
  if (DsMapEntry* e = m->Find(&key))
    Value_AssignBool(c.result, (e->value.kind & kMark) != 0);
  else
    Value_AssignUndefined(c.result);
}
void KeyOut(const BuiltinCall& c, const DsMapEntry* e) {
  if (e)
    CopyOut(c.result, &e->key);
  else
    Value_AssignUndefined(c.result);
}
template <DsMapEntry* (CDS_Map::*kStep)(const RValue*) const>
void MapStep(const BuiltinCall& c, Ds<CDS_Map> m, const RValue& key) {
  if (m) KeyOut(c, (m.p->*kStep)(&key));
}
template <DsMapEntry* (CDS_Map::*kEnd)() const> void MapEnd(const BuiltinCall& c, Ds<CDS_Map> m) {
  if (m) KeyOut(c, (m.p->*kEnd)());
}
// Keys (or values) appended to the array given as the second argument, else to a new one.
template <bool kKeys> void MapToArray(const BuiltinCall& c, Ds<CDS_Map> m) {
  if (!m) return;
  int32_t position = 0;
  if (c.argc >= 2) {
    if (c.args[1].Kind() != VALUE_ARRAY) {
      Error_Report("expected array got %s\n", Value_KindName(&c.args[1]));
      return;
    }
    *c.result = c.args[1];
    position = c.result->arr ? c.result->arr->length : 0;
  } else {
    Value_MakeArray(c.result);
  }
  m->ForEach([&](const DsMapEntry* e) {
    RValue item = kKeys ? e->key : e->value;
    item.kind &= KIND_MASK;
    Variable_SlotSet(c.result, &item, c.self, position++);
  });
}

// ---------------------------------------------------------------------------
// Grids

void GridResize(Ds<CDS_Grid> g, int32_t width, int32_t height) {
  if (g) g->Resize(width, height);
}

// The cell reads and writes, checked (with the out-of-bounds warnings) or not.
template <bool kChecked> void GridGetCell(RValue* result, CDS_Grid* g, int32_t index, int32_t x, int32_t y) {
  if (g->Inside(x, y)) {
    *result = *g->Cell(x, y);
    return;
  }
  if (kChecked)
    Error_ShowWarning("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", index, x, y, g->width,
                      g->height);
  Value_AssignUndefined(result);
}
template <bool kChecked> bool GridSetCell(CDS_Grid* g, int32_t index, int32_t x, int32_t y, const RValue* value,
                                          RValue* previous) {
  if (!g->Inside(x, y)) {
    if (kChecked)
      Error_ShowWarning("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y, g->width,
                        g->height);
    return false;
  }
  if (previous) *previous = *g->Cell(x, y);
  g->Store(g->Cell(x, y), value);
  return true;
}
template <bool kChecked> void GridGet(const BuiltinCall& c, Ds<CDS_Grid> g, int32_t x, int32_t y) {
  if (g) GridGetCell<kChecked>(c.result, g.p, g.index, x, y);
}
template <bool kChecked> void GridSet(Ds<CDS_Grid> g, int32_t x, int32_t y, const RValue& value) {
  if (g) GridSetCell<kChecked>(g.p, g.index, x, y, &value, nullptr);
}
void GridSetPre(const BuiltinCall& c, Ds<CDS_Grid> g, int32_t x, int32_t y, const RValue& value) {
  if (g && GridSetCell<true>(g.p, g.index, x, y, &value, nullptr)) *c.result = value;
}
void GridSetPost(const BuiltinCall& c, Ds<CDS_Grid> g, int32_t x, int32_t y, const RValue& value) {
  if (g) GridSetCell<true>(g.p, g.index, x, y, &value, c.result);
}
template <int32_t kOp> void GridOpCell(Ds<CDS_Grid> g, int32_t x, int32_t y, const RValue& value) {
  if (g) g->OpCell(g.index, kOp, x, y, &value);
}
template <int32_t kOp>
void GridOpRegion(Ds<CDS_Grid> g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
  if (g) g->OpRegion(kOp, x1, y1, x2, y2, &value);
}
template <int32_t kOp> void GridOpDisk(Ds<CDS_Grid> g, double xm, double ym, double r, const RValue& value) {
  if (g) g->OpDisk(kOp, xm, ym, r, &value);
}
template <int32_t kOp>
void GridOpGridRegion(Ds<CDS_Grid> g, Ds<CDS_Grid> source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t xpos, int32_t ypos) {
  if (g && source) g->OpGridRegion(kOp, source.p, x1, y1, x2, y2, xpos, ypos);
}
using RegionReduce = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t);
template <RegionReduce kReduce>
void GridRegionReduce(const BuiltinCall& c, Ds<CDS_Grid> g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (g) (g.p->*kReduce)(c.result, x1, y1, x2, y2);
}
using DiskReduce = void (CDS_Grid::*)(RValue*, double, double, double);
template <DiskReduce kReduce> void GridDiskReduce(const BuiltinCall& c, Ds<CDS_Grid> g, double xm, double ym, double r) {
  if (g) (g.p->*kReduce)(c.result, xm, ym, r);
}
template <int32_t kWhat>
void GridValue(const BuiltinCall& c, Ds<CDS_Grid> g, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               const RValue& value) {
  if (g) g->ValueSearch(c.result, kWhat, x1, y1, x2, y2, &value);
}
template <int32_t kWhat>
void GridValueDisk(const BuiltinCall& c, Ds<CDS_Grid> g, double xm, double ym, double r, const RValue& value) {
  if (g) g->ValueDiskSearch(c.result, kWhat, xm, ym, r, &value);
}
void GridShuffle(Ds<CDS_Grid> g) {
  if (g) g->Shuffle();
}
void GridSort(Ds<CDS_Grid> g, int32_t column, bool ascending) {
  if (g) g->Sort(column, ascending ? 1 : -1);
}
// ds_grid_to_mp_grid (ds grid, mp grid [, function]): the motion-grid code checks both.
void GridToMpGrid(const BuiltinCall& call, int32_t dsGrid, int32_t mpGrid) {
  RValue* callable = call.argc >= 3 ? Arg_GetCallable(call.args, 2, call.self, call.other) : nullptr;
  if (call.argc >= 3 && !callable) return;
  MotionGrid_FromDsGrid(mpGrid, dsGrid, callable);
}

constexpr int32_t kSet = DS_GRID_SET, kAdd = DS_GRID_ADD, kMultiply = DS_GRID_MULTIPLY;

const BuiltinReg kDsBuiltins[] = {
    {"ds_set_precision", 1, Builtin<&SetPrecision>},
    {"ds_exists", 2, Builtin<&DsExists>},
    {"ds_stack_create", 0, Builtin<&Create<CDS_Stack>>},
    {"ds_stack_destroy", 1, Builtin<&Destroy<CDS_Stack>>},
    {"ds_stack_clear", 1, Builtin<&Clear<CDS_Stack>>},
    {"ds_stack_copy", 2, Builtin<&Copy<CDS_Stack>>},
    {"ds_stack_size", 1, Builtin<&Size<CDS_Stack>>},
    {"ds_stack_empty", 1, Builtin<&Empty<CDS_Stack>>},
    {"ds_stack_push", -1, Builtin<&StackPush>},
    {"ds_stack_pop", 1, Builtin<&StackPop>},
    {"ds_stack_top", 1, Builtin<&StackTop>},
    {"ds_stack_write", 1, Builtin<&Write<CDS_Stack>>},
    {"ds_stack_read", 2, Builtin<&Read<CDS_Stack, LegacyFlag::Int>>},
    {"ds_queue_create", 0, Builtin<&Create<CDS_Queue>>},
    {"ds_queue_destroy", 1, Builtin<&Destroy<CDS_Queue>>},
    {"ds_queue_clear", 1, Builtin<&Clear<CDS_Queue>>},
    {"ds_queue_copy", 2, Builtin<&Copy<CDS_Queue>>},
    {"ds_queue_size", 1, Builtin<&Size<CDS_Queue>>},
    {"ds_queue_empty", 1, Builtin<&Empty<CDS_Queue>>},
    {"ds_queue_enqueue", -1, Builtin<&QueueEnqueue>},
    {"ds_queue_dequeue", 1, Builtin<&QueueDequeue>},
    {"ds_queue_head", 1, Builtin<&QueueEnd<&CDS_Queue::Head>>},
    {"ds_queue_tail", 1, Builtin<&QueueEnd<&CDS_Queue::Tail>>},
    {"ds_queue_write", 1, Builtin<&Write<CDS_Queue>>},
    {"ds_queue_read", 2, Builtin<&Read<CDS_Queue, LegacyFlag::Int>>},
    {"ds_list_create", 0, Locked<&Create<CDS_List>>},
    {"ds_list_destroy", 1, Locked<&ListDestroy>},
    {"ds_list_clear", 1, Locked<&Clear<CDS_List>>},
    {"ds_list_copy", 2, Builtin<&Copy<CDS_List>>},
    {"ds_list_size", 1, Builtin<&Size<CDS_List>>},
    {"ds_list_empty", 1, Builtin<&Empty<CDS_List>>},
    {"ds_list_add", -1, Builtin<&ListAdd>},
    {"ds_list_insert", 3, Builtin<&ListInsert>},
    {"ds_list_replace", 3, Builtin<&ListReplace>},
    {"ds_list_delete", 2, Builtin<&ListDelete>},
    {"ds_list_find_index", 2, Builtin<&ListFindIndex>},
    {"ds_list_find_value", 2, Builtin<&ListFindValue>},
    {"ds_list_is_map", 2, Builtin<&ListIs<DsMarkMap>>},
    {"ds_list_is_list", 2, Builtin<&ListIs<DsMarkList>>},
    {"ds_list_mark_as_list", 2, Builtin<&ListMark<DsMarkList>>},
    {"ds_list_mark_as_map", 2, Builtin<&ListMark<DsMarkMap>>},
    {"ds_list_sort", 2, Builtin<&ListSort>},
    {"ds_list_shuffle", 1, Builtin<&ListShuffle>},
    {"ds_list_write", 1, Builtin<&Write<CDS_List>>},
    {"ds_list_read", 2, Builtin<&Read<CDS_List, LegacyFlag::Int>>},
    {"ds_list_set", 3, Builtin<&ListSet>},
    {"ds_list_set_post", 3, Builtin<&ListSetPost>},
    {"ds_list_set_pre", 3, Builtin<&ListSetPre>},
    {"ds_map_create", 0, Locked<&MapCreate>},
    {"ds_map_destroy", 1, Locked<&MapDestroy>},
    {"ds_map_clear", 1, Locked<&Clear<CDS_Map>>},
    {"ds_map_copy", 2, Locked<&Copy<CDS_Map>>},
    {"ds_map_size", 1, Locked<&Size<CDS_Map>>},
    {"ds_map_empty", 1, Locked<&Empty<CDS_Map>>},
    {"ds_map_add", 3, Locked<&MapAdd>},
    {"ds_map_set", 3, Locked<&MapSet>},
    {"ds_map_set_pre", 3, Locked<&MapSetPre>},
    {"ds_map_set_post", 3, Locked<&MapSetPost>},
    {"ds_map_add_list", 3, Locked<&MapAddList>},
    {"ds_map_add_map", 3, Locked<&MapAddMap>},
    {"ds_map_replace", 3, Locked<&MapReplace>},
    {"ds_map_replace_list", 3, Locked<&MapReplaceList>},
    {"ds_map_replace_map", 3, Locked<&MapReplaceMap>},
    {"ds_map_delete", 2, Locked<&MapDelete>},
    {"ds_map_exists", 2, Locked<&MapExists>},
    {"ds_map_keys_to_array", -1, Locked<&MapToArray<true>>},
    {"ds_map_values_to_array", -1, Locked<&MapToArray<false>>},
    {"ds_map_find_value", 2, Locked<&MapFindValue>},
    {"ds_map_is_map", 2, Locked<&MapIs<DsMarkMap>>},
    {"ds_map_is_list", 2, Locked<&MapIs<DsMarkList>>},
    {"ds_map_find_previous", 2, Locked<&MapStep<&CDS_Map::FindPrevious>>},
    {"ds_map_find_next", 2, Locked<&MapStep<&CDS_Map::FindNext>>},
    {"ds_map_find_first", 1, Locked<&MapEnd<&CDS_Map::FindFirst>>},
    {"ds_map_find_last", 1, Locked<&MapEnd<&CDS_Map::FindLast>>},
    {"ds_map_write", 1, Locked<&Write<CDS_Map>>},
    {"ds_map_read", 2, Locked<&MapRead>},
    {"ds_map_secure_save", 2, Builtin<&MapSecureSave>},
    {"ds_map_secure_load", 1, Builtin<&MapSecureLoad>},
    {"ds_map_secure_load_buffer", 1, Builtin<&MapSecureLoadBuffer>},
    {"ds_map_secure_save_buffer", 2, Builtin<&MapSecureSaveBuffer>},
    {"ds_priority_create", 0, Builtin<&Create<CDS_Priority>>},
    {"ds_priority_destroy", 1, Builtin<&Destroy<CDS_Priority>>},
    {"ds_priority_clear", 1, Builtin<&Clear<CDS_Priority>>},
    {"ds_priority_copy", 2, Builtin<&Copy<CDS_Priority>>},
    {"ds_priority_size", 1, Builtin<&Size<CDS_Priority>>},
    {"ds_priority_empty", 1, Builtin<&Empty<CDS_Priority>>},
    {"ds_priority_add", 3, Builtin<&PriorityAdd>},
    {"ds_priority_change_priority", 3, Builtin<&PriorityChange>},
    {"ds_priority_find_priority", 2, Builtin<&PriorityFindPriority>},
    {"ds_priority_delete_value", 2, Builtin<&PriorityDeleteValue>},
    {"ds_priority_delete_min", 1, Builtin<&PriorityDelete<&CDS_Priority::DeleteMin>>},
    {"ds_priority_find_min", 1, Builtin<&PriorityFind<&CDS_Priority::FindMin>>},
    {"ds_priority_delete_max", 1, Builtin<&PriorityDelete<&CDS_Priority::DeleteMax>>},
    {"ds_priority_find_max", 1, Builtin<&PriorityFind<&CDS_Priority::FindMax>>},
    {"ds_priority_write", 1, Builtin<&Write<CDS_Priority>>},
    {"ds_priority_read", 2, Builtin<&Read<CDS_Priority, LegacyFlag::Bool>>},
    {"ds_grid_create", 2, Builtin<&GridCreate>},
    {"ds_grid_destroy", 1, Builtin<&Destroy<CDS_Grid>>},
    {"ds_grid_copy", 2, Builtin<&Copy<CDS_Grid>>},
    {"ds_grid_resize", 3, Builtin<&GridResize>},
    {"ds_grid_width", 1, Builtin<&GridWidth>},
    {"ds_grid_height", 1, Builtin<&GridHeight>},
    {"ds_grid_clear", 2, Builtin<&GridClear>},
    {"ds_grid_set", 4, Builtin<&GridSet<true>>},
    {"ds_grid_set_pre", 4, Builtin<&GridSetPre>},
    {"ds_grid_set_post", 4, Builtin<&GridSetPost>},
    {"ds_grid_add", 4, Builtin<&GridOpCell<kAdd>>},
    {"ds_grid_multiply", 4, Builtin<&GridOpCell<kMultiply>>},
    {"ds_grid_set_region", 6, Builtin<&GridOpRegion<kSet>>},
    {"ds_grid_add_region", 6, Builtin<&GridOpRegion<kAdd>>},
    {"ds_grid_multiply_region", 6, Builtin<&GridOpRegion<kMultiply>>},
    {"ds_grid_set_disk", 5, Builtin<&GridOpDisk<kSet>>},
    {"ds_grid_add_disk", 5, Builtin<&GridOpDisk<kAdd>>},
    {"ds_grid_multiply_disk", 5, Builtin<&GridOpDisk<kMultiply>>},
    {"ds_grid_set_grid_region", 8, Builtin<&GridOpGridRegion<kSet>>},
    {"ds_grid_add_grid_region", 8, Builtin<&GridOpGridRegion<kAdd>>},
    {"ds_grid_multiply_grid_region", 8, Builtin<&GridOpGridRegion<kMultiply>>},
    {"ds_grid_get", 3, Builtin<&GridGet<true>>},
    {"ds_grid_get_sum", 5, Builtin<&GridRegionReduce<&CDS_Grid::GetSum>>},
    {"ds_grid_get_max", 5, Builtin<&GridRegionReduce<&CDS_Grid::GetMax>>},
    {"ds_grid_get_min", 5, Builtin<&GridRegionReduce<&CDS_Grid::GetMin>>},
    {"ds_grid_get_mean", 5, Builtin<&GridRegionReduce<&CDS_Grid::GetMean>>},
    {"ds_grid_get_disk_sum", 4, Builtin<&GridDiskReduce<&CDS_Grid::GetDiskSum>>},
    {"ds_grid_get_disk_max", 4, Builtin<&GridDiskReduce<&CDS_Grid::GetDiskMax>>},
    {"ds_grid_get_disk_min", 4, Builtin<&GridDiskReduce<&CDS_Grid::GetDiskMin>>},
    {"ds_grid_get_disk_mean", 4, Builtin<&GridDiskReduce<&CDS_Grid::GetDiskMean>>},
    {"ds_grid_value_exists", 6, Builtin<&GridValue<0>>},
    {"ds_grid_value_x", 6, Builtin<&GridValue<1>>},
    {"ds_grid_value_y", 6, Builtin<&GridValue<2>>},
    {"ds_grid_value_disk_exists", 5, Builtin<&GridValueDisk<0>>},
    {"ds_grid_value_disk_x", 5, Builtin<&GridValueDisk<1>>},
    {"ds_grid_value_disk_y", 5, Builtin<&GridValueDisk<2>>},
    {"ds_grid_shuffle", 1, Builtin<&GridShuffle>},
    {"ds_grid_write", 1, Builtin<&Write<CDS_Grid>>},
    {"ds_grid_read", 2, Builtin<&Read<CDS_Grid, LegacyFlag::Int>>},
    {"ds_grid_sort", 3, Builtin<&GridSort>},
    {"ds_grid_to_mp_grid", -1, Builtin<&GridToMpGrid>},
};

} // namespace

void Function_Data_Structures_Init() { Function_AddTable(kDsBuiltins); }

void DsGrid_SetChecked(bool checked) {
  Function_Replace("ds_grid_set", checked ? Builtin<&GridSet<true>> : Builtin<&GridSet<false>>);
  Function_Replace("ds_grid_get", checked ? Builtin<&GridGet<true>> : Builtin<&GridGet<false>>);
}

// ---------------------------------------------------------------------------
// Direct entry points

RValue* DsGrid_Get(RValue* result, int32_t gridIndex, int32_t x, int32_t y) {
  CDS_Grid* g = g_DsGridTable.At(gridIndex);
  if (!g) {
    if (g_RuntimeChecks) Error_Report("Data structure with index does not exist.");
    Value_AssignUndefined(result);
  } else if (g_RuntimeChecks) {
    GridGetCell<true>(result, g, gridIndex, x, y);
  } else {
    GridGetCell<false>(result, g, gridIndex, x, y);
  }
  return result;
}

void DsGrid_Set(int32_t gridIndex, int32_t x, int32_t y, const RValue* value) {
  CDS_Grid* g = g_DsGridTable.At(gridIndex);
  if (!g) {
    if (g_RuntimeChecks) Error_Report("Data structure with index does not exist.");
  } else if (g_RuntimeChecks) {
    GridSetCell<true>(g, gridIndex, x, y, value, nullptr);
  } else {
    GridSetCell<false>(g, gridIndex, x, y, value, nullptr);
  }
}

void DsStack_Create(RValue* result) {
  Value_AssignRef(result, REFTYPE_DS_STACK, DsTable_Insert(g_DsStackTable, new CDS_Stack()));
}

void DsStack_Push(int32_t count, RValue** values) {
  if (count < 1) return;
  Ds<CDS_Stack> s = CheckHandle<CDS_Stack>(values[0], 0);
  for (int32_t i = 1; s && i < count; ++i)
    s->Push(*values[i]);
}

bool DsMap_Add(int32_t mapIndex, const RValue* key, const RValue* value) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(mapIndex);
  if (!map) {
    Error_Report("Data structure with index %d, does not exist", mapIndex);
    return false;
  }
  return map->Add(key, value);
}

bool DsMap_AddValue(int32_t mapIndex, const char* key, const RValue* value) {
  RValue copy = *value;
  RValue k(key);
  return DsMap_Add(mapIndex, &k, &copy);
}

namespace {
// Adds to a map index taken on trust: false when it names no live map.
bool AddTrusted(int32_t mapIndex, const char* key, const RValue& value) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(mapIndex);
  RValue k(key);
  return map && map->Add(&k, &value);
}
} // namespace

bool DsMap_AddReal(int32_t mapIndex, const char* key, double value) { return AddTrusted(mapIndex, key, RValue(value)); }
bool DsMap_AddString(int32_t mapIndex, const char* key, const char* text) {
  return AddTrusted(mapIndex, key, RValue(text));
}
bool DsMap_AddInt64(int32_t mapIndex, const char* key, int64_t value) {
  return AddTrusted(mapIndex, key, RValue(value));
}

bool DsMap_AddList(int32_t mapIndex, const char* key, int32_t listIndex) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(mapIndex);
  if (!map || !g_DsListTable.At(listIndex)) return false;
  RValue k(key), value(static_cast<double>(listIndex));
  value.kind |= DsMarkList;
  return map->Add(&k, &value);
}

void DsList_AddMap(int32_t listIndex, int32_t mapIndex) {
  DsMutexScope lock;
  CDS_List* list = g_DsListTable.At(listIndex);
  if (!list) return;
  int32_t before = list->Size();
  list->Add(RValue(double(mapIndex)));
  if (list->Size() > before) list->m_items[before].kind |= DsMarkMap;
}

void DsList_AddInt64(int32_t listIndex, int64_t value) {
  if (CDS_List* list = g_DsListTable.At(listIndex)) list->Add(RValue(value));
}

void DsList_Clear(int32_t listIndex) {
  DsMutexScope lock;
  if (CDS_List* list = g_DsListTable.At(listIndex)) list->Clear();
}

void DsMap_Clear(int32_t mapIndex) {
  DsMutexScope lock;
  if (CDS_Map* map = g_DsMapTable.At(mapIndex)) map->Clear();
}
