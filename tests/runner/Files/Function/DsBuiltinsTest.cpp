// The "DS.." family through the built-in table: handles and their checks, the list,
// map, stack, queue, priority and grid built-ins, the run-time checks switch and the
// direct entry points of the game's native code.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Init.h"
#include "Runtime/Runtime.h"
#include "Support/ValueCompare.h"
#include "support/CallBuiltin.h"
#include "support/DsFixture.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

class DsBuiltins : public DsFixture {
protected:
  void SetUp() override {
    DsFixture::SetUp();
    Function_Init();
  }
  static RValue Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)); }
  static std::string Error(const char* name, std::vector<RValue> args) {
    return CallBuiltinError(name, std::move(args));
  }
  // The text a warning shows, "" when none (warnings are raised as errors meanwhile).
  static std::string Warning(const char* name, std::vector<RValue> args) {
    Error_SetWarningsAreErrors(true);
    std::string text = Error(name, std::move(args));
    Error_SetWarningsAreErrors(false);
    return text;
  }
};

TEST_F(DsBuiltins, RegistersTheFamilyInOrder) {
  int32_t first = -1, last = -1, mp = -1;
  ASSERT_TRUE(Function_Find("ds_set_precision", &first));
  ASSERT_TRUE(Function_Find("ds_grid_to_mp_grid", &last));
  ASSERT_TRUE(Function_Find("mp_grid_to_ds_grid", &mp));
  EXPECT_EQ(last - first, 136);
  EXPECT_LT(mp, first);
  int32_t secure = -1, read = -1;
  ASSERT_TRUE(Function_Find("ds_map_secure_save", &secure));
  ASSERT_TRUE(Function_Find("ds_map_read", &read));
  EXPECT_EQ(secure, read + 1);
}

TEST_F(DsBuiltins, HandlesNameSlotsWithoutGenerations) {
  RValue a = Call("ds_list_create", {});
  EXPECT_EQ(Value_RefType(&a), REFTYPE_DS_LIST);
  Call("ds_list_destroy", {a});
  Call("ds_list_destroy", {a}); // a free slot: nothing
  RValue b = Call("ds_list_create", {});
  EXPECT_EQ(b.v64, a.v64);
  EXPECT_TRUE(Call("ds_exists", {a, RValue(2)}).real);
  EXPECT_FALSE(Call("ds_exists", {a, RValue(1)}).real); // a list handle is no map
  EXPECT_FALSE(Call("ds_exists", {Undefined(), RValue(1)}).real);
  EXPECT_FALSE(Call("ds_exists", {a, RValue(7)}).real);
  EXPECT_TRUE(Call("ds_exists", {RValue(Value_RefIndex(&a)), RValue(2)}).real);

  RValue m = Call("ds_map_create", {});
  Call("ds_map_destroy", {m});
  EXPECT_EQ(Warning("ds_map_destroy", {m}),
            "ds_map_destroy::Attempting to destroy a dsmap that is already null at index " +
                std::to_string(Value_RefIndex(&m)) + "\n");
  RValue s = Call("ds_stack_create", {});
  Call("ds_stack_destroy", {s});
  EXPECT_EQ(Error("ds_stack_destroy", {s}), "ds_stack_destroy argument 1 invalid reference to (ds_stack) - requested " +
                                                std::to_string(Value_RefIndex(&s)) + " max is 1");
  RValue map = Call("ds_map_create", {});
  EXPECT_EQ(Error("ds_list_size", {map}), "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");
  EXPECT_EQ(Call("ds_list_size", {RValue(Value_RefIndex(&b))}).real, 0.0);

  // The seventeenth structure grows the table to 32 entries.
  for (int i = 0; i < 16; ++i)
    Call("ds_queue_create", {});
  EXPECT_EQ(g_DsQueueTable.length, 16);
  Call("ds_queue_create", {});
  EXPECT_EQ(g_DsQueueTable.length, 32);

  EXPECT_EQ(Call("ds_grid_create", {RValue(0), RValue(5)}).Kind(), uint32_t(VALUE_REF));
  EXPECT_EQ(Error("ds_grid_create", {RValue(-1), RValue(5)}), "ds_grid_create :: invalid ds_grid size (-1, 5)");
  Call("ds_set_precision", {RValue(-0.5)});
  EXPECT_EQ(Ds_Precision, 0.5);
}

