// The unzip job: destruction frees texts and entries and deletes each entry's buffer
// through buffer_delete; the job finishes exactly once with its status, also when it
// has no entry, when saves finish on many threads at once, and when a step failed,
// posting one save/load event (72) with its id and status.
#include "DataStructures/UnzipJob.h"

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Conversions.h"
#include "Code/Function.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "IO/AsyncRequest.h"

namespace {

std::vector<RValue> g_deleted;
void RecordDelete(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc == 1) g_deleted.push_back(args[0]);
}
void NoDelete(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}

std::vector<std::pair<int32_t, int32_t>> g_finished;

double MapReal(const char* key) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(g_AsyncLoadMap);
  RValue name(key);
  DsMapEntry* e = map ? map->Find(&name) : nullptr;
  return e ? Value_GetReal(&e->value) : -99;
}

// The events posted so far, as (id, status), through an asynchronous pass.
const std::vector<std::pair<int32_t, int32_t>>& Finished() {
  Async_ProcessEvents([](int32_t kind) {
    EXPECT_EQ(kind, 72);
    g_finished.emplace_back(int32_t(MapReal("id")), int32_t(MapReal("status")));
  });
  return g_finished;
}

class UnzipJobs : public ::testing::Test {
protected:
  void SetUp() override {
    g_deleted.clear();
    g_finished.clear();
    m_startedTable = Function_Count() == 0;
    int32_t id;
    if (Function_Find("buffer_delete", &id) && id < kFunctionScriptBase) {
      const char* name;
      int32_t argc;
      Function_GetBuiltinInfo(id, &name, &m_realDelete, &argc);
      Function_Replace("buffer_delete", RecordDelete);
    } else {
      Function_Add("buffer_delete", RecordDelete, 1);
    }
  }
  void TearDown() override {
    // A table this fixture started holds only its stand-in: a later game load must
    // find it empty and register the whole library.
    if (m_startedTable)
      Function_FreeTable();
    else
      Function_Replace("buffer_delete", m_realDelete ? m_realDelete : NoDelete);
    Async_ResetState();
  }
  bool m_startedTable = false;
  BuiltinFunction m_realDelete = nullptr;
};

TEST_F(UnzipJobs, DestroyDeletesTheBuffersEntriesHold) {
  UnzipJob* job = UnzipJob_Create("game.zip", "out");
  EXPECT_STREQ(job->zipPath, "game.zip");
  EXPECT_EQ(job->id, -1);
  EXPECT_EQ(job->loadBuffer, -1);
  UnzipJob_AddEntry(job, "a.txt", -1);
  UnzipJob_AddEntry(job, "dir/b.png", 12);
  ASSERT_EQ(job->entryCount, 2);
  EXPECT_STREQ(job->entries[1].path, "out/dir/b.png");
  UnzipJob_Destroy(job, 1);
  ASSERT_EQ(g_deleted.size(), 1u);
  EXPECT_EQ(g_deleted[0].Kind(), uint32_t(VALUE_REF));
  EXPECT_EQ(Value_RefType(&g_deleted[0]), REFTYPE_BUFFER);
  EXPECT_EQ(Value_RefIndex(&g_deleted[0]), 12);

  // Without bit 0 the record stays, emptied.
  UnzipJob kept;
  kept.zipPath = String_Duplicate("k.zip");
  UnzipJob_Destroy(&kept, 0);
  EXPECT_EQ(kept.zipPath, nullptr);
  EXPECT_EQ(kept.entryCount, 0);
}

TEST_F(UnzipJobs, AJobWithNoEntryStillFinishesWithItsStatus) {
  UnzipJob* job = UnzipJob_Create("empty.zip", "out");
  job->id = 7;
  UnzipJob_StartSaves(job);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(g_finished[0], std::make_pair(7, 0));
}

TEST_F(UnzipJobs, ConcurrentSavesFinishTheJobOnce) {
  for (bool oneFails : {false, true}) {
    g_finished.clear();
    UnzipJob* job = UnzipJob_Create("many.zip", "out");
    job->id = 3;
    constexpr int32_t kEntries = 16;
    for (int32_t i = 0; i < kEntries; ++i)
      UnzipJob_AddEntry(job, "f", -1);
    UnzipJob_StartSaves(job);
    EXPECT_EQ(job->pendingWrites.load(), kEntries);
    std::vector<std::thread> savers;
    for (int32_t i = 0; i < kEntries; ++i)
      savers.emplace_back([job, ok = !(oneFails && i == 5)] { UnzipJob_SaveFinished(job, ok); });
    for (std::thread& t : savers)
      t.join();
    ASSERT_EQ(Finished().size(), 1u);
    EXPECT_EQ(g_finished[0], std::make_pair(3, oneFails ? -1 : 0));
  }
}

TEST_F(UnzipJobs, AFailedStepFinishesAtOnceWithMinusOne) {
  UnzipJob* job = UnzipJob_Create("missing.zip", "out");
  UnzipJob_Fail(job);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(g_finished[0], std::make_pair(-1, -1));
}

} // namespace
