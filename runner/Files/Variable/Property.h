// Property objects: accessor variables of engine structs. A variable holding an
// object of kind 4 is read through the property's getter and written through its
// setter. Variables 0, 1 and 2 of the property hold (as pointer values) the store
// object the accessors run on (null: the object being accessed), the getter and the
// setter. The plain paths of both operations are the slot copy every variable
// access ends in.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "Object/ScriptRef.h"

class KXObjectBase;

// A new property object (class "Property", no prototype, extensible).
KXObjectBase* Property_New(KXObjectBase* store, ScriptFunction getter, ScriptFunction setter);
// Whether a slot holds a property object.
bool Slot_HoldsProperty(const RValue* slot);
// Reads a slot: a property object's getter runs (self = its store, or the given
// self when it has none) with the index as an int64 argument; without a property,
// out = a copy of the slot.
void Slot_ReadWithProperty(RValue* out, RValue* slot, KXObjectBase* self, int32_t index);
// Writes a slot: a property object's setter runs with {value, index}; without a
// property the slot becomes a copy of the value, stored into the object on top of
// the store-container stack (the caller pushes the slot's holder).
void Slot_WriteWithProperty(RValue* slot, const RValue* value, KXObjectBase* self, int32_t index);
