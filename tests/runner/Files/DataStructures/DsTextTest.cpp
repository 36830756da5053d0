// The text form: exact bytes written, the three versions and the legacy layouts read,
// and texts that announce more than they hold refused with the structure unchanged.
#include "DataStructures/DsText.h"

#include <cctype>
#include <functional>
#include <tuple>
#include <string>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsSequences.h"
#include "IO/ByteStream.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "support/DsFixture.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

class DsText : public DsFixture {};

// Takes a text the writers made and frees it.
std::string Take(char* text) {
  std::string out = text ? text : "";
  MemoryManager::Free(text);
  return out;
}

// The hex text of what write puts into a stream.
std::string Hex(const std::function<void(ByteStream*)>& write) {
  ByteStream s;
  ByteStream_Init(&s, 0);
  write(&s);
  std::string out = Take(ByteStream_ToHex(&s));
  ByteStream_Free(&s);
  return out;
}

TEST_F(DsText, ListsWriteTheirExactBytesAndReadBackExactly) {
  CDS_List list;
  EXPECT_EQ(Take(list.WriteToString()), "2F01000000000000");
  list.Add(RValue(1.0));
  list.Add(RValue("abc"));
  std::string text = Take(list.WriteToString());
  EXPECT_EQ(text, "2F0100000200000000000000000000000000F03F0100000003000000616263");
  CDS_List other;
  for (int i = 0; i < 5; ++i)
    other.Add(RValue(i));
  ASSERT_TRUE(other.ReadFromString(text.c_str(), false));
  EXPECT_EQ(other.Size(), 2);
  EXPECT_EQ(other.m_capacity, 2);
  EXPECT_STREQ(other.GetItem(1)->str->text, "abc");
  // Lower case reads alike; reading stops at the first pair that is not hexadecimal.
  std::string lower = text;
  for (char& c : lower)
    c = char(std::tolower(c));
  ASSERT_TRUE(other.ReadFromString((lower + "zz00").c_str(), false));
  EXPECT_EQ(other.Size(), 2);
}