TEST_F(DsBuiltins, ListBuiltins) {
  RValue l = Call("ds_list_create", {});
  Call("ds_list_add", {l});
  Call("ds_list_add", {l, RValue(1), RValue(2), RValue(3)});
  EXPECT_EQ(Call("ds_list_size", {l}).real, 3.0);
  EXPECT_EQ(Call("ds_list_find_index", {l, RValue(3)}).real, 2.0);
  EXPECT_EQ(Warning("ds_list_set", {l, RValue(-1), RValue(0)}),
            "LIST " + std::to_string(Value_RefIndex(&l)) + " index is negative (-1)\n");
  EXPECT_EQ(Call("ds_list_set_pre", {l, RValue(0), RValue(9)}).real, 9.0);
  EXPECT_EQ(Call("ds_list_set_post", {l, RValue(0), RValue(10)}).real, 9.0);
  EXPECT_EQ(Call("ds_list_set_post", {l, RValue(5), RValue(1)}).real, 0.0); // past the end
  EXPECT_EQ(Call("ds_list_size", {l}).real, 6.0);
  EXPECT_EQ(Error("ds_list_set_pre", {l, RValue(-2), RValue(1)}), "DS_LIST index is negative (-2)\n");

  Call("ds_list_mark_as_list", {l, RValue(0)});
  RValue marked = Call("ds_list_mark_as_map", {l, RValue(0)});
  EXPECT_EQ(marked.kind, uint32_t(VALUE_REAL)); // copied out without marks
  EXPECT_TRUE(Call("ds_list_is_list", {l, RValue(0)}).real);
  EXPECT_TRUE(Call("ds_list_is_map", {l, RValue(0)}).real);
  EXPECT_EQ(Call("ds_list_find_value", {l, RValue(0)}).kind, uint32_t(VALUE_REAL));
  EXPECT_EQ(Call("ds_list_mark_as_list", {l, RValue(10)}).real, -1.0);
  EXPECT_TRUE(Call("ds_list_is_list", {l, RValue(10)}).IsUndefined());
  Call("ds_list_set", {l, RValue(0), RValue(10)}); // a plain value again, marks and all

  RValue text = Call("ds_list_write", {l});
  RValue back = Call("ds_list_create", {});
  Call("ds_list_read", {back, text});
  EXPECT_EQ(Call("ds_list_size", {back}).real, 6.0);
  Call("ds_list_sort", {back, RValue(false)});
  EXPECT_EQ(Call("ds_list_find_value", {back, RValue(0)}).real, 10.0);
}

