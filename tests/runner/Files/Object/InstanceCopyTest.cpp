// Moving instance state as a whole: the save record round-trips (fields, alarms,
// variables, path state present or absent) and keeps the reader's own on-layer flag;
// the binary value form matches its byte layout and a short record reads safely;
// CopyFrom replaces the variables only when the source has some, and gives the copy
// its own methods where the source's were bound to the source.
#include <cstring>

#include "Buffer/ValueStream.h"
#include "Code/Array.h"
#include "Code/Method.h"
#include "Object/Struct.h"
#include "ObjectFixture.h"

namespace {

using namespace objtest;

using InstanceCopy = ObjectFixture;

// Reading a record or copying state takes the other instance's id; the room's id map
// still files the reader under its own, which it gets back before it leaves the room.
struct IdKeeper {
  explicit IdKeeper(CInstance* i) : instance(i), id(i->m_id) {}
  ~IdKeeper() { instance->m_id = id; }
  CInstance* instance;
  int32_t id;
};

TEST_F(InstanceCopy, SaveRecordRoundTrips) {
  ASSERT_TRUE(Load({Obj("obj_a"), Obj("obj_b")}));
  CInstance* source = Make(1, 12.0f, 34.0f);
  source->m_imageAlpha = 0.5f;
  source->m_imageBlend = 0x123456;
  source->m_gravity = 0.25f;
  source->m_vspeed = -3.0f;
  source->SetAlarm(4, 17);
  source->m_layer = 7;
  source->AddReal("hp", 42.0, 0);
  source->AddString("name", "orc", 0);
  source->AddObject("friend", Struct_Create(), 0); // objects are not saved: back as undefined
  RValue list;
  Value_MakeArray(&list);
  RValue one(1.0), two("ab");
  Array_SetElement(&list, &one, 0);
  Array_SetElement(&list, &two, 1);
  source->AddRValue("list", &list, 0);

  Buffer_Standard buffer;
  source->Serialise(&buffer);
  // No path state: the flag item is 0 and no path fields follow.
  const size_t fixed = 4 * (4 + 6 + 1 + 1 + 1 + 13 + 4 + 2 + 12 + 1 + 1 + 1);
  int32_t pathFlag;
  std::memcpy(&pathFlag, buffer.Data() + fixed - 4 * 3, 4);
  EXPECT_EQ(pathFlag, 0);

  CInstance* target = Make(0);
  IdKeeper keepTarget(target);
  target->m_instanceFlags |= INSTANCE_ON_LAYER;
  buffer.Seek(eBuffer_SeekStart, 0);
  target->Deserialise(&buffer, true);
  EXPECT_FALSE(buffer.Overrun());
  EXPECT_EQ(buffer.Position(), buffer.UsedSize());
  EXPECT_EQ(target->m_id, source->m_id);
  EXPECT_EQ(target->m_objectIndex, 1);
  EXPECT_EQ(target->m_x, 12.0f);
  EXPECT_EQ(target->m_y, 34.0f);
  EXPECT_EQ(target->m_imageAlpha, 0.5f);
  EXPECT_EQ(target->m_imageBlend, 0x123456u);
  EXPECT_EQ(target->m_gravity, 0.25f);
  EXPECT_EQ(target->m_vspeed, -3.0f);
  EXPECT_EQ(target->GetAlarm(4), 17);
  EXPECT_EQ(target->m_layer, 7);
  EXPECT_FALSE(target->HasPathState());
  EXPECT_TRUE(target->m_instanceFlags & INSTANCE_ON_LAYER); // kept, though the record lacks it
  ASSERT_NE(target->FindVarByName("hp"), nullptr);
  EXPECT_EQ(target->FindVarByName("hp")->real, 42.0);
  EXPECT_STREQ(Value_CStringOrNull(target->FindVarByName("name")), "orc");
  EXPECT_TRUE(target->FindVarByName("friend")->IsUndefined());
  RValue* readList = target->FindVarByName("list");
  ASSERT_TRUE(readList && readList->IsArray());
  ASSERT_EQ(readList->arr->length, 2);
  EXPECT_EQ(readList->arr->items[0].real, 1.0);
  EXPECT_STREQ(Value_CStringOrNull(&readList->arr->items[1]), "ab");

  // The reverse: a record with the flag read into an instance without it.
  source->m_instanceFlags |= INSTANCE_ON_LAYER;
  Buffer_Standard again;
  source->Serialise(&again);
  CInstance* plain = Make(0);
  IdKeeper keepPlain(plain);
  Run_Room->RemoveInstanceFromLayer(plain); // made instances go onto a layer
  ASSERT_FALSE(plain->m_instanceFlags & INSTANCE_ON_LAYER);
  again.Seek(eBuffer_SeekStart, 0);
  plain->Deserialise(&again, true);
  EXPECT_FALSE(plain->m_instanceFlags & INSTANCE_ON_LAYER);
}

TEST_F(InstanceCopy, PathStateRoundTrips) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  CInstance* source = Make(0);
  source->SetPathIndex(3);
  source->SetPathSpeed(2.0f);
  source->SetPathEndAction(1);
  source->SetPathOriginX(5.0f);
  source->SetTimelineIndex(9);
  source->SetTimelineSpeed(0.5f);
  Buffer_Standard buffer;
  source->Serialise(&buffer);
  CInstance* target = Make(0);
  IdKeeper keep(target);
  buffer.Seek(eBuffer_SeekStart, 0);
  target->Deserialise(&buffer, true);
  ASSERT_TRUE(target->HasPathState());
  EXPECT_EQ(target->PathState().pathIndex, 3);
  EXPECT_EQ(target->PathState().pathSpeed, 2.0f);
  EXPECT_EQ(target->PathState().pathEndAction, 1);
  EXPECT_EQ(target->PathState().originX, 5.0f);
  EXPECT_EQ(target->PathState().timelineIndex, 9);
  EXPECT_EQ(target->PathState().timelineSpeed, 0.5f);
  EXPECT_EQ(buffer.Position(), buffer.UsedSize());
}