TEST_F(DsText, KindsWithoutAFormReadBackUndefined) {
  CDS_List list;
  RValue s;
  Struct_CreateValue(&s);
  list.Add(s);
  list.Add(Int32(-7));
  list.Add(RValue(int64_t(1) << 40));
  list.Add(Undefined());
  std::string text = Take(list.WriteToString());
  CDS_List back;
  ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
  ASSERT_EQ(back.Size(), 4);
  EXPECT_EQ(back.GetItem(0)->Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(back.GetItem(1)->v32, -7);
  EXPECT_EQ(back.GetItem(2)->v64, int64_t(1) << 40);
  EXPECT_EQ(back.GetItem(3)->Kind(), uint32_t(VALUE_UNDEFINED));

  // Version 1 gives payloads to reals, strings and arrays only: a struct, method or
  // accessor kind would name no object, so it reads as undefined; a bool keeps its kind.
  std::string v1 = Hex([](ByteStream* b) {
    ByteStream_WriteInt32(b, 301);
    ByteStream_WriteInt32(b, 3);
    for (int32_t kind : {6, 11, 13})
      ByteStream_WriteInt32(b, kind);
  });
  ASSERT_TRUE(back.ReadFromString(v1.c_str(), false));
  EXPECT_EQ(back.GetItem(0)->Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(back.GetItem(1)->Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(back.GetItem(2)->Kind(), uint32_t(VALUE_BOOL));
}

TEST_F(DsText, OlderVersionsReadArraysAsRows) {
  // One value: an array in the version-2 layout with one row of two reals.
  auto text = [](int32_t header) {
    return Hex([header](ByteStream* b) {
      ByteStream_WriteInt32(b, header);
      ByteStream_WriteInt32(b, 1);
      ByteStream_WriteInt32(b, VALUE_ARRAY);
      ByteStream_WriteInt32(b, 1);
      ByteStream_WriteInt32(b, 2);
      for (double d : {5.0, 6.0}) {
        ByteStream_WriteInt32(b, VALUE_REAL);
        ByteStream_WriteDouble(b, d);
      }
    });
  };
  CDS_List list;
  ASSERT_TRUE(list.ReadFromString(text(302).c_str(), false));
  ValueArray* flat = list.GetItem(0)->arr;
  ASSERT_EQ(flat->length, 2);
  EXPECT_EQ(flat->items[1].real, 6.0);
  ASSERT_TRUE(list.ReadFromString(text(301).c_str(), false));
  ValueArray* rows = list.GetItem(0)->arr;
  ASSERT_EQ(rows->length, 1);
  ASSERT_EQ(rows->items[0].Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(rows->items[0].arr->items[0].real, 5.0);
  // The legacy layout: kind, double and string for every value.
  std::string legacy = Hex([](ByteStream* b) {
    ByteStream_WriteInt32(b, 303);
    ByteStream_WriteInt32(b, 2);
    ByteStream_WriteInt32(b, VALUE_REAL);
    ByteStream_WriteDouble(b, 2.5);
    ByteStream_WriteString(b, nullptr);
    ByteStream_WriteInt32(b, VALUE_STRING);
    ByteStream_WriteDouble(b, 0);
    ByteStream_WriteString(b, "old");
  });
  ASSERT_TRUE(list.ReadFromString(legacy.c_str(), true));
  EXPECT_EQ(list.GetItem(0)->real, 2.5);
  EXPECT_STREQ(list.GetItem(1)->str->text, "old");
}

TEST_F(DsText, EveryKindRoundTrips) {
  CDS_Queue queue;
  for (int i = 0; i < 5; ++i)
    queue.Enqueue(RValue(i));
  RValue out;
  queue.Dequeue(&out);
  queue.Dequeue(&out);
  CDS_Queue queueBack;
  ASSERT_TRUE(queueBack.ReadFromString(Take(queue.WriteToString()).c_str(), false));
  EXPECT_EQ(queueBack.m_head, 2);
  EXPECT_EQ(queueBack.m_tail, 5);
  EXPECT_EQ(queueBack.m_capacity, 16);
  EXPECT_EQ(queueBack.Head()->real, 2.0);

  CDS_Priority priority;
  priority.Add(RValue("low"), RValue(1.0));
  priority.Add(RValue("high"), RValue(9.0));
  CDS_Priority priorityBack;
  ASSERT_TRUE(priorityBack.ReadFromString(Take(priority.WriteToString()).c_str(), false));
  EXPECT_STREQ(priorityBack.FindMax()->str->text, "high");

  CDS_Stack stack;
  stack.Push(RValue(1.0));
  stack.Push(RValue("top"));
  std::string stackText = Take(stack.WriteToString());
  EXPECT_EQ(stackText.substr(0, 8), "67000000");
  CDS_Stack stackBack;
  ASSERT_TRUE(stackBack.ReadFromString(stackText.c_str(), false));
  EXPECT_STREQ(stackBack.Top()->str->text, "top");

  CDS_Grid grid(2, 3);
  Value_AssignReal(grid.Cell(1, 0), 4);
  Value_SetString(grid.Cell(0, 2), "c");
  CDS_Grid gridBack(1, 1);
  ASSERT_TRUE(gridBack.ReadFromString(Take(grid.WriteToString()).c_str(), false));
  EXPECT_EQ(gridBack.width, 2);
  EXPECT_EQ(gridBack.height, 3);
  EXPECT_EQ(gridBack.Cell(1, 0)->real, 4.0);
  EXPECT_STREQ(gridBack.Cell(0, 2)->str->text, "c");

  CDS_Map map;
  RValue arrayValue;
  Value_MakeArray(&arrayValue);
  RValue three(3.0), zero(0.0), listKey("list");
  Array_SetElement(&arrayValue, &three, 0);
  map.Add(&listKey, &arrayValue);
  CDS_Map mapBack;
  ASSERT_TRUE(mapBack.ReadFromString(Take(map.WriteToString()).c_str()));
  RValue key("list");
  ASSERT_TRUE(mapBack.Exists(&key));
  EXPECT_EQ(mapBack.Find(&key)->value.arr->items[0].real, 3.0);
  EXPECT_NE(mapBack.m_proxy, nullptr);

  // An array holding itself is written as far as the depth limit allows.
  Array_SetElement(&arrayValue, &arrayValue, 1);
  CDS_List cyclic;
  cyclic.Add(arrayValue);
  EXPECT_FALSE(Take(cyclic.WriteToString()).empty());
  Array_SetElement(&arrayValue, &zero, 1);
}

TEST_F(DsText, LegacyColonMapTextKeepsRepeatedKeys) {
  // '1': string key, real value; '3': both strings. "6B" is "k", 3FF0... is 1.0.
  CDS_Map map;
  ASSERT_TRUE(map.ReadFromString("1:6B:3FF0000000000000,1:6B:4000000000000000,3:6A:6869"));
  EXPECT_EQ(map.Size(), 3);
  RValue k("k"), j("j");
  EXPECT_EQ(map.Find(&k)->value.real, 1.0);
  EXPECT_STREQ(map.Find(&j)->value.str->text, "hi");
}

TEST_F(DsText, RefusedTextsLeaveTheStructureAsItWas) {
  CDS_List list;
  list.Add(RValue(1.0));
  auto listText = [](const std::function<void(ByteStream*)>& body) {
    return Hex([&](ByteStream* b) {
      ByteStream_WriteInt32(b, 303);
      body(b);
    });
  };
  const std::string kRefused[] = {
      Hex([](ByteStream* b) { ByteStream_WriteInt32(b, 999); }),
      listText([](ByteStream* b) { ByteStream_WriteInt32(b, 1000000); }),
      listText([](ByteStream* b) { ByteStream_WriteInt32(b, -1); }),
      listText([](ByteStream* b) {
        ByteStream_WriteInt32(b, 1);
        ByteStream_WriteInt32(b, VALUE_STRING);
        ByteStream_WriteInt32(b, 0x7FFFFFFF);
      }),
      listText([](ByteStream* b) {
        ByteStream_WriteInt32(b, 1);
        ByteStream_WriteInt32(b, VALUE_ARRAY);
        ByteStream_WriteInt32(b, 0x10000000);
      }),
      listText([](ByteStream* b) {
        ByteStream_WriteInt32(b, 1);
        for (int i = 0; i < 200; ++i) {
          ByteStream_WriteInt32(b, VALUE_ARRAY);
          ByteStream_WriteInt32(b, 1);
        }
      }),
      "",
  };
  for (const std::string& text : kRefused) {
    EXPECT_FALSE(list.ReadFromString(text.c_str(), false)) << text;
    ASSERT_EQ(list.Size(), 1);
    EXPECT_EQ(list.GetItem(0)->real, 1.0);
  }
  // A queue's head and tail must lie in order within its capacity.
  CDS_Queue queue;
  queue.Enqueue(RValue(1.0));
  for (auto [tail, head, capacity] : {std::tuple{1, 2, 4}, {5, 0, 4}, {0, -1, 4}, {2, 0, 1 << 30}}) {
    std::string text = Hex([&](ByteStream* b) {
      for (int32_t field : {203, tail, head, capacity})
        ByteStream_WriteInt32(b, field);
    });
    EXPECT_FALSE(queue.ReadFromString(text.c_str(), false));
    EXPECT_EQ(queue.Size(), 1);
  }
  // A grid bigger than its bytes; a map whose header is wrong has been emptied.
  CDS_Grid grid(1, 1);
  std::string bigGrid = Hex([](ByteStream* b) {
    for (int32_t field : {603, 40000, 40000})
      ByteStream_WriteInt32(b, field);
  });
  EXPECT_FALSE(grid.ReadFromString(bigGrid.c_str(), false));
  EXPECT_EQ(grid.width, 1);
  CDS_Map map;
  RValue key("k");
  map.Add(&key, &key);
  EXPECT_FALSE(map.ReadFromString("E7030000"));
  EXPECT_EQ(map.Size(), 0);
}

} // namespace
