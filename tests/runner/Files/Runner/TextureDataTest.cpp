// TXTR and TPAG loading over files built by the data writer: pages become slots in
// record order with their record fields, entries are rewritten to slot indices (and
// become names a script value may use), and damaged tables fail the load with the
// chunk and offset named, before any slot is made.
#include "Runner/TextureData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Runner/GameData.h"
#include "Runtime/Runtime.h"
#include "datawriter/DataWriter.h"
#include "datawriter/TextureWriter.h"
#include "support/HeadlessGL.h"

namespace {

using namespace DataWriter;

// Lines the debug console receives while it lives.
struct DebugLines : tagIConsole {
  DebugLines() : m_old(DebugConsole) { DebugConsole = this; }
  ~DebugLines() override { DebugConsole = m_old; }
  void Output(const char* format, ...) override {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines.push_back(text);
  }
  std::vector<std::string> lines;
  tagIConsole* m_old;
};

TexturePageDef Page(PageImage kind, int32_t width, int32_t height) {
  TexturePageDef page;
  page.image = kind;
  page.width = width;
  page.height = height;
  page.rgba.assign(size_t(width * height * 4), 0);
  for (size_t i = 0; i < page.rgba.size(); i += 4)
    page.rgba[i] = 0xFF, page.rgba[i + 3] = 0xFF; // opaque red
  return page;
}

class TextureDataTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }

  bool Load(std::vector<uint8_t>& image) {
    LoadGameDataHeader(image.data(), uint32_t(image.size()));
    return ProcessGameDataChunks(image.data(), uint32_t(image.size()));
  }
  // The address of TPAG entry i in the loaded image, as a script value holds it.
  int64_t EntryValue(const FormWriter& file, std::vector<uint8_t>& image, uint32_t count, uint32_t i) {
    return int64_t(uintptr_t(image.data() + file.Find("TPAG")->offset + TPAGEntryOffset(count, i)));
  }
  const TexturePageEntry* Entry(const FormWriter& file, std::vector<uint8_t>& image, uint32_t count,
                                uint32_t i) {
    return reinterpret_cast<const TexturePageEntry*>(uintptr_t(EntryValue(file, image, count, i)));
  }
};

TEST_F(TextureDataTest, PagesBecomeSlotsInOrderAndEntriesNameThem) {
  // A slot made before the game data shifts every page by one, so the rewrite shows.
  std::vector<uint8_t> pixel(4, 0xFF);
  ASSERT_EQ(Texture_CreateFromPixels(1, 1, pixel.data(), 4, kTexFormatRGBA8, 0), 0);

  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  TexturePageEntryDef onFirst, onThird;
  onThird.page = 2;
  onThird.width = 4;
  BuildTPAG(file, {onFirst, onThird});
  TexturePageDef png = Page(PageImage::PNG, 8, 4), raw = Page(PageImage::Raw, 2, 2),
                 external = Page(PageImage::External, 64, 32);
  png.mipCount = 3;
  png.groupId = 5;
  external.groupId = 1;
  BuildTXTR(file, {png, raw, external});
  std::vector<uint8_t> image = file.Build();
  ASSERT_TRUE(Load(image)) << GameData_LastError();

  ASSERT_EQ(Texture_Count(), 4);
  CTexture* first = Texture_GetIfValid(1);
  EXPECT_TRUE(first->HasOwnTexture());
  EXPECT_EQ(
      (std::vector<int>{first->width, first->height, first->fileNumber, first->groupIndex, first->mipCount}),
      (std::vector<int>{8, 4, 0, 5, 3}));
  EXPECT_TRUE(first->texture->flags & kTexMarkedMips);
  EXPECT_EQ(Texture_GetIfValid(2)->width, 2); // from the RAW header
  CTexture* third = Texture_GetIfValid(3);
  EXPECT_EQ(third->texture, nullptr); // kept outside the file: sized by its record
  EXPECT_EQ((std::vector<int>{third->width, third->height, third->fileNumber, third->groupIndex}),
            (std::vector<int>{64, 32, 2, 1}));
  EXPECT_FLOAT_EQ(third->invGPUWidth, 1.0f / 64);

  EXPECT_EQ(Entry(file, image, 2, 0)->texture, 1);
  EXPECT_EQ(Entry(file, image, 2, 1)->texture, 3);
  EXPECT_EQ(Texture_FromValue(EntryValue(file, image, 2, 1)), 3);
  EXPECT_EQ(Texture_FromValue(EntryValue(file, image, 2, 1) + 1), -1);
  EXPECT_FLOAT_EQ(Texture_GetUsedWidth(EntryValue(file, image, 2, 0)), 1.0f);
  EXPECT_FLOAT_EQ(Texture_GetUsedWidth(-1), 1.0f);
}

