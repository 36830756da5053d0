// The script table, the global scripts and calling scripts and built-ins by id.
#include "Code/Script.h"

#include <cstdio>
#include <cstring>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/Method.h"
#include "Code/ValueText.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"

int32_t g_PendingRoomChange = -1;

namespace {

constexpr const char* kMissingName = "Missing Func";
constexpr const char* kScriptPrefix = "ril_Script_";
constexpr size_t kScriptPrefixLength = 11;
// Script calls point at up to this many arguments from the stack; more use the heap.
constexpr int32_t kStackArguments = 16;

using NameMap = OpenHashMap<StringKeyTraits, int32_t>;
using FunctionCache = OpenHashMap<FunctionKeyTraits<ScriptFunction>, CScript*>;
using CodeIndexCache = OpenHashMap<IntKeyTraits, CScript*>;

struct ScriptTable {
  CScript** scripts = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  const char** names = nullptr; // one per index; kMissingName for an empty slot
  NameMap* nameMap = nullptr;
  // Lookups remember misses too; both are emptied with the table, since they point
  // at its scripts.
  FunctionCache* byFunction = nullptr;
  CodeIndexCache* byCodeIndex = nullptr;

  // The GLOB list and the records made from it by Script_Prepare.
  int32_t* globalIndices = nullptr;
  int32_t globalCount = 0;
  CCode** globalScripts = nullptr;
};
ScriptTable g_table;

NameMap* Names() {
  if (!g_table.nameMap) g_table.nameMap = new NameMap(8);
  return g_table.nameMap;
}

// The one body behind Script_Init, Script_Load and Script_Free: every script is
// destroyed (none may outlive the array that is its only owner) and the lookups that
// point at them are emptied.
void FreeScripts() {
  ScriptTable& t = g_table;
  for (int32_t i = 0; i < t.count; ++i)
    delete t.scripts[i];
  MEM_FREE(t.scripts);
  MEM_FREE(t.names);
  t.scripts = nullptr;
  t.names = nullptr;
  t.count = t.capacity = 0;
  if (t.nameMap) t.nameMap->Clear(false);
  if (t.byFunction) t.byFunction->Clear(false);
  if (t.byCodeIndex) t.byCodeIndex->Clear(false);
}

void FreeGlobalScripts() {
  ScriptTable& t = g_table;
  if (t.globalScripts)
    for (int32_t i = 0; i < t.globalCount; ++i)
      delete t.globalScripts[i];
  MEM_FREE(t.globalScripts);
  t.globalScripts = nullptr;
}

// Index of a script id (ids from 100000) or index.
int32_t IndexOfId(int32_t id) { return id >= kScriptIdBase ? id - kScriptIdBase : id; }

// toString of method values.
void MethodPrototype_ToString(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
  Method_ToString(result, self);
}

// The prototype every method object gets: class "[[Method]]", kind 29, no prototype
// of its own, kept alive in the object container, with a non-enumerable toString.
void CreateMethodPrototype() {
  KXObjectBase* prototype = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  prototype->m_className = "[[Method]]";
  prototype->m_prototype = nullptr;
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->m_getOwnProperty = JS_GetOwnProperty;
  ObjectContainer_Add(prototype);
  g_MethodPrototype = prototype;

  CScriptRef* toString = new CScriptRef();
  toString->m_className = "Function";
  toString->m_builtinFn = MethodPrototype_ToString;
  toString->m_name = "toString";
  prototype->AddObject("toString", toString, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
}

} // namespace

KXObjectBase* Method_GetPrototype() {
  if (!g_MethodPrototype) CreateMethodPrototype();
  return g_MethodPrototype;
}

// ---------------------------------------------------------------------------
// CScript

CScript::~CScript() {
  delete m_code;
  m_code = nullptr;
  m_native = nullptr;
  m_name = nullptr;
}

void CScript::Load(const char* name, int32_t codeIndex) {
  m_name = name;
  delete m_code;
  m_code = nullptr;
  m_native = nullptr;
  m_staticStruct = nullptr;
  m_codeIndex = codeIndex;
}

bool CScript::Prepare(const char** why) {
  uint32_t index = uint32_t(m_codeIndex) & 0x7FFFFFFFu;
  m_native = NativeGame_GetEntry(index);
  if (!m_native && why) *why = "its code index names no function of the native script table";
  return m_native != nullptr;
}

// ---------------------------------------------------------------------------
// Loading and lifetime

void Script_Init() {
  if (!g_table.scripts) return;
  DebugConsole->Output("Script_Init called with Script_Main_number %d\n", g_table.count);
  FreeScripts();
}

bool Script_Load(const GameDataChunk& chunk) {
  ScriptTable& t = g_table;
  FreeScripts();
  DataReader reader(chunk);
  uint32_t n = reader.Count(4);
  if (n) {
    t.scripts = static_cast<CScript**>(MEM_ALLOC(uint64_t(n) * sizeof(CScript*)));
    t.names = static_cast<const char**>(MEM_ALLOC(uint64_t(n) * sizeof(const char*)));
  }
  t.count = t.capacity = int32_t(n);

  for (uint32_t i = 0; i < n; ++i) {
    uint32_t record = reader.U32();
    const char* name = nullptr;
    if (record && reader.Ok()) {
      if (record > chunk.imageSize || chunk.imageSize - record < 8)
        reader.Fail("%s chunk: record of script %u at offset %u lies outside the game data (%u bytes)",
                    chunk.id, i, record, chunk.imageSize);
      uint32_t nameRef = reader.U32At(record);
      int32_t codeIndex = reader.I32At(record + 4);
      name = reader.StringAt(nameRef);
      if (reader.Ok()) {
        CScript* script = new CScript();
        script->Load(name, codeIndex);
        t.scripts[i] = script;
      } else {
        name = nullptr;
      }
    }
    t.names[i] = name ? name : kMissingName;
    if (name) Names()->Insert(name, int32_t(i));
  }

  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  return true;
}

bool GLOB_Load(const GameDataChunk& chunk) {
  ScriptTable& t = g_table;
  FreeGlobalScripts();
  MEM_FREE(t.globalIndices);
  t.globalIndices = nullptr;
  t.globalCount = 0;

  DataReader reader(chunk);
  uint32_t n = reader.Count(4);
  if (n) t.globalIndices = static_cast<int32_t*>(MEM_ALLOC(uint64_t(n) * sizeof(int32_t)));
  for (uint32_t i = 0; i < n; ++i)
    t.globalIndices[i] = reader.I32();
  t.globalCount = int32_t(n);
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  return true;
}

bool Script_Prepare() {
  ScriptTable& t = g_table;
  Method_GetPrototype();

  for (int32_t i = 0; i < t.count; ++i) {
    CScript* script = t.scripts[i];
    if (!script) continue;
    const char* why = "";
    if (!script->Prepare(&why)) {
      char text[1024];
      std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s",
                    script->m_name ? script->m_name : "", why);
      Error_ReportText(text);
      return false;
    }
  }

