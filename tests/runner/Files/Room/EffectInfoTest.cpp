// Effect definitions: the FEDS chunk as the data-file writer lays it out, JSON parameter
// forms and their bounds, malformed entries, and typed values as script values.
#include "Room/EffectInfo.h"

#include <gtest/gtest.h>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Room/EffectsManager.h"
#include "datawriter/EffectWriter.h"
#include "support/BuiltinFixture.h"

namespace {

using testvalues::ConsoleLines;

class EffectInfoTest : public testvalues::BuiltinFixture {
protected:
  // Loads a FEDS chunk of the effects (spoil may damage the file first).
  bool Load(const std::vector<DataWriter::EffectDef>& effects,
            void (*spoil)(std::vector<uint8_t>&, uint32_t) = nullptr) {
    DataWriter::FormWriter file;
    DataWriter::BuildFEDS(file, effects);
    m_image = file.Build();
    auto at = file.Find("FEDS");
    if (spoil) spoil(m_image, at->offset);
    return EffectInfos_Load(GameDataChunk{m_image.data(), uint32_t(m_image.size()), at->offset, at->length, "FEDS"});
  }
  std::vector<uint8_t> m_image;
};

constexpr const char kWave[] = R"({"name": "fx_wave", "displayname": "Wave", "type": "filter",
  "parameters": [
    {"name": "g_Colour", "type": "float", "elements": 4, "defaults": [1, 0, 0, 1]},
    {"name": "g_Speed", "type": "float", "elements": 1, "default": 0.5, "convertValueToTimeModulated": 2,
     "min": 0, "max": 4},
    {"name": "g_Steps", "type": "int", "elements": 1, "arraysize": 3, "defaults": [1, 2, 3, 4]},
    {"name": "g_On", "type": "bool", "elements": 1, "default": true, "min": 1},
    {"name": "g_Noise", "type": "sampler", "elements": 1, "default": "spr_missing", "options": "repeat|filter"},
    "not an object",
    {"name": "g_Huge", "type": "float", "elements": 65536, "arraysize": 65536},
    {"name": "g_Odd", "type": "vec9", "elements": 2}
  ]})";

TEST_F(EffectInfoTest, FedsRecordsBecomeInfosWithTypedParameters) {
  ASSERT_TRUE(Load({{"fx_wave", kWave}, {"fx_kindless", R"({"name": "fx_kindless"})"},
                    {"fx_script", R"({"type": "effect", "scriptname": "scr_fx"})"}}));
  EffectInfo* info = g_EffectsManager.GetEffectInfo("fx_wave");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->displayName, "Wave");
  EXPECT_EQ(info->kind, kEffectKindFilter);
  EXPECT_STREQ(info->shaderOrScript, "fx_wave_shader");
  ASSERT_EQ(info->paramCount, 6) << "two malformed entries skipped";
  EXPECT_EQ(std::count(ConsoleLines().begin(), ConsoleLines().end(), "Malformed parameter in filter/effect fx_wave\n"),
            2);

  const EffectParameter* p = info->params;
  EXPECT_EQ(p[0].ValueCount(), 4);
  EXPECT_EQ(static_cast<float*>(p[0].defaults)[3], 1.0f);
  EXPECT_EQ(p[1].period, 2.0f);
  EXPECT_EQ(static_cast<float*>(p[1].defaults)[0], 0.5f);
  EXPECT_EQ(static_cast<float*>(p[1].maximum)[0], 4.0f);
  const int32_t* steps = static_cast<int32_t*>(p[2].defaults);
  EXPECT_EQ(p[2].ValueCount(), 3);
  EXPECT_EQ(steps[2], 3) << "the fourth default lies past the buffer";
  EXPECT_EQ(static_cast<uint8_t*>(p[3].defaults)[0], 1);
  EXPECT_EQ(static_cast<uint8_t*>(p[3].minimum)[0], 0) << "bool limits are not converted";
  EXPECT_STREQ(static_cast<char**>(p[4].defaults)[0], "spr_missing");
  EXPECT_EQ(p[4].repeat, 1);
  EXPECT_EQ(p[4].filter, 1);
  EXPECT_EQ(p[5].type, kEffectParamOther);
  EXPECT_EQ(p[5].defaults, nullptr);

  EffectInfo* kindless = g_EffectsManager.GetEffectInfo("fx_kindless");
  EXPECT_EQ(kindless->kind, kEffectKindNone);
  EXPECT_EQ(g_EffectsManager.CreateEffect("fx_kindless"), nullptr);
  EffectInfo* script = g_EffectsManager.GetEffectInfo("fx_script");
  EXPECT_EQ(script->kind, kEffectKindScript);
  EXPECT_STREQ(script->shaderOrScript, "scr_fx");
  EXPECT_STREQ(script->name, "fx_script") << "the record's name when the text has none";
}

TEST_F(EffectInfoTest, BadDefinitionsAndBadOffsetsAreReported) {
  // An unparsable definition is shown and leaves an info of no kind; the load goes on.
  ASSERT_TRUE(Load({{"fx_broken", "{not json"}, {"fx_fine", R"({"type": "filter"})"}}));
  EXPECT_EQ(g_EffectsManager.GetEffectInfo("fx_broken")->kind, kEffectKindNone);
  EXPECT_EQ(g_EffectsManager.GetEffectInfo("fx_fine")->kind, kEffectKindFilter);
  bool shown = false;
  for (const std::string& line : ConsoleLines())
    shown |= line.find("fx_broken") != std::string::npos && line.find("JSON parse error") != std::string::npos;
  EXPECT_TRUE(shown);

  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&, uint32_t);
  } cases[] = {
      {"count past the chunk", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 4] = 0xFF; }},
      {"record outside the file", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 11] = 0x7F; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool loaded = true;
    try {
      loaded = Load({{"fx_a", "{}"}}, c.spoil);
    } catch (const KXRILException& e) {
      loaded = false;
      EXPECT_NE(std::string(e.Message()).find("FEDS chunk"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(loaded);
  }
}

TEST_F(EffectInfoTest, RawValuesBecomeOneValueOrAnArray) {
  const float colour[4] = {1, 0, 0, 1};
  const float half = 0.5f;
  const uint8_t flags[2] = {0, 7};
  char missing[] = "spr_missing";
  char* sprites[1] = {missing};
  RValue v;
  EffectValues_ToValue(kEffectParamFloat, 4, colour, &v);
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  ASSERT_EQ(v.arr->length, 4);
  EXPECT_EQ(v.arr->items[0].Kind(), VALUE_REAL);
  EXPECT_EQ(v.arr->items[3].real, 1.0);
  EffectValues_ToValue(kEffectParamFloat, 1, &half, &v);
  EXPECT_EQ(v.Kind(), VALUE_REAL);
  EXPECT_EQ(v.real, 0.5);
  EffectValues_ToValue(kEffectParamBool, 2, flags, &v);
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  EXPECT_EQ(v.arr->items[0].Kind(), VALUE_INT32);
  EXPECT_EQ(v.arr->items[1].v32, 1);
  EffectValues_ToValue(kEffectParamSampler, 1, sprites, &v);
  EXPECT_EQ(v.Kind(), VALUE_INT32);
  EXPECT_EQ(v.v32, -1);
}

} // namespace