// The pages' images live in the game data: freeing it gives their slots back (no slot
// keeps an image that is gone), and the next file's pages take the same indices.
TEST_F(TextureDataTest, FreeingTheGameDataGivesThePagesBack) {
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  BuildTPAG(file, {TexturePageEntryDef{}});
  BuildTXTR(file, {Page(PageImage::Raw, 2, 2), Page(PageImage::External, 4, 4)});
  std::vector<uint8_t> image = file.Build();
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  int64_t entry = EntryValue(file, image, 1, 0);
  GameData_Free();
  EXPECT_EQ(Texture_GetIfValid(0), nullptr);
  EXPECT_EQ(Texture_GetIfValid(1), nullptr);
  EXPECT_EQ(Texture_FromValue(entry), -1);
  std::vector<uint8_t> again = file.Build();
  ASSERT_TRUE(Load(again)) << GameData_LastError();
  EXPECT_EQ(Texture_Count(), 2);
  EXPECT_TRUE(Texture_GetIfValid(0)->HasOwnTexture());
  EXPECT_EQ(Texture_FromValue(EntryValue(file, again, 1, 0)), 0);
}

// TXTR before TPAG, and a table naming one entry twice: each entry is rewritten once.
TEST_F(TextureDataTest, EveryEntryIsRewrittenOnce) {
  std::vector<uint8_t> pixel(4, 0xFF);
  Texture_CreateFromPixels(1, 1, pixel.data(), 4, kTexFormatRGBA8, 0);
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  TexturePageEntryDef onSecond;
  onSecond.page = 1;
  BuildTXTR(file, {Page(PageImage::External, 4, 4), Page(PageImage::External, 4, 4)});
  BuildTPAG(file, {TexturePageEntryDef{}, onSecond});
  std::vector<uint8_t> image = file.Build();
  uint32_t table = file.Find("TPAG")->offset + 4;
  std::copy_n(&image[table], 4, &image[table + 4]); // both name the first entry
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_EQ(Entry(file, image, 2, 0)->texture, 1);
  EXPECT_EQ(Entry(file, image, 2, 1)->texture, 1); // named by no table slot: left as written
}

TEST_F(TextureDataTest, AnEntryNamingNoPageIsPrintedAndKept) {
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  TexturePageEntryDef bad;
  bad.page = 7;
  BuildTPAG(file, {bad});
  BuildTXTR(file, std::vector<TexturePageDef>(7, Page(PageImage::External, 4, 4)));
  std::vector<uint8_t> image = file.Build();
  DebugLines console;
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), "what!!!!\n"), console.lines.end());
  EXPECT_EQ(Entry(file, image, 1, 0)->texture, 7);
}

