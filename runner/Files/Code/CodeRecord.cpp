// Code records, their global list, the code table and running a record.
#include "Code/CodeRecord.h"

#include <cassert>
#include <cstring>

#include "Platform/MemoryManager.h"

NativeGameLink g_NativeGame = {};
RValue* g_VMArgs = nullptr;
int32_t g_VMArgCount = 0;
bool g_VMErrorFlag = false;
CCode* g_CodeList = nullptr;
int32_t g_CodeCount = 0;

namespace {

NativeGameLink g_registeredTables = {};
bool g_codeExecutionEnabled = true;

struct CodeTable {
  CCode** slots = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
CodeTable g_codeTable;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Native game link

namespace {
NativeIdRecord* const* g_assetRecords = nullptr;
} // namespace

void NativeGame_Register(const NativeGameLink& tables) {
  g_registeredTables = tables;
  g_assetRecords = nullptr;
}

void NativeGame_SetAssetRecords(NativeIdRecord* const* records) { g_assetRecords = records; }
NativeIdRecord* const* NativeGame_AssetRecords(const NativeGameLink& link) {
  const NativeGameLink& registered = g_registeredTables;
  bool same = link.variables == registered.variables && link.functions == registered.functions &&
              link.scripts == registered.scripts;
  return same ? g_assetRecords : nullptr;
}

int32_t NativeGame_Init(NativeGameLink* link) {
  *link = g_registeredTables;
  link->traceTop = &g_ScriptTraceTop;
  return 0;
}

NativeScriptEntry* NativeGame_GetEntry(uint32_t index) {
  if (!g_NativeGame.scripts || index >= g_NativeGame.scriptCount) return nullptr;
  return &g_NativeGame.scripts[index];
}

// ---------------------------------------------------------------------------
// CCode

CCode::CCode(int32_t index, int32_t mode) {
  m_index = index & 0x7FFFFFFF;
  m_source = "";
  // An index outside the native table (bad game data) leaves an unbound record that
  // runs nothing, rather than one pointing past the table.
  if (NativeScriptEntry* entry = NativeGame_GetEntry(uint32_t(m_index))) {
    m_name = entry->name;
    m_native = entry;
    m_scriptFlag =
        entry->name && (StartsWith(entry->name, "ril_Script") || StartsWith(entry->name, "ril_GlobalScript"));
  }
  m_sourceAlias = m_source;
  m_kind = mode + 1;
  m_next = g_CodeList;
  g_CodeList = this;
  ++g_CodeCount;
}

CCode::~CCode() {
  for (CCode** link = &g_CodeList; *link; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      --g_CodeCount;
      break;
    }
  }
  // m_buffer exists only in bytecode mode, which this runner is not built in.
  assert(!m_buffer);
}

// ---------------------------------------------------------------------------
// Code table

int32_t Code_Add(int32_t codeIndex, int32_t mode) {
  CodeTable& t = g_codeTable;
  if (t.count + 1 > t.capacity) {
    int32_t capacity = (3 * t.capacity + 1) / 2;
    if (capacity == 0) capacity = int32_t(g_NativeGame.scriptCount);
    // Without native scripts the first size would be 0 and nothing could ever be
    // added; the table always grows by at least the one slot asked for.
    if (capacity < t.count + 1) capacity = t.count + 1;
    if (auto* grown = static_cast<CCode**>(MEM_REALLOC(t.slots, uint64_t(capacity) * sizeof(CCode*)))) {
      t.slots = grown;
      t.capacity = capacity;
    }
  }
  if (!t.slots || t.count + 1 > t.capacity) return 0;
  t.slots[t.count] = codeIndex != -1 ? new CCode(codeIndex, mode) : nullptr;
  return t.count++;
}

CCode* Code_Get(int32_t slot) {
  return slot >= 0 && slot < g_codeTable.count ? g_codeTable.slots[slot] : nullptr;
}

int32_t Code_TableCount() { return g_codeTable.count; }

void Code_FreeTable() {
  MEM_FREE(g_codeTable.slots);
  g_codeTable = CodeTable{};
}

// ---------------------------------------------------------------------------
// Running

void Code_SetExecutionEnabled(bool enabled) { g_codeExecutionEnabled = enabled; }
bool Code_ExecutionEnabled() { return g_codeExecutionEnabled; }

bool Code_Run(KXObjectBase* self, KXObjectBase* other, CCode* code, RValue* result, int32_t argc) {
  if (!g_codeExecutionEnabled) return true;
  g_VMErrorFlag = false;
  if (!code || !code->m_native || (code->m_kind != 1 && code->m_kind != 2)) return true;
  const NativeFunction& fn = code->m_native->function;
  if (!fn.raw) return true;
  if (code->m_scriptFlag)
    fn.Script()(self, other, result, 0, nullptr);
  else
    fn.Event()(self, other);
  return true;
}

bool Code_ExecuteOrError(KXObjectBase* self, KXObjectBase* other, CCode* code, RValue* result, int32_t flag) {
  return Code_Run(self, other, code, result, 0);
}

bool Code_Execute(KXObjectBase* self, KXObjectBase* other, CCode* code, RValue* result, int32_t flag) {
  Code_ExecuteOrError(self, other, code, result, flag);
  return true;
}

void Code_ResetState() {
  Code_FreeTable();
  NativeGame_Register(NativeGameLink{}); // and forgets the asset records bound to it
  NativeGame_Init(&g_NativeGame);
  g_VMArgs = nullptr;
  g_VMArgCount = 0;
  g_VMErrorFlag = false;
  g_codeExecutionEnabled = true;
}
