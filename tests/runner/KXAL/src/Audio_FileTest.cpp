// File access through the host's table: only with a started engine context, the
// record carries the path, and a gone engine fails softly.
#include <cstdio>

#include "KXAL/src/Audio_File.h"
#include "KXAL/src/Audio_Tables.h"
#include "support/KXALFixture.h"

using KXALFile = KXALFixture;

namespace {
struct Opened {
  AudioFile* file = nullptr;
  int failed = 0;
};
int OnOpened(AudioFile* file, void* user) {
  static_cast<Opened*>(user)->file = file;
  return 1;
}
int OnFailed(void* user) {
  ++static_cast<Opened*>(user)->failed;
  return 2;
}
} // namespace

TEST_F(KXALFile, ReadsThroughTheHostOnceTheEngineRuns) {
  files["music/a%s.ogg"] = "OggSdata";
  Opened opened;
  EXPECT_EQ(Audio_FileOpen("music/a%s.ogg", &opened, OnOpened, OnFailed), 2); // no engine
  AudioContext_Create();
  EXPECT_EQ(Audio_FileOpen("music/a%s.ogg", &opened, OnOpened, OnFailed), 2); // not started
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(opened.failed, 2);

  AudioContext_Start();
  EXPECT_EQ(Audio_FileOpen("missing.ogg", &opened, OnOpened, OnFailed), 2);
  EXPECT_EQ(opened.failed, 3);
  EXPECT_EQ(Audio_FileOpen("music/a%s.ogg", &opened, OnOpened, OnFailed), 1);
  ASSERT_NE(opened.file, nullptr);
  EXPECT_EQ(opened.file->path, "music/a%s.ogg");
  char head[5] = {};
  EXPECT_EQ(Audio_FileRead(head, 1, 4, opened.file), 4u);
  EXPECT_STREQ(head, "OggS");
  EXPECT_EQ(Audio_FileTell(opened.file), 4);
  EXPECT_EQ(Audio_FileSeek(opened.file, -2, SEEK_END), 0);
  EXPECT_EQ(Audio_FileTell(opened.file), 6);

  // Once the engine is gone every call fails softly.
  AudioContext_Free();
  EXPECT_EQ(Audio_FileRead(head, 1, 4, opened.file), 0u);
  EXPECT_EQ(Audio_FileSeek(opened.file, 0, SEEK_SET), -1);
  EXPECT_EQ(Audio_FileTell(opened.file), -1);
  EXPECT_EQ(Audio_FileClose(opened.file), -1);
  AudioContext_Create();
  EXPECT_EQ(Audio_FileClose(opened.file), 0);
}