// Each damage fails the load naming the chunk; no page slot is made from a bad TXTR.
TEST_F(TextureDataTest, DamagedTablesFailTheLoad) {
  struct Case {
    const char* what;
    const char* chunk;
    uint32_t at; // offset inside the chunk's content of the u32 to overwrite
    uint32_t value;
    const char* message;
  };
  // TPAG {1, offset}, TXTR {1, record offset, record: flags, mips, size, w, h, group, data}.
  const Case kCases[] = {
      {"TPAG count past the chunk", "TPAG", 0, 1000, "TPAG chunk: count 1000"},
      {"TPAG entry outside the file", "TPAG", 4, 0xFFFFFFF0u, "TPAG chunk: 22 bytes at offset 4294967280"},
      {"TPAG entry at 0", "TPAG", 4, 0, "TPAG chunk: entry 0 at offset"},
      {"TXTR count past the chunk", "TXTR", 0, 1000, "TXTR chunk: count 1000"},
      {"TXTR record outside the file", "TXTR", 4, 0xFFFFFFF0u, "TXTR chunk: 28 bytes at offset 4294967280"},
      {"image size past the file", "TXTR", 16, 0x7FFFFFFFu, "TXTR chunk: 2147483647 bytes at offset"},
      {"image size 0", "TXTR", 16, 0, "TXTR chunk: page 0 (record at offset"},
      {"page too wide", "TXTR", 20, 40000, "TXTR chunk: page 0 (record at offset"},
      {"not an image", "TXTR", 16, 3, "TXTR chunk: page 0: the 3 bytes of image data"},
  };
  for (const Case& c : kCases) {
    Runtime_Reset();
    FormWriter file;
    BuildGEN8(file, Gen8Def{});
    BuildTPAG(file, {TexturePageEntryDef{}});
    BuildTXTR(file, {Page(PageImage::PNG, 2, 2)});
    std::vector<uint8_t> image = file.Build();
    uint32_t at = file.Find(c.chunk)->offset + c.at;
    for (int i = 0; i < 4; ++i)
      image[at + i] = uint8_t(c.value >> (8 * i));
    if (std::strcmp(c.what, "not an image") == 0) image[file.Find("TXTR")->offset + 36] ^= 0xFF; // PNG magic
    EXPECT_FALSE(Load(image)) << c.what;
    EXPECT_EQ(std::string(GameData_LastError()).rfind(c.message, 0), 0u)
        << c.what << ": " << GameData_LastError();
    if (std::strcmp(c.chunk, "TXTR") == 0) {
      EXPECT_EQ(Texture_Count(), 0) << c.what;
    }
  }
}

// On a real device a page's image (PNG through libpng, or RAW) decodes at first use to
// the pixels the writer was given.
class TextureDataGLTest : public headlessgl::HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
};

TEST_F(TextureDataGLTest, PagesDecodeToTheirPixels) {
  TexturePageDef png = Page(PageImage::PNG, 3, 2), raw = Page(PageImage::Raw, 2, 1);
  png.rgba[4 * 5 + 1] = 0x80; // the last pixel of the PNG page: red with some green
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  BuildTXTR(file, {png, raw});
  std::vector<uint8_t> image = file.Build();
  LoadGameDataHeader(image.data(), uint32_t(image.size()));
  ASSERT_TRUE(ProcessGameDataChunks(image.data(), uint32_t(image.size()))) << GameData_LastError();
  const struct {
    int32_t index;
    const TexturePageDef& def;
  } kPages[] = {{0, png}, {1, raw}};
  for (const auto& page : kPages) {
    GRTexture* texture = Texture_GetGPUTexture(page.index);
    ASSERT_NE(texture, nullptr);
    GR_Texture_Prepare(texture, true, -1);
    uint8_t* back = GR_Texture_ReadPixels(texture, 0, 0, page.def.width, page.def.height);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(back, back + page.def.rgba.size()), page.def.rgba) << page.index;
    MEM_FREE(back);
  }
}

// Flushing drops GPU copies (kept textures only when all are asked for); the slots and
// their records stay and are made again on the next use.
TEST_F(TextureDataGLTest, FlushingKeepsTheSlots) {
  std::vector<uint8_t> pixels(16, 0xFF);
  int32_t kept = Texture_CreateFromPixels(2, 2, pixels.data(), 16, kTexFormatRGBA8, 0);
  int32_t plain = Texture_CreateFromPixels(2, 2, pixels.data(), 16, kTexFormatRGBA8, 0);
  Texture_GetGPUTexture(kept)->flags |= kTexKeep;
  for (int32_t index : {kept, plain})
    GR_Texture_Prepare(Texture_GetGPUTexture(index), true, -1);
  Texture_FlushAll(false);
  EXPECT_NE(Texture_GetGPUTexture(kept)->resources, nullptr);
  EXPECT_EQ(Texture_GetGPUTexture(plain)->resources, nullptr);
  Texture_FlushAll(true);
  EXPECT_EQ(Texture_GetGPUTexture(kept)->resources, nullptr);
  GR_Texture_Prepare(Texture_GetGPUTexture(plain), true, -1);
  EXPECT_NE(Texture_GetGPUTexture(plain)->resources, nullptr);
  Texture_FreeAll();
  EXPECT_EQ(Texture_Count(), 0);
}

} // namespace