TEST_F(DsBuiltins, MapBuiltins) {
  RValue m = Call("ds_map_create", {});
  EXPECT_EQ(Call("ds_map_add", {m, RValue("a"), RValue(1)}).real, 1.0);
  EXPECT_EQ(Call("ds_map_add", {m, RValue("a"), RValue(2)}).real, 0.0);
  EXPECT_EQ(Call("ds_map_find_value", {m, RValue("a")}).real, 1.0);
  EXPECT_EQ(Call("ds_map_replace", {m, RValue("b"), RValue(1)}).real, 0.0);
  EXPECT_EQ(Call("ds_map_replace", {m, RValue("b"), RValue(2)}).real, 1.0);
  EXPECT_EQ(Call("ds_map_set_post", {m, RValue("c"), RValue(5)}).real, 5.0);
  EXPECT_EQ(Call("ds_map_set_post", {m, RValue("c"), RValue(6)}).real, 5.0);
  EXPECT_EQ(Call("ds_map_set_pre", {m, RValue("c"), RValue(7)}).real, 7.0);
  EXPECT_EQ(Error("ds_map_replace_map", {m, RValue("x"), m}), "Unable to use same map for replace");
  EXPECT_EQ(Error("ds_map_replace_list", {m, RValue("x"), RValue(40)}), "Invalid list index for value");
  EXPECT_EQ(Call("ds_map_exists", {m, RValue("x")}).real, 0.0);

  RValue l = Call("ds_list_create", {});
  Call("ds_map_add_list", {m, RValue("l"), l});
  EXPECT_TRUE(Call("ds_map_is_list", {m, RValue("l")}).real);
  EXPECT_FALSE(Call("ds_map_is_map", {m, RValue("l")}).real);
  EXPECT_EQ(Call("ds_map_find_value", {m, RValue("l")}).v64, l.v64);
  EXPECT_TRUE(Call("ds_map_is_list", {m, RValue("none")}).IsUndefined());

  // Three keys appended after 7 and 8, in the map's order.
  RValue keys = Call("ds_map_keys_to_array", {m});
  ASSERT_EQ(keys.Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(keys.arr->length, 4);
  RValue given;
  Value_MakeArray(&given);
  RValue seven(7), eight(8);
  Array_SetElement(&given, &seven, 0);
  Array_SetElement(&given, &eight, 1);
  RValue values = Call("ds_map_values_to_array", {m, given});
  ASSERT_EQ(values.arr, given.arr);
  EXPECT_EQ(values.arr->length, 6);
  EXPECT_EQ(values.arr->items[1].real, 8.0);
  EXPECT_EQ(Error("ds_map_keys_to_array", {m, RValue(5)}), "expected array got number\n");
  RValue first = Call("ds_map_find_first", {m});
  EXPECT_EQ(first.Kind(), uint32_t(VALUE_STRING));
  EXPECT_TRUE(Call("ds_map_find_previous", {m, first}).IsUndefined());

  // The owned list goes with the map; so does a map that owns itself.
  Call("ds_map_destroy", {m});
  EXPECT_FALSE(Call("ds_exists", {l, RValue(2)}).real);
  RValue self = Call("ds_map_create", {RValue(0)});
  Call("ds_map_add_map", {self, RValue("me"), self});
  EXPECT_TRUE(Call("ds_map_is_map", {self, RValue("me")}).real);
  Call("ds_map_destroy", {self});
  EXPECT_FALSE(Call("ds_exists", {self, RValue(1)}).real);
}

TEST_F(DsBuiltins, StackQueueAndPriorityBuiltins) {
  RValue s = Call("ds_stack_create", {});
  Call("ds_stack_push", {s, RValue(1), RValue(2), RValue(3)});
  EXPECT_EQ(Call("ds_stack_pop", {s}).real, 3.0);
  EXPECT_EQ(Call("ds_stack_top", {s}).real, 2.0);
  Call("ds_stack_clear", {s});
  EXPECT_TRUE(Call("ds_stack_pop", {s}).IsUndefined());
  EXPECT_EQ(Call("ds_stack_empty", {s}).real, 1.0);

  RValue q = Call("ds_queue_create", {});
  Call("ds_queue_enqueue", {q, RValue("a"), RValue("b")});
  EXPECT_STREQ(Call("ds_queue_head", {q}).str->text, "a");
  EXPECT_STREQ(Call("ds_queue_tail", {q}).str->text, "b");
  EXPECT_STREQ(Call("ds_queue_dequeue", {q}).str->text, "a");
  RValue copy = Call("ds_queue_create", {});
  Call("ds_queue_copy", {copy, q});
  EXPECT_EQ(Call("ds_queue_size", {copy}).real, 1.0);

  RValue p = Call("ds_priority_create", {});
  EXPECT_EQ(Call("ds_priority_delete_min", {p}).real, 0.0);
  EXPECT_TRUE(Call("ds_priority_find_max", {p}).IsUndefined());
  Call("ds_priority_add", {p, RValue("first"), RValue(5)});
  Call("ds_priority_add", {p, RValue("second"), RValue(5)});
  EXPECT_STREQ(Call("ds_priority_find_max", {p}).str->text, "first");
  Call("ds_priority_change_priority", {p, RValue("second"), RValue(1)});
  EXPECT_EQ(Call("ds_priority_find_priority", {p, RValue("second")}).real, 1.0);
  EXPECT_STREQ(Call("ds_priority_delete_min", {p}).str->text, "second");
  RValue text = Call("ds_priority_write", {p});
  RValue back = Call("ds_priority_create", {});
  Call("ds_priority_read", {back, text});
  EXPECT_EQ(Call("ds_priority_size", {back}).real, 1.0);
}

TEST_F(DsBuiltins, GridBuiltinsAndTheChecksSwitch) {
  RValue g = Call("ds_grid_create", {RValue(4), RValue(3)});
  std::string index = std::to_string(Value_RefIndex(&g));
  Call("ds_grid_set", {g, RValue(3), RValue(2), RValue("v")});
  EXPECT_STREQ(Call("ds_grid_get", {g, RValue(3), RValue(2)}).str->text, "v");
  EXPECT_EQ(Call("ds_grid_set_pre", {g, RValue(1), RValue(1), RValue(7)}).real, 7.0);
  EXPECT_EQ(Call("ds_grid_set_post", {g, RValue(1), RValue(1), RValue(8)}).real, 7.0);
  EXPECT_TRUE(Call("ds_grid_set_post", {g, RValue(9), RValue(1), RValue(8)}).IsUndefined());
  EXPECT_EQ(Warning("ds_grid_get", {g, RValue(-1), RValue(0)}),
            "Grid " + index + ", index out of bounds reading [-1,0] - size is [4,3]\n");
  EXPECT_EQ(Warning("ds_grid_set", {g, RValue(0), RValue(3), RValue(5)}),
            "Grid " + index + ", index out of bounds writing [0,3] - size is [4,3]\n");
  Call("ds_grid_set_disk", {g, RValue(1.5), RValue(1.5), RValue(1), RValue(2)});
  EXPECT_EQ(Call("ds_grid_get_disk_sum", {g, RValue(1.5), RValue(1.5), RValue(1)}).real, 8.0);
  EXPECT_EQ(Call("ds_grid_value_x", {g, RValue(0), RValue(0), RValue(3), RValue(2), RValue(2)}).real, 1.0);

  // Checks off: out-of-bounds reads give undefined silently, writes write nothing.
  Runtime_SetChecks(false);
  EXPECT_EQ(Warning("ds_grid_get", {g, RValue(99), RValue(99)}), "");
  EXPECT_TRUE(Call("ds_grid_get", {g, RValue(99), RValue(99)}).IsUndefined());
  EXPECT_EQ(Warning("ds_grid_set", {g, RValue(-1), RValue(0), RValue(1)}), "");
  RValue out;
  EXPECT_TRUE(DsGrid_Get(&out, 99, 0, 0)->IsUndefined());
  DsGrid_Set(99, 0, 0, &out);
  RValue nine(9);
  DsGrid_Set(Value_RefIndex(&g), 0, 0, &nine);
  EXPECT_EQ(DsGrid_Get(&out, Value_RefIndex(&g), 0, 0)->real, 9.0);
  Runtime_SetChecks(true);
  EXPECT_NE(Warning("ds_grid_get", {g, RValue(99), RValue(99)}), "");
  EXPECT_EQ(ErrorOf([&] { DsGrid_Get(&out, 99, 0, 0); }), "Data structure with index does not exist.");

  // A grid resized to negative sides has no cells; shuffling it does nothing.
  Call("ds_grid_resize", {g, RValue(-3), RValue(-2)});
  EXPECT_EQ(Call("ds_grid_width", {g}).real, -3.0);
  Call("ds_grid_shuffle", {g});
  Call("ds_grid_sort", {g, RValue(-1), RValue(true)});
  EXPECT_EQ(Call("ds_grid_get_sum", {g, RValue(0), RValue(0), RValue(5), RValue(5)}).real, 0.0);
}

TEST_F(DsBuiltins, DirectEntryPoints) {
  RValue s;
  DsStack_Create(&s);
  RValue one(1), two(2);
  RValue* values[] = {&s, &one, &two};
  DsStack_Push(3, values);
  EXPECT_EQ(Call("ds_stack_top", {s}).real, 2.0);

  int32_t m = DsMap_CreateFromPairs(0);
  RValue key("k");
  EXPECT_TRUE(DsMap_Add(m, &key, &one));
  EXPECT_FALSE(DsMap_Add(m, &key, &two));
  EXPECT_EQ(ErrorOf([&] { DsMap_Add(m + 5, &key, &one); }),
            "Data structure with index " + std::to_string(m + 5) + ", does not exist");
  EXPECT_TRUE(DsMap_AddString(m, "s", "text"));
  EXPECT_TRUE(DsMap_AddInt64(m, "i", 5));
  EXPECT_FALSE(DsMap_AddReal(m + 5, "r", 1));
  int32_t l = DsList_Create();
  EXPECT_TRUE(DsMap_AddList(m, "l", l));
  int32_t nested = DsMap_CreateFromPairs(0);
  DsList_AddMap(l, nested);
  EXPECT_NE(DsList_Get(l)->GetItem(0)->kind & DsMarkMap, 0u);
  DsMap_Clear(m); // the list goes, and with it the nested map
  EXPECT_EQ(DsMap_Get(nested), nullptr);
  EXPECT_EQ(g_DsListTable.At(l), nullptr);
}

} // namespace
