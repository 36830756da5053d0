// Buffered files: what an open loads for each mode, the byte-order mark in text mode,
// line ends written as CR LF, reads at the end, numbers, growth and gaps, and that
// nothing reaches the disk before the close.
#include "IO/BufferedFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

#include "support/TempPlaces.h"

namespace {

using testplaces::TempPlaces;

class BufferedFiles : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<TempPlaces>();
  }
  void TearDown() override { places.reset(); }
  std::string Save(const char* name) const { return places->saveArea + name; }
  std::unique_ptr<TempPlaces> places;
};

std::string ReadAll(BufferedFile* f) {
  std::string text;
  while (!BufferedFile_AtEnd(f))
    text += char(BufferedFile_ReadChar(f));
  return text;
}

TEST_F(BufferedFiles, ModesLoadAndWriteBackAsTheyShould) {
  EXPECT_EQ(BufferedFile_Open(Save("missing").c_str(), "r"), nullptr);
  TempPlaces::Write(Save("bom.txt"), "\xEF\xBB\xBFhi");
  std::string bom = Save("bom.txt");

  BufferedFile* text = BufferedFile_Open(bom.c_str(), "rt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(ReadAll(text), "hi");
  // At the end a read gives 0xFF and still moves on; the end test stays true.
  EXPECT_EQ(BufferedFile_ReadChar(text), 0xFF);
  EXPECT_EQ(BufferedFile_Tell(text), 6);
  EXPECT_TRUE(BufferedFile_AtEnd(text));
  EXPECT_FALSE(BufferedFile_Close(text)); // read only: nothing written
  BufferedFile* raw = BufferedFile_Open(bom.c_str(), "r");
  EXPECT_EQ(ReadAll(raw), "\xEF\xBB\xBFhi");
  BufferedFile_Close(raw);

  // "r+" writes the changed buffer back; "a" starts at the end; "w" starts empty.
  BufferedFile* update = BufferedFile_Open(bom.c_str(), "r+");
  BufferedFile_Write("X", 1, 1, update);
  EXPECT_TRUE(BufferedFile_Close(update));
  EXPECT_EQ(TempPlaces::Read(bom), "X\xBB\xBFhi");
  BufferedFile* append = BufferedFile_Open(bom.c_str(), "a");
  EXPECT_EQ(BufferedFile_Tell(append), 5);
  BufferedFile_Write("!", 1, 1, append);
  EXPECT_TRUE(BufferedFile_Close(append));
  EXPECT_EQ(TempPlaces::Read(bom), "X\xBB\xBFhi!");

  BufferedFile* fresh = BufferedFile_Open(Save("sub/new.txt").c_str(), "w");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(BufferedFile_WriteText(fresh, "a\nb\r\nc"), 7);
  EXPECT_EQ(BufferedFile_WriteText(fresh, "\n"), 2);
  EXPECT_EQ(BufferedFile_WriteText(fresh, ""), 0);
  EXPECT_FALSE(TempPlaces::Exists(Save("sub/new.txt"))); // not before the close
  EXPECT_TRUE(BufferedFile_Close(fresh));
  EXPECT_EQ(TempPlaces::Read(Save("sub/new.txt")), "a\r\nb\r\nc\r\n");
}

TEST_F(BufferedFiles, BundleFilesAreReadByFullPathAndWrittenOnlyToTheirName) {
  TempPlaces::Write(places->bundle + "b.txt", "bundle");
  BufferedFile* f = BufferedFile_Open(Save("b.txt").c_str(), "rw", (places->bundle + "b.txt").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "bundle");
  BufferedFile_Write("!", 1, 1, f);
  EXPECT_TRUE(BufferedFile_Close(f));
  EXPECT_EQ(TempPlaces::Read(Save("b.txt")), "bundle!");
  EXPECT_EQ(TempPlaces::Read(places->bundle + "b.txt"), "bundle");
}

TEST_F(BufferedFiles, TheCloseWritesOnlyIntoTheSaveArea) {
  // The write-back goes through the save area's mapping: a name outside it (here a
  // link leading out) is refused at the close, and nothing is written there.
  std::string outside = places->Root() + "/outside";
  Directory_Create(outside.c_str());
  Directory_Create(places->saveArea.c_str());
  ASSERT_EQ(symlink(outside.c_str(), Save("out").c_str()), 0);
  BufferedFile* f = BufferedFile_Open(Save("out/x.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  BufferedFile_Write("x", 1, 1, f);
  EXPECT_FALSE(BufferedFile_Close(f));
  EXPECT_FALSE(TempPlaces::Exists(outside + "/x.txt"));
}

TEST_F(BufferedFiles, NumbersSeeksAndGaps) {
  BufferedFile* f = BufferedFile_Open(Save("n.txt").c_str(), "w+");
  BufferedFile_WriteText(f, "  1.5e2x -3 nan");
  BufferedFile_Seek(f, 0, 0);
  double v = -1;
  EXPECT_EQ(BufferedFile_ReadReal(f, &v), 5);
  EXPECT_EQ(v, 150.0);
  EXPECT_EQ(BufferedFile_ReadReal(f, &v), 0); // "x" is no number
  EXPECT_EQ(v, 0.0);
  BufferedFile_Seek(f, 1, 1);
  EXPECT_EQ(BufferedFile_ReadReal(f, &v), 2);
  EXPECT_EQ(v, -3.0);
  // The number is read only from the file's bytes, even with spare room behind them.
  BufferedFile_Seek(f, 3, 2);
  EXPECT_EQ(BufferedFile_ReadReal(f, &v), 3);
  EXPECT_EQ(BufferedFile_Tell(f), BufferedFile_Size(f));

  // A write past the end leaves zeros in the gap; many single bytes grow the file.
  BufferedFile_Seek(f, BufferedFile_Size(f) + 3, 0);
  BufferedFile_Write("Z", 1, 1, f);
  for (int i = 0; i < 100000; ++i)
    BufferedFile_Write("q", 1, 1, f);
  EXPECT_EQ(BufferedFile_Size(f), 15 + 4 + 100000);
  EXPECT_EQ(BufferedFile_Seek(f, 7, 5), BufferedFile_Tell(f)); // unknown origin: no move
  EXPECT_TRUE(BufferedFile_Close(f));
  std::string bytes = TempPlaces::Read(Save("n.txt"));
  EXPECT_EQ(bytes.substr(15, 4), std::string("\0\0\0Z", 4));
  EXPECT_EQ(bytes.size(), size_t(100019));
}

} // namespace
