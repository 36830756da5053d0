// The layer's last error and the report after each step: one report per recorded
// error, also when another thread records while the calling thread takes.
#include <atomic>
#include <thread>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "support/KXALFixture.h"

using KXALError = KXALFixture;

TEST_F(KXALError, CheckALErrorReportsOnceWithTheErrorName) {
  EXPECT_EQ(CheckALError("Setting listener gain", "KXAL/src/Audio_Listener", "SetGain", 37), 0);
  EXPECT_TRUE(logs.empty());
  AL_SetError(AL_INVALID_VALUE);
  EXPECT_EQ(CheckALError("Setting listener gain", "KXAL/src/Audio_Listener", "SetGain", 37), AL_INVALID_VALUE);
  EXPECT_EQ(CheckALError("Setting listener gain", "KXAL/src/Audio_Listener", "SetGain", 37), 0);
  EXPECT_EQ(logs, (std::vector<LogLine>{{2, "OpenAL Error: 40963 (Invalid value)\n    After: Setting listener gain\n"
                                            "    In file: KXAL/src/Audio_Listener\n    In function: SetGain\n"
                                            "    On line: 37\n"}}));
  // A step message carrying a sound's name with '%' is printed, not read as a format.
  AL_SetError(0x1234);
  CheckALError("Buffering data for 50%s %d", "f", "g", 1);
  EXPECT_EQ(logs.back().text, "OpenAL Error: 4660 (Unknown error)\n    After: Buffering data for 50%s %d\n"
                              "    In file: f\n    In function: g\n    On line: 1\n");
}

TEST_F(KXALError, ErrorNames) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "No error"},           {AL_INVALID_NAME, "Invalid name"},           {AL_INVALID_ENUM, "Invalid enum"},
      {AL_INVALID_VALUE, "Invalid value"}, {AL_INVALID_OPERATION, "Invalid operation"},
      {AL_OUT_OF_MEMORY, "Out of memory"}, {0xA006, "Unknown error"}};
  for (const auto& [code, name] : cases) EXPECT_STREQ(kxalGetString(code), name) << code;
}

// The output thread records ("Buffering data") while the calling thread takes and
// clears: every recorded error is taken exactly once, with no race on the word.
TEST_F(KXALError, ErrorsRecordedOnAnotherThreadAreTakenOnceEach) {
  constexpr int kErrors = 2000;
  struct Shared {
    std::atomic<int> taken{0};
  } shared;
  void* writer = Audio_ThreadCreate(
      [](void* user) {
        auto* s = static_cast<Shared*>(user);
        for (int i = 1; i <= kErrors; ++i) {
          AL_SetError(AL_INVALID_OPERATION);
          while (s->taken.load() < i) std::this_thread::yield();
        }
        return 0;
      },
      &shared);
  int reports = 0;
  while (shared.taken.load() < kErrors) {
    if (kxalGetError() != AL_NO_ERROR) {
      ++reports;
      ++shared.taken;
    }
  }
  Audio_ThreadJoin(writer);
  EXPECT_EQ(reports, kErrors);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
}
