// The time-source tree and its step. Ids come from one counter that continues after
// the built-in ids; they are never reused within a process. The expiry pass walks a
// copy of each child list and checks every child is still live before touching it,
// since a callback may destroy sources.
#include "Time/TimeSource.h"

#include <cmath>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Platform/OpenHashMap.h"
#include "Run/FrameDriver.h"

namespace {

CTimeSource* s_global = nullptr;
CStatefulTimeSource* s_game = nullptr;
CTimeSource* s_callLater = nullptr;
OpenHashMap<IntKeyTraits, CTimeSource*>* s_map = nullptr;
int32_t s_nextId = kTimeSourceCallLaterId + 1;

constexpr double kMinSecondsPeriod = 1e-6;
constexpr double kPeriodCeiling = 9.223372036854775e18;
constexpr int64_t kPeriodCeilingValue = 0x7FFFFFFFFFFFFC00;

CConfigurableTimeSource* AsConfigurable(CTimeSource* s) {
  return s && (s->kind == kTimeSourceConfigurable || s->kind == kTimeSourceSelfDestructing)
             ? static_cast<CConfigurableTimeSource*>(s)
             : nullptr;
}

// Hands the root's accumulated time to its children.
void HandDown(CTimeSource* root) {
  if (!root) return;
  int64_t delta = root->pending;
  root->pending = 0;
  std::vector<CTimeSource*> copy = root->children;
  for (CTimeSource* child : copy)
    if (root->IndexOf(child) >= 0) child->Tick(delta);
}

void RemoveAndDelete(CTimeSource* parent, CTimeSource* child) {
  int32_t at = parent->IndexOf(child);
  if (at >= 0) parent->children.erase(parent->children.begin() + at);
  delete child;
}

bool ShouldExpire(const CConfigurableTimeSource& c) {
  if (c.state != kTSActive) return false;
  if (c.elapsed >= c.period) return true;
  if (c.expiry != kTSNearest || c.units != kTSSeconds) return false;
  // Early when the deadline is nearer to now than to the end of another such frame.
  int64_t missing = c.period - c.elapsed;
  int64_t delta = c.pending;
  return missing <= delta && missing < delta - missing;
}

void ExpiryPass(CTimeSource* parent) {
  std::vector<CTimeSource*> copy = parent->children;
  for (CTimeSource* child : copy) {
    if (parent->IndexOf(child) < 0) continue;
    CConfigurableTimeSource* c = AsConfigurable(child);
    if (!c) continue;
    if (c->markedForDestruction) {
      RemoveAndDelete(parent, c);
      continue;
    }
    if (ShouldExpire(*c)) c->Expire();
    if (parent->IndexOf(child) < 0) continue;
    ExpiryPass(c);
    if (c->markedForDestruction && parent->IndexOf(child) >= 0) RemoveAndDelete(parent, c);
  }
}

void ClearPending(CTimeSource* s) {
  for (CTimeSource* child : s->children) {
    child->pending = 0;
    ClearPending(child);
  }
}

CTimeSource* FindInSubtree(CTimeSource* s, int32_t id) {
  if (s->id == id) return s;
  for (CTimeSource* child : s->children)
    if (CTimeSource* found = FindInSubtree(child, id)) return found;
  return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------

CTimeSource::~CTimeSource() {
  for (CTimeSource* child : children)
    delete child;
}

int32_t CTimeSource::IndexOf(const CTimeSource* child) const {
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i] == child) return int32_t(i);
  return -1;
}

void CTimeSource::DestroyChild(CTimeSource* child) {
  if (child == this) {
    std::vector<CTimeSource*> all;
    all.swap(children);
    for (CTimeSource* c : all)
      delete c;
    return;
  }
  RemoveAndDelete(this, child);
}

CTimeSource* CTimeSource::FindRunningCallback() {
  for (CTimeSource* child : children)
    if (CTimeSource* found = child->FindRunningCallback()) return found;
  return nullptr;
}

void CTimeSource::MarkForDestruction(bool withChildren) {
  if (!withChildren) return;
  for (CTimeSource* child : children)
    child->MarkForDestruction(true);
}

void CStatefulTimeSource::Start() {
  state = kTSActive;
  TimeSource_ForEachDescendant(this, [](CConfigurableTimeSource* c) { c->state = kTSActive; });
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
  parent = nullptr;
  ReleaseCallback();
}

