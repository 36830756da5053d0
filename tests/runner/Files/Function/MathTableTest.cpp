// The "Math.." family's table: its names come in the family's fixed order right after
// the game family, with their registered counts, the four aliases share one function,
// and a method value made for one of them has the registered count as its length.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Function.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Runtime/Runtime.h"

namespace {

struct Row {
  const char* name;
  int32_t argc;
};

// The family's 180 names in registration order.
const Row kOrder[] = {
    {"is_bool", 1},
    {"is_real", 1},
    {"is_numeric", 1},
    {"is_string", 1},
    {"is_array", 1},
    {"is_undefined", 1},
    {"is_int32", 1},
    {"is_int64", 1},
    {"is_ptr", 1},
    {"is_struct", 1},
    {"is_callable", 1},
    {"is_handle", 1},
    {"method", 2},
    {"method_get_index", 1},
    {"method_get_self", 1},
    {"method_call", -1},
    {"is_method", 1},
    {"is_nan", 1},
    {"is_infinity", 1},
    {"typeof", 1},
    {"instanceof", 1},
    {"is_instanceof", 2},
    {"array_length", 1},
    {"array_length_1d", 1},
    {"array_length_2d", 2},
    {"array_height_2d", 1},
    {"@@array_get@@", 2},
    {"array_get", 2},
    {"array_set", 3},
    {"array_set_pre", 3},
    {"array_set_post", 3},
    {"@@array_get_2D@@", 2},
    {"array_set_2D", 3},
    {"array_set_2D_pre", 3},
    {"array_set_2D_post", 3},
    {"array_equals", 2},
    {"array_create", -1},
    {"array_copy", 5},
    {"array_resize", 2},
    {"array_push", -1},
    {"array_pop", 1},
    {"array_shift", 1},
    {"array_insert", -1},
    {"array_delete", 3},
    {"array_sort", 2},
    {"array_shuffle", -1},
    {"array_shuffle_ext", -1},
    {"array_first", 1},
    {"array_last", 1},
    {"array_create_ext", 2},
    {"array_find_index", -1},
    {"array_get_index", -1},
    {"array_contains", -1},
    {"array_contains_ext", -1},
    {"array_any", -1},
    {"array_all", -1},
    {"array_foreach", -1},
    {"array_reduce", -1},
    {"array_filter", -1},
    {"array_filter_ext", -1},
    {"array_map", -1},
    {"array_map_ext", -1},
    {"array_copy_while", -1},
    {"array_unique", -1},
    {"array_unique_ext", -1},
    {"array_reverse", -1},
    {"array_reverse_ext", -1},
    {"array_concat", -1},
    {"array_union", -1},
    {"array_intersection", -1},
    {"@@array_set_owner@@", 1},
    {"random", 1},
    {"random_range", 2},
    {"irandom", 1},
    {"irandom_range", 2},
    {"random_set_seed", 1},
    {"random_get_seed", 0},
    {"randomize", 0},
    {"randomise", 0},
    {"abs", 1},
    {"round", 1},
    {"floor", 1},
    {"ceil", 1},
    {"sign", 1},
    {"frac", 1},
    {"sqrt", 1},
    {"sqr", 1},
    {"exp", 1},
    {"ln", 1},
    {"log2", 1},
    {"log10", 1},
    {"sin", 1},
    {"cos", 1},
    {"tan", 1},
    {"arcsin", 1},
    {"arccos", 1},
    {"arctan", 1},
    {"arctan2", 2},
    {"dsin", 1},
    {"dcos", 1},
    {"dtan", 1},
    {"darcsin", 1},
    {"darccos", 1},
    {"darctan", 1},
    {"darctan2", 2},
    {"degtorad", 1},
    {"radtodeg", 1},
    {"power", 2},
    {"logn", 2},
    {"min", -1},
    {"max", -1},
    {"mean", -1},
    {"median", -1},
    {"choose", -1},
    {"clamp", 3},
    {"lerp", 3},
    {"real", 1},
    {"bool", 1},
    {"string", -1},
    {"@@string@@", -1},
    {"int64", 1},
    {"ptr", 1},
    {"handle_parse", 1},
    {"string_format", 3},
    {"chr", 1},
    {"ansi_char", 1},
    {"ord", 1},
    {"string_length", 1},
    {"string_pos", 2},
    {"string_pos_ext", 3},
    {"string_last_pos", 2},
    {"string_last_pos_ext", 3},
    {"string_copy", 3},
    {"string_char_at", 2},
    {"string_ord_at", 2},
    {"string_byte_length", 1},
    {"string_byte_at", 2},
    {"string_set_byte_at", 3},
    {"string_delete", 3},
    {"string_insert", 3},
    {"string_lower", 1},
    {"string_upper", 1},
    {"string_repeat", 2},
    {"string_letters", 1},
    {"string_digits", 1},
    {"string_lettersdigits", 1},
    {"string_replace", 3},
    {"string_replace_all", 3},
    {"string_count", 2},
    {"string_hash_to_newline", 1},
    {"string_ext", 2},
    {"string_trim_start", 1},
    {"string_trim_end", 1},
    {"string_trim", 1},
    {"string_starts_with", 2},
    {"string_ends_with", 2},
    {"string_split", -1},
    {"string_split_ext", -1},
    {"string_join", -1},
    {"string_join_ext", -1},
    {"string_concat", -1},
    {"string_concat_ext", -1},
    {"string_foreach", -1},
    {"point_distance", 4},
    {"point_direction", 4},
    {"lengthdir_x", 2},
    {"lengthdir_y", 2},
    {"point_distance_3d", 6},
    {"dot_product", 4},
    {"dot_product_normalised", 4},
    {"dot_product_normalized", 4},
    {"dot_product_3d", 6},
    {"dot_product_3d_normalised", 6},
    {"dot_product_3d_normalized", 6},
    {"math_set_epsilon", 1},
    {"math_get_epsilon", 0},
    {"angle_difference", 1},
    {"weak_ref_create", 1},
    {"weak_ref_alive", 1},
    {"weak_ref_any_alive", -1},
};

class MathTable : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    Function_Init();
  }
  void TearDown() override { Runtime_Reset(); }
};

} // namespace

