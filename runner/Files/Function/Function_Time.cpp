// The "Time.." family: time sources and call_later. Sources are named by handles of
// the time-source reference type (or plain ids). Look-up and kind refusals are lines
// on the debug console, not script errors; getters then answer undefined, as they do
// for an answer of -1.
#include <cmath>
#include <limits>

#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Time/TimeSource.h"

namespace {

constexpr const char* kMissing = "Error: Index %d does not correspond to an existing time source\n";
constexpr const char* kStateless = "Error: Cannot change the state of a stateless built-in time source\n";
constexpr const char* kCannotStop = "Error: Cannot stop a built-in time source\n";
constexpr const char* kCannotReset = "Error: Cannot reset a built-in time source\n";
constexpr const char* kCannotDestroy = "Error: Cannot destroy a built-in time source\n";

RValue Handle(int32_t id) { return Value_MakeRef(REFTYPE_TIME_SOURCE, id); }
RValue FailedHandle() { return Handle(int32_t(0xFFFFFFFF)); }

int32_t SourceId(const RValue* args, int32_t i, bool quiet = false) {
  return Arg_GetRefChecked(args, i, REFTYPE_TIME_SOURCE, nullptr, true, quiet);
}

// The source named by argument 0, or null after the missing-source line.
CTimeSource* Lookup(const RValue* args) {
  int32_t id = SourceId(args, 0);
  CTimeSource* source = TimeSource_Find(id);
  if (!source) DebugConsole->Output(kMissing, id);
  return source;
}

bool IsConfigurable(const CTimeSource* s) { return s->kind == kTimeSourceConfigurable; }
bool IsStateful(const CTimeSource* s) { return s->kind == kTimeSourceStateful || IsConfigurable(s); }

// A source whose callback runs is only marked: the expiry pass deletes it right after.
void DestroyOrMark(CConfigurableTimeSource* s) {
  if (s->inCallback)
    s->MarkForDestruction(false);
  else
    s->GetParent()->DestroyChild(s);
}

// The arguments shared by create and reconfigure, after the source (or parent) slot.
struct Configuration {
  double period;
  int32_t units;
  RValue* callback;
  RValue* args;
  int64_t reps;
  int32_t expiry;
};
Configuration ReadConfiguration(int32_t argc, RValue* args) {
  return Configuration{Arg_GetReal(args, 1), Arg_GetInt32(args, 2), &args[3], argc >= 5 ? &args[4] : nullptr,
                       argc >= 6 ? Arg_GetInt64(args, 5) : 1, argc >= 7 ? Arg_GetInt32(args, 6) : kTSAfter};
}
void RequireCount(const BuiltinCall& c, const char* name) {
  if (c.argc < 4 || c.argc > 7) Error_Report("%s: 4-7 arguments are required", name);
}

void TimeSourceCreate(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  RequireCount(c, "time_source_create");
  int32_t parent = SourceId(c.args, 0);
  Configuration f = ReadConfiguration(c.argc, c.args);
  CConfigurableTimeSource* s = TimeSource_Create(parent, f.period, f.units, *f.callback, f.args, f.reps, f.expiry);
  *c.result = s ? Handle(s->id) : FailedHandle();
}

void TimeSourceReconfigure(const BuiltinCall& c) {
  RequireCount(c, "time_source_reconfigure");
  CTimeSource* s = Lookup(c.args);
  if (!s) return;
  if (!IsConfigurable(s)) {
    DebugConsole->Output(kCannotReset);
    return;
  }
  Configuration f = ReadConfiguration(c.argc, c.args);
  static_cast<CConfigurableTimeSource*>(s)->Configure(f.period, f.units, *f.callback, f.args, f.reps, f.expiry);
}

void TimeSourceDestroy(const BuiltinCall& c) {
  CTimeSource* s = Lookup(c.args);
  if (!s) return;
  bool tree = c.argc >= 2 && Arg_GetBool(c.args, 1);
  if (!tree) {
    if (!IsConfigurable(s)) {
      DebugConsole->Output(kCannotDestroy);
      return;
    }
    if (!s->children.empty()) {
      DebugConsole->Output("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                           s->id);
      return;
    }
    TimeSource_Forget(s->id);
    DestroyOrMark(static_cast<CConfigurableTimeSource*>(s));
    return;
  }
  TimeSource_Forget(s->id);
  TimeSource_ForEachDescendant(s, [](CConfigurableTimeSource* d) { TimeSource_Forget(d->id); });
  if (s->FindRunningCallback())
    s->MarkForDestruction(true);
  else
    s->GetParent()->DestroyChild(s);
}

void TimeSourceStart(const RValue& source) {
  CTimeSource* s = Lookup(&source);
  if (!s) return;
  if (!IsStateful(s)) {
    DebugConsole->Output(kStateless);
    return;
  }
  static_cast<CStatefulTimeSource*>(s)->Start();
}

// Pause and resume: the source and its descendants in state `from` move to `to`.
void MoveState(const RValue& source, int32_t from, int32_t to) {
  CTimeSource* s = Lookup(&source);
  if (!s) return;
  if (!IsStateful(s)) {
    DebugConsole->Output(kStateless);
    return;
  }
  auto* root = static_cast<CStatefulTimeSource*>(s);
  if (root->state == from) root->state = to;
  TimeSource_ForEachDescendant(s, [from, to](CConfigurableTimeSource* d) {
    if (d->state == from) d->state = to;
  });
}
void TimeSourcePause(const RValue& source) { MoveState(source, kTSActive, kTSPaused); }
void TimeSourceResume(const RValue& source) { MoveState(source, kTSPaused, kTSActive); }

// Stop and reset act on script sources only.
CConfigurableTimeSource* LookupConfigurable(const RValue& source, const char* refusal) {
  CTimeSource* s = Lookup(&source);
  if (s && !IsConfigurable(s)) DebugConsole->Output("%s", refusal);
  return s && IsConfigurable(s) ? static_cast<CConfigurableTimeSource*>(s) : nullptr;
}

void TimeSourceStop(const RValue& source) {
  CConfigurableTimeSource* s = LookupConfigurable(source, kCannotStop);
  if (!s) return;
  auto stop = [](CConfigurableTimeSource* d) {
    if (d->state == kTSInitial || d->repsRemaining == 0) return;
    d->state = kTSStopped;
    d->elapsed = 0;
  };
  stop(s);
  TimeSource_ForEachDescendant(s, stop);
}

void TimeSourceReset(const RValue& source) {
  CConfigurableTimeSource* s = LookupConfigurable(source, kCannotReset);
  if (!s) return;
  s->state = kTSInitial;
  TimeSource_ForEachDescendant(s, [](CConfigurableTimeSource* d) { d->state = kTSInitial; });
  s->repsRemaining = s->reps;
  s->elapsed = 0;
  s->repsCompleted = 0;
}

// The getters: a number, or undefined when the source is missing, of another kind, or
// the answer is -1.
enum class Query { Period, RepsCompleted, RepsRemaining, Units, TimeRemaining, State, Parent };
double Answer(CTimeSource* s, Query q) {
  if (!s) return -1;
  if (q == Query::State) return IsStateful(s) ? static_cast<CStatefulTimeSource*>(s)->state : -1;
  CConfigurableTimeSource* c = s->kind == kTimeSourceConfigurable || s->kind == kTimeSourceSelfDestructing
                                   ? static_cast<CConfigurableTimeSource*>(s)
                                   : nullptr;
  if (!c) return -1;
  double scale = c->units == kTSSeconds ? 1000000.0 : 1.0;
  switch (q) {
  case Query::Period:
    return double(c->period) / scale;
  case Query::RepsCompleted:
    return double(c->repsCompleted);
  case Query::RepsRemaining:
    return double(c->repsRemaining);
  case Query::Units:
    return c->units;
  case Query::TimeRemaining:
    return double(std::max<int64_t>(c->period - c->elapsed, 0)) / scale;
  case Query::Parent:
    return c->parent ? c->parent->id : -1;
  default:
    return -1;
  }
}
template <Query Q> RValue Get(const RValue& source) {
  double answer = Answer(Lookup(&source), Q);
  return answer == -1 ? Value_MakeUndefined() : RValue(answer);
}

RValue TimeSourceGetChildren(const RValue& source) {
  CTimeSource* s = Lookup(&source);
  if (!s) return Value_MakeUndefined();
  RValue array;
  Value_MakeArray(&array);
  for (int32_t i = int32_t(s->children.size()) - 1; i >= 0; --i) {
    RValue id(double(s->children[size_t(i)]->id));
    Array_SetElement(&array, &id, i);
  }
  return array;
}

bool TimeSourceExists(const RValue& source) { return TimeSource_Find(SourceId(&source, 0, true)) != nullptr; }

double SecondsToBpm(double seconds) { return seconds > 0 ? 60.0 / seconds : std::numeric_limits<double>::infinity(); }

void CallLater(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  // The count first: the arguments below are only read once they are known to exist.
  if (c.argc < 3 || c.argc > 4) Error_Report("call_later: 3-4 arguments are required");
  double period = Arg_GetReal(c.args, 0);
  int32_t units = Arg_GetInt32(c.args, 1);
  bool loop = c.argc >= 4 && Arg_GetBool(c.args, 3);
  CConfigurableTimeSource* s = TimeSource_CallLater(period, units, c.args[2], loop);
  *c.result = s ? Handle(s->id) : FailedHandle();
}

void CallCancel(const RValue& handle) {
  if (!TimeSource_CallLaterParent()) {
    DebugConsole->Output("Error: Failed to find the self-destructing time source parent\n");
    return;
  }
  int32_t id = SourceId(&handle, 0);
  CTimeSource* s = TimeSource_FindCallLater(id);
  if (!s) {
    DebugConsole->Output(kMissing, id);
    return;
  }
  if (s->kind == kTimeSourceStateless || s->kind == kTimeSourceStateful) {
    DebugConsole->Output(kCannotDestroy);
    return;
  }
  DestroyOrMark(static_cast<CConfigurableTimeSource*>(s));
}

const BuiltinReg kTimeBuiltins[] = {
    {"time_source_create", -1, Builtin<&TimeSourceCreate>},
    {"time_source_destroy", -1, Builtin<&TimeSourceDestroy>},
    {"time_source_start", 1, Builtin<&TimeSourceStart>},
    {"time_source_stop", 1, Builtin<&TimeSourceStop>},
    {"time_source_pause", 1, Builtin<&TimeSourcePause>},
    {"time_source_resume", 1, Builtin<&TimeSourceResume>},
    {"time_source_reset", 1, Builtin<&TimeSourceReset>},
    {"time_source_reconfigure", -1, Builtin<&TimeSourceReconfigure>},
    {"time_source_get_period", 1, Builtin<&Get<Query::Period>>},
    {"time_source_get_reps_completed", 1, Builtin<&Get<Query::RepsCompleted>>},
    {"time_source_get_reps_remaining", 1, Builtin<&Get<Query::RepsRemaining>>},
    {"time_source_get_units", 1, Builtin<&Get<Query::Units>>},
    {"time_source_get_time_remaining", 1, Builtin<&Get<Query::TimeRemaining>>},
    {"time_source_get_state", 1, Builtin<&Get<Query::State>>},
    {"time_source_get_parent", 1, Builtin<&Get<Query::Parent>>},
    {"time_source_get_children", 1, Builtin<&TimeSourceGetChildren>},
    {"time_source_exists", 1, Builtin<&TimeSourceExists>},
    {"time_seconds_to_bpm", 1, Builtin<&SecondsToBpm>},
    {"time_bpm_to_seconds", 1, Builtin<&SecondsToBpm>},
    {"call_later", -1, Builtin<&CallLater>},
    {"call_cancel", 1, Builtin<&CallCancel>},
};

} // namespace

void Function_Time_Init() { Function_AddTable(kTimeBuiltins); }
