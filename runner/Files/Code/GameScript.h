// The one header game code includes. A game script reads like a short script:
//
//   RIL_VAR(hp);
//   RIL_FUNC(instance_destroy);
//   RIL_SCRIPT(scr_damage) {
//     Line(1); Var(self, v_hp) -= Arg(0);
//     Line(2); if (Var(self, v_hp) <= 0) Call(f_instance_destroy);
//     Line(3); return Result(Var(self, v_hp));
//   }
//
// RIL_SCRIPT, RIL_EVENT and RIL_GLOBAL_SCRIPT define the functions of the native
// script table and register them; a body runs inside a ScriptContext, whose scope
// does the entry and exit duties of every native function (array owner, trace frame,
// result), exceptions included. RIL_VAR and RIL_FUNC declare ids by name; the loader
// binds them. GameCode_Register hands the runner the tables, sorted by name. Values
// are ordinary RValues: C++ locals, released on every exit. Main thread only.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Code/CodeRecord.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/NativeScript.h"
#include "Code/Operators.h"
#include "Code/RValue.h"
#include "Variable/VariableAccess.h"

class KXObjectBase;

// ---------------------------------------------------------------------------
// Operators on values, with the script language's rules (Code/Operators.h).

inline RValue operator+(const RValue& a, const RValue& b) {
  RValue out;
  Value_Add(&out, &a, &b);
  return out;
}
inline RValue operator-(const RValue& a, const RValue& b) {
  RValue out;
  Value_Sub(&out, &a, &b);
  return out;
}
inline RValue operator*(const RValue& a, const RValue& b) {
  RValue out;
  Value_Mul(&out, &a, &b);
  return out;
}
inline RValue operator/(const RValue& a, const RValue& b) {
  RValue out;
  Value_Div(&out, &a, &b);
  return out;
}
inline RValue operator%(const RValue& a, const RValue& b) {
  RValue out(a);
  Value_ModAssign(&out, &b);
  return out;
}
inline RValue operator-(const RValue& a) {
  RValue out;
  Value_RealMinus(&out, 0, &a);
  return out;
}
inline bool operator==(const RValue& a, const RValue& b) { return Value_Equal(&a, &b); }
inline bool operator!=(const RValue& a, const RValue& b) { return Value_NotEqual(&a, &b); }
inline bool operator<(const RValue& a, const RValue& b) { return Value_LessThan(&a, &b); }
inline bool operator<=(const RValue& a, const RValue& b) { return Value_LessEqual(&a, &b); }
inline bool operator>(const RValue& a, const RValue& b) { return Value_GreaterThan(&a, &b); }
inline bool operator>=(const RValue& a, const RValue& b) { return Value_GreaterEqual(&a, &b); }
// A value as a condition (above 0.5 for numbers; errors for kinds that are none).
inline bool IsTrue(const RValue& v) { return Value_GetBool(&v); }
inline bool operator!(const RValue& v) { return !Value_GetBool(&v); }

namespace ril {

// ---------------------------------------------------------------------------
// Ids declared by name: each declaration registers its record once (an inline
// variable is one object however many files declare it); the loader binds the id.

class NamedId {
public:
  NamedId(const char* name, NamedId** list) : m_record{name, -1}, m_next(*list) { *list = this; }
  NamedId(const NamedId&) = delete;
  NamedId& operator=(const NamedId&) = delete;

  operator int32_t() const { return m_record.id; }
  int32_t Id() const { return m_record.id; }
  const char* Name() const { return m_record.name; }
  NativeIdRecord* Record() { return &m_record; }
  NamedId* Next() const { return m_next; }

private:
  NativeIdRecord m_record;
  NamedId* m_next;
};

// Heads of the declaration lists (constant-initialised, so declarations may register
// during any static initialisation).
extern NamedId* g_VariableIds;
extern NamedId* g_FunctionIds;

// A variable id (user variable, or a built-in variable's index).
struct VarId : NamedId {
  explicit VarId(const char* name) : NamedId(name, &g_VariableIds) {}
};
// A function id as Function_Find gives it (built-in index, script or extension id).
struct FuncId : NamedId {
  explicit FuncId(const char* name) : NamedId(name, &g_FunctionIds) {}
};

// One function of the native script table. Script entries carry an id record, bound
// to the script's id (100000 + index) at load.
class EntryDef {
public:
  EntryDef(const char* name, NativeFunction function, bool isScript);
  EntryDef(const EntryDef&) = delete;
  EntryDef& operator=(const EntryDef&) = delete;

