// The zip built-ins over a temporary save area and bundle with a job manager: archives
// built by zip_save (read back with libzip) end with one event 72, also when a source
// is missing; each save lets its work buffers go; extraction skips entries that would
// leave the destination (and paths too long to hold), at once and in the background,
// where an archive with nothing to write still ends with its event.
#include "Function/Function_Zip.h"

#include <zip.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Buffer/BufferAsync.h"
#include "Buffer/BufferTable.h"
#include "IO/Unzip.h"
#include "../IO/AsyncBuiltinFixture.h"

RIL_EVENT(obj_zip_events, Other, 72) { asynctest::Record(self, 72); }

namespace {

using namespace asynctest;
using testplaces::TempPlaces;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Str;

using Files = std::vector<std::pair<std::string, std::string>>;

// An archive at path with the entries (a name ending in '/' is a folder).
void MakeZip(const std::string& path, const Files& files) {
  Directory_Create(Path_GetDirectory(path.c_str(), false).c_str());
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, content] : files) {
    if (!name.empty() && name.back() == '/') {
      zip_dir_add(archive, name.c_str(), 0);
      continue;
    }
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// Every file entry of the archive at path, in its order.
Files ReadZip(const std::string& path) {
  Files out;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
  if (!archive) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
    std::string content(size_t(stat.size), '\0');
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    zip_fread(file, content.data(), stat.size);
    zip_fclose(file);
    out.emplace_back(stat.name, content);
  }
  zip_close(archive);
  return out;
}

class ZipBuiltins : public AsyncBuiltinFixture {
protected:
  void SetUp() override { SetUpWith("obj_zip_events", 72); }
  static int32_t LiveBuffers() {
    int32_t highest, length;
    return Buffer_CountInUse(&highest, &length);
  }
};

