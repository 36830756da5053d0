// The font record, the font table, the FONT chunk reader, sprite fonts and the default
// font. A FONT record and each of its glyphs (with their kerning pairs) must lie inside
// the chunk before the font keeps a pointer to them, so glyph lookup and drawing never
// check again. Fonts built at run time keep their glyphs in one block of their own.
#include "Sprite/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Base/GameHeader.h"
#include "Code/Exception.h"
#include "Graphics/TextureTable.h"
#include "Sprite/DefaultFont.h"
#include "Sprite/Sprite.h"
#include "Support/Utf8.h"
#include "Platform/MemoryManager.h"

namespace {

struct FontTable {
  std::vector<CFontHM*> fonts;
  std::vector<char*> names;
  std::vector<CFontHM*> gameDataFonts;
  int32_t gameDataCount = 0;
};
FontTable g_fontTable;

// A sprite font keeps each glyph's frame index in a 16-bit field, so a sprite with more
// frames (a skeletal sprite reports 2147483647) makes no sprite font.
constexpr int32_t kMaxSpriteFontFrames = 0x7FFF;

bool InTable(int32_t index) { return index >= 0 && size_t(index) < g_fontTable.fonts.size(); }

void SetSlotName(int32_t index, const char* name) {
  MEM_FREE(g_fontTable.names[size_t(index)]);
  g_fontTable.names[size_t(index)] = name ? MemoryManager_StrDup(name) : nullptr;
}

// Game-data fonts may sit in both lists; each font is deleted once.
void DeleteFont(CFontHM* font) {
  if (!font) return;
  for (CFontHM*& kept : g_fontTable.gameDataFonts)
    if (kept == font) kept = nullptr;
  for (CFontHM*& used : g_fontTable.fonts)
    if (used == font) used = nullptr;
  delete font;
}

const FontGlyph* FindGlyph(const std::vector<const FontGlyph*>& table, uint32_t ch) {
  if (ch > 0xFFFF) return nullptr;
  int32_t lo = 0, hi = int32_t(table.size()) - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    uint16_t at = table[size_t(mid)]->ch;
    if (at == ch) return table[size_t(mid)];
    if (at < ch)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

} // namespace

int32_t FontGlyph::KerningAfter(int32_t preceding) const {
  const FontKerningPair* pairs = Kerning();
  int32_t lo = 0, hi = kerningCount - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t at = pairs[mid].preceding;
    if (at == preceding) return pairs[mid].amount;
    if (at < preceding)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The record

void CFontHM::Clear() {
  MEM_FREE(name);
  name = nullptr;
  glyphTable.clear();
  ownedGlyphs.clear();
  glyphCount = 0;
  if (texture >= 0) Texture_Unload(texture);
  texture = -1;
  if (frame == ownedFrame) frame = nullptr;
  delete ownedFrame;
  ownedFrame = nullptr;
  lineHeight = 0;
}

const FontGlyph* CFontHM::GetGlyph(uint32_t ch, bool) const {
  if (const FontGlyph* glyph = FindGlyph(glyphTable, ch)) return glyph;
  return FindGlyph(glyphTable, kFontMissingGlyph);
}

int32_t CFontHM::CharAdvance(uint32_t ch) const {
  const FontGlyph* glyph = GetGlyph(ch);
  return glyph ? glyph->shift : 0;
}

int32_t CFontHM::CharWidth(int32_t preceding, uint32_t ch) const {
  const FontGlyph* glyph = GetGlyph(ch);
  if (!glyph) return 0;
  return glyph->shift + (preceding >= 0 ? glyph->KerningAfter(preceding) : 0);
}

int32_t CFontHM::TextWidth(const uint32_t* text, int32_t spacing) const {
  if (!text || text[0] == 0) return 0;
  int32_t total = 0;
  int32_t preceding = -1;
  for (const uint32_t* c = text;; ++c) {
    float r = float(CharWidth(preceding, *c)) * scaleX + float(total);
    if (c[1] == 0) return int32_t(r);
    total = int32_t(float(int32_t(r)) + float(spacing));
    preceding = int32_t(*c);
  }
}

float CFontHM::TextWidthN(const uint32_t* text, int32_t count, int32_t spacing) const {
  float sum = 0.0f;
  int32_t preceding = -1;
  // The line's terminator ends the sum too: count may run past it.
  for (int32_t i = 0; text && i < count && text[i] != 0; ++i) {
    sum += float(CharWidth(preceding, text[i])) * scaleX;
    if (text[i + 1] != 0) sum += float(spacing);
    preceding = int32_t(text[i]);
  }
  return sum;
}

int32_t CFontHM::TextHeight(const uint32_t*) const { return int32_t(float(lineHeight) * scaleY); }

void CFontHM::AppendGlyph(const FontGlyph& glyph, const FontKerningPair* pairs, int32_t pairCount) {
  FontGlyph record = glyph;
  record.kerningCount = int16_t(pairCount);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  ownedGlyphs.insert(ownedGlyphs.end(), bytes, bytes + sizeof record);
  const auto* pairBytes = reinterpret_cast<const uint8_t*>(pairs);
  if (pairCount > 0)
    ownedGlyphs.insert(ownedGlyphs.end(), pairBytes, pairBytes + size_t(pairCount) * sizeof(FontKerningPair));
}

void CFontHM::IndexOwnedGlyphs() {
  glyphTable.clear();
  for (size_t at = 0; at < ownedGlyphs.size();) {
    const auto* glyph = reinterpret_cast<const FontGlyph*>(ownedGlyphs.data() + at);
    glyphTable.push_back(glyph);
    at += sizeof(FontGlyph) + size_t(glyph->kerningCount) * sizeof(FontKerningPair);
  }
  std::stable_sort(glyphTable.begin(), glyphTable.end(),
                   [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
  glyphCount = int32_t(glyphTable.size());
}

bool CFontHM::LoadFromChunk(DataReader& reader, uint32_t at, const GameDataChunk& chunk, int32_t version) {
  uint32_t chunkEnd = chunk.offset + chunk.length;
  Clear();
  bool modern = version >= 17;
  uint32_t countAt = at + (modern ? 56 : 40);
  // The fixed part of the record must lie inside the chunk.
  if (countAt > chunkEnd || chunkEnd - countAt < 4) {
    reader.Fail("FONT chunk: font record at offset %u runs past the end of the chunk", at);
    return false;
  }
  const char* face = reader.StringAt(reader.U32At(at + 4));
  if (face) name = MemoryManager_StrDup(face);
  if (modern) {
    size = std::fabs(reader.F32At(at + 8));
  } else {
    size = float(reader.I32At(at + 8));
  }
  bold = reader.U32At(at + 12) != 0;
  italic = reader.U32At(at + 16) != 0;
  first = reader.U16At(at + 20);
  if (uint8_t set = reader.U8At(at + 22)) charset = set;
  if (uint8_t aa = reader.U8At(at + 23)) antialias = aa - 1;
  last = int32_t(reader.U32At(at + 24));
  if (uint32_t entryAt = reader.U32At(at + 28)) {
    if (const uint8_t* bytes = reader.BytesAt(entryAt, sizeof(TexturePageEntry))) {
      frame = reinterpret_cast<const TexturePageEntry*>(bytes);
      textureWidth = frame->width;
      textureHeight = frame->height;
    }
  }
  scaleX = reader.F32At(at + 32);
  scaleY = reader.F32At(at + 36);
  int32_t storedLineHeight = 0;
  if (modern) {
    ascenderOffset = reader.I32At(at + 40);
    ascender = reader.I32At(at + 44);
    sdfSpread = reader.I32At(at + 48);
    sdfEnabled = sdfSpread > 0;
    storedLineHeight = reader.I32At(at + 52);
  }
  uint32_t count = reader.U32At(countAt);
  uint32_t tableAt = countAt + 4;
  if (count > (chunkEnd - tableAt) / 4) {
    reader.Fail("FONT chunk: font record at offset %u names %u glyphs, more than the chunk holds", at, count);
    return false;
  }
  int32_t tallest = 0;
  glyphTable.reserve(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t glyphAt = reader.U32At(tableAt + 4 * i);
    if (glyphAt < chunk.offset || glyphAt > chunkEnd || chunkEnd - glyphAt < sizeof(FontGlyph)) {
      reader.Fail("FONT chunk: glyph %u of the font at offset %u lies outside the chunk (offset %u)", i, at,
                  glyphAt);
      break;
    }
    const auto* glyph = reinterpret_cast<const FontGlyph*>(reader.BytesAt(glyphAt, sizeof(FontGlyph)));
    uint64_t pairs = glyph->kerningCount < 0 ? ~0ull : uint64_t(glyph->kerningCount) * sizeof(FontKerningPair);
    if (pairs > chunkEnd - glyphAt - sizeof(FontGlyph)) {
      reader.Fail("FONT chunk: glyph %u of the font at offset %u has %d kerning pairs, more than the chunk holds",
                  i, at, glyph->kerningCount);
      break;
    }
    glyphTable.push_back(glyph);
    tallest = std::max<int32_t>(tallest, glyph->h);
  }
  if (!reader.Ok()) {
    Clear();
    return false;
  }
  glyphCount = int32_t(glyphTable.size());
  lineHeight = storedLineHeight != 0 ? storedLineHeight : tallest;
  return true;
}

// ---------------------------------------------------------------------------
// Sprite fonts

namespace {

// The box of frame j a proportional glyph spans: the visible part of its stored image.
// Frames past the sprite's entries (a skeletal sprite's) span the whole sprite.
bool VisibleBox(const CSprite& sprite, int32_t j, float box[4]) {
  if (sprite.m_kind == SPRITE_KIND_SWF || sprite.m_kind == SPRITE_KIND_SVG) {
    sprite.GetFrameBounds(j, box);
    return true;
  }
  if (j >= sprite.m_frameEntryCount || !sprite.m_frames[j]) return false;
  const TexturePageEntry& e = *sprite.m_frames[j];
  box[0] = e.targetX, box[1] = e.targetY;
  box[2] = float(e.targetX + e.targetWidth), box[3] = float(e.targetY + e.targetHeight);
  return true;
}

// A sprite font over the characters (UTF-8, one glyph per frame in string order);
// valid is clear when the sprite cannot make one.
CFontHM* BuildSpriteFont(int32_t spriteIndex, const char* chars, int32_t proportional, int32_t separation) {
  auto* font = new CFontHM();
  CSprite* sprite = Sprite_Get(spriteIndex);
  if (!sprite) {
    font->valid = false;
    return font;
  }
  if (sprite->m_name) font->name = MemoryManager_StrDup(sprite->m_name);
  if (!sprite->m_frames || !sprite->m_frames[0] || sprite->m_frameCount > kMaxSpriteFontFrames) {
    font->valid = false;
    return font;
  }
  font->spriteIndex = spriteIndex;
  std::vector<uint16_t> codes;
  bool hasSpace = false;
  for (const char* p = chars ? chars : ""; *p;) {
    codes.push_back(uint16_t(Utf8_GetChar(&p)));
    hasSpace = hasSpace || codes.back() == ' ';
  }
  size_t n = std::min(codes.size(), size_t(std::max(sprite->m_frameCount, 0)));
  codes.resize(n);
  if (!hasSpace) codes.push_back(' ');
  std::vector<FontGlyph> glyphs;
  int32_t widest = -999;
  for (size_t j = 0; j < codes.size(); ++j) {
    float box[4] = {0, 0, float(sprite->m_width), float(sprite->m_height)};
    float visible[4];
    if (int32_t(j) < sprite->m_frameCount && proportional == 1 && VisibleBox(*sprite, int32_t(j), visible))
      std::copy(visible, visible + 4, box);
    FontGlyph g{codes[j], 0, 0, int16_t(j), int16_t(sprite->m_height), int16_t(box[2] - box[0] + float(separation)),
                int16_t(-box[0]), 0, 0};
    if (g.ch != ' ') widest = std::max<int32_t>(widest, g.shift);
    glyphs.push_back(g);
  }
  // The added space is as wide as the widest character.
  if (!hasSpace) glyphs.back().shift = int16_t(widest);
  for (const FontGlyph& g : glyphs)
    font->AppendGlyph(g, nullptr, 0);
  font->IndexOwnedGlyphs();
  font->lineHeight = sprite->m_height;
  font->first = font->glyphTable.front()->ch;
  font->last = font->first + font->glyphCount;
  return font;
}

// The characters of a font over consecutive code points, one per frame; empty when the
// sprite cannot make a font (BuildSpriteFont then refuses it).
std::string ConsecutiveChars(int32_t spriteIndex, int32_t firstChar) {
  std::string chars;
  CSprite* sprite = Sprite_Get(spriteIndex);
  if (!sprite || sprite->m_frameCount > kMaxSpriteFontFrames) return chars;
  for (int32_t k = 0; k < sprite->m_frameCount; ++k)
    Utf8_PutChar(&chars, uint32_t(firstChar + k));
  return chars;
}

int32_t AddFont(CFontHM* font) {
  if (!font->valid) {
    delete font;
    return -1;
  }
  int32_t index = int32_t(g_fontTable.fonts.size());
  g_fontTable.fonts.push_back(font);
  g_fontTable.names.push_back(nullptr);
  char name[32];
  std::snprintf(name, sizeof name, "__newfont%d", index);
  SetSlotName(index, name);
  return index;
}

bool ReplaceFont(int32_t index, CFontHM* font) {
  if (!InTable(index) || !font->valid) {
    delete font;
    return false;
  }
  DeleteFont(g_fontTable.fonts[size_t(index)]);
  g_fontTable.fonts[size_t(index)] = font;
  return true;
}

} // namespace

int32_t Font_AddSprite(int32_t sprite, int32_t firstChar, int32_t proportional, int32_t separation) {
  return AddFont(BuildSpriteFont(sprite, ConsecutiveChars(sprite, firstChar).c_str(), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* chars, int32_t proportional, int32_t separation) {
  return AddFont(BuildSpriteFont(sprite, chars, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t firstChar, int32_t proportional,
                        int32_t separation) {
  return ReplaceFont(index,
                     BuildSpriteFont(sprite, ConsecutiveChars(sprite, firstChar).c_str(), proportional, separation));
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* chars, int32_t proportional,
                           int32_t separation) {
  return ReplaceFont(index, BuildSpriteFont(sprite, chars, proportional, separation));
}

// ---------------------------------------------------------------------------
// The table

bool Font_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  uint32_t chunkEnd = chunk.offset + chunk.length;
  Font_ResetState();
  g_fontTable.fonts.assign(count, nullptr);
  g_fontTable.names.assign(count, nullptr);
  g_fontTable.gameDataFonts.assign(count, nullptr);
  g_fontTable.gameDataCount = int32_t(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (at == 0) continue;
    if (at < chunk.offset || at > chunkEnd) {
      reader.Fail("FONT chunk: font %u at offset %u lies outside the chunk", i, at);
      break;
    }
    auto* font = new CFontHM();
    if (!font->LoadFromChunk(reader, at, chunk, g_GameHeader.version)) {
      delete font;
      break;
    }
    g_fontTable.fonts[i] = g_fontTable.gameDataFonts[i] = font;
    SetSlotName(int32_t(i), reader.StringAt(reader.U32At(at)));
  }
  if (reader.Ok()) return true;
  Font_ResetState();
  Error_ReportText(reader.Error());
  return false;
}

CFontHM* Font_Get(int32_t index) { return InTable(index) ? g_fontTable.fonts[size_t(index)] : nullptr; }
bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }
int32_t Font_GetCount() { return int32_t(g_fontTable.fonts.size()); }
int32_t Font_GetGameDataCount() { return g_fontTable.gameDataCount; }

const char* Font_GetName(int32_t index) {
  if (!Font_Exists(index) || !g_fontTable.names[size_t(index)]) return "<undefined>";
  return g_fontTable.names[size_t(index)];
}

int32_t Font_Find(const char* name) {
  for (size_t i = 0; i < g_fontTable.fonts.size(); ++i)
    if (g_fontTable.fonts[i] && g_fontTable.names[i] && std::strcmp(g_fontTable.names[i], name) == 0)
      return int32_t(i);
  return -1;
}

void Font_ListIndices(std::vector<int32_t>* out) {
  for (size_t i = 0; i < g_fontTable.fonts.size(); ++i)
    if (g_fontTable.fonts[i]) out->push_back(int32_t(i));
}

bool Font_Delete(int32_t index) {
  if (!Font_Exists(index)) return false;
  // The font also leaves the game data's list, so Font_Restore never brings a freed
  // font back.
  DeleteFont(g_fontTable.fonts[size_t(index)]);
  SetSlotName(index, nullptr);
  return true;
}

void Font_Restore(int32_t index) {
  if (index >= 0 && index < g_fontTable.gameDataCount)
    g_fontTable.fonts[size_t(index)] = g_fontTable.gameDataFonts[size_t(index)];
}

CFontHM* Font_CreateDefault() {
  const DefaultFontDescription& desc = DefaultFontDesc;
  auto* font = new CFontHM();
  // Without a device the image makes no texture: the font still measures.
  // The texture takes over the image it decodes, so it gets its own copy of ours.
  auto* image = static_cast<uint8_t*>(MEM_ALLOC(kDefaultFontImageSize));
  std::memcpy(image, kDefaultFontImage, kDefaultFontImageSize);
  int32_t texture = Texture_CreateFromImage(image, kDefaultFontImageSize);
  if (texture < 0) MEM_FREE(image);
  if (CTexture* slot = Texture_GetIfValid(texture)) {
    font->texture = texture;
    font->ownedFrame = new TexturePageEntry{0,           0,           slot->width, slot->height, 0,
                                            0,           slot->width, slot->height, slot->width, slot->height,
                                            int16_t(texture)};
    font->frame = font->ownedFrame;
    font->textureWidth = slot->width;
    font->textureHeight = slot->height;
  }
  font->size = desc.size;
  font->bold = desc.bold;
  font->italic = desc.italic;
  font->first = desc.first;
  font->charset = desc.charset;
  font->antialias = desc.antialiasPlusOne - 1;
  font->last = desc.last;
  font->scaleX = desc.scaleX;
  font->scaleY = desc.scaleY;
  for (const DefaultFontGlyphRow& row : kDefaultFontGlyphs) {
    FontGlyph glyph{uint16_t(row.ch), row.x, row.y, row.w, row.h, row.shift, row.offset, 0, 0};
    font->AppendGlyph(glyph, nullptr, 0);
    font->lineHeight = std::max<int32_t>(font->lineHeight, row.h);
  }
  font->IndexOwnedGlyphs();
  font->name = MemoryManager_StrDup(desc.faceName);
  return font;
}

void Font_ResetState() {
  for (CFontHM*& font : g_fontTable.fonts)
    DeleteFont(font);
  for (CFontHM*& font : g_fontTable.gameDataFonts)
    DeleteFont(font);
  for (char* name : g_fontTable.names)
    MEM_FREE(name);
  g_fontTable = FontTable{};
}
