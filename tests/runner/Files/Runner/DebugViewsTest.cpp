// Debugger payloads: the value payload of every kind (golden bytes), paged counts,
// the instance payload field by field (with and without sprite and path state), and
// the variable lists (unset skipped, unnamed ids sent with their name, struct limit).
#include "Runner/DebugViews.h"

#include <string>

#include "../Object/ObjectFixture.h"
#include "Buffer/ValueStream.h"
#include "Code/Conversions.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"
#include "support/TestValues.h"

namespace {

using namespace objtest;
using namespace testvalues;

std::string Hex(const IBuffer& buffer, size_t from = 0) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = from; i < size_t(buffer.UsedSize()); ++i) {
    text += kDigits[buffer.Data()[i] >> 4];
    text += kDigits[buffer.Data()[i] & 15];
  }
  return text;
}

// Expected bytes are written in fields separated by spaces.
std::string Packed(std::string hex) {
  std::erase(hex, ' ');
  return hex;
}

std::string PayloadOf(const RValue& value) {
  Buffer_Standard buffer;
  Debug_WriteRValue(&value, &buffer);
  return Hex(buffer);
}

std::string PointerHex(const void* p) {
  Buffer_Standard buffer;
  buffer.WriteU64(uint64_t(reinterpret_cast<uintptr_t>(p)));
  return Hex(buffer);
}

std::string Text(IBuffer& buffer) {
  uint32_t count = buffer.ReadU32();
  std::string text = buffer.ReadCString();
  EXPECT_EQ(count, text.size() + 1);
  return text;
}

using DebugViews = ObjectFixture;

TEST_F(DebugViews, ValuePayloadOfEveryKind) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  CInstance* instance = Make(0);
  RValue array;
  Value_MakeArray(&array);
  const struct {
    const char* what;
    RValue value;
    std::string bytes;
  } kCases[] = {
      {"real", RValue(2.5), "00000000 0000000000000440"},
      {"bool", RValue(true), "0d000000 000000000000f03f"},
      {"string", RValue("hi"), "01000000 03000000 686900"},
      {"string without text", NoText(), "01000000 07000000 3c6e756c6c3e00"},
      {"array", array, "02000000" + PointerHex(array.arr)},
      {"pointer", Raw(VALUE_PTR, 0x0102030405060708), "03000000 0807060504030201"},
      {"int64", RValue(int64_t(-1)), "0a000000 ffffffffffffffff"},
      {"reference", Ref(REFTYPE_DS_GRID, 2), "0f000000 02000000 04000002"},
      {"instance", Obj(instance), "06000000" + PointerHex(instance) + "01000000"},
      {"null object", testvalues::Obj(nullptr), "06000000 0000000000000000 00000000"},
      {"int32", Int32(-3), "07000000 fdffffff"},
      {"undefined", Undefined(), "05000000"},
      {"unset", RValue(), "ffffff00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PayloadOf(c.value), Packed(c.bytes));
  }
}

TEST(DebugViewsPaging, CountsAndStarts) {
  const struct {
    int32_t total, start, count, startAfter;
  } kCases[] = {
      {120, -1, 0, 0},   {30, -1, 30, 0},   {50, -1, 50, 0},      {120, 100, 20, 100},
      {120, 10, 50, 10}, {120, 70, 50, 70}, {120, 130, -10, 130},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.total) + " from " + std::to_string(c.start));
    Buffer_Standard buffer;
    int32_t start = c.start;
    EXPECT_EQ(Debug_WritePagedCount(&buffer, c.total, &start), c.count);
    EXPECT_EQ(start, c.startAfter);
    buffer.Seek(eBuffer_SeekStart, 0);
    EXPECT_EQ(buffer.ReadU32(), uint32_t(c.total));
    EXPECT_EQ(buffer.ReadU32(), uint32_t(c.count));
    EXPECT_EQ(buffer.UsedSize(), 8u);
  }
}

// Reads the instance payload up to its variables, checking the fields given.
struct InstancePayload {
  explicit InstancePayload(IBuffer& b) : buffer(b) { buffer.Seek(eBuffer_SeekStart, 0); }
  uint32_t U() { return buffer.ReadU32(); }
  float F() { return buffer.ReadF32(); }
  void Skip(int32_t words) {
    for (int32_t i = 0; i < words; ++i)
      buffer.ReadU32();
  }
  IBuffer& buffer;
};

