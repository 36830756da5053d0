// Loads a Lua peer's shared library once (RTLD_LOCAL, so Lua 5.4's and LuaJIT's equal
// symbol names never meet) and resolves its entry points through dlsym. Where the two
// differ (lua_pcall is a macro over lua_pcallk in 5.4), the entry is picked by name.
#include "LuaPeer.h"

#include <dlfcn.h>

#include <array>

namespace {

using State = void*;
constexpr int kLuaGcCollect = 2; // LUA_GCCOLLECT in both
constexpr int kLuaGcCount = 3;   // LUA_GCCOUNT
constexpr int kLuaGcCountB = 4;  // LUA_GCCOUNTB

} // namespace

struct LuaApi {
  std::string error;
  State (*newstate)() = nullptr;
  void (*openlibs)(State) = nullptr;
  void (*close)(State) = nullptr;
  int (*loadstring)(State, const char*) = nullptr;
  int (*pcallk)(State, int, int, int, intptr_t, void*) = nullptr; // 5.4
  int (*pcall)(State, int, int, int) = nullptr;                   // LuaJIT
  void (*pushvalue)(State, int) = nullptr;
  void (*pushnumber)(State, double) = nullptr;
  double (*tonumberx)(State, int, int*) = nullptr;
  const char* (*tolstring)(State, int, size_t*) = nullptr;
  void (*settop)(State, int) = nullptr;
  int (*gettop)(State) = nullptr;
  int (*gc)(State, int, int) = nullptr; // variadic in 5.4; the extra int is ignored there

  int Call(State L, int nargs, int nresults) const {
    return pcallk ? pcallk(L, nargs, nresults, 0, 0, nullptr) : pcall(L, nargs, nresults, 0);
  }
};

namespace {

template <typename F> bool Resolve(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

LuaApi LoadApi(LuaPeerKind kind) {
  LuaApi api;
  const char* file = kind == LuaPeerKind::kLua54 ? "liblua5.4.so.0" : "libluajit-5.1.so.2";
  void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    api.error = std::string("cannot load ") + file + ": " + dlerror();
    return api;
  }
  bool ok = Resolve(lib, "luaL_newstate", &api.newstate) && Resolve(lib, "luaL_openlibs", &api.openlibs) &&
            Resolve(lib, "lua_close", &api.close) && Resolve(lib, "luaL_loadstring", &api.loadstring) &&
            Resolve(lib, "lua_pushvalue", &api.pushvalue) && Resolve(lib, "lua_pushnumber", &api.pushnumber) &&
            Resolve(lib, "lua_tonumberx", &api.tonumberx) && Resolve(lib, "lua_tolstring", &api.tolstring) &&
            Resolve(lib, "lua_settop", &api.settop) && Resolve(lib, "lua_gettop", &api.gettop) &&
            Resolve(lib, "lua_gc", &api.gc);
  if (ok && !Resolve(lib, "lua_pcallk", &api.pcallk)) ok = Resolve(lib, "lua_pcall", &api.pcall);
  if (!ok) api.error = std::string(file) + " lacks a Lua entry point";
  return api;
}

const LuaApi& Api(LuaPeerKind kind) {
  static std::array<LuaApi, 2> apis{LoadApi(LuaPeerKind::kLua54), LoadApi(LuaPeerKind::kLuaJIT)};
  return apis[kind == LuaPeerKind::kLua54 ? 0 : 1];
}

} // namespace

const char* LuaPeer_Label(LuaPeerKind kind) { return kind == LuaPeerKind::kLua54 ? "lua54" : "luajit"; }

LuaState::LuaState(LuaPeerKind kind) : m_api(&Api(kind)) {
  if (!m_api->error.empty()) {
    m_error = m_api->error;
    return;
  }
  m_state = m_api->newstate();
  if (!m_state) {
    m_error = "cannot make a Lua state";
    return;
  }
  m_api->openlibs(m_state);
}

LuaState::~LuaState() {
  if (m_state) m_api->close(m_state);
}

int32_t LuaState::Load(const char* source) {
  if (!Ok()) return -1;
  State L = m_state;
  if (m_api->loadstring(L, source) != 0 || m_api->Call(L, 0, 1) != 0) {
    const char* message = m_api->tolstring(L, -1, nullptr);
    m_error = message ? message : "Lua chunk failed";
    m_api->settop(L, m_functions);
    return -1;
  }
  return m_functions++; // the function stays at stack index handle + 1
}

double LuaState::Call(int32_t fn, double a, double b, double c) {
  if (!Ok() || fn < 0 || fn >= m_functions) return 0;
  State L = m_state;
  m_api->pushvalue(L, fn + 1);
  m_api->pushnumber(L, a);
  m_api->pushnumber(L, b);
  m_api->pushnumber(L, c);
  double result = 0;
  if (m_api->Call(L, 3, 1) != 0) {
    const char* message = m_api->tolstring(L, -1, nullptr);
    m_error = message ? message : "Lua call failed";
  } else {
    result = m_api->tonumberx(L, -1, nullptr);
  }
  m_api->settop(L, m_functions);
  return result;
}

void LuaState::Collect() {
  if (Ok()) m_api->gc(m_state, kLuaGcCollect, 0);
}

double LuaState::MemoryKB() {
  if (!Ok()) return 0;
  return m_api->gc(m_state, kLuaGcCount, 0) + m_api->gc(m_state, kLuaGcCountB, 0) / 1024.0;
}