  NativeScriptEntry Entry() {
    return NativeScriptEntry{m_record.name, m_function, m_isScript ? &m_record : nullptr};
  }
  EntryDef* Next() const { return m_next; }

private:
  NativeIdRecord m_record;
  NativeFunction m_function;
  bool m_isScript;
  EntryDef* m_next;
};

// ---------------------------------------------------------------------------
// Variable access: Var(target, id) is a proxy. Reading converts it to a value;
// assigning stores with the variable store rules (built-in variables, property
// setters, copy-on-write arrays, the collector's write barrier); [i] selects an
// element, any number of levels deep. Keep it in the expression: `auto` holds the
// proxy, not a value.

enum class VarTargetKind : uint8_t { kObject, kGlobal, kNumber };

struct VarPlace {
  VarTargetKind kind;
  KXObjectBase* object; // kObject
  int32_t number;       // kNumber: instance id, object index, all or noone
  int32_t id;
};

// The place a target value names: an object value; -1 self, -2 other, -5 global;
// any other number as a target number.
VarPlace Var_PlaceOf(const RValue& target, int32_t id, KXObjectBase* self, KXObjectBase* other);
// A whole variable of self, other or global reads by copy (unset when it has none);
// elements and reads through target numbers report their failures.
RValue Var_Read(const VarPlace& place, const int32_t* indices, int32_t depth);
void Var_Write(const VarPlace& place, const int32_t* indices, int32_t depth, const RValue& value);

template <int N> class VarRef {
public:
  VarRef(const VarPlace& place, const std::array<int32_t, N>& indices) : m_place(place), m_indices(indices) {}
  VarRef(const VarRef&) = default;

  RValue Get() const { return Var_Read(m_place, m_indices.data(), N); }
  operator RValue() const { return Get(); }
  explicit operator bool() const { return IsTrue(Get()); }
  bool operator!() const { return !IsTrue(Get()); }

  VarRef& operator=(const RValue& value) {
    Var_Write(m_place, m_indices.data(), N, value);
    return *this;
  }
  // Assigning one variable to another copies the value, never the proxy.
  VarRef& operator=(const VarRef& other) { return *this = other.Get(); }

  VarRef<N + 1> operator[](int32_t index) const {
    std::array<int32_t, N + 1> next{};
    for (int i = 0; i < N; ++i)
      next[size_t(i)] = m_indices[size_t(i)];
    next[N] = index;
    return VarRef<N + 1>(m_place, next);
  }
  VarRef<N + 1> operator[](const RValue& index) const { return (*this)[Value_GetInt32(&index)]; }

  VarRef& operator+=(const RValue& v) { return Apply(Value_AddAssign, v); }
  VarRef& operator-=(const RValue& v) { return Apply(Value_SubAssign, v); }
  VarRef& operator*=(const RValue& v) { return Apply(Value_MulAssign, v); }
  VarRef& operator/=(const RValue& v) { return Apply(Value_DivAssign, v); }
  VarRef& operator%=(const RValue& v) { return Apply(Value_ModAssign, v); }
  VarRef& operator++() { return Step(Value_Increment); }
  VarRef& operator--() { return Step(Value_Decrement); }
  RValue operator++(int) { return StepAfter(Value_Increment); }
  RValue operator--(int) { return StepAfter(Value_Decrement); }

private:
  VarRef& Apply(RValue* (*op)(RValue*, const RValue*), const RValue& v) {
    RValue x = Get();
    op(&x, &v);
    return *this = x;
  }
  VarRef& Step(RValue* (*op)(RValue*)) {
    RValue x = Get();
    op(&x);
    return *this = x;
  }
  RValue StepAfter(RValue* (*op)(RValue*)) {
    RValue old = Get();
    RValue x(old);
    op(&x);
    *this = x;
    return old;
  }

  VarPlace m_place;
  std::array<int32_t, N> m_indices;
};

// ---------------------------------------------------------------------------
// Calls: every argument becomes a value of its own (a copy), pointed at for the call.

template <size_t N> class ArgPack {
public:
  template <typename... A> explicit ArgPack(A&&... args) : m_values{{RValue(std::forward<A>(args))...}} {
    for (size_t i = 0; i < N; ++i)
      m_pointers[i] = &m_values[i];
  }
  ArgPack(const ArgPack&) = delete;
  ArgPack& operator=(const ArgPack&) = delete;

  int32_t Count() const { return int32_t(N); }
  RValue** Pointers() { return N ? m_pointers.data() : nullptr; }

private:
  std::array<RValue, N> m_values;
  std::array<RValue*, N> m_pointers{};
};

// ---------------------------------------------------------------------------
// The context a body runs in. Its first member does the entry duties when the
// function starts and the exit duties when it ends, however it ends.

class ScriptContext {
public:
  ScriptContext(const char* name, ScriptFunction function, KXObjectBase* self, KXObjectBase* other,
                RValue* result, int32_t argc, RValue** args)
      : m_scope(name, self, result), self(self), other(other), m_function(function), m_result(result),
        m_argc(args && argc > 0 ? argc : 0), m_args(args) {}
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

private:
  NativeFunctionScope m_scope;

public:
  KXObjectBase* self;
  KXObjectBase* other;

protected:
  // Before each statement: its line (from 0), which error reports name.
  void Line(int32_t line) { m_scope.SetLine(line); }