  FreeGlobalScripts();
  if (t.globalCount > 0)
    t.globalScripts = static_cast<CCode**>(MEM_ALLOC(uint64_t(t.globalCount) * sizeof(CCode*)));
  for (int32_t i = 0; i < t.globalCount && g_PendingRoomChange != kRoomChangeEndGame; ++i) {
    CCode* code = new CCode(t.globalIndices[i], 0);
    t.globalScripts[i] = code;
    RValue result;
    Value_InitUndefined(&result);
    Code_Execute(g_GlobalObject, g_GlobalObject, code, &result, 0);
  }
  return true;
}

void Script_Free() {
  ScriptTable& t = g_table;
  DebugConsole->Output("Script_Free called with %d and global %d\n", t.count, t.globalCount);
  FreeScripts();
  FreeGlobalScripts();
  MEM_FREE(t.globalIndices);
  t.globalIndices = nullptr;
  t.globalCount = 0;
}

// ---------------------------------------------------------------------------
// Lookups

CScript* Script_Get(int32_t index) {
  return index >= 0 && index < g_table.count ? g_table.scripts[index] : nullptr;
}

bool Script_Exists(int32_t id) { return Script_Get(IndexOfId(id)) != nullptr; }

int32_t Script_Count() { return g_table.count; }

void Script_GetIds(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < g_table.count; ++i)
    out->push_back(kScriptIdBase + i);
}

int32_t Script_FindByName(const char* name) {
  if (!name || !g_table.nameMap) return -1;
  const int32_t* index = g_table.nameMap->Find(name);
  return index ? *index : -1;
}