void CConfigurableTimeSource::DestroyChild(CTimeSource* child) { RemoveAndDelete(this, child); }

void CConfigurableTimeSource::Tick(int64_t delta) {
  pending = delta;
  if (state == kTSActive) elapsed += units == kTSSeconds ? delta : 1;
  for (CTimeSource* child : children)
    child->Tick(delta);
}

CTimeSource* CConfigurableTimeSource::FindRunningCallback() {
  return inCallback ? this : CTimeSource::FindRunningCallback();
}

void CConfigurableTimeSource::MarkForDestruction(bool withChildren) {
  markedForDestruction = true;
  CTimeSource::MarkForDestruction(withChildren);
}

void CConfigurableTimeSource::Start() {
  if (repsRemaining == 0) {
    repsRemaining = reps;
    elapsed = 0;
  }
  CStatefulTimeSource::Start();
}

void CConfigurableTimeSource::ReleaseCallback() {
  if (callbackProxy) ObjectContainer_Remove(callbackProxy);
  callbackProxy = nullptr;
  argCount = 0;
}

void CConfigurableTimeSource::Configure(double periodIn, int32_t unitsIn, const RValue& callback, const RValue* args,
                                        int64_t repsIn, int32_t expiryIn) {
  if (unitsIn != kTSSeconds && unitsIn != kTSFrames) Error_Report("Illegal time source unit type: %d", unitsIn);
  if (unitsIn == kTSSeconds && periodIn < kMinSecondsPeriod)
    DebugConsole->Output("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
  if (unitsIn == kTSFrames && periodIn < 1.0)
    DebugConsole->Output("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
  if (unitsIn == kTSFrames && periodIn >= 1.0 && periodIn != std::trunc(periodIn))
    DebugConsole->Output(
        "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
  if (!Value_IsCallable(&callback)) Error_Report("Time source callback must be a method or function");
  if (args && (!args->IsArray() || !args->arr || (args->arr->length > 0 && !args->arr->items)))
    Error_Report("Time source callback arguments must be an array");
  if (repsIn == 0 || repsIn < -1) Error_Report("Illegal time source repetition value: %lld", (long long)repsIn);
  if (expiryIn != kTSNearest && expiryIn != kTSAfter) Error_Report("Illegal time source expiry type: %d", expiryIn);

  // A NaN period is taken as the shortest one.
  double minimum = unitsIn == kTSSeconds ? kMinSecondsPeriod : 1.0;
  double p = std::isnan(periodIn) || periodIn < minimum ? minimum : periodIn;
  if (unitsIn == kTSSeconds) p *= 1000000.0;
  period = p > kPeriodCeiling ? kPeriodCeilingValue : int64_t(p);
  units = unitsIn;
  reps = repsIn;
  expiry = expiryIn;

  ReleaseCallback();
  KXObjectBase* proxy = Struct_Create();
  Struct_Set(proxy, "callback", &callback);
  if (args) {
    RValue copy;
    Value_MakeArray(&copy);
    for (int32_t i = args->arr->length - 1; i >= 0; --i)
      Array_SetElement(&copy, &args->arr->items[i], i);
    Struct_Set(proxy, "args", &copy);
    argCount = args->arr->length;
  }
  ObjectContainer_Add(proxy);
  callbackProxy = proxy;

  state = kTSInitial;
  TimeSource_ForEachDescendant(this, [](CConfigurableTimeSource* c) { c->state = kTSInitial; });
  elapsed = 0;
  repsCompleted = 0;
  repsRemaining = reps;
}

void CConfigurableTimeSource::Expire() {
  ++repsCompleted;
  if (repsRemaining > 0) --repsRemaining;
  if (repsRemaining != 0) {
    elapsed = elapsed < period ? elapsed - period : elapsed % period;
  } else {
    elapsed = period;
    if (kind == kTimeSourceSelfDestructing)
      markedForDestruction = true;
    else
      state = kTSStopped;
  }
  if (!callbackProxy) return;
  RValue callback, args;
  Struct_Get(callbackProxy, "callback", &callback);
  std::vector<RValue*> pointers;
  if (argCount > 0 && Struct_Get(callbackProxy, "args", &args) && args.IsArray())
    for (int32_t i = 0; i < args.arr->length; ++i)
      pointers.push_back(&args.arr->items[i]);
  struct InCallback {
    bool& flag;
    ~InCallback() { flag = false; }
  } guard{inCallback};
  inCallback = true;
  RValue result;
  Method_Call(g_GlobalObject, g_GlobalObject, &result, int32_t(pointers.size()), &callback, pointers.data());
}

void CSelfDestructingTimeSource::Expire() { CConfigurableTimeSource::Expire(); }

// ---------------------------------------------------------------------------------

void TimeSources_Init() {
  if (!s_map) s_map = new OpenHashMap<IntKeyTraits, CTimeSource*>(8);
  if (!s_global) {
    s_global = new CTimeSource(kTimeSourceStateless, kTimeSourceGlobalId);
    s_map->Insert(kTimeSourceGlobalId, s_global);
  }
  if (!s_game) {
    s_game = new CStatefulTimeSource(kTimeSourceStateful, kTimeSourceGameId);
    s_game->state = kTSActive;
    s_map->Insert(kTimeSourceGameId, s_game);
  }
  if (!s_callLater) s_callLater = new CTimeSource(kTimeSourceStateless, kTimeSourceCallLaterId);
}

void TimeSources_Shutdown() {
  delete s_global;
  delete s_game;
  delete s_callLater;
  s_global = nullptr;
  s_game = nullptr;
  s_callLater = nullptr;
  delete s_map;
  s_map = nullptr;
}

void TimeSources_AdvanceRealTime(int64_t elapsedMicroseconds) {
  if (s_global) s_global->Tick(elapsedMicroseconds);
  if (s_callLater) s_callLater->Tick(elapsedMicroseconds);
}

void TimeSources_Step() {
  if (!s_global) return;
  HandDown(s_global);
  HandDown(s_callLater);
  s_game->Tick(g_FrameTiming.deltaTime);
  HandDown(s_game);
  // A callback's uncaught error leaves the rest for the next update; the deltas of
  // this one are cleared either way.
  struct Clear {
    ~Clear() {
      for (CTimeSource* root : {s_global, s_callLater, static_cast<CTimeSource*>(s_game)})
        if (root) ClearPending(root);
    }
  } clear;
  ExpiryPass(s_global);
  ExpiryPass(s_callLater);
  ExpiryPass(s_game);
}

void TimeSources_DestroyCallLater() {
  if (s_callLater) s_callLater->DestroyChild(s_callLater);
}

int32_t TimeSource_Count() {
  if (!s_map) return 0;
  return s_map->Count() + int32_t(s_callLater ? s_callLater->children.size() : 0) - 2;
}

CTimeSource* TimeSource_Find(int32_t id) {
  if (!s_map) return nullptr;
  CTimeSource** found = s_map->Find(id);
  return found ? *found : nullptr;
}

CTimeSource* TimeSource_CallLaterParent() { return s_callLater; }

void TimeSource_Forget(int32_t id) {
  if (s_map && id != kTimeSourceGlobalId && id != kTimeSourceGameId) s_map->Remove(id);
}

CTimeSource* TimeSource_FindCallLater(int32_t id) { return s_callLater ? FindInSubtree(s_callLater, id) : nullptr; }

CConfigurableTimeSource* TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue& callback,
                                           const RValue* args, int64_t reps, int32_t expiry) {
  CTimeSource* parent = TimeSource_Find(parentId);
  if (!parent) {
    DebugConsole->Output("Error: Index %d does not correspond to an existing time source\n", parentId);
    return nullptr;
  }
  auto* source = new CConfigurableTimeSource(kTimeSourceConfigurable, s_nextId++, parent);
  try {
    source->Configure(period, units, callback, args, reps, expiry);
  } catch (...) {
    delete source;
    throw;
  }
  parent->children.push_back(source);
  s_map->Insert(source->id, source);
  return source;
}

CConfigurableTimeSource* TimeSource_CallLater(double period, int32_t units, const RValue& callback, bool loop) {
  if (!s_callLater) {
    DebugConsole->Output("Error: Failed to find the self-destructing time source parent\n");
    return nullptr;
  }
  auto* source = new CSelfDestructingTimeSource(kTimeSourceSelfDestructing, s_nextId++, s_callLater);
  try {
    source->Configure(period, units, callback, nullptr, loop ? -1 : 1, kTSAfter);
  } catch (...) {
    delete source;
    throw;
  }
  source->state = kTSActive;
  s_callLater->children.push_back(source);
  return source;
}

void TimeSources_ResetState() {
  TimeSources_Shutdown();
  s_nextId = kTimeSourceCallLaterId + 1;
}