  // Argument i; undefined when the caller passed fewer.
  const RValue& Arg(int32_t i) const { return Arg_OrMissing(m_argc, m_args, i); }
  int32_t ArgCount() const { return m_argc; }
  // A script's result (`return Result(x);`). Without one it returns undefined.
  void Result(RValue value) {
    assert(m_result && "events have no result");
    *m_result = std::move(value);
  }

  VarRef<0> Var(KXObjectBase* target, int32_t id) const {
    return VarRef<0>(VarPlace{VarTargetKind::kObject, target, 0, id}, {});
  }
  VarRef<0> Var(const RValue& target, int32_t id) const {
    return VarRef<0>(Var_PlaceOf(target, id, self, other), {});
  }
  VarRef<0> Global(int32_t id) const {
    return VarRef<0>(VarPlace{VarTargetKind::kGlobal, nullptr, 0, id}, {});
  }

  // A built-in (or any function) by its bound id.
  template <typename... A> RValue Call(const FuncId& function, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    return CallFunctionId(function.Id(), pack.Count(), pack.Pointers());
  }
  // Another script, called directly with this function's self and other.
  template <typename... A> RValue CallScript(ScriptFunction script, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    RValue result;
    script(self, other, &result, pack.Count(), pack.Pointers());
    return result;
  }
  // A value: a method value, or a number or script reference naming a function.
  template <typename... A> RValue CallMethod(const RValue& callee, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    RValue result;
    Method_Call(self, other, &result, pack.Count(), &callee, pack.Pointers());
    return result;
  }
  // `new`: a new struct constructed by the constructor script.
  template <typename... A> RValue New(ScriptFunction constructor, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    return Construct(constructor, pack.Count(), pack.Pointers());
  }
  // The first statement of a constructor script.
  void Constructor();
  // typeof value: "number", "string", "boolean", "undefined", "function", "object" or
  // "[[unknown]]".
  static RValue TypeOf(const RValue& value);
  // value instanceof constructor (a function object with a has-instance operation);
  // the misuses report as `instanceof` does.
  static bool InstanceOf(const RValue& value, const RValue& constructor);

  // A method value for a script function, bound to `bound` when given.
  RValue MethodOf(ScriptFunction function, KXObjectBase* bound = nullptr) const {
    RValue out;
    Method_Make(&out, function, bound);
    return out;
  }
  // In a global script: the global variable becomes the function's method value.
  void BindFunction(int32_t variableId, ScriptFunction function) {
    GlobalScript_BindFunction(self, variableId, function);
  }

  // with (target) { body }: body runs once per instance the target names, with self
  // switched to it and other to the enclosing self. A body returning bool ends the
  // loop by returning false (break). self and other come back on every exit.
  template <typename F> void With(const RValue& target, F&& body) {
    WithIterator it{self, other, nullptr, 0};
    WithEnd end{&it, &self, &other};
    if (With_Begin(&it, &self, &other, &target) < 1) return;
    do {
      if constexpr (std::is_same_v<decltype(body()), bool>) {
        if (!body()) break;
      } else {
        body();
      }
    } while (With_Next(&it, &self));
  }

