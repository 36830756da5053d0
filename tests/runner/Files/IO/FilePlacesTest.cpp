// File places: names map into the save area for writing and the bundle for reading,
// ".." steps, links and foreign absolute paths are refused unless allowed, results
// that do not fit are refused whole, saves replace a file only once the new one is
// complete, and the run's temporary and cache folders are private and deleted without
// following links.
#include "IO/FilePlaces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Code/BuiltinVariables.h"
#include "Debug/Console.h"
#include "Object/ObjectBase.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Runner/Options.h"
#include "Variable/Variable_BuiltIn.h"
#include "support/TempPlaces.h"

namespace {

using testplaces::TempPlaces;

class FilePlaces : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
  }
  void TearDown() override { places.reset(); }
  std::unique_ptr<TempPlaces> places;
};

TEST_F(FilePlaces, NamesMapIntoTheSaveAreaAndNeverLeaveIt) {
  const std::string& save = places->saveArea;
  struct Case {
    const char* name;
    std::string expected; // "" = refused
  } cases[] = {
      {"s.ini", save + "s.ini"},
      {"sub/dir/s.ini", save + "sub/dir/s.ini"},
      {"a/../b.ini", save + "b.ini"},
      {"../escape.ini", ""},
      {"../../../../../../etc/passwd", ""},
      {"/etc/passwd", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[kFilePathLimit];
    int32_t code = File_MapToSaveArea(out, sizeof out, c.name);
    EXPECT_EQ(std::string(out), c.expected) << c.name;
    EXPECT_EQ(code, c.expected.empty() ? -1 : 0) << c.name;
  }
  // A full path into the bundle is moved into the save area with its part kept (the
  // bundle lies in the working folder's tree only when the test runs there, so use
  // the current folder, which the mapping treats the same way).
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(File_SaveAreaPath((std::string(cwd) + "/x/y.ini").c_str()), save + "x/y.ini");
  // A path already in the save area stays where it is.
  EXPECT_EQ(File_SaveAreaPath((save + "k.ini").c_str()), save + "k.ini");
}

std::string g_console;

TEST_F(FilePlaces, AllowListsAndTheSandboxSwitch) {
  g_console.clear();
  Console_SetHook([](const char* text) { g_console += text; }); // the reset removes it
  EXPECT_EQ(File_SaveAreaPath("/opt/other/file.txt"), "");
  EXPECT_EQ(g_console, "Error! not allowing file operation with filename '/opt/other/file.txt'.\n");
  EXPECT_EQ(File_BundlePath("/opt/other/file.txt"), "");
  PathList_Add(PathListKind::Bundle, "/opt/Other/File.txt", false);
  // Exact entries count case: here another spelling is another file.
  EXPECT_EQ(File_BundlePath("/opt/other/file.txt"), "");
  EXPECT_EQ(File_BundlePath("/opt/Other/File.txt"), "/opt/Other/File.txt");
  EXPECT_EQ(File_SaveAreaPath("/opt/Other/File.txt"), "");
  PathList_Add(PathListKind::Save, "/opt/data/", true);
  EXPECT_EQ(File_SaveAreaPath("/opt/data/x"), "/opt/data/x");
  EXPECT_EQ(File_SaveAreaPath("/opt/Data/x"), ""); // prefix: case counted
  EXPECT_TRUE(PathList_MatchesPrefix(PathListKind::Save, "/opt/data/x"));
  EXPECT_FALSE(PathList_MatchesPrefix(PathListKind::Bundle, "/opt/Other/File.txt")); // exact only
  g_RunnerOptions.unconfinedFiles = true; // the fixture's reset puts it back
  EXPECT_EQ(File_SaveAreaPath("/opt/elsewhere"), "/opt/elsewhere");
}

TEST_F(FilePlaces, ResultsThatDoNotFitAreRefusedWhole) {
  char small[16];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(File_MapToSaveArea(small, sizeof small, "s.ini"), -1);
  EXPECT_STREQ(small, "");
  std::string longName(3000, 'n');
  EXPECT_EQ(File_SaveAreaPath(longName.c_str()), "");
  EXPECT_FALSE(File_SaveToSaveArea(longName.c_str(), "x", 1));
}

TEST_F(FilePlaces, ReadingLooksInTheSaveAreaThenTheBundle) {
  TempPlaces::Write(places->bundle + "only_bundle.txt", "B");
  TempPlaces::Write(places->bundle + "both.txt", "B");
  TempPlaces::Write(places->saveArea + "both.txt", "S");
  EXPECT_TRUE(File_ExistsInBundle("only_bundle.txt"));
  EXPECT_FALSE(File_ExistsInSaveArea("only_bundle.txt"));
  EXPECT_TRUE(File_ExistsInSaveArea("both.txt"));
  int32_t length = -1;
  uint8_t* bytes = File_LoadFromSaveArea("both.txt", &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(bytes[0], 'S');
  EXPECT_EQ(bytes[1], 0);
  MemoryManager::Free(bytes);
  EXPECT_EQ(File_LoadFromSaveArea("missing.txt", &length), nullptr);
  EXPECT_EQ(length, 0);
  Directory_Create((places->saveArea + "folder").c_str());
  EXPECT_FALSE(File_ExistsInSaveArea("folder"));
}

TEST_F(FilePlaces, SavesCreateFoldersAndReplaceOnlyWhenComplete) {
  ASSERT_TRUE(File_SaveToSaveArea("deep/er/s.bin", "abc", 3));
  EXPECT_EQ(TempPlaces::Read(places->saveArea + "deep/er/s.bin"), "abc");
  ASSERT_TRUE(File_SaveToSaveArea("deep/er/s.bin", "", 0));
  EXPECT_EQ(TempPlaces::Read(places->saveArea + "deep/er/s.bin"), "");
  EXPECT_FALSE(File_SaveToSaveArea("deep/er/s.bin", "abc", -1));
  // A replaced file keeps its mode.
  chmod((places->saveArea + "deep/er/s.bin").c_str(), 0600);
  ASSERT_TRUE(File_SaveToSaveArea("deep/er/s.bin", "x", 1));
  struct stat st;
  ASSERT_EQ(stat((places->saveArea + "deep/er/s.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A save that cannot be completed leaves the old file whole and no temporary file.
  ASSERT_TRUE(File_SaveToSaveArea("ro/s.bin", "old", 3));
  std::string folder = places->saveArea + "ro";
  if (geteuid() != 0) { // root writes into read-only folders
    chmod(folder.c_str(), 0555);
    EXPECT_FALSE(File_SaveToSaveArea("ro/s.bin", "new", 3));
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(TempPlaces::Read(folder + "/s.bin"), "old");
  }
  // A target that is a folder: the write fails and reports it.
  Directory_Create((places->saveArea + "isdir").c_str());
  EXPECT_FALSE(File_SaveToSaveArea("isdir", "new", 3));
  std::vector<FolderEntry> entries;
  Files_ListFolder(places->saveArea.c_str(), &entries);
  EXPECT_EQ(entries.size(), 3u); // deep, ro, isdir: no temporary file left
  std::vector<FolderEntry> inner;
  Files_ListFolder(folder.c_str(), &inner);
  EXPECT_EQ(inner.size(), 1u);
}

TEST_F(FilePlaces, AFailedWriteReportsFailureAndKeepsTheOldFile) {
  // A file-size limit makes the write fail part-way, as a full disk does.
  std::string target = places->saveArea + "full.bin";
  ASSERT_TRUE(File_SaveToSaveArea("full.bin", "old", 3));
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = {2, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved = File_SaveToSaveArea("full.bin", "new data", 8);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  EXPECT_EQ(TempPlaces::Read(target), "old");
  std::vector<FolderEntry> entries;
  Files_ListFolder(places->saveArea.c_str(), &entries);
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(FilePlaces, PathParts) {
  EXPECT_EQ(Path_GetDirectory("a/b\\c.txt", false), "a/b");
  EXPECT_EQ(Path_GetDirectory("a/b/c.txt", true), "a/b/");
  EXPECT_EQ(Path_GetDirectory("c.txt", true), "");
  EXPECT_EQ(Path_GetName("a/b/c.txt"), "c.txt");
  EXPECT_EQ(Path_GetName("c.txt"), "c.txt");
  EXPECT_EQ(Path_GetExtension("a.b/c.txt"), ".txt");
  EXPECT_EQ(Path_GetExtension("abc"), "");
  EXPECT_EQ(Path_GetDrive("C:\\x"), "C:");
  EXPECT_EQ(Path_GetDrive("/x"), "");
}

// The current folder for one scope.
class ScopedCurrentFolder {
public:
  explicit ScopedCurrentFolder(const std::string& folder) : m_old(Directory_GetCurrent()) {
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  ~ScopedCurrentFolder() { EXPECT_EQ(chdir(m_old.c_str()), 0); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
  std::string m_old;
};

TEST_F(FilePlaces, WithTheCurrentFolderAtTheBundleANameReadsThereAndWritesToTheSaveArea) {
  ScopedCurrentFolder at(places->bundle);
  std::string bundle = places->bundle;
  EXPECT_EQ(File_BundlePath("save.ini"), bundle + "save.ini");
  EXPECT_EQ(File_SaveAreaPath("save.ini"), places->saveArea + "save.ini");
  // A full path into the bundle goes to the save area with its part below kept.
  EXPECT_EQ(File_SaveAreaPath((bundle + "sub/a.ini").c_str()), places->saveArea + "sub/a.ini");
  // ".." steps are folded first: the name then lies outside every place.
  EXPECT_EQ(File_BundlePath("../../../x"), "");
  EXPECT_EQ(File_SaveAreaPath("../../x"), "");
  // A folder whose name only begins like the current one does not lie under it.
  std::string sibling = places->Root() + "/bundleshop/a.png";
  EXPECT_EQ(File_BundlePath(sibling.c_str()), "");
  EXPECT_EQ(File_SaveAreaPath(sibling.c_str()), "");
}

TEST_F(FilePlaces, WithTheCurrentFolderAtTheRootEveryFullPathLiesUnderIt) {
  ScopedCurrentFolder at("/");
  EXPECT_EQ(File_SaveAreaPath("/saves/a.ini"), places->saveArea + "saves/a.ini");
  EXPECT_EQ(File_BundlePath("/saves/a.ini"), places->bundle + "saves/a.ini");
  EXPECT_EQ(File_SaveAreaPath((places->saveArea + "k.ini").c_str()), places->saveArea + "k.ini");
}

TEST_F(FilePlaces, LinksAreResolvedBeforeThePlaceTests) {
  std::string outside = places->Root() + "/outside";
  TempPlaces::Write(outside + "/secret", "s");
  Directory_Create((places->saveArea + "real").c_str());
  ASSERT_EQ(symlink(outside.c_str(), (places->saveArea + "out").c_str()), 0);
  ASSERT_EQ(symlink((places->saveArea + "real").c_str(), (places->saveArea + "in").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/new").c_str(), (places->saveArea + "dangling").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (places->bundle + "out").c_str()), 0);
  struct Case {
    const char* name;
    std::string expected; // "" = refused
  } cases[] = {
      {"out/secret", ""},
      {"out/new.ini", ""},
      {"out", ""},
      {"dangling", ""}, // writing there would create a file outside
      {"in/x.ini", places->saveArea + "real/x.ini"},
      {"in", places->saveArea + "real"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(File_SaveAreaPath(c.name), c.expected) << c.name;
  EXPECT_FALSE(File_SaveToSaveArea("out/new.ini", "x", 1));
  EXPECT_FALSE(File_SaveToSaveArea("dangling", "x", 1));
  EXPECT_FALSE(TempPlaces::Exists(outside + "/new.ini"));
  EXPECT_FALSE(TempPlaces::Exists(outside + "/new"));
  EXPECT_EQ(File_LoadFromSaveArea("out/secret", nullptr), nullptr);
  g_RunnerOptions.unconfinedFiles = true; // without the sandbox, links are followed
  EXPECT_EQ(File_SaveAreaPath("dangling"), places->saveArea + "dangling");
  EXPECT_EQ(File_SaveAreaPath("out/secret"), outside + "/secret");
  g_RunnerOptions.unconfinedFiles = false;

  // A part below the current folder is moved under a place and resolved again there,
  // where a link of the same name leads out.
  std::string current = places->Root() + "/cwd";
  Directory_Create(current.c_str());
  ScopedCurrentFolder at(current);
  EXPECT_EQ(File_BundlePath("out/secret"), "");
  EXPECT_EQ(File_SaveAreaPath((current + "/out/secret").c_str()), "");
  EXPECT_FALSE(File_ExistsInBundle("out/secret"));
  EXPECT_EQ(File_BundlePath("plain.txt"), places->bundle + "plain.txt");
  // An allow-list entry is kept as the mappings see paths, links resolved.
  PathList_Add(PathListKind::Bundle, (places->saveArea + "in/").c_str(), true);
  EXPECT_TRUE(PathList_MatchesPrefix(PathListKind::Bundle, (places->saveArea + "real/x").c_str()));
}

TEST_F(FilePlaces, AllowListsTakeEntriesWhileWorkersReadThem) {
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      PathList_Contains(PathListKind::Bundle, "/opt/none");
      PathList_MatchesPrefix(PathListKind::Save, "/opt/none");
      reads.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    std::string path = "/opt/entry" + std::to_string(i) + "/";
    const char* kept = PathList_Add(i % 2 ? PathListKind::Save : PathListKind::Bundle, path.c_str(), true);
    ASSERT_STREQ(kept, path.c_str());
  }
  while (reads.load() < 10)
    std::this_thread::yield();
  done = true;
  reader.join();
  EXPECT_TRUE(PathList_MatchesPrefix(PathListKind::Save, "/opt/entry1999/x"));
  EXPECT_FALSE(PathList_MatchesPrefix(PathListKind::Bundle, "/opt/entry1999/x"));
}

struct LoadResult {
  std::atomic<bool> called{false};
  std::string bytes;
  bool null = false;
};

void RecordLoad(uint8_t* data, int32_t length, void* user) {
  auto* result = static_cast<LoadResult*>(user);
  result->null = data == nullptr;
  if (data) result->bytes.assign(reinterpret_cast<char*>(data), size_t(length));
  MemoryManager::Free(data);
  result->called = true;
}

// Waits for the job, offering the frame's time in case it runs on the main thread.
bool WaitFor(const LoadResult& result) {
  for (int i = 0; i < 5000 && !result.called; ++i) {
    JobManager_OfferTime(1000);
    usleep(1000);
  }
  return result.called;
}

TEST_F(FilePlaces, LoadAsyncReadsTheBundleFileOnAWorker) {
  LoadResult none;
  EXPECT_FALSE(File_LoadAsync("a.txt", RecordLoad, &none)); // no job manager yet
  JobManager_Create();
  TempPlaces::Write(places->bundle + "a.txt", "async");
  ScopedCurrentFolder at(places->bundle);
  LoadResult found, missing;
  ASSERT_TRUE(File_LoadAsync("a.txt", RecordLoad, &found));
  ASSERT_TRUE(File_LoadAsync("missing.txt", RecordLoad, &missing));
  EXPECT_FALSE(File_LoadAsync(nullptr, RecordLoad, &none));
  EXPECT_FALSE(File_LoadAsync("a.txt", nullptr, &none));
  ASSERT_TRUE(WaitFor(found));
  ASSERT_TRUE(WaitFor(missing));
  EXPECT_EQ(found.bytes, "async");
  EXPECT_TRUE(missing.null);
  EXPECT_FALSE(none.called);
}

TEST_F(FilePlaces, TheTemporaryFolderIsPrivateNumberedAndAllowed) {
  EXPECT_EQ(TempDirectory_Get(), nullptr);
  // Folders of this second and the next two exist already (another run's): skipped.
  long long now = std::time(nullptr);
  std::vector<std::string> taken;
  for (long long n = now; n < now + 3; ++n) {
    taken.push_back(places->temp + "game." + std::to_string(n) + "/");
    Directory_Create(taken.back().c_str());
  }
  TempDirectory_Create();
  ASSERT_NE(TempDirectory_Get(), nullptr);
  std::string temp = TempDirectory_Get();
  EXPECT_EQ(temp.rfind(places->temp + "game.", 0), 0u) << temp;
  EXPECT_EQ(temp.back(), '/');
  for (const std::string& other : taken)
    EXPECT_NE(temp, other);
  EXPECT_GE(std::stoll(temp.substr(places->temp.size() + 5)), now + 3);
  struct stat st;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Both mappings take paths in it.
  EXPECT_EQ(File_SaveAreaPath((temp + "t.bin").c_str()), temp + "t.bin");
  EXPECT_EQ(File_BundlePath((temp + "t.bin").c_str()), temp + "t.bin");

  // The delete at shut-down removes a link inside, never what it leads to.
  std::string outside = places->Root() + "/outside";
  TempPlaces::Write(outside + "/keep", "k");
  TempPlaces::Write(temp + "sub/file", "f");
  ASSERT_EQ(symlink(outside.c_str(), (temp + "sub/link").c_str()), 0);
  TempDirectory_Remove();
  EXPECT_EQ(TempDirectory_Get(), nullptr);
  EXPECT_FALSE(TempPlaces::Exists(temp));
  EXPECT_EQ(TempPlaces::Read(outside + "/keep"), "k");
  EXPECT_TRUE(TempPlaces::Exists(taken[0]));
}

TEST_F(FilePlaces, GameNamesStayOneFolderInsideTheTemporaryFolder) {
  struct Case {
    const char* game;
    const char* folder;
  } cases[] = {{"", "Hearthmill."}, {"..", "_."}, {"../../evil", ".._.._evil."}, {"a/b", "a_b."}};
  for (const Case& c : cases) {
    SaveArea_SetGameName(c.game);
    TempDirectory_Create();
    ASSERT_NE(TempDirectory_Get(), nullptr) << c.game;
    EXPECT_EQ(std::string(TempDirectory_Get()).rfind(places->temp + c.folder, 0), 0u) << TempDirectory_Get();
    TempDirectory_Remove();
  }
  SaveArea_SetGameName("..");
  ASSERT_NE(CacheDirectory_Get(), nullptr);
  EXPECT_EQ(std::string(CacheDirectory_Get()), places->temp + "_/");
}

TEST_F(FilePlaces, TheCacheFolderIsOursOrNone) {
  SaveArea_SetGameName("");
  EXPECT_EQ(CacheDirectory_Get(), nullptr);
  SaveArea_SetGameName("game");
  // A link planted under the cache's name is not taken.
  std::string outside = places->Root() + "/outside";
  Directory_Create(outside.c_str());
  ASSERT_EQ(symlink(outside.c_str(), (places->temp + "game").c_str()), 0);
  EXPECT_EQ(CacheDirectory_Get(), nullptr);
  unlink((places->temp + "game").c_str());

  ASSERT_NE(CacheDirectory_Get(), nullptr);
  std::string cache = CacheDirectory_Get();
  EXPECT_EQ(cache, places->temp + "game/");
  EXPECT_STREQ(CacheDirectory_Get(), cache.c_str());
  EXPECT_EQ(File_SaveAreaPath((cache + "c.bin").c_str()), cache + "c.bin");
  // It outlives the run; the next run takes the folder it finds.
  Runtime_Reset();
  SaveArea_SetGameName("game");
  EXPECT_TRUE(Directory_Exists(cache.c_str()));
  ASSERT_NE(CacheDirectory_Get(), nullptr);
  EXPECT_EQ(std::string(CacheDirectory_Get()), cache);
}

TEST_F(FilePlaces, TheFoldersReadAsBuiltInVariables) {
  Variable_BuiltIn_Init();
  auto read = [](const char* name) {
    RValue out;
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), ARRAY_INDEX_WHOLE, &out)) << name;
    return out;
  };
  EXPECT_EQ(read("temp_directory").Kind(), uint32_t(VALUE_UNDEFINED));
  TempDirectory_Create();
  RValue temp = read("temp_directory");
  EXPECT_STREQ(Value_CStringOrEmpty(&temp), TempDirectory_Get());
  RValue cache = read("cache_directory");
  EXPECT_EQ(std::string(Value_CStringOrEmpty(&cache)), places->temp + "game/");
  SaveArea_SetGameName("");
  Runtime_Reset();
  Variable_BuiltIn_Init();
  EXPECT_EQ(read("cache_directory").Kind(), uint32_t(VALUE_UNDEFINED));
}

TEST_F(FilePlaces, DeletingAFolderNeverFollowsALink) {
  std::string outside = places->Root() + "/outside";
  TempPlaces::Write(outside + "/keep", "k");
  std::string folder = places->saveArea + "tree";
  TempPlaces::Write(folder + "/a/b/file", "f");
  chmod((folder + "/a/b/file").c_str(), 0400);
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/a/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (places->saveArea + "linked").c_str()), 0);
  // A path that is itself a link deletes nothing, with or without a final '/'.
  EXPECT_FALSE(Directory_Delete((places->saveArea + "linked").c_str()));
  EXPECT_FALSE(Directory_Delete((places->saveArea + "linked/").c_str()));
  EXPECT_TRUE(Directory_Delete((folder + "/").c_str()));
  EXPECT_FALSE(TempPlaces::Exists(folder));
  EXPECT_EQ(TempPlaces::Read(outside + "/keep"), "k");
  EXPECT_FALSE(Directory_Delete((places->saveArea + "missing").c_str()));
}

} // namespace
