// Asynchronous buffer saves and loads through their built-ins over a temporary save
// area and bundle: ranges copied when asked, groups as folders with one event, the
// loads' hold on their buffers, the group's errors (a refused group is closed and lets
// its buffers go) and the group options, "temprloc" confined to our own folders.
#include "Buffer/BufferAsync.h"

#include <memory>
#include <string>

#include "IO/FilePlaces.h"
#include "../IO/AsyncBuiltinFixture.h"

RIL_EVENT(obj_buffer_async, Other, 72) { asynctest::Record(self, 72); }

namespace {

using namespace asynctest;
using testplaces::TempPlaces;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Str;

class BufferAsync : public AsyncBuiltinFixture {
protected:
  void SetUp() override { SetUpWith("obj_buffer_async", 72); }
  static std::string Bytes(const RValue& buffer) {
    std::string out;
    int32_t used = int32_t(CallBuiltin("buffer_get_used_size", {buffer}).real);
    for (int32_t i = 0; i < used; ++i) {
      RValue byte = CallBuiltin("buffer_peek", {buffer, Num(i), Num(1)});
      out += char(Value_GetReal(&byte));
    }
    return out;
  }
  std::string Save(const std::string& name) const { return TempPlaces::Read(Saved(name)); }
};

TEST_F(BufferAsync, ASaveWritesTheRangeAsItWasIntoTheDefaultFolder) {
  struct Case {
    const char* name;
    double offset, size;
    const char* written;
  };
  const Case cases[] = {{"all.bin", 0, -1, "hello"},   {"mid.bin", 1, 2, "el"},   {"tail.bin", 3, 99, "lo"},
                        {"neg.bin", -4, 2, "he"},      {"past.bin", 9, -1, ""}};
  RValue buffer = NewBuffer("hello");
  for (const Case& c : cases) {
    Deliveries().clear();
    double id = CallBuiltin("buffer_save_async", {buffer, Str(c.name), Num(c.offset), Num(c.size)}).real;
    ASSERT_GE(id, 0.0) << c.name;
    CallBuiltin("buffer_poke", {buffer, Num(0), Num(1), Num('J')}); // after the request: not saved
    std::vector<Delivery> events = AwaitEvents(1);
    CallBuiltin("buffer_poke", {buffer, Num(0), Num(1), Num('h')});
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, 72);
    EXPECT_EQ(events[0]["id"], std::to_string(int(id)));
    EXPECT_EQ(events[0]["status"], "1");
    EXPECT_EQ(events[0]["error"], "0");
    EXPECT_EQ(Save(std::string("default/") + c.name), c.written) << c.name;
  }
}

TEST_F(BufferAsync, AGroupSavesIntoItsFolderWithOneEvent) {
  RValue a = NewBuffer("first"), b = NewBuffer("second");
  CallBuiltin("buffer_async_group_begin", {Str("profile")});
  EXPECT_EQ(CallBuiltin("buffer_save_async", {a, Str("a.sav"), Num(0), Num(-1)}).real, -1.0);
  EXPECT_EQ(CallBuiltin("buffer_save_async", {b, Str("b.sav"), Num(0), Num(-1)}).real, -1.0);
  for (int i = 0; i < 2; ++i)
    AsyncEvents_Perform();
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_FALSE(TempPlaces::Exists(places->saveArea + "profile/a.sav"));
  double id = CallBuiltin("buffer_async_group_end", {}).real;
  ASSERT_GE(id, 0.0);
  std::vector<Delivery> events = AwaitEvents(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], std::to_string(int(id)));
  EXPECT_EQ(events[0]["status"], "1");
  EXPECT_EQ(Save("profile/a.sav"), "first");
  EXPECT_EQ(Save("profile/b.sav"), "second");
  EXPECT_FALSE(BufferAsync_GroupOpen());
}

TEST_F(BufferAsync, GroupMisuseIsReported) {
  RValue buffer = NewBuffer("x");
  EXPECT_EQ(CallBuiltinError("buffer_async_group_begin", {Str("a b")}),
            "Group name should not contain whitespace or slash characters.");
  EXPECT_EQ(CallBuiltinError("buffer_async_group_begin", {Str("a/b")}),
            "Group name should not contain whitespace or slash characters.");
  EXPECT_EQ(CallBuiltinError("buffer_async_group_end", {}), "no matching buffer_group_begin");
  CallBuiltin("buffer_async_group_begin", {Str("g")});
  EXPECT_EQ(CallBuiltinError("buffer_async_group_end", {}), "no content in group to save");
  EXPECT_EQ(CallBuiltinError("buffer_async_group_begin", {Str("h")}), "only one buffer group at a time");
  CallBuiltin("buffer_save_async", {buffer, Str("s.bin"), Num(0), Num(-1)});
  EXPECT_EQ(CallBuiltinError("buffer_load_async", {buffer, Str("s.bin"), Num(0), Num(-1)}),
            "mixing async save and loads in the same group");
  EXPECT_EQ(CallBuiltinError("buffer_save_async", {Num(30), Str("s.bin"), Num(0), Num(-1)}),
            "Illegal Buffer Index 30");
  EXPECT_GE(CallBuiltin("buffer_async_group_end", {}).real, 0.0);
  EXPECT_EQ(AwaitEvents(1).size(), 1u);
}