// Every name of the list that is registered sits in list order with its count, the
// family's first name follows the game family at once, and nothing else is
// registered between the family's first and last names.
TEST_F(MathTable, RegisteredInTheFamilyOrder) {
  static_assert(sizeof kOrder / sizeof kOrder[0] == 180);
  int32_t first = -1, previous = -1, registered = 0;
  for (const Row& row : kOrder) {
    int32_t id = -1;
    if (!Function_Find(row.name, &id)) continue;
    ++registered;
    EXPECT_GT(id, previous) << row.name;
    previous = id;
    if (first < 0) first = id;
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = -2;
    ASSERT_TRUE(Function_GetBuiltinInfo(id, &name, &fn, &argc));
    EXPECT_EQ(argc, row.argc) << row.name;
  }
  ASSERT_EQ(std::string(Function_GetEntry(first)->name), "is_bool");
  EXPECT_EQ(previous - first + 1, registered) << "a name outside the family sits inside it";
  ASSERT_GT(first, 0);
  const char* before = Function_GetEntry(first - 1)->name;
  for (const Row& row : kOrder)
    EXPECT_STRNE(row.name, before);
}

TEST_F(MathTable, AliasesShareOneFunction) {
  const char* pairs[][2] = {{"array_length", "array_length_1d"},
                            {"randomize", "randomise"},
                            {"dot_product_normalised", "dot_product_normalized"},
                            {"dot_product_3d_normalised", "dot_product_3d_normalized"}};
  for (auto& pair : pairs) {
    int32_t a = -1, b = -1;
    bool hasA = Function_Find(pair[0], &a), hasB = Function_Find(pair[1], &b);
    EXPECT_EQ(hasA, hasB) << pair[0];
    if (hasA && hasB) {
      EXPECT_EQ(Function_GetEntry(a)->fn, Function_GetEntry(b)->fn) << pair[0];
    }
  }
}

TEST_F(MathTable, MethodValueLengthIsTheRegisteredCount) {
  for (const char* name : {"@@array_get_2D@@", "array_height_2d", "array_copy", "angle_difference"}) {
    int32_t id = -1;
    if (!Function_Find(name, &id)) continue;
    RValue method;
    ASSERT_TRUE(Method_FromFunctionId(id, &method)) << name;
    const RValue* length = method.obj->FindVarByName("length");
    ASSERT_NE(length, nullptr) << name;
    EXPECT_EQ(length->real, double(Function_GetEntry(id)->argc)) << name;
  }
}
