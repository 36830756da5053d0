// Fixture for the audio library's tests: a counting allocator, a log sink, an
// in-memory filesystem and a fake clock that the sleep callback advances. Each test
// starts and ends with the one runtime reset, which puts the library's slots back.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/KXAL.h"
#include "Runtime/Runtime.h"

class KXALFixture : public ::testing::Test {
public:
  struct LogLine {
    int level;
    std::string text;
    bool operator==(const LogLine&) const = default;
  };

  static inline std::vector<LogLine> logs;
  static inline std::vector<size_t> allocations; // bytes of each alloc
  static inline int frees = 0;
  static inline int64_t now = 0;                 // nanoseconds of the fake clock
  static inline int sleeps = 0;
  static inline std::map<std::string, std::string> files;
  static inline int opens = 0;

  static void Log(int level, const char* text) { logs.push_back({level, text}); }
  static void* Alloc(size_t size) {
    allocations.push_back(size);
    return std::calloc(1, size);
  }
  static void* AllocAligned(size_t, size_t size) { return Alloc(size); }
  static void Free(void* block) {
    ++frees;
    std::free(block);
  }
  static int64_t Now() { return now; }
  static void Sleep(uint32_t milliseconds) {
    ++sleeps;
    now += int64_t(milliseconds) * 1000000;
  }
  static void NoThread(void**, int (*)(void*), void*) { ADD_FAILURE() << "no thread expected"; }
  static void NoJoin(void*) { ADD_FAILURE() << "no thread expected"; }
  static bool NoStop(void*) { return true; }

  // In-memory files: the host's file is a {content, position} record.
  struct MemFile {
    std::string content;
    size_t position = 0;
  };
  static int Open(const char* path, void* user, int (*onOpened)(void*, void*), int (*onFailed)(void*)) {
    ++opens;
    auto it = files.find(path);
    return it == files.end() ? onFailed(user) : onOpened(new MemFile{it->second}, user);
  }
  static int Close(void* file) {
    delete static_cast<MemFile*>(file);
    return 0;
  }
  static size_t Read(void* buffer, size_t size, size_t count, void* file) {
    auto* f = static_cast<MemFile*>(file);
    const size_t n = std::min(count, (f->content.size() - f->position) / size);
    std::memcpy(buffer, f->content.data() + f->position, n * size);
    f->position += n * size;
    return n;
  }
  static int Seek(void* file, int32_t offset, int origin) {
    auto* f = static_cast<MemFile*>(file);
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(f->position) : int64_t(f->content.size());
    if (base + offset < 0 || base + offset > int64_t(f->content.size())) return -1;
    f->position = size_t(base + offset);
    return 0;
  }
  static int32_t Tell(void* file) { return int32_t(static_cast<MemFile*>(file)->position); }

  static constexpr KXAL_AllocatorFunctions kAllocator{Alloc, AllocAligned, Free};
  static constexpr KXAL_FilesystemFunctions kFiles{Open, Close, Read, Seek, Tell};
  static constexpr KXAL_LoggingFunctions kLog{Log};
  static constexpr KXAL_ThreadFunctions kFakeSleep{NoThread, NoJoin, Sleep, NoStop};

protected:
  void SetUp() override {
    Runtime_Reset();
    logs.clear();
    allocations.clear();
    frees = 0;
    now = 0;
    sleeps = 0;
    files.clear();
    opens = 0;
    ASSERT_EQ(KXAL_SetAllocatorFunctions(&kAllocator), KXAL_OK);
    ASSERT_EQ(KXAL_SetFilesystemFunctions(&kFiles), KXAL_OK);
    ASSERT_EQ(KXAL_SetLoggingFunction(&kLog), KXAL_OK);
    MixClock_SetSource(Now);
  }
  void TearDown() override { Runtime_Reset(); }
};