TEST_F(InstanceCopy, ShortRecordReadsZerosWithoutOverrunningTheBytes) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  CInstance* source = Make(0);
  source->AddReal("hp", 1.0, 0);
  Buffer_Standard full;
  source->Serialise(&full);
  Buffer_Standard cut;
  for (size_t i = 0; i + 6 < size_t(full.UsedSize()); ++i)
    cut.AppendBytes(full.Data() + i, 1);
  cut.Seek(eBuffer_SeekStart, 0);
  CInstance* target = Make(0);
  IdKeeper keep(target);
  target->Deserialise(&cut, true);
  EXPECT_TRUE(cut.Overrun());
}

TEST(ByteBufferValue, ArrayFormMatchesItsLayout) {
  RValue list;
  Value_MakeArray(&list);
  RValue one(1.0), two("ab");
  Array_SetElement(&list, &one, 0);
  Array_SetElement(&list, &two, 1);
  Buffer_Standard buffer;
  Value_WriteToBuffer(&list, &buffer);
  Buffer_Standard expected;
  expected.WriteU32(VALUE_ARRAY);
  expected.WriteS32(2);
  expected.WriteU32(VALUE_REAL);
  expected.WriteF64(1.0);
  expected.WriteU32(VALUE_STRING);
  expected.WriteCString("ab");
  ASSERT_EQ(buffer.UsedSize(), 4 + 4 + 4 + 8 + 4 + 3u);
  EXPECT_EQ(std::memcmp(buffer.Data(), expected.Data(), buffer.UsedSize()), 0);

  buffer.Seek(eBuffer_SeekStart, 0);
  RValue back;
  Value_ReadFromBuffer(&back, &buffer);
  ASSERT_TRUE(back.IsArray());
  EXPECT_EQ(back.arr->length, 2);
  EXPECT_EQ(buffer.ReadS32(), 0); // past the end: 0, flagged
  EXPECT_TRUE(buffer.Overrun());
}

TEST_F(InstanceCopy, CopyReplacesVariablesOnlyWhenTheSourceHasThem) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  CInstance* bare = Make(0, 3.0f, 4.0f);
  CInstance* target = Make(0);
  IdKeeper keep(target);
  target->AddReal("mine", 1.0, 0);
  target->CopyFrom(bare, true);
  EXPECT_NE(target->FindVarByName("mine"), nullptr);
  EXPECT_EQ(target->m_x, 3.0f);
  EXPECT_EQ(target->m_id, bare->m_id);

  CInstance* rich = Make(0);
  rich->AddReal("theirs", 2.0, 0);
  target->CopyFrom(rich, true);
  EXPECT_EQ(target->FindVarByName("mine"), nullptr);
  ASSERT_NE(target->FindVarByName("theirs"), nullptr);
  EXPECT_EQ(target->FindVarByName("theirs")->real, 2.0);
  rich->AddReal("theirs", 5.0, 0); // a copy, not a shared slot
  EXPECT_EQ(target->FindVarByName("theirs")->real, 2.0);
}

RValue* NoOp(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) { return result; }

TEST_F(InstanceCopy, MethodsBoundToTheSourceAreBoundToTheCopy) {
  ASSERT_TRUE(Load({Obj("obj_a")}));
  CInstance* source = Make(0);
  CInstance* target = Make(0);
  IdKeeper keep(target);
  RValue own, global;
  Method_Make(&own, NoOp, source);
  Method_Make(&global, NoOp, g_GlobalObject);
  source->AddRValue("own", &own, 0);
  source->AddRValue("global", &global, 0);
  target->CopyFrom(source, true);
  auto boundSelf = [](CInstance* i, const char* name) {
    return Method_FromValue(i->FindVarByName(name))->m_boundSelf.obj;
  };
  EXPECT_EQ(boundSelf(target, "own"), target);
  EXPECT_EQ(boundSelf(source, "own"), source);
  EXPECT_EQ(Method_FromValue(source->FindVarByName("own"))->m_scriptFn,
            Method_FromValue(target->FindVarByName("own"))->m_scriptFn);
  EXPECT_EQ(target->FindVarByName("global")->obj, global.obj);
}

} // namespace
