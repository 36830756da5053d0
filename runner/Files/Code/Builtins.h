// Declaring built-ins. Each library family keeps one table of rows {name, declared
// argument count (-1 = any), function} and registers it from its one registration
// routine, which the hub (Function/Function_Init.cpp) calls. Builtin<&F> turns a plain
// C++ function into a built-in: each parameter is read from the arguments with the
// argument getters (their errors name the built-in), and the return value becomes the
// result. Functions that need the call itself take `const BuiltinCall&` first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Code/Arguments.h"
#include "Code/Function.h"
#include "Code/RValue.h"

// One row of a family's table.
struct BuiltinReg {
  const char* name;
  int32_t argc;
  BuiltinFunction fn;
};

inline void Function_AddTable(const BuiltinReg* rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    Function_Add(rows[i].name, rows[i].fn, rows[i].argc);
}
template <size_t N> inline void Function_AddTable(const BuiltinReg (&rows)[N]) { Function_AddTable(rows, N); }

// The call as the built-in received it: for self, other, the argument count (the
// arguments after the converted ones, say) or a result written by hand.
struct BuiltinCall {
  RValue* result;
  KXObjectBase* self;
  KXObjectBase* other;
  int32_t argc;
  RValue* args;
};

// The arguments as the adapter reads them. `values` holds at least one value per
// parameter: a caller that passed fewer (a built-in called through a method value,
// say) gets undefined for the missing ones, which the getters then report, instead of
// a read past its array. `At` is the caller's own value when it passed one.
struct BuiltinArgs {
  RValue* values;
  RValue* original;
  int32_t argc;
  RValue* At(int32_t i) const { return i < argc ? &original[i] : &values[i]; }
};

template <typename T> inline constexpr bool kBuiltinNoConversion = false;

// Parameter conversions; a family adds a parameter type by specialising this.
template <typename T> struct BuiltinArg {
  static_assert(kBuiltinNoConversion<T>, "no argument conversion for this parameter type");
};
template <> struct BuiltinArg<double> {
  static double Get(const BuiltinArgs& a, int32_t i) { return Arg_GetReal(a.values, i); }
};
template <> struct BuiltinArg<float> {
  static float Get(const BuiltinArgs& a, int32_t i) { return Arg_GetFloat(a.values, i); }
};
template <> struct BuiltinArg<int32_t> {
  static int32_t Get(const BuiltinArgs& a, int32_t i) { return Arg_GetInt32(a.values, i); }
};
template <> struct BuiltinArg<uint32_t> {
  static uint32_t Get(const BuiltinArgs& a, int32_t i) { return Arg_GetUint32(a.values, i); }
};
template <> struct BuiltinArg<int64_t> {
  static int64_t Get(const BuiltinArgs& a, int32_t i) { return Arg_GetInt64(a.values, i); }
};
template <> struct BuiltinArg<bool> {
  static bool Get(const BuiltinArgs& a, int32_t i) { return Arg_GetBool(a.values, i); }
};
template <> struct BuiltinArg<const char*> {
  static const char* Get(const BuiltinArgs& a, int32_t i) { return Arg_GetString(a.values, i); }
};
// The value itself, unconverted.
template <> struct BuiltinArg<const RValue&> {
  static const RValue& Get(const BuiltinArgs& a, int32_t i) { return *a.At(i); }
};
// The caller's own value, for built-ins that change their argument (where the caller
// passed its own slots, as the interpreter does; Function_CallBuiltin passes borrowed
// copies, which must not be released).
template <> struct BuiltinArg<RValue*> {
  static RValue* Get(const BuiltinArgs& a, int32_t i) { return a.At(i); }
};

