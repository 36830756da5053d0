// The "Math.." numeric built-ins called by name as scripts call them: the edge cases
// of each formula, the reports, the kinds that max/min/choose give back, seeded
// repeats, the seed lock, and the native functions giving the built-ins' results bit
// for bit.
#include "Support/MathFunctions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/MergeSort.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Base/Random.h"
#include "Networking/Rollback.h"
#include "Runtime/Runtime.h"
#include "Support/ValueCompare.h"
#include "support/CallBuiltin.h"

namespace {

using namespace testvalues;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class MathBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    Function_Init();
  }
  void TearDown() override { Runtime_Reset(); }
};

std::vector<RValue> Reals(std::initializer_list<double> values) {
  std::vector<RValue> args;
  for (double v : values)
    args.emplace_back(v);
  return args;
}

double Real(const char* name, std::initializer_list<double> values) {
  RValue r = CallBuiltin(name, Reals(values));
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
  return r.real;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

} // namespace

TEST_F(MathBuiltins, Formulas) {
  struct Case {
    const char* name;
    std::initializer_list<double> args;
    double want;
  };
  const double pi = 3.141592653589793;
  const Case cases[] = {
      {"round", {2.5}, 2},
      {"round", {3.5}, 4},
      {"round", {-2.5}, -2},
      {"round", {kInf}, kInf},
      {"round", {kNaN}, kNaN},
      {"round", {1e300}, 1e300},
      {"sign", {kNaN}, -1},
      {"sign", {-0.0}, 0},
      {"sign", {-3}, -1},
      {"sign", {0.1}, 1},
      {"abs", {-0.0}, 0},
      {"frac", {-1.25}, -0.25},
      {"frac", {kInf}, 0},
      {"floor", {-1.5}, -2},
      {"ceil", {-1.5}, -1},
      {"sqr", {-3}, 9},
      {"sqrt", {-0.000001}, 0},
      {"sqrt", {9}, 3},
      {"log2", {8}, std::log(8.0) / std::log(2.0)},
      {"logn", {2, 8}, std::log(8.0) / std::log(2.0)},
      {"power", {2, 10}, 1024},
      {"arctan2", {1, 0}, pi / 2},
      {"arccos", {1.000005}, 0},
      {"darccos", {-1.000005}, 180},
      {"arcsin", {1}, std::asin(1.0)},
      {"dsin", {90}, std::sin(90 * pi / 180)},
      {"darctan2", {1, 1}, std::atan2(1.0, 1.0) * 180 / pi},
      {"degtorad", {180}, 180 * pi / 180},
      {"radtodeg", {pi}, pi * 180 / pi},
      {"clamp", {5, 10, 1}, 1},
      {"clamp", {kNaN, 0, 1}, kNaN},
      {"clamp", {-5, 0, 1}, 0},
      {"lerp", {10, 20, 0.25}, 12.5},
      {"angle_difference", {190, 10}, -180},
      {"angle_difference", {10, 350}, 20},
      {"point_direction", {0, 0, 0, 0}, 0},
      {"point_direction", {0, 0, 0, 5}, 270},
      {"point_direction", {0, 0, 0, -5}, 90},
      {"point_direction", {0, 0, -1, 0}, 180},
      {"point_direction", {0, 0, 3, 0}, 0},
      {"lengthdir_x", {10, 90}, 0},
      {"lengthdir_y", {10, 90}, -10},
      {"lengthdir_x", {10, 0}, 10},
      {"lengthdir_x", {kInf, 0}, kInf},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
      {"dot_product", {1, 2, 3, 4}, 11},
      {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"dot_product_normalized", {2, 0, 0, 3}, 0},
      {"dot_product_3d_normalised", {0, 0, 2, 0, 0, 5}, 1},
      {"mean", {1, 2, 6}, 3},
      {"mean", {}, 0},
      {"median", {1, 2, 3, 4}, 3},
      {"median", {5, 1, 3}, 3},
      {"median", {}, 0},
      {"irandom", {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(&c - cases));
    double got = Real(c.name, c.args);
    EXPECT_TRUE(SameBits(got, c.want) || got == c.want) << got << " want " << c.want;
  }
}

TEST_F(MathBuiltins, DomainErrors) {
  struct Case {
    const char* name;
    std::initializer_list<double> args;
    const char* error;
  };
  const Case cases[] = {
      {"arccos", {1.1}, "Error in function arccos()."},
      {"darccos", {kNaN}, "Error in function arccos()."},
      {"arcsin", {-1.1}, "Error in function arcsin()."},
      {"darcsin", {2}, "Error in function arcsin()."},
      {"sqrt", {-1}, "Cannot apply sqrt to negative number."},
      {"sqrt", {kNaN}, "Cannot apply sqrt to NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallBuiltinError(c.name, Reals(c.args)), c.error);
  }
  EXPECT_EQ(CallBuiltinError("max", {RValue(1.0), Undefined()}),
            "max argument 2 incorrect type (undefined) expecting a Number (KXGR)");
}

TEST_F(MathBuiltins, MaxMinAndChooseGiveTheWinnerInItsOwnKind) {
  RValue r = CallBuiltin("max", {RValue(3.0), RValue("7"), RValue(5.0)});
  ASSERT_EQ(r.Kind(), uint32_t(VALUE_STRING));
  EXPECT_STREQ(r.str->text, "7");
  r = CallBuiltin("max", {RValue(2.0), RValue("2")});
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(r.real, 2);
  r = CallBuiltin("min", {RValue(kNaN), RValue(-1.0)});
  EXPECT_TRUE(std::isnan(r.real)) << "a NaN first argument is never replaced";
  r = CallBuiltin("min", {RValue(int64_t(4)), RValue(-1.0), Int32(-1)});
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(r.real, -1);
  for (const char* name : {"max", "min", "choose"}) {
    r = CallBuiltin(name, {});
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
    EXPECT_EQ(r.real, 0) << name;
  }
  Random_SetSeed(5);
  bool seen[3] = {};
  for (int i = 0; i < 60; ++i) {
    r = CallBuiltin("choose", {RValue("a"), RValue("b"), RValue("c")});
    ASSERT_EQ(r.Kind(), uint32_t(VALUE_STRING));
    seen[r.str->text[0] - 'a'] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(MathBuiltins, SeededRunsRepeatDrawForDraw) {
  auto run = [](double seed) {
    CallBuiltin("random_set_seed", {RValue(seed)});
    std::vector<double> out;
    for (int i = 0; i < 5; ++i) {
      out.push_back(Real("random", {10}));
      out.push_back(Real("random_range", {5, -5}));
      out.push_back(Real("irandom", {-3}));
      out.push_back(Real("irandom_range", {5, 2}));
      out.push_back(CallBuiltin("choose", Reals({1, 2, 3})).real);
    }
    return out;
  };
  std::vector<double> first = run(1234);
  EXPECT_EQ(Real("random_get_seed", {}), 1234);
  EXPECT_EQ(run(1234), first);
  EXPECT_NE(run(4321), first);
  for (size_t i = 0; i < first.size(); i += 5) {
    EXPECT_TRUE(first[i] >= 0 && first[i] < 10);
    EXPECT_TRUE(first[i + 1] >= -5 && first[i + 1] < 5);
    EXPECT_TRUE(first[i + 2] >= -3 && first[i + 2] <= 0 && first[i + 2] == std::trunc(first[i + 2]));
    EXPECT_TRUE(first[i + 3] >= 2 && first[i + 3] <= 5);
  }
  // One argument seeds narrow; any other count wide.
  CallBuiltin("random_set_seed", {RValue(7.0)});
  EXPECT_EQ(g_RandomState.state[0], (7u * 214013u + 2531011u) >> 16);
  CallBuiltin("random_set_seed", {RValue(7.0), RValue(0.0)});
  EXPECT_EQ(g_RandomState.state[0], (7u * 214013u + 2531011u) & 0x7FFFFFFFu);
  EXPECT_EQ(Real("random_get_seed", {}), 7);
  // A negative seed keeps its 32-bit pattern and is read back unsigned.
  CallBuiltin("random_set_seed", {RValue(-1.0)});
  EXPECT_EQ(Real("random_get_seed", {}), 4294967295.0);

  double seed = Real("randomize", {});
  EXPECT_EQ(Real("random_get_seed", {}), seed);
  seed = Real("randomise", {});
  EXPECT_EQ(Real("random_get_seed", {}), seed);
}

TEST_F(MathBuiltins, SeedLockRefusesSeeding) {
  CallBuiltin("random_set_seed", {RValue(5.0)});
  g_RandomSeedLocked = true;
  EXPECT_EQ(CallBuiltinError("random_set_seed", {RValue(9.0)}), "The random number seed is set to be read-only");
  EXPECT_EQ(CallBuiltinError("randomize", {}), "The random number seed is set to be read-only");
  EXPECT_EQ(Real("random_get_seed", {}), 5);
  Runtime_Reset(); // the lock is rollback state and goes with it
  EXPECT_FALSE(g_RandomSeedLocked);
}

TEST_F(MathBuiltins, EpsilonRows) {
  CallBuiltin("math_set_epsilon", {RValue(0.0)});
  EXPECT_EQ(Real("math_get_epsilon", {}), 0.00000000001);
  for (double ignored : {1.0, -0.1, kNaN}) {
    EXPECT_EQ(CallBuiltin("math_set_epsilon", {RValue(ignored)}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Real("math_get_epsilon", {}), 0.00000000001);
  }
  CallBuiltin("math_set_epsilon", {RValue(0.25)});
  EXPECT_EQ(Real("sqrt", {-0.2}), 0) << "sqrt and the inverse trigonometry read the epsilon";
  EXPECT_EQ(Real("arccos", {1.2}), 0);
}

// Native game code gets the built-ins' results exactly, single precision included.
TEST_F(MathBuiltins, NativeFunctionsMatchTheBuiltins) {
  const float values[] = {0, 1, -1, 0.5f, 90, 180, 270, 359.9f, -45, 1e6f, 12345.678f, 3.00004f};
  for (float a : values)
    for (float b : values) {
      SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
      EXPECT_TRUE(SameBits(double(Math_LengthdirX(a, b)), Real("lengthdir_x", {a, b})));
      EXPECT_TRUE(SameBits(double(Math_LengthdirY(a, b)), Real("lengthdir_y", {a, b})));
      EXPECT_TRUE(SameBits(double(Math_PointDirection(a, b, b, a)), Real("point_direction", {a, b, b, a})));
      EXPECT_TRUE(SameBits(Math_Clamp(a, b, 100), Real("clamp", {a, b, 100})));
      EXPECT_TRUE(SameBits(Math_DegToRad(a), Real("degtorad", {a})));
      EXPECT_TRUE(SameBits(Math_Sign(a - b), Real("sign", {double(a) - double(b)})));
    }
  // Snapping: only values just past an integer in magnitude.
  EXPECT_EQ(Math_LengthdirX(3.00004f, 0), 3.0f);
  EXPECT_EQ(Math_LengthdirX(-3.00004f, 0), -3.0f);
  EXPECT_EQ(Math_LengthdirX(2.99996f, 0), 2.99996f);

  for (uint32_t seed : {0u, 77u}) {
    RValue a(3.0), b("7"), c(5.0);
    RValue* args[] = {&a, &b, &c};
    Random_SetSeed(seed);
    double native[] = {Math_Random(4), Math_RandomRange(2, -2), Math_IRandom(6), Math_IRandomRange(-4, 9)};
    RValue chosen;
    Math_Choose(&chosen, 3, args);
    Random_SetSeed(seed);
    double builtin[] = {Real("random", {4}), Real("random_range", {2, -2}), Real("irandom", {6}),
                        Real("irandom_range", {-4, 9})};
    RValue chosenBuiltin = CallBuiltin("choose", {a, b, c});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(native[i], builtin[i]) << i;
    EXPECT_EQ(Value_Compare(&chosen, &chosenBuiltin, 0, false), 0);
    RValue best;
    Math_Max(&best, 3, args);
    ASSERT_EQ(best.Kind(), uint32_t(VALUE_STRING));
    EXPECT_STREQ(best.str->text, "7");
    Math_Min(&best, 0, args);
    EXPECT_EQ(best.real, 0);
    // The result may be one of the arguments.
    RValue own("5");
    RValue other(-1.0);
    RValue* mine[] = {&own, &other};
    Math_Max(&own, 2, mine);
    ASSERT_EQ(own.Kind(), uint32_t(VALUE_STRING));
    EXPECT_STREQ(own.str->text, "5");
    EXPECT_EQ(own.str->refCount, 1);
  }
  // The native bound is formed in double precision yet never leaves [0, n].
  for (int i = 0; i < 100; ++i) {
    EXPECT_GE(Math_IRandom(INT64_MAX), 0);
    EXPECT_LE(Math_IRandom(INT64_MIN), 0);
    double big = Math_IRandom((int64_t(1) << 62) + 600);
    EXPECT_LE(big, double((int64_t(1) << 62) + 600));
  }
}

// Comparators that are not strict weak orders (NaN) leave the sort in range.
TEST(MergeSort, StaysInRangeForAnyComparator) {
  std::vector<double> values{3, kNaN, 1, kNaN, -2, 8, kNaN, 0, 5, 2, 9, kNaN, -7, 4, 6, 1, 0.5};
  MergeSort(values.data(), values.size(), [](double a, double b) { return Math_CompareReals(a, b) < 0; });
  EXPECT_EQ(values.size(), 17u);
  int nans = 0;
  for (double v : values)
    nans += std::isnan(v);
  EXPECT_EQ(nans, 4);
  // A comparator that answers at random is as safe.
  std::vector<int> items(100);
  uint32_t state = 1;
  MergeSort(items.data(), items.size(), [&](int, int) { return ((state = state * 1103515245u + 12345u) >> 16) & 1; });
  std::vector<int> sorted{1, 3, 2, 2, 0};
  MergeSort(sorted.data(), sorted.size(), [](int a, int b) { return a < b; });
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 2, 3}));
}

// Built-in indexes follow the family's registration order, which game data relies on.
TEST_F(MathBuiltins, RegisteredInTheFamilyOrder) {
  const char* order[] = {"random", "random_range", "irandom", "irandom_range", "random_set_seed",
                         "random_get_seed", "randomize", "randomise", "abs", "round", "floor", "ceil", "sign",
                         "frac", "sqrt", "sqr", "exp", "ln", "log2", "log10", "sin", "cos", "tan", "arcsin",
                         "arccos", "arctan", "arctan2", "dsin", "dcos", "dtan", "darcsin", "darccos", "darctan",
                         "darctan2", "degtorad", "radtodeg", "power", "logn", "min", "max", "mean", "median",
                         "choose", "clamp", "lerp", "point_distance", "point_direction", "lengthdir_x",
                         "lengthdir_y", "point_distance_3d", "dot_product", "dot_product_normalised",
                         "dot_product_normalized", "dot_product_3d", "dot_product_3d_normalised",
                         "dot_product_3d_normalized", "math_set_epsilon", "math_get_epsilon", "angle_difference"};
  int32_t previous = -1;
  for (const char* name : order) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(name, &id)) << name;
    EXPECT_GT(id, previous) << name;
    previous = id;
  }
}