TEST_F(BufferAsync, ALoadHoldsItsBufferUntilItsEvent) {
  TempPlaces::Write(places->saveArea + "default/in.bin", "DATA");
  TempPlaces::Write(places->bundle + "shipped.bin", "SHIP");
  RValue buffer = NewBuffer("0123456789");
  double id = CallBuiltin("buffer_load_async", {buffer, Str("in.bin"), Num(2), Num(-1)}).real;
  ASSERT_GE(id, 0.0);
  EXPECT_EQ(CallBuiltinError("buffer_delete", {buffer}), "Cannot delete buffer, it's in use by 1 others");
  std::vector<Delivery> events = AwaitEvents(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], std::to_string(int(id)));
  EXPECT_EQ(events[0]["status"], "1");
  EXPECT_EQ(Bytes(buffer), "01DATA6789");
  EXPECT_NE(Console().find("LOAD: numFiles 1, numBundleFiles 0\n"), std::string::npos);

  Deliveries().clear();
  CallBuiltin("buffer_load_async", {buffer, Str("shipped.bin"), Num(0), Num(2)}); // from the bundle
  CallBuiltin("buffer_load_async", {buffer, Str("nowhere.bin"), Num(0), Num(-1)});
  events = AwaitEvents(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["status"], "1");
  EXPECT_EQ(events[1]["status"], "0");
  EXPECT_EQ(Bytes(buffer), "SHDATA6789");
  EXPECT_EQ(CallBuiltinError("buffer_delete", {buffer}), "");
}

TEST_F(BufferAsync, ARefusedMixedGroupLetsItsBuffersGo) {
  TempPlaces::Write(places->bundle + "shipped.bin", "SHIP");
  TempPlaces::Write(places->saveArea + "mix/saved.bin", "SAVE");
  RValue a = NewBuffer(""), b = NewBuffer("");
  CallBuiltin("buffer_async_group_begin", {Str("mix")});
  CallBuiltin("buffer_load_async", {a, Str("shipped.bin"), Num(0), Num(-1)});
  CallBuiltin("buffer_load_async", {b, Str("saved.bin"), Num(0), Num(-1)});
  EXPECT_EQ(CallBuiltinError("buffer_async_group_end", {}),
            "Do not mix buffer loads from bundle and savedata in one group.");
  EXPECT_NE(Console().find("LOAD: checking file shipped.bin\n"), std::string::npos);
  EXPECT_NE(Console().find("LOAD: numFiles 2, numBundleFiles 1\n"), std::string::npos);
  EXPECT_FALSE(BufferAsync_GroupOpen());
  EXPECT_EQ(CallBuiltinError("buffer_delete", {a}), "");
  EXPECT_EQ(CallBuiltinError("buffer_delete", {b}), "");
  EXPECT_EQ(CallBuiltinError("buffer_async_group_begin", {Str("next")}), "");
  EXPECT_TRUE(AwaitEvents(0).empty());
}

TEST_F(BufferAsync, GroupOptions) {
  EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Str("subtitle"), Str("Saving")}).real, 1.0);
  EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Str("showdialog"), Num(1)}).real, 1.0);
  EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Str("saveslotsize"), Num(4096)}).real, 0.0);
  EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Str("nonsense"), Num(1)}).real, 0.0);
  EXPECT_NE(Console().find("unknown option nonsense passed to F_BUFFER_Async_Group_Option\n"), std::string::npos);
}

TEST_F(BufferAsync, TemprlocAcceptsOnlyFoldersOfOurOwn) {
  Directory_Create((places->saveArea + "slots").c_str());
  TempDirectory_Create();
  ASSERT_NE(TempDirectory_Get(), nullptr);
  std::string temp = std::string(TempDirectory_Get()) + "work";
  Directory_Create(temp.c_str());
  EXPECT_EQ(CallBuiltinError("buffer_async_group_option", {Str("temprloc"), Str("slots")}), "");
  EXPECT_EQ(CallBuiltinError("buffer_async_group_option", {Str("temprloc"), Str(temp.c_str())}), "");
  EXPECT_TRUE(PathList_MatchesPrefix(PathListKind::Save, (temp + "/x").c_str()));
  const std::string refused[] = {"/etc", places->Root() + "/bundle", "/", "", temp + "/../../.."};
  for (const std::string& path : refused)
    EXPECT_NE(CallBuiltinError("buffer_async_group_option", {Str("temprloc"), Str(path.c_str())}), "") << path;
  EXPECT_FALSE(PathList_MatchesPrefix(PathListKind::Save, "/etc/passwd"));
  EXPECT_FALSE(PathList_MatchesPrefix(PathListKind::Save, (places->Root() + "/bundle/x").c_str()));
}

} // namespace
