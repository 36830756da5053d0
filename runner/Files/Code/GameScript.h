// The one header game code includes. A game script reads like a short script:
//
//   RIL_VAR(hp);
//   RIL_FUNC(instance_destroy);
//   RIL_ASSET(obj_bullet);
//   RIL_SCRIPT(scr_damage) {
//     Self(v_hp) -= Arg(0);
//     if (Self(v_hp) <= 0) Call(f_instance_destroy);
//     return Result(Self(v_hp));
//   }
//
// RIL_SCRIPT, RIL_EVENT and RIL_GLOBAL_SCRIPT define the functions of the native
// script table and register them; a body runs inside a ScriptContext, whose scope
// does the entry and exit duties of every native function (array owner, trace frame,
// result), exceptions included. Every helper (Self, Field, Global, Var, Call, With,
// ...) sets the trace frame's line to its own line in the body (the line after the
// definition's is 0), so error reports name the statement without hand numbering.
// RIL_VAR, RIL_FUNC and RIL_ASSET declare ids by name; the loader binds them, and a
// name that binds to nothing fails the load. GameCode_Register hands the runner the
// tables, sorted by name. Values are ordinary RValues: C++ locals, released on every
// exit. Main thread only.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <type_traits>
#include <utility>

#include "Code/CodeRecord.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/NativeScript.h"
#include "Code/Operators.h"
#include "Code/RValue.h"
#include "Code/Targets.h"
#include "Support/MathFunctions.h"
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
// Ids declared by name. A declaration is local to the file that makes it (so each
// knows its file: a test binary links many games and registers one at a time);
// GameCode_Register hands the runner one record per name and points every
// declaration of that name at it, so all of them read the one bound id.

class NamedId {
public:
  NamedId(const char* name, const char* file, NamedId** list)
      : m_record{name, -1}, m_bound(&m_record), m_file(file), m_next(*list) {
    *list = this;
  }
  NamedId(const NamedId&) = delete;
  NamedId& operator=(const NamedId&) = delete;

  operator int32_t() const { return m_bound->id; }
  int32_t Id() const { return m_bound->id; }
  const char* Name() const { return m_record.name; }
  const char* File() const { return m_file; }
  NativeIdRecord* Record() { return &m_record; }
  void BindTo(NativeIdRecord* record) { m_bound = record; }
  NamedId* Next() const { return m_next; }

private:
  NativeIdRecord m_record;
  NativeIdRecord* m_bound; // the record handed to the runner for this name
  const char* m_file;
  NamedId* m_next;
};

// Heads of the declaration lists (constant-initialised, so declarations may register
// during any static initialisation).
extern NamedId* g_VariableIds;
extern NamedId* g_FunctionIds;
extern NamedId* g_AssetIds;

// A variable id (user variable, or a built-in variable's index).
struct VarId : NamedId {
  VarId(const char* name, const char* file) : NamedId(name, file, &g_VariableIds) {}
};
// A function id as Function_Find gives it (built-in index, script or extension id).
struct FuncId : NamedId {
  FuncId(const char* name, const char* file) : NamedId(name, file, &g_FunctionIds) {}
};
// An asset by its name: an object, sprite, room or path index, or a script's id.
struct AssetId : NamedId {
  AssetId(const char* name, const char* file) : NamedId(name, file, &g_AssetIds) {}
};

// A helper's argument with the source line of the call it appears in (variadic
// helpers can't take a defaulted location after their pack).
template <typename T> struct At {
  At(const T& v, std::source_location where = std::source_location::current())
      : value(v), line(int32_t(where.line())) {}
  const T& value;
  int32_t line;
};
// A value argument (anything an RValue is made from) with its line.
struct AtValue {
  template <typename U>
  AtValue(U&& v, std::source_location where = std::source_location::current())
      : value(std::forward<U>(v)), line(int32_t(where.line())) {}
  RValue value;
  int32_t line;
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
  // firstLine: the source line that counts as line 0 of the body.
  ScriptContext(const char* name, ScriptFunction function, KXObjectBase* self, KXObjectBase* other,
                RValue* result, int32_t argc, RValue** args, int32_t firstLine)
      : m_scope(name, self, result), self(self), other(other), m_function(function), m_result(result),
        m_argc(args && argc > 0 ? argc : 0), m_args(args), m_firstLine(firstLine),
        m_lineSlot(m_scope.LineSlot()) {}
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

private:
  NativeFunctionScope m_scope;

public:
  KXObjectBase* self;
  KXObjectBase* other;

protected:
  using var = RValue;
  static constexpr int32_t noone = kTargetNoone;
  static constexpr int32_t all = kTargetAll;

  // Numbers the lines by hand from here on: the statement's line (from 0) becomes
  // line, and helpers no longer set it (for a report that must name a given line).
  void Line(int32_t line) {
    m_scope.SetLine(line);
    m_lineSlot = &m_pinnedLine;
  }

  // Argument i; undefined when the caller passed fewer.
  const RValue& Arg(int32_t i) const { return Arg_OrMissing(m_argc, m_args, i); }
  int32_t ArgCount() const { return m_argc; }
  // A script's result (`return Result(x);`). Without one it returns undefined.
  void Result(RValue value) {
    assert(m_result && "events have no result");
    *m_result = std::move(value);
  }

