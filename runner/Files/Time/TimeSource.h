// Time sources: the script-visible timers. Three built-in roots (the global source,
// the game source and the call_later parent) are advanced every frame; below them,
// sources made by scripts count seconds or frames and call their callback each time
// their period elapses. A source owns its children; pausing or starting a source acts
// on its whole subtree. Callbacks and their arguments live in a collector-visible
// proxy struct while a source holds them. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Code/RValue.h"

class KXObjectBase;

enum TimeSourceKind : int32_t {
  kTimeSourceStateless = 0,    // the global source and the call_later parent
  kTimeSourceStateful = 1,     // the game source
  kTimeSourceConfigurable = 2, // time_source_create
  kTimeSourceSelfDestructing = 3, // call_later
};
enum TimeSourceState : int32_t { kTSInitial = 0, kTSActive = 1, kTSPaused = 2, kTSStopped = 3 };
enum TimeSourceUnits : int32_t { kTSSeconds = 0, kTSFrames = 1 };
enum TimeSourceExpiry : int32_t { kTSNearest = 0, kTSAfter = 1 };

constexpr int32_t kTimeSourceGlobalId = 0;
constexpr int32_t kTimeSourceGameId = 1;
constexpr int32_t kTimeSourceCallLaterId = 2;

class CTimeSource {
public:
  CTimeSource(int32_t kind, int32_t id) : kind(kind), id(id) {}
  virtual ~CTimeSource();
  CTimeSource(const CTimeSource&) = delete;
  CTimeSource& operator=(const CTimeSource&) = delete;

  // Removes the child and deletes it; given the source itself, deletes all children.
  virtual void DestroyChild(CTimeSource* child);
  virtual CTimeSource* GetParent() { return this; }
  virtual void Tick(int64_t delta) { pending += delta; }
  // The first source of the subtree (depth first) whose callback is running.
  virtual CTimeSource* FindRunningCallback();
  virtual void MarkForDestruction(bool withChildren);

  // The child's index in the live list, -1 when it is gone.
  int32_t IndexOf(const CTimeSource* child) const;

  int64_t pending = 0;
  std::vector<CTimeSource*> children;
  int32_t kind;
  int32_t id;
};

class CStatefulTimeSource : public CTimeSource {
public:
  CStatefulTimeSource(int32_t kind, int32_t id) : CTimeSource(kind, id) {}
  // Active, and every descendant active.
  virtual void Start();

  int32_t state = kTSInitial;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
  CConfigurableTimeSource(int32_t kind, int32_t id, CTimeSource* parent)
      : CStatefulTimeSource(kind, id), parent(parent) {}
  ~CConfigurableTimeSource() override;

  void DestroyChild(CTimeSource* child) override;
  CTimeSource* GetParent() override { return parent; }
  void Tick(int64_t delta) override;
  CTimeSource* FindRunningCallback() override;
  void MarkForDestruction(bool withChildren) override;
  void Start() override;
  virtual void Expire();

  // Checks and stores a configuration; a script error (thrown) leaves the source as
  // it was. args may be null (no arguments).
  void Configure(double period, int32_t units, const RValue& callback, const RValue* args, int64_t reps,
                 int32_t expiry);
  // The callback and argument copy are let go of (the proxy leaves the container).
  void ReleaseCallback();

  int64_t elapsed = 0;
  int64_t period = 0;
  bool markedForDestruction = false;
  CTimeSource* parent;
  KXObjectBase* callbackProxy = nullptr; // holds "callback" and "args" for the collector
  int32_t argCount = 0;
  int32_t units = kTSSeconds;
  int64_t reps = 1;
  int64_t repsRemaining = 1;
  uint64_t repsCompleted = 0;
  int32_t expiry = kTSAfter;
  bool inCallback = false;
};

class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
  using CConfigurableTimeSource::CConfigurableTimeSource;
  void Expire() override;
};

// Calls f on every script source below s, depth first in child order.
template <typename F> void TimeSource_ForEachDescendant(CTimeSource* s, F f) {
  for (CTimeSource* child : s->children) {
    if (child->kind == kTimeSourceConfigurable || child->kind == kTimeSourceSelfDestructing)
      f(static_cast<CConfigurableTimeSource*>(child));
    TimeSource_ForEachDescendant(child, f);
  }
}

// Makes the three roots (each once) and the map with sources 0 and 1.
void TimeSources_Init();
// Deletes the roots with their subtrees and the map.
void TimeSources_Shutdown();
// The frame driver's wall-clock time for the global source and the call_later parent.
void TimeSources_AdvanceRealTime(int64_t elapsedMicroseconds);
// The step's time-source group: hands the time down, ticks the game source by the
// frame's delta time, and runs the expiry passes.
void TimeSources_Step();
// The end of the game: every call_later source goes.
void TimeSources_DestroyCallLater();
// Script sources: map entries plus the call_later parent's children, less 2.
int32_t TimeSource_Count();

CTimeSource* TimeSource_Find(int32_t id); // in the map only
CTimeSource* TimeSource_CallLaterParent();
// A new source made by time_source_create (configured, appended, in the map), or
// null (reported on the debug console) when the parent does not exist.
CConfigurableTimeSource* TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue& callback,
                                           const RValue* args, int64_t reps, int32_t expiry);
// A new active call_later source; null without the parent.
CConfigurableTimeSource* TimeSource_CallLater(double period, int32_t units, const RValue& callback, bool loop);

void TimeSources_ResetState();

// The built-ins' helpers: a source leaves the map (never 0 or 1); a call_later source
// is found in the call_later parent's subtree (the parent itself included).
void TimeSource_Forget(int32_t id);
CTimeSource* TimeSource_FindCallLater(int32_t id);
