// The nine-slice definition's script properties: the tile-mode array and its repairs,
// element writes, index errors, and which changes dirty the drawing cache.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Debug/Console.h"
#include "Object/ObjectBase.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "support/TestValues.h"

namespace {

std::vector<std::string> g_lines;

class NineSlicePropertiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    g_lines.clear();
    Console_SetHook([](const char* text) { g_lines.push_back(text); });
  }
  void TearDown() override { Runtime_Reset(); }

  static RValue Modes(std::vector<double> modes) {
    RValue a;
    Value_MakeArray(&a);
    for (size_t i = 0; i < modes.size(); ++i) {
      RValue v;
      Value_InitReal(&v, modes[i]);
      Array_SetElement(&a, &v, int32_t(i));
    }
    return a;
  }
  std::vector<int32_t> Stored() const { return std::vector<int32_t>(m_nine.m_tileModes, m_nine.m_tileModes + 5); }
  std::string Error(const std::function<void()>& f) { return testvalues::ErrorOf(f); }

  CNineSliceData m_nine;
};

TEST_F(NineSlicePropertiesTest, TileModeArrayIsRepairedAndSizeChecked) {
  RValue out;
  ASSERT_TRUE(m_nine.GetProperty("tilemode", ARRAY_INDEX_WHOLE, &out));
  ASSERT_EQ(out.Kind(), VALUE_ARRAY);
  ASSERT_EQ(out.arr->length, 5);
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(out.arr->items[i].real, 0.0);

  m_nine.m_mesh.dirty = false;
  RValue modes = Modes({1, 2, 7, 0, 4});
  m_nine.SetProperty("tilemode", &modes, ARRAY_INDEX_WHOLE);
  EXPECT_EQ(Stored(), (std::vector<int32_t>{1, 2, 0, 0, 4}));
  EXPECT_EQ(g_lines, (std::vector<std::string>{
                         "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n"}));
  EXPECT_TRUE(m_nine.m_mesh.dirty);

  RValue four = Modes({3, 3, 3, 3});
  EXPECT_EQ(Error([&] { m_nine.SetProperty("tilemode", &four, ARRAY_INDEX_WHOLE); }),
            "Array passed to tilemode property is too small - should have 5 elements");
  EXPECT_EQ(Stored(), (std::vector<int32_t>{1, 2, 0, 0, 4}));

  // An element write stores any integer.
  RValue nine;
  Value_InitReal(&nine, 9);
  m_nine.SetProperty("tilemode", &nine, 2);
  EXPECT_EQ(m_nine.m_tileModes[2], 9);
  for (int32_t bad : {5, -1})
    EXPECT_EQ(Error([&] { m_nine.GetProperty("tilemode", bad, &out); }),
              "trying to access index " + std::to_string(bad) + " from an array with 5 elements");
}

TEST_F(NineSlicePropertiesTest, PlainPropertiesRefuseIndicesAndEnabledLeavesTheMeshClean) {
  RValue out, value;
  EXPECT_EQ(Error([&] { m_nine.GetProperty("left", 0, &out); }), "trying to index a property which is not an array");
  Value_InitReal(&value, 12.7);
  m_nine.m_mesh.dirty = false;
  m_nine.SetProperty("enabled", &value, ARRAY_INDEX_WHOLE);
  EXPECT_TRUE(m_nine.m_enabled);
  EXPECT_FALSE(m_nine.m_mesh.dirty);
  m_nine.SetProperty("right", &value, ARRAY_INDEX_WHOLE);
  EXPECT_EQ(m_nine.m_right, 12);
  EXPECT_TRUE(m_nine.m_mesh.dirty);
  ASSERT_TRUE(m_nine.GetProperty("right", ARRAY_INDEX_WHOLE, &out));
  EXPECT_EQ(out.real, 12.0);
  EXPECT_FALSE(m_nine.GetProperty("middle", ARRAY_INDEX_WHOLE, &out));
}

} // namespace