  // Variables. Self(v_hp) is self.hp; Self(v_stats, v_hits) is self.stats.hits;
  // Field(value, v_damage) is value.damage (an instance, struct, id or target
  // number); Global(v_speed) is global.speed. Each is a Var proxy.
  template <typename... More> VarRef<0> Self(At<NamedId> id, const More&... more) {
    Track(id.line);
    return FieldChain(VarRef<0>(VarPlace{VarTargetKind::kObject, self, 0, id.value}, {}), more...);
  }
  template <typename... More> VarRef<0> Field(const RValue& target, At<NamedId> id, const More&... more) {
    Track(id.line);
    return FieldChain(VarRef<0>(Var_PlaceOf(target, id.value, self, other), {}), more...);
  }
  template <typename... More> VarRef<0> Global(At<NamedId> id, const More&... more) {
    Track(id.line);
    return FieldChain(VarRef<0>(VarPlace{VarTargetKind::kGlobal, nullptr, 0, id.value}, {}), more...);
  }
  // The long form: a variable of a target object or value by id.
  VarRef<0> Var(KXObjectBase* target, int32_t id,
                std::source_location where = std::source_location::current()) {
    Track(int32_t(where.line()));
    return VarRef<0>(VarPlace{VarTargetKind::kObject, target, 0, id}, {});
  }
  VarRef<0> Var(const RValue& target, int32_t id,
                std::source_location where = std::source_location::current()) {
    Track(int32_t(where.line()));
    return VarRef<0>(Var_PlaceOf(target, id, self, other), {});
  }

  // A built-in (or any function) by its bound id.
  template <typename... A> RValue Call(At<FuncId> function, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    Track(function.line);
    return CallFunctionId(function.value.Id(), pack.Count(), pack.Pointers());
  }
  // Another script, called directly with this function's self and other.
  template <typename... A> RValue CallScript(At<ScriptFunction> script, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    Track(script.line);
    RValue result;
    script.value(self, other, &result, pack.Count(), pack.Pointers());
    return result;
  }
  // A value: a method value, or a number or script reference naming a function.
  template <typename... A> RValue CallMethod(AtValue callee, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    Track(callee.line);
    RValue result;
    Method_Call(self, other, &result, pack.Count(), &callee.value, pack.Pointers());
    return result;
  }
  // `new`: a new struct constructed by the constructor script.
  template <typename... A> RValue New(At<ScriptFunction> constructor, A&&... args) {
    ArgPack<sizeof...(A)> pack(std::forward<A>(args)...);
    Track(constructor.line);
    return Construct(constructor.value, pack.Count(), pack.Pointers());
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
  template <typename F>
  void With(const RValue& target, F&& body, std::source_location where = std::source_location::current()) {
    Track(int32_t(where.line()));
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

  // The statement's line from a helper's source line (the frame's, unless Line took
  // over the numbering).
  void Track(int32_t sourceLine) {
    int32_t line = sourceLine - m_firstLine;
    *m_lineSlot = line < 0 ? 0 : line;
  }
  // A field of the value a proxy holds, then its fields, one level per id.
  VarRef<0> FieldChain(const VarRef<0>& ref) { return ref; }
  template <typename... More>
  VarRef<0> FieldChain(const VarRef<0>& ref, const NamedId& id, const More&... more) {
    return FieldChain(VarRef<0>(Var_PlaceOf(ref.Get(), id, self, other), {}), more...);
  }

  ScriptFunction m_function;
  RValue* m_result;
  int32_t m_argc;
  RValue** m_args;
  int32_t m_firstLine;
  int32_t* m_lineSlot;
  int32_t m_pinnedLine = 0;
};

} // namespace ril

// Hands the runner the native script table (sorted by name, so an entry's index
// never depends on link order) of every definition compiled in, and one variable,
// function and asset record per declared name (NativeGame_Register,
// NativeGame_SetAssetRecords). files, when given, limits the declarations to those
// made in these source files (`__FILE__`): a test binary links many small games and
// loads one at a time; declarations left out stay unbound. The start-up calls it
// before NativeGame_Init; the returned tables stay valid until it is called again.
const NativeGameLink& GameCode_Register(std::initializer_list<const char*> files = {});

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
    RIL_DETAIL_BODY(fn) body(tableName, &fn, self, other, result, argc, args, __LINE__ + 1);                 \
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
    RIL_DETAIL_BODY(fn) body(tableName, nullptr, self, other, nullptr, 0, nullptr, __LINE__ + 1);            \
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

// Ids by name: v_<name> for a variable, f_<name> for a function, the asset's own name
// for an asset (`RIL_ASSET(obj_bullet)`: Call(f_instance_place, x, y, obj_bullet)).
#define RIL_VAR(name) static ::ril::VarId v_##name(#name, __FILE__)
#define RIL_FUNC(name) static ::ril::FuncId f_##name(#name, __FILE__)
#define RIL_ASSET(name) static ::ril::AssetId name(#name, __FILE__)