template <typename T> struct BuiltinResult {
  static_assert(kBuiltinNoConversion<T>, "no result conversion for this return type");
};
template <> struct BuiltinResult<double> {
  static void Set(RValue* r, double v) { Value_AssignReal(r, v); }
};
template <> struct BuiltinResult<float> {
  static void Set(RValue* r, float v) { Value_AssignFloat(r, v); }
};
// 32-bit integers come back as reals, as everywhere in the script language.
template <> struct BuiltinResult<int32_t> {
  static void Set(RValue* r, int32_t v) { Value_AssignInt(r, v); }
};
template <> struct BuiltinResult<uint32_t> {
  static void Set(RValue* r, uint32_t v) { Value_AssignReal(r, double(v)); }
};
template <> struct BuiltinResult<int64_t> {
  static void Set(RValue* r, int64_t v) { Value_AssignInt64(r, v); }
};
template <> struct BuiltinResult<bool> {
  static void Set(RValue* r, bool v) { Value_AssignBool(r, v); }
};
template <> struct BuiltinResult<const char*> {
  static void Set(RValue* r, const char* v) { Value_SetString(r, v); }
};
template <> struct BuiltinResult<std::string> {
  static void Set(RValue* r, const std::string& v) { Value_SetString(r, v.c_str()); }
};
template <> struct BuiltinResult<RValue> {
  static void Set(RValue* r, RValue&& v) { *r = std::move(v); }
};

namespace builtin_detail {

// The caller's arguments, or a copy padded with undefined up to N values. The copy
// borrows the caller's values byte for byte and is never released.
template <size_t N> class PaddedArgs {
public:
  explicit PaddedArgs(const BuiltinCall& call) : view{call.args, call.args, call.argc} {
    if constexpr (N > 0) {
      if (call.argc < int32_t(N)) {
        RValue* values = reinterpret_cast<RValue*>(m_storage);
        size_t have = call.argc > 0 ? size_t(call.argc) : 0;
        if (have) std::memcpy(static_cast<void*>(values), call.args, have * sizeof(RValue));
        for (size_t i = have; i < N; ++i) {
          Value_InitUndefined(&values[i]);
          values[i].flags = 0;
        }
        view.values = values;
      }
    }
  }
  PaddedArgs(const PaddedArgs&) = delete;
  PaddedArgs& operator=(const PaddedArgs&) = delete;

  BuiltinArgs view;

private:
  alignas(RValue) unsigned char m_storage[N ? N * sizeof(RValue) : 1];
};

template <auto F, typename R, bool kTakesCall, typename... A, size_t... I>
void Call(const BuiltinCall& call, std::index_sequence<I...>) {
  PaddedArgs<sizeof...(A)> padded(call);
  // Braced initialisation converts left to right, so the first bad argument is the
  // one reported.
  [[maybe_unused]] std::tuple<A...> values{BuiltinArg<A>::Get(padded.view, int32_t(I))...};
  auto invoke = [&]() -> R {
    if constexpr (kTakesCall)
      return F(call, std::get<I>(values)...);
    else
      return F(std::get<I>(values)...);
  };
  // void: the result stays as the caller made it (undefined) unless F wrote it.
  if constexpr (std::is_void_v<R>)
    invoke();
  else
    BuiltinResult<std::remove_cvref_t<R>>::Set(call.result, invoke());
}

template <typename F> struct Signature;
template <typename R, typename... A> struct Signature<R (*)(A...)> {
  template <auto F> static void Run(const BuiltinCall& c) {
    Call<F, R, false, A...>(c, std::index_sequence_for<A...>{});
  }
};
template <typename R, typename... A> struct Signature<R (*)(const BuiltinCall&, A...)> {
  template <auto F> static void Run(const BuiltinCall& c) {
    Call<F, R, true, A...>(c, std::index_sequence_for<A...>{});
  }
};
template <typename R, typename... A> struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

} // namespace builtin_detail

// The built-in form of F, for a family table: {"sqrt", 1, Builtin<&Math_Sqrt>}.
template <auto F>
void Builtin(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  builtin_detail::Signature<decltype(F)>::template Run<F>(BuiltinCall{result, self, other, argc, args});
}

// The caller's arguments padded with undefined up to N values, for built-ins in the
// raw form whose trailing arguments are optional. Values are borrowed, never released.
template <size_t N> class BuiltinArgsAtLeast : builtin_detail::PaddedArgs<N> {
public:
  BuiltinArgsAtLeast(RValue* args, int32_t argc)
      : builtin_detail::PaddedArgs<N>(BuiltinCall{nullptr, nullptr, nullptr, argc, args}) {}
  RValue* Values() { return this->view.values; }
};