TEST_F(DebugViews, InstanceWithoutSpriteOrPathState) {
  ASSERT_TRUE(Load({Obj("obj_a"), Obj("obj_b")}));
  CInstance* instance = Make(1, 10.0f, 20.0f);
  instance->m_friction = 0.5f;
  instance->SetAlarm(11, 9);
  instance->m_depth = -4.0f;
  Buffer_Standard buffer;
  Debug_WriteInstance(&buffer, instance);
  InstancePayload p(buffer);
  EXPECT_EQ(p.U(), uint32_t(instance->m_id));
  EXPECT_EQ(p.U(), 1u);
  EXPECT_EQ(p.F(), 10.0f);
  EXPECT_EQ(p.F(), 20.0f);
  p.Skip(1);
  EXPECT_EQ(p.F(), 0.5f); // friction
  p.Skip(5 + 2);
  EXPECT_EQ(p.U(), uint32_t(-1)); // sprite_index
  p.Skip(2 + 1 + 1);
  EXPECT_EQ(p.U(), 0u); // image_number without a sprite
  p.Skip(3 + 11);
  EXPECT_EQ(p.U(), 9u);           // alarm 11
  EXPECT_EQ(p.U(), uint32_t(-1)); // path_index
  p.Skip(2);
  EXPECT_EQ(p.U(), 0u);   // path_endaction
  EXPECT_EQ(p.F(), 1.0f); // path_scale
  p.Skip(2 + 2 + 1);
  EXPECT_EQ(p.F(), -4.0f); // depth
  p.Skip(3 + 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p.F(), 0.0f); // sprite size and origin: no sprite
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(p.U(), 0u);         // no physics body
  EXPECT_EQ(p.U(), uint32_t(-1)); // timeline_index
  EXPECT_EQ(p.U(), 0u);
  EXPECT_EQ(p.F(), -1.0f); // timeline_speed
  EXPECT_EQ(p.F(), -1.0f); // timeline_position
  EXPECT_EQ(p.U(), 0u);
  ASSERT_TRUE(instance->m_instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(p.U(), uint32_t(VALUE_REF)); // layer: a layer reference
  EXPECT_EQ(buffer.ReadU64(), uint64_t(Ref_MakePayload(REFTYPE_LAYER, instance->m_layer)));
  EXPECT_EQ(p.U(), uint32_t(VALUE_UNDEFINED)); // no sequence instance
  EXPECT_EQ(p.U(), 0u);                        // not on a UI layer
  EXPECT_EQ(p.U(), 0u);                        // collision space 0
  EXPECT_EQ(p.U(), 0u);                        // no variables
  EXPECT_EQ(buffer.Position(), buffer.UsedSize());
  EXPECT_FALSE(buffer.Overrun());
}

TEST_F(DebugViews, InstanceOffALayerSendsTheReferenceToNoLayer) {
  CInstance bare(kInstanceIdBase + 77);
  Buffer_Standard buffer;
  Debug_WriteInstance(&buffer, &bare);
  buffer.Seek(eBuffer_SeekStart, 4 * 79); // the layer value, after the 79 words of fields before it
  EXPECT_EQ(buffer.ReadU32(), uint32_t(VALUE_REF));
  EXPECT_EQ(buffer.ReadU64(), uint64_t(Ref_MakePayload(REFTYPE_LAYER, -1)));
  EXPECT_EQ(buffer.ReadU32(), uint32_t(VALUE_UNDEFINED));
}

TEST_F(DebugViews, InstanceWithSpriteAndPathState) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  int32_t sprite = MakeSprite(16, 8, 4, 2);
  CInstance* instance = MakeWithSprite(0, 100.0f, 50.0f, sprite);
  instance->SetImageXScale(2.0f);
  instance->SetPathIndex(3);
  instance->SetPathScale(0.5f);
  BBox before = instance->GetBoundingBox();
  instance->SetPosition(110.0f, 50.0f);
  ASSERT_TRUE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  Buffer_Standard buffer;
  Debug_WriteInstance(&buffer, instance);
  const BBox& box = instance->m_bbox; // brought up to date by the write
  EXPECT_EQ(box.left, before.left + 10.0f);
  InstancePayload p(buffer);
  p.Skip(34);
  EXPECT_EQ(p.U(), 3u); // path_index
  p.Skip(3);
  EXPECT_EQ(p.F(), 0.5f);
  p.Skip(2 + 2 + 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(p.F(), box.top);
  EXPECT_EQ(p.F(), box.bottom);
  EXPECT_EQ(p.F(), box.left);
  EXPECT_EQ(p.F(), box.right);
  EXPECT_EQ(p.F(), 32.0f); // width x xscale
  EXPECT_EQ(p.F(), 8.0f);
  EXPECT_EQ(p.F(), 8.0f); // x origin x xscale
  EXPECT_EQ(p.F(), 2.0f);
}

TEST_F(DebugViews, VariablesSkipUnsetAndNameUnknownIds) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  CInstance* instance = Make(0);
  int32_t hp = Variable_FindOrAdd("debugviews_hp");
  instance->AddRealById(hp, 42.0, 0);
  instance->GetOwnVarSlot(Variable_FindOrAdd("debugviews_unset")); // made, never assigned
  int32_t unnamed = kFirstUserVariableId + Variable_UserCount() + 1000;
  instance->AddIntById(unnamed, 5, 0);
  Buffer_Standard buffer;
  Debug_WriteInstanceVariables(&buffer, instance);
  buffer.Seek(eBuffer_SeekStart, 0);
  ASSERT_EQ(buffer.ReadU32(), 2u);
  for (int i = 0; i < 2; ++i) {
    int32_t id = buffer.ReadS32();
    if (id == -1) {
      EXPECT_EQ(Text(buffer), Variable_GetName(unnamed));
      EXPECT_EQ(buffer.ReadU32(), uint32_t(VALUE_REAL));
      EXPECT_EQ(buffer.ReadF64(), 5.0);
    } else {
      EXPECT_EQ(id, hp);
      EXPECT_EQ(buffer.ReadU32(), uint32_t(VALUE_REAL));
      EXPECT_EQ(buffer.ReadF64(), 42.0);
    }
  }
  EXPECT_EQ(buffer.Position(), buffer.UsedSize());

  KXObjectBase* object = Struct_Create();
  for (const char* name : {"debugviews_a", "debugviews_b", "debugviews_c"})
    object->AddReal(name, 1.0, 0);
  Buffer_Standard limited;
  limited.WriteU32(0xAAAAAAAA); // the count is patched in place, after what came before
  Debug_WriteStructVariables(&limited, object, 2);
  limited.Seek(eBuffer_SeekStart, 0);
  EXPECT_EQ(limited.ReadU32(), 0xAAAAAAAAu);
  EXPECT_EQ(limited.ReadU32(), 2u);
  EXPECT_EQ(limited.UsedSize(), 4u + 4u + 2 * (4u + 4u + 8u));
}

} // namespace
