// Script built-ins of the resource family: the runner's dynamic call of a function
// named by a value (script id, built-in index or method) and its name and existence.
// A call always puts back the pending-new count and releases the argument copies it
// made, whether the callee returns or throws.
#include <cstdint>

#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "Function/ResourceRows.h"

namespace {

constexpr int32_t kScriptIds = 100000;
// Argument copies up to this size stay on the stack.
constexpr int32_t kStackArgumentBytes = 2048;

// The function a value names: a method's function index, else a script handle or a
// number, unchecked.
int32_t FunctionIndex(const RValue* args, bool quiet) {
  if (CScriptRef* method = Method_FromValue(&args[0])) return Method_GetScriptIndex(method);
  return Arg_GetRefIndex(args, 0, REFTYPE_SCRIPT, 0, static_cast<const void* const*>(nullptr), true, quiet);
}

// For the call's length a constructor may be run this way: one "new" is pending.
class PendingNewScope {
public:
  PendingNewScope() : m_saved(g_PendingNew) { g_PendingNew = 1; }
  ~PendingNewScope() { g_PendingNew = m_saved; }
  PendingNewScope(const PendingNewScope&) = delete;
  PendingNewScope& operator=(const PendingNewScope&) = delete;

private:
  int32_t m_saved;
};

void CallIndex(const BuiltinCall& c, int32_t index, int32_t argc, RValue* args) {
  PendingNewScope pending;
  bool builtin = index >= 0 && index < Function_Count();
  if (!builtin && !(index >= kScriptIds && Script_Exists(index))) {
    Error_Report("Trying to execute non-existing script.");
    return;
  }
  Script_Perform(index, c.self, c.other, argc, c.result, args);
}

void ScriptExecute(const BuiltinCall& c) {
  if (c.argc < 1) {
    Error_Report("Trying to execute non-existing script.");
    return;
  }
  int32_t index = FunctionIndex(c.args, false);
  CallIndex(c, index, c.argc - 1, c.argc > 1 ? c.args + 1 : nullptr);
}

// Counted copies of the selected items: on the stack when small, else in the nursery.
// Released on every exit, the nursery block given back.
class ArgumentCopies {
public:
  ArgumentCopies(const RValue* items, int32_t count) {
    uint64_t bytes = uint64_t(count) * sizeof(RValue);
    if (bytes <= uint64_t(kStackArgumentBytes)) {
      m_values = reinterpret_cast<RValue*>(m_stack);
    } else {
      m_nursery = Nursery_Alloc(bytes);
      m_values = static_cast<RValue*>(m_nursery);
    }
    for (; m_count < count; ++m_count)
      Value_InitCopy(&m_values[m_count], &items[m_count]);
  }
  ~ArgumentCopies() {
    for (int32_t i = 0; i < m_count; ++i)
      Value_Release(&m_values[i]);
    if (m_nursery) Nursery_Release(m_nursery);
  }
  ArgumentCopies(const ArgumentCopies&) = delete;
  ArgumentCopies& operator=(const ArgumentCopies&) = delete;
  RValue* Values() { return m_count ? m_values : nullptr; }
  int32_t Count() const { return m_count; }

private:
  alignas(RValue) unsigned char m_stack[kStackArgumentBytes];
  RValue* m_values = nullptr;
  void* m_nursery = nullptr;
  int32_t m_count = 0;
};

void ScriptExecuteExt(const BuiltinCall& c) {
  if (c.argc < 1) {
    Error_Report("Trying to execute non-existing script.");
    return;
  }
  const RValue* items = nullptr;
  int32_t n = 0;
  bool isArray = c.argc >= 2 && c.args[1].Kind() == VALUE_ARRAY;
  if (isArray && c.args[1].arr) {
    items = c.args[1].arr->items;
    n = items ? c.args[1].arr->length : 0;
  }
  if (c.argc >= 3) {
    int32_t offset = Arg_GetInt32(c.args, 2);
    if (offset < 0 || offset > n) {
      Error_Report("array base offset %d is out of range 0..%d", offset, n);
      return;
    }
    items = items ? items + offset : nullptr;
    n -= offset;
  }
  if (c.argc >= 4) {
    int32_t count = Arg_GetInt32(c.args, 3);
    n = count < 0 ? 0 : (count < n ? count : n);
  }
  if (c.argc >= 2 && !isArray) {
    Error_Report("script_execute_ext : argument 2 is not an array");
    return;
  }
  int32_t index = FunctionIndex(c.args, false);
  ArgumentCopies copies(items, n);
  CallIndex(c, index, copies.Count(), copies.Values());
}

bool ScriptExists(const BuiltinCall& c) {
  if (c.argc < 1) return false;
  int32_t index = FunctionIndex(c.args, true);
  if (index < 0) return false;
  return Script_Exists(index >= kScriptIds ? index - kScriptIds : index);
}

void ScriptGetName(const BuiltinCall& c) {
  if (c.argc < 1) return;
  if (CScriptRef* method = Method_FromValue(&c.args[0])) {
    int32_t index = Method_GetScriptIndex(method);
    if (index >= kScriptIds) Value_SetString(c.result, Script_GetName(index));
    return;
  }
  int32_t index = FunctionIndex(c.args, false);
  const char* name = "<undefined>";
  if (index >= kScriptIds)
    name = Script_GetName(index);
  else if (index >= 0)
    name = index < Function_Count() ? Function_GetEntry(index)->name : "<unknown>";
  Value_SetString(c.result, name);
}

const BuiltinReg kScriptRows[] = {
    {"script_exists", 1, Builtin<&ScriptExists>},
    {"script_get_name", 1, Builtin<&ScriptGetName>},
    {"script_execute", -1, Builtin<&ScriptExecute>},
    {"script_execute_ext", -1, Builtin<&ScriptExecuteExt>},
};

} // namespace

const ResourceRows g_ResourceScriptRows{kScriptRows};