  // throw value
  [[noreturn]] static void Throw(const RValue& value) { throw KXRILException(value); }

private:
  struct WithEnd {
    WithIterator* it;
    KXObjectBase** self;
    KXObjectBase** other;
    ~WithEnd() { With_End(it, self, other); }
  };

  RValue CallFunctionId(int32_t id, int32_t argc, RValue** args);
  RValue Construct(ScriptFunction constructor, int32_t argc, RValue** args);

  ScriptFunction m_function;
  RValue* m_result;
  int32_t m_argc;
  RValue** m_args;
};

} // namespace ril

// Hands the runner the native script table (sorted by name, so an entry's index
// never depends on link order), the variable records and the function records of
// every definition and declaration compiled in (NativeGame_Register). The start-up
// calls it before NativeGame_Init; the returned tables stay valid until it is called
// again.
const NativeGameLink& GameCode_Register();

// ---------------------------------------------------------------------------
// Definitions. Each opens the body of the function it defines; the body runs as a
// member of a ScriptContext.

#define RIL_DETAIL_BODY(fn) ril_Body_##fn

#define RIL_DETAIL_SCRIPT(fn, tableName)                                                                     \
  RValue* fn(KXObjectBase*, KXObjectBase*, RValue*, int32_t, RValue**);                                      \
  namespace {                                                                                                \
  struct RIL_DETAIL_BODY(fn) final : ::ril::ScriptContext {                                                  \
    using ::ril::ScriptContext::ScriptContext;                                                               \
    void Run();                                                                                              \
  };                                                                                                         \
  ::ril::EntryDef ril_Entry_##fn(tableName, ::NativeFunction(&fn), true);                                    \
  }                                                                                                          \
  RValue* fn(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc, RValue** args) {         \
    RIL_DETAIL_BODY(fn) body(tableName, &fn, self, other, result, argc, args);                               \
    body.Run();                                                                                              \
    return result;                                                                                           \
  }                                                                                                          \
  void RIL_DETAIL_BODY(fn)::Run()

#define RIL_DETAIL_EVENT(fn, tableName)                                                                      \
  void fn(KXObjectBase*, KXObjectBase*);                                                                     \
  namespace {                                                                                                \
  struct RIL_DETAIL_BODY(fn) final : ::ril::ScriptContext {                                                  \
    using ::ril::ScriptContext::ScriptContext;                                                               \
    void Run();                                                                                              \
  };                                                                                                         \
  ::ril::EntryDef ril_Entry_##fn(tableName, ::NativeFunction(&fn), false);                                   \
  }                                                                                                          \
  void fn(KXObjectBase* self, KXObjectBase* other) {                                                         \
    RIL_DETAIL_BODY(fn) body(tableName, nullptr, self, other, nullptr, 0, nullptr);                          \
    body.Run();                                                                                              \
  }                                                                                                          \
  void RIL_DETAIL_BODY(fn)::Run()

// A script: RValue* ril_Script_<name>(self, other, result, argc, args).
#define RIL_SCRIPT(name) RIL_DETAIL_SCRIPT(ril_Script_##name, "ril_Script_" #name)
// A script whose table name is not an identifier (nested and anonymous functions,
// "ril_Script_<name>@<enclosing>@<asset>"): the C++ name is ril_Script_<name>.
#define RIL_SCRIPT_NAMED(name, tableName) RIL_DETAIL_SCRIPT(ril_Script_##name, tableName)
// An object event: void ril_Object_<object>_<Event>_<n>(self, other).
#define RIL_EVENT(object, event, n)                                                                          \
  RIL_DETAIL_EVENT(ril_Object_##object##_##event##_##n, "ril_Object_" #object "_" #event "_" #n)
// The global part of a script asset, run once at start with the global object as self.
#define RIL_GLOBAL_SCRIPT(asset) RIL_DETAIL_SCRIPT(ril_GlobalScript_##asset, "ril_GlobalScript_" #asset)
// Declares a script defined in another file.
#define RIL_USE_SCRIPT(name)                                                                                 \
  RValue* ril_Script_##name(KXObjectBase*, KXObjectBase*, RValue*, int32_t, RValue**)

// Ids by name: v_<name> for a variable, f_<name> for a function.
#define RIL_VAR(name) inline ::ril::VarId v_##name(#name)
#define RIL_FUNC(name) inline ::ril::FuncId f_##name(#name)
