// The platform tables (refusal keeps the old slots, null gives the defaults), the
// last-error convention, finished log text, the conversions and the default threads.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "support/KXALFixture.h"

using KXALPlatform = KXALFixture;

TEST_F(KXALPlatform, TableWithANullMemberIsRefusedAndTheOldSlotsStay) {
  const KXAL_LoggingFunctions noLog{nullptr};
  EXPECT_EQ(KXAL_SetLoggingFunction(&noLog), KXAL_ERROR_NULL_PARAMETER);
  EXPECT_STREQ(KXAL_GetLastErrorText(), "Required logging function was not supplied\n");
  Audio_Log(KXAL_LOG_INFO, "still here\n");
  EXPECT_EQ(logs, (std::vector<LogLine>{{4, "still here\n"}}));

  // A later success leaves the text of the last failure.
  EXPECT_EQ(KXAL_SetAllocatorFunctions(&kAllocator), KXAL_OK);
  EXPECT_STREQ(KXAL_GetLastErrorText(), "Required logging function was not supplied\n");

  // Each table names itself; a partly filled table is refused as a whole.
  KXAL_AllocatorFunctions allocator = kAllocator;
  allocator.allocAligned = nullptr;
  KXAL_FilesystemFunctions filesystem = kFiles;
  filesystem.tell = nullptr;
  KXAL_MutexFunctions mutex{};
  KXAL_ThreadFunctions thread = kFakeSleep;
  thread.stopRequested = nullptr;
  const std::pair<int32_t, const char*> cases[] = {
      {KXAL_SetAllocatorFunctions(&allocator), "Required allocator function was not supplied\n"},
      {KXAL_SetFilesystemFunctions(&filesystem), "Required filesystem function was not supplied\n"},
      {KXAL_SetMutexFunctions(&mutex), "Required mutex function was not supplied\n"},
      {KXAL_SetThreadFunctions(&thread), "Required thread function was not supplied\n"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(code, KXAL_ERROR_NULL_PARAMETER) << text;
  EXPECT_STREQ(KXAL_GetLastErrorText(), "Required thread function was not supplied\n");
  void* block = Audio_Alloc(16); // the counting allocator is still the one installed
  Audio_Free(block);
  EXPECT_EQ(allocations, std::vector<size_t>{16});
  EXPECT_EQ(frees, 1);
}

TEST_F(KXALPlatform, DefaultLogPrintsFinishedTextAndNoneDropsLines) {
  Runtime_Reset(); // no logging function: lines are dropped
  testing::internal::CaptureStdout();
  Audio_Log(KXAL_LOG_ERROR, "dropped\n");
  ASSERT_EQ(KXAL_SetLoggingFunction(nullptr), KXAL_OK);
  // A '%' in a name reaches the output as it is, never read as a format.
  Audio_Log(KXAL_LOG_INFO, "Decoding %s...\n", "100%s %n.ogg");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Decoding 100%s %n.ogg...\n");
}

TEST_F(KXALPlatform, LongLinesAndMessagesAreCutAt1024Bytes) {
  const std::string longName(3000, 'x');
  Audio_Log(KXAL_LOG_INFO, "%s", longName.c_str());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].text.size(), 1023u);
  Audio_Fail(KXAL_ERROR_FAILED, "%s", longName.c_str());
  EXPECT_EQ(std::strlen(KXAL_GetLastErrorText()), 1023u);
}

TEST_F(KXALPlatform, ConversionsAndTheirNullOutput) {
  double value = 0;
  EXPECT_EQ(KXAL_DbToLin(-6, &value), KXAL_OK);
  EXPECT_NEAR(value, 0.501, 0.001);
  EXPECT_EQ(KXAL_LinToDb(0, &value), KXAL_OK);
  EXPECT_TRUE(std::isinf(value) && value < 0);
  EXPECT_EQ(KXAL_LinToDb(10, &value), KXAL_OK);
  EXPECT_DOUBLE_EQ(value, 20.0);
  bool available = false;
  EXPECT_EQ(KXAL_EngineIsAvailable(&available), KXAL_OK);
  EXPECT_TRUE(available);
  for (int32_t code : {KXAL_DbToLin(1, nullptr), KXAL_LinToDb(1, nullptr), KXAL_EngineIsAvailable(nullptr)})
    EXPECT_EQ(code, KXAL_ERROR_NULL_PARAMETER);
  EXPECT_STREQ(KXAL_GetLastErrorText(), "A given parameter was nullptr\n");
}

TEST_F(KXALPlatform, FalloffModelsMapToDistanceModels) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 0xD001}, {6, 0xD006}, {8, 0xD008}};
  for (const auto& [model, distance] : cases) {
    Audio_SetFalloffModel(model);
    EXPECT_EQ(Audio_GetDistanceModel(), distance) << model;
  }
  EXPECT_TRUE(logs.empty());
  Audio_SetFalloffModel(9);
  EXPECT_EQ(Audio_GetDistanceModel(), -1);
  EXPECT_EQ(logs, (std::vector<LogLine>{{2, "Audio falloff is an unknown model\n"}}));
  Runtime_Reset();
  EXPECT_EQ(Audio_GetFalloffModel(), 0);
}

TEST_F(KXALPlatform, DefaultFilesystemReportsAMissingFileThroughOnFailed) {
  ASSERT_EQ(KXAL_SetFilesystemFunctions(nullptr), KXAL_OK);
  int failed = 0;
  const int result = Audio_Filesystem().open(
      "/nonexistent/kxal/none.ogg", &failed, [](void*, void*) { return 1; },
      [](void* user) {
        ++*static_cast<int*>(user);
        return 7;
      });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(failed, 1);
}

// The default threads: a thread runs until join requests its stop; joining itself is
// refused with the deadlock error. The default mutex is recursive.
TEST_F(KXALPlatform, DefaultThreadsStopOnJoinAndMutexesAreRecursive) {
  struct Shared {
    std::atomic<void*> handle{nullptr};
    std::atomic<int> loops{0};
    std::atomic<bool> selfJoinRefused{false};
  } shared;
  void* handle = Audio_ThreadCreate(
      [](void* user) {
        auto* s = static_cast<Shared*>(user);
        while (!s->handle.load()) Audio_ThreadSleep(1);
        try {
          Audio_ThreadJoin(s->handle.load());
        } catch (const std::system_error& e) {
          s->selfJoinRefused = e.code() == std::errc::resource_deadlock_would_occur;
        }
        while (!Audio_ThreadStopRequested(s->handle.load())) {
          ++s->loops;
          Audio_ThreadSleep(1);
        }
        return 0;
      },
      &shared);
  ASSERT_NE(handle, nullptr);
  shared.handle = handle;
  while (shared.loops.load() == 0) Audio_ThreadSleep(1);
  Audio_ThreadJoin(handle);
  EXPECT_TRUE(shared.selfJoinRefused.load());

  void* mutex = Audio_MutexCreate();
  {
    AudioLock outer(mutex);
    AudioLock inner(mutex);
  }
  Audio_MutexDestroy(mutex);
}
