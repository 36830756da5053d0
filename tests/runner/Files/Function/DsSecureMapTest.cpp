// Secure maps in a temporary save area and in buffers: a map with a nested list comes
// back equal as a new map, the list still marked; data whose header is not this
// machine's, short or cut data loads as index -1; a buffer save advances the position
// by the header and the Base64 text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Function/Function_Init.h"
#include "Platform/MemoryManager.h"
#include "Support/Base64.h"
#include "Support/DsSupport.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"

namespace {

using testplaces::TempPlaces;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Str;

double Real(const RValue& v) { return Value_GetReal(&v); }

std::string Text(const RValue& v) { return Value_CStringOrEmpty(&v); }

class DsSecureMap : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
    Function_Init();
  }
  void TearDown() override { places.reset(); }

  static RValue SampleMap() {
    RValue map = CallBuiltin("ds_map_create", {});
    RValue list = CallBuiltin("ds_list_create", {});
    CallBuiltin("ds_list_add", {list, Num(1), Str("two")});
    CallBuiltin("ds_map_add", {map, Str("name"), Str("ann")});
    CallBuiltin("ds_map_add", {map, Str("score"), Num(12.5)});
    CallBuiltin("ds_map_add_list", {map, Str("items"), list});
    return map;
  }
  static void ExpectSample(const RValue& loaded, const RValue& saved) {
    ASSERT_EQ(Value_RefType(&loaded), REFTYPE_DS_MAP);
    ASSERT_GE(Value_RefIndex(&loaded), 0);
    EXPECT_NE(Value_RefIndex(&loaded), Value_RefIndex(&saved));
    EXPECT_EQ(Real(CallBuiltin("ds_map_size", {loaded})), 3.0);
    EXPECT_EQ(Text(CallBuiltin("ds_map_find_value", {loaded, Str("name")})), "ann");
    EXPECT_EQ(Real(CallBuiltin("ds_map_find_value", {loaded, Str("score")})), 12.5);
    EXPECT_EQ(Real(CallBuiltin("ds_map_is_list", {loaded, Str("items")})), 1.0);
    RValue list = CallBuiltin("ds_map_find_value", {loaded, Str("items")});
    EXPECT_EQ(Real(CallBuiltin("ds_list_size", {list})), 2.0);
    EXPECT_EQ(Text(CallBuiltin("ds_list_find_value", {list, Num(1)})), "two");
  }
  static std::string Header() {
    char* header = DsSecure_MakeHeader();
    std::string text = header;
    MemoryManager::Free(header);
    return text;
  }
  static int32_t Index(const RValue& v) { return Value_RefIndex(&v); }
  std::string Saved(const char* name) const { return places->saveArea + name; }

  std::unique_ptr<TempPlaces> places;
};

TEST_F(DsSecureMap, AFileRoundTripGivesAnEqualNewMap) {
  RValue map = SampleMap();
  EXPECT_EQ(Real(CallBuiltin("ds_map_secure_save", {map, Str("saves/secure.dat")})), 0.0);
  std::string data = TempPlaces::Read(Saved("saves/secure.dat"));
  EXPECT_EQ(data.substr(0, 80), Header());
  ExpectSample(CallBuiltin("ds_map_secure_load", {Str("saves/secure.dat")}), map);
}

TEST_F(DsSecureMap, AnEmptyMapIsTheHeaderAndAnEncodedEmptyObject) {
  RValue map = CallBuiltin("ds_map_create", {});
  CallBuiltin("ds_map_secure_save", {map, Str("empty.dat")});
  std::string data = TempPlaces::Read(Saved("empty.dat"));
  ASSERT_GT(data.size(), 80u);
  std::vector<uint8_t> decoded(data.size(), 0);
  int64_t n = Base64_Decode(data.c_str() + 80, decoded.data(), int64_t(decoded.size()), false);
  ASSERT_GT(n, 0);
  EXPECT_EQ(decoded[size_t(n - 1)], 0); // the text's zero byte travels too
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.data())), "{ }");
  EXPECT_EQ(data.size(), 80u + 4 * ((3 + 1 + 2) / 3));
  RValue loaded = CallBuiltin("ds_map_secure_load", {Str("empty.dat")});
  ASSERT_GE(Index(loaded), 0);
  EXPECT_EQ(Real(CallBuiltin("ds_map_size", {loaded})), 0.0);
}

TEST_F(DsSecureMap, ForeignShortOrCutDataLoadsAsMinusOne) {
  CallBuiltin("ds_map_secure_save", {SampleMap(), Str("good.dat")});
  std::string good = TempPlaces::Read(Saved("good.dat"));
  std::string foreign = good;
  foreign[17] = foreign[17] == 'a' ? 'b' : 'a';
  TempPlaces::Write(Saved("foreign.dat"), foreign);
  TempPlaces::Write(Saved("short.dat"), good.substr(0, 79));
  TempPlaces::Write(Saved("cut.dat"), good.substr(0, 80 + (good.size() - 80) / 2));
  for (const char* name : {"foreign.dat", "short.dat", "cut.dat", "missing.dat"}) {
    RValue loaded = CallBuiltin("ds_map_secure_load", {Str(name)});
    EXPECT_EQ(Value_RefType(&loaded), REFTYPE_DS_MAP) << name;
    EXPECT_EQ(Index(loaded), -1) << name;
  }
}

TEST_F(DsSecureMap, ABufferRoundTripAdvancesByTheData) {
  RValue map = SampleMap();
  RValue buffer = CallBuiltin("buffer_create", {Num(4096), Num(0), Num(1)}); // larger, zero-filled
  EXPECT_EQ(Real(CallBuiltin("ds_map_secure_save_buffer", {map, buffer})), 0.0);
  CallBuiltin("ds_map_secure_save", {map, Str("same.dat")});
  size_t written = TempPlaces::Read(Saved("same.dat")).size();
  EXPECT_EQ(Real(CallBuiltin("buffer_tell", {buffer})), double(written));
  CallBuiltin("buffer_seek", {buffer, Num(0), Num(0)});
  ExpectSample(CallBuiltin("ds_map_secure_load_buffer", {buffer}), map);

  RValue grow = CallBuiltin("buffer_create", {Num(1), Num(1), Num(1)});
  CallBuiltin("ds_map_secure_save_buffer", {map, grow});
  CallBuiltin("buffer_seek", {grow, Num(0), Num(0)});
  ExpectSample(CallBuiltin("ds_map_secure_load_buffer", {grow}), map);

  EXPECT_EQ(CallBuiltinError("ds_map_secure_save_buffer", {map, Num(20)}), "Illegal Buffer Index 20");
  EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load_buffer", {Num(20)})), -1);
}

} // namespace
