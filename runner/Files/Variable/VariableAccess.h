// Variable access by id: reads and writes of one slot (whole value, array element,
// element reference, property accessors), of a variable of one object, through a
// target (self, other, all, noone, global, an object's instances, an instance id or
// a struct value), of globals, and the `with` statement. Failed accesses leave the
// access state below for the caller to report. Instances are found through the
// instance source (InstanceSource.h). Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;
class CInstance;

// Access state, overwritten by each access and read right after a failed one.
extern bool g_NoInstance;          // the access found no instance
extern bool g_IndexError;          // the access fell outside an array
extern int32_t g_IndexErrorIndex;  // the failing index
extern int32_t g_IndexErrorLength; // the array's length (0 when the slot held none)
// The object whose variable is being read: the write barrier's container when a
// read makes an array (the global object when null).
extern KXObjectBase* g_ReadContainer;
// The holder of the array that the last element reference points into.
extern KXObjectBase* g_ArrayRefOwner;

// What the interpreter lends variable access while bytecode runs; members are null
// when no bytecode runs (native code has no static struct to search).
struct VariableRunningCode {
  KXObjectBase* (*staticStruct)(); // the running script's static struct, or null
  int32_t (*selfId)();             // the instance id of the running code's self
};
extern VariableRunningCode g_VariableRunningCode;

// One slot. index is an element, or ARRAY_INDEX_WHOLE (0x80000000) for the whole
// value. create: the element is wanted for writing (an element reference comes
// back, arrays are made on the way); grow with create: the array grows to hold it.
bool Variable_SlotGet(RValue* out, RValue* slot, KXObjectBase* self, int32_t index, bool create, bool grow);
void Variable_SlotSet(RValue* slot, const RValue* value, KXObjectBase* self, int32_t index);

// A variable of one object: built-in variables of instances through their accessors,
// then own variables, then the prototype chain. False when the read failed (unset,
// outside the array, a getter's failure).
bool Object_GetVariable(KXObjectBase* object, int32_t id, int32_t index, RValue* out, bool create, bool grow);
// False when a built-in variable refused the write.
bool Object_SetVariable(KXObjectBase* object, int32_t id, int32_t index, const RValue* value);

// Reads through a target value, reporting failures.
bool Variable_Get(const RValue* target, int32_t id, int32_t index, RValue* out, bool create, bool grow);
// Reads from the first instance a target number names; failures only set the state.
bool Variable_GetByTarget(int32_t target, int32_t id, int32_t index, RValue* out, bool create, bool grow);
// Variable_GetByTarget with the failure reports.
bool Variable_GetByTargetChecked(int32_t target, int32_t id, int32_t index, RValue* out);
// A read where the number -1 means self and -2 other.
bool Variable_GetSelfOther(const RValue* target, int32_t id, int32_t index, RValue* out, KXObjectBase* self,
                           KXObjectBase* other);

// Writes a user variable on every instance a target names, bypassing built-in
// variables and the managed-object checks.
bool Variable_Set(const RValue* target, int32_t id, int32_t index, const RValue* value);
// Writes through Object_SetVariable on every instance a target names, reporting
// targets that name none.
bool Variable_SetWithBuiltIns(const RValue* target, int32_t id, int32_t index, const RValue* value);
bool Variable_SetByTarget(int32_t target, int32_t id, int32_t index, const RValue* value);

// Globals: the global object's own slots. An unset global named like a built-in
// function reads as a method value for it.
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool create, bool grow);
void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value);

// The instance an object index or instance id stands for; reports and gives null
// when there is none.
CInstance* Instance_FindForObject(int32_t n);
// An object value as it is; an instance or object reference or a number through
// Instance_FindForObject; anything else null.
KXObjectBase* Value_ToInstance(const RValue* value);

// The with statement. Native code runs:
//   if (With_Begin(&it, &self, &other, target) >= 1) do body while (With_Next(&it, &self));
//   With_End(&it, &self, &other);
// and With_Destroy(&it) when an exception leaves the block.
struct WithIterator {
  KXObjectBase* savedSelf;
  KXObjectBase* savedOther;
  KXObjectBase** targets; // entry 0 is null; the walk runs from the last entry down
  int32_t cursor;
};
// The number of iterations (0 or -1 for none), the first target already current.
int32_t With_Begin(WithIterator* it, KXObjectBase** self, KXObjectBase** other, const RValue* target);
bool With_Next(WithIterator* it, KXObjectBase** self);
void With_End(WithIterator* it, KXObjectBase** self, KXObjectBase** other);
void With_Destroy(WithIterator* it);

// The global flags of user variables (1: the data file declares it global),
// indexed by user id - 100000. The saved-game reader replaces the table.
extern uint8_t* g_GlobalVarFlags;
extern int32_t g_GlobalVarFlagCount;
// Makes the table 10000 zero bytes.
void Variable_Global_Init();
// The flag of a user id; 0 outside the table.
uint8_t Variable_IsGlobalId(int32_t id);
// Frees the table (shutdown and restart).
void Variable_Global_Free();
// Clears the access flags and pointers above and frees the global-flag table.
void VariableAccess_ResetState();
