// Deep copies of values: arrays, plain structs and method values reached from a value
// are copied down to a depth, a container met again (shared or cyclic) is copied once
// and its copy reused, and methods bound to a copied struct are bound to its copy.
// Instances and other runner objects are shared, never copied; static structs refuse.
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "Code/RValue.h"
#include "Object/ObjectBase.h"

class KXObjectBase;

// The state of one clone operation: the copy of every array or object copied so far
// (by the source's identity), and the old-to-new and visited maps of the rebinding.
class CloneOperation {
public:
  // depth is a sizing hint only; the reservation is capped.
  explicit CloneOperation(int32_t depth);
  ~CloneOperation();
  CloneOperation(const CloneOperation&) = delete;
  CloneOperation& operator=(const CloneOperation&) = delete;

  // Copies source into destination at the depth: a container met at depth d is copied
  // with its contents at d - 1; below 0 values are shared.
  void Clone(RValue* destination, const RValue* source, int32_t depth);
  // Forgets the copies (the value map lives for the copying only).
  void ClearCopies();
  // Rebinds methods inside the copy whose bound self was copied (only while depth > 0).
  void FixupScriptRefs(const RValue* value, int32_t depth);
  // Makes methods bound to source end up bound to target.
  void MapObject(KXObjectBase* source, KXObjectBase* target) { m_oldToNew.Insert(source, target); }

  // The most entries reserved up front, whatever the depth asks for.
  static constexpr int32_t kMaxReservation = 1024;

private:
  void CloneArray(RValue* destination, const RValue* source, int32_t depth);
  void CloneObject(RValue* destination, const RValue* source, int32_t depth);
  void FixupSlot(RValue* slot, int32_t depth);

  std::unordered_map<const void*, RValue> m_copies;
  ObjectMap m_oldToNew{8};
  ObjectMap m_visited{8};
};

// variable_clone(value, [depth]): depth 128 by default, at least 0.
void F_VariableClone(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
// Copies every variable of source into target at the depth (instance copies ask for
// 1); built-in instance variables of an instance target go through their setters.
void Struct_CloneVariables(KXObjectBase* target, KXObjectBase* source, int32_t depth);