int32_t Script_FindId(const char* name) {
  if (!name) return -1;
  char prefixed[1024];
  std::snprintf(prefixed, sizeof prefixed, "%s%s", kScriptPrefix, name);
  // From the last index down, so a later script shadows an earlier one. Empty slots
  // and nameless records carry the placeholder name; they are not found by it.
  for (int32_t i = g_table.count - 1; i >= 0; --i) {
    if (!g_table.scripts[i] || !g_table.scripts[i]->m_name) continue;
    const char* candidate = g_table.names[i];
    if (std::strcmp(candidate, prefixed) == 0 || std::strcmp(candidate, name) == 0) return kScriptIdBase + i;
  }
  return -1;
}

const char* Script_GetName(int32_t id) {
  CScript* script = Script_Get(IndexOfId(id));
  if (!script || !script->m_name) return "<undefined>";
  const char* name = script->m_name;
  return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CCode* Script_GetCode(CScript* script) { return script ? script->m_code : nullptr; }

CScript* Script_FindByFunction(ScriptFunction fn) {
  ScriptTable& t = g_table;
  if (!t.byFunction) t.byFunction = new FunctionCache(8);
  if (CScript** cached = t.byFunction->Find(fn)) return *cached;
  CScript* found = nullptr;
  for (int32_t i = 0; i < t.count && !found; ++i) {
    CScript* script = t.scripts[i];
    if (script && script->m_native && script->m_native->function.Script() == fn) found = script;
  }
  t.byFunction->Insert(fn, found);
  return found;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex) {
  ScriptTable& t = g_table;
  if (!t.byCodeIndex) t.byCodeIndex = new CodeIndexCache(8);
  if (CScript** cached = t.byCodeIndex->Find(codeIndex)) return *cached;
  CScript* found = nullptr;
  for (int32_t i = 0; i < t.count && !found; ++i) {
    CScript* script = t.scripts[i];
    if (script && script->m_code && script->m_code->m_index == codeIndex) found = script;
  }
  t.byCodeIndex->Insert(codeIndex, found);
  return found;
}

// ---------------------------------------------------------------------------
// Calls by id

namespace {

// The running function's arguments for the call, restored on every exit.
class VMArgsScope {
public:
  VMArgsScope(RValue* args, int32_t argc) : m_args(g_VMArgs), m_count(g_VMArgCount) {
    g_VMArgs = args;
    g_VMArgCount = argc;
  }
  ~VMArgsScope() {
    g_VMArgs = m_args;
    g_VMArgCount = m_count;
  }
  VMArgsScope(const VMArgsScope&) = delete;
  VMArgsScope& operator=(const VMArgsScope&) = delete;

private:
  RValue* m_args;
  int32_t m_count;
};

bool CallScript(CScript* script, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* result,
                RValue* args) {
  if (CCode* code = script->m_code) {
    if (!code->m_native) Code_ExecuteOrError(self, other, code, result, self != nullptr);
    return true;
  }
  ScriptFunction fn = script->m_native ? script->m_native->function.Script() : nullptr;
  if (!fn) return false; // not prepared: nothing to run
  RValue* local[kStackArguments];
  struct HeapBlock {
    RValue** block = nullptr;
    ~HeapBlock() { Runtime_Free(block); }
  } heap;
  RValue** pointers = local;
  if (argc > kStackArguments)
    pointers = heap.block = static_cast<RValue**>(Runtime_Alloc(uint64_t(argc) * sizeof(RValue*)));
  for (int32_t i = 0; i < argc; ++i)
    pointers[i] = &args[i];
  fn(self, other, result, argc, pointers);
  return true;
}

} // namespace

bool Script_Perform(int32_t id, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* result,
                    RValue* args) {
  // Without values there is nothing to point at, whatever count was passed.
  if (!args || argc < 0) argc = 0;
  VMArgsScope arguments(args, argc);
  if (id >= kScriptIdBase) {
    CScript* script = Script_Get(id - kScriptIdBase);
    return script && CallScript(script, self, other, argc, result, args);
  }
  BuiltinEntry* entry = Function_GetEntry(id);
  if (!entry) return false;
  CurrentBuiltinScope current(entry);
  ScriptTraceScope frame(entry->name, -1);
  entry->fn(result, self, other, argc, args);
  return true;
}

bool Script_PerformWithArray(int32_t id, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                             RValue* result, ValueArray* array) {
  if (!array) return Script_Perform(id, self, other, 0, result, nullptr);
  if (argc > array->length) argc = array->length;
  return Script_Perform(id, self, other, argc, result, array->items);
}