TEST_F(ZipBuiltins, CreateChecksItsLevel) {
  RValue zip = CallBuiltin("zip_create", {Num(12)});
  ASSERT_EQ(zip.Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(zip.obj->m_kind, OBJECT_KIND_ZIPFILE);
  EXPECT_EQ(static_cast<KXZipFile*>(zip.obj)->m_level, 0);
  EXPECT_NE(Console().find("zip_create() - compression level must be between 0 and 9 but specified value was 12 - "
                           "reverting to default\n"),
            std::string::npos);
  RValue seven = CallBuiltin("zip_create", {Num(7)});
  EXPECT_EQ(static_cast<KXZipFile*>(seven.obj)->m_level, 7);
}

TEST_F(ZipBuiltins, ArgumentsAreChecked) {
  RValue zip = CallBuiltin("zip_create", {});
  struct Case {
    const char* builtin;
    std::vector<RValue> args;
    const char* error;
  };
  const Case cases[] = {
      {"zip_add_file", {zip, Str("a")}, "zip_add_file() - wrong number of arguments passed to function"},
      {"zip_add_file", {Num(1), Str("a"), Str("b")}, "zip_add_file() - first argument should be zip file object"},
      {"zip_add_file",
       {zip, Num(1), Str("b")},
       "zip_add_file() - second argument should be path to destination location in zip file"},
      {"zip_add_file", {zip, Str("a"), Num(2)}, "zip_add_file() - third argument should be path to source file"},
      {"zip_save", {zip}, "zip_save() - wrong number of arguments passed to function"},
      {"zip_save", {Num(3), Str("o.zip")}, "zip_save() - first argument should be zip file object"},
      {"zip_save", {zip, Num(3)}, "zip_save() - second argument should be output path"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CallBuiltinError(c.builtin, c.args), c.error) << c.error;
  CallBuiltin("buffer_async_group_begin", {Str("g")});
  EXPECT_EQ(CallBuiltinError("zip_save", {zip, Str("o.zip")}),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  EXPECT_EQ(CallBuiltinError("zip_unzip_async", {Str("a.zip"), Str("out")}),
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

TEST_F(ZipBuiltins, AZipWithoutEntriesSavesNothing) {
  RValue zip = CallBuiltin("zip_create", {});
  int32_t before = LiveBuffers();
  EXPECT_EQ(CallBuiltin("zip_save", {zip, Str("empty.zip")}).real, -1.0);
  EXPECT_TRUE(AwaitEvents(0).empty());
  EXPECT_EQ(LiveBuffers(), before);
  EXPECT_FALSE(static_cast<KXZipFile*>(zip.obj)->m_saving.load());
}

TEST_F(ZipBuiltins, SavesBuildAnArchiveWithOneEventAndLetTheirBuffersGo) {
  TempPlaces::Write(Saved("src/one.txt"), "first file");
  TempPlaces::Write(places->bundle + "two.bin", std::string("bin\0ary", 7));
  RValue zip = CallBuiltin("zip_create", {Num(5)});
  EXPECT_EQ(CallBuiltin("zip_add_file", {zip, Str("docs/one.txt"), Str("src/one.txt")}).real, 0.0);
  EXPECT_EQ(CallBuiltin("zip_add_file", {zip, Str("two.bin"), Str("two.bin"), Num(1)}).real, 0.0);
  int32_t before = LiveBuffers();
  for (int round = 0; round < 2; ++round) {
    Deliveries().clear();
    double id = CallBuiltin("zip_save", {zip, Str("out/archive.zip")}).real;
    ASSERT_GE(id, 0.0);
    EXPECT_EQ(CallBuiltinError("zip_add_file", {zip, Str("x"), Str("y")}),
              "zip_add_file() - can't add new file as specified zip file is currently being saved");
    EXPECT_EQ(CallBuiltinError("zip_save", {zip, Str("out/archive.zip")}),
              "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    std::vector<Delivery> events = AwaitEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], std::to_string(int(id)));
    EXPECT_EQ(events[0]["status"], "0");
    Files read = ReadZip(Saved("out/archive.zip"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], (std::pair<std::string, std::string>("docs/one.txt", "first file")));
    EXPECT_EQ(read[1], (std::pair<std::string, std::string>("two.bin", std::string("bin\0ary", 7))));
    // Only the two loaded sources stay, however many saves ran.
    EXPECT_EQ(LiveBuffers(), before + 2);
  }
  EXPECT_EQ(CallBuiltin("zip_add_file", {zip, Str("three"), Str("src/one.txt")}).real, 0.0);
}

TEST_F(ZipBuiltins, AnArchiveWrittenWhileAGroupIsOpenLeavesTheGroupAlone) {
  TempPlaces::Write(Saved("one.txt"), "one");
  RValue zip = CallBuiltin("zip_create", {});
  CallBuiltin("zip_add_file", {zip, Str("one.txt"), Str("one.txt")});
  double zipId = CallBuiltin("zip_save", {zip, Str("grouped.zip")}).real;
  RValue buffer = NewBuffer("kept");
  CallBuiltin("buffer_async_group_begin", {Str("slot")});
  CallBuiltin("buffer_save_async", {buffer, Str("kept.bin"), Num(0), Num(-1)});
  std::vector<Delivery> events = AwaitEvents(1); // the archive is written meanwhile
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], std::to_string(int(zipId)));
  EXPECT_EQ(ReadZip(Saved("grouped.zip")).size(), 1u);
  double groupId = CallBuiltin("buffer_async_group_end", {}).real;
  ASSERT_GE(groupId, 0.0);
  events = AwaitEvents(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["id"], std::to_string(int(groupId)));
  EXPECT_EQ(TempPlaces::Read(Saved("slot/kept.bin")), "kept");
}

TEST_F(ZipBuiltins, AMissingSourceEndsWithOneFailedEvent) {
  TempPlaces::Write(Saved("here.txt"), "here");
  RValue zip = CallBuiltin("zip_create", {});
  CallBuiltin("zip_add_file", {zip, Str("here.txt"), Str("here.txt")});
  CallBuiltin("zip_add_file", {zip, Str("gone.txt"), Str("gone.txt")});
  double id = CallBuiltin("zip_save", {zip, Str("bad.zip")}).real;
  std::vector<Delivery> events = AwaitEvents(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], std::to_string(int(id)));
  EXPECT_EQ(events[0]["status"], "-1");
  EXPECT_NE(Console().find("Couldn't load file: gone.txt to add to zip: bad.zip\n"), std::string::npos);
  EXPECT_FALSE(TempPlaces::Exists(Saved("bad.zip")));
}

const Files kHostile = {{"../evil.txt", "e1"},        {"sub/../../evil.txt", "e2"}, {"sub\\..\\..\\evil.txt", "e3"},
                        {"sub/file.txt", "inside"},   {"..name", "dots"},           {"folder/", ""},
                        {"empty.txt", ""}};

TEST_F(ZipBuiltins, UnzipSkipsEntriesThatLeaveTheDestination) {
  MakeZip(Saved("in/hostile.zip"), kHostile);
  EXPECT_EQ(CallBuiltin("zip_unzip", {Str("in/hostile.zip"), Str("out")}).real, 7.0);
  EXPECT_EQ(TempPlaces::Read(Saved("out/sub/file.txt")), "inside");
  EXPECT_EQ(TempPlaces::Read(Saved("out/..name")), "dots");
  EXPECT_FALSE(TempPlaces::Exists(Saved("evil.txt")));
  EXPECT_FALSE(TempPlaces::Exists(Saved("out/evil.txt")));
  EXPECT_FALSE(TempPlaces::Exists(places->Root() + "/data/evil.txt"));
  EXPECT_FALSE(TempPlaces::Exists(Saved("out/empty.txt")));
  for (const char* name : {"../evil.txt", "sub/../../evil.txt", "sub\\..\\..\\evil.txt"}) {
    std::string line = "UNZIP: Suspicious zip entry file will be ignored: " + File_SaveAreaPath("out") + "/" + name;
    EXPECT_NE(Console().find(line), std::string::npos) << name;
  }
  // From the bundle when the save area has no such archive; none at all gives 0.
  MakeZip(places->bundle + "shipped.zip", {{"a.txt", "A"}});
  EXPECT_EQ(CallBuiltin("zip_unzip", {Str("shipped.zip"), Str("dl")}).real, 1.0);
  EXPECT_EQ(TempPlaces::Read(Saved("dl/a.txt")), "A");
  EXPECT_EQ(CallBuiltin("zip_unzip", {Str("none.zip"), Str("dl")}).real, 0.0);
}

TEST_F(ZipBuiltins, AnEntryWhosePathIsTooLongIsRefusedNotCut) {
  std::string longName;
  while (longName.size() < 1100)
    longName += "folder/";
  longName += "x.txt";
  std::string cutTo = File_SaveAreaPath("out") + "/" + longName;
  cutTo.resize(kUnzipPathLimit);
  MakeZip(Saved("long.zip"), {{longName, "long"}, {"short.txt", "short"}});
  EXPECT_EQ(CallBuiltin("zip_unzip", {Str("long.zip"), Str("out")}).real, 2.0);
  EXPECT_EQ(TempPlaces::Read(Saved("out/short.txt")), "short");
  EXPECT_FALSE(TempPlaces::Exists(cutTo));
}

TEST_F(ZipBuiltins, UnzipAsyncEndsWithOneEvent) {
  MakeZip(Saved("hostile.zip"), kHostile);
  MakeZip(Saved("folders.zip"), {{"a/", ""}, {"b/", ""}, {"nothing.txt", ""}});
  int32_t before = LiveBuffers();
  struct Case {
    const char* archive;
    const char* status;
  };
  const Case cases[] = {{"hostile.zip", "0"}, {"folders.zip", "0"}, {"missing.zip", "-1"}};
  for (const Case& c : cases) {
    Deliveries().clear();
    double id = CallBuiltin("zip_unzip_async", {Str(c.archive), Str("async")}).real;
    ASSERT_GE(id, 0.0) << c.archive;
    std::vector<Delivery> events = AwaitEvents(1);
    ASSERT_EQ(events.size(), 1u) << c.archive;
    EXPECT_EQ(events[0]["id"], std::to_string(int(id))) << c.archive;
    EXPECT_EQ(events[0]["status"], c.status) << c.archive;
    EXPECT_EQ(LiveBuffers(), before) << c.archive;
  }
  EXPECT_EQ(TempPlaces::Read(Saved("async/sub/file.txt")), "inside");
  EXPECT_EQ(TempPlaces::Read(Saved("async/..name")), "dots");
  EXPECT_FALSE(TempPlaces::Exists(Saved("evil.txt")));
}

TEST(PathIsInside, RejectsOnlyRealParentSteps) {
  struct Case {
    const char* path;
    bool inside;
  };
  const Case cases[] = {{"/d/out/a.txt", true},      {"/D/OUT/a.txt", true},       {"/d/out\\a", true},
                        {"/d/out/..name", true},     {"/d/out/a..", true},         {"/d/out/../x", false},
                        {"/d/out/a/../../x", false}, {"/d/out\\a\\..\\..\\x", false}, {"/d/out/..", false},
                        {"/d/out", false},           {"/d/outside/x", false},      {"/d/out/", true}};
  for (const Case& c : cases)
    EXPECT_EQ(Path_IsInside("/d/out", c.path), c.inside) << c.path;
}

} // namespace
