// The Lua peers of the benchmarks: Lua 5.4 and LuaJIT, loaded at run time with
// dlopen(RTLD_LOCAL) because both export the same C names and must sit in one process.
// Only the few entry points the benchmarks need are resolved; a library that is
// missing leaves its peer unavailable (the benchmark skips it) instead of failing.
#pragma once

#include <cstdint>
#include <string>

struct LuaApi;

enum class LuaPeerKind { kLua54, kLuaJIT };

// The label of a peer in benchmark names ("lua54", "luajit").
const char* LuaPeer_Label(LuaPeerKind kind);

// One Lua state of a peer, with the standard libraries open. Chunks are compiled once
// and kept on the state's stack; calls pass numbers and return one number.
class LuaState {
public:
  explicit LuaState(LuaPeerKind kind);
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // False when the peer's library could not be loaded (Error() says why).
  bool Ok() const { return m_state != nullptr && m_error.empty(); }
  const std::string& Error() const { return m_error; }

  // Runs a chunk that returns a function and keeps that function; the handle names it
  // in Call. -1 (and Error() set) when the chunk fails to compile or run.
  int32_t Load(const char* source);
  // fn(args...) with up to three numbers; its first result as a number. A Lua error
  // is kept in Error() and gives 0.
  double Call(int32_t fn, double a = 0, double b = 0, double c = 0);
  // A full collection.
  void Collect();
  // Memory in use by the state, in kilobytes.
  double MemoryKB();

private:
  const LuaApi* m_api = nullptr;
  void* m_state = nullptr;
  int32_t m_functions = 0;
  std::string m_error;
};
