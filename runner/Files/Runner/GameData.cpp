// The game data file: reading it (regular files only), the container walk and the two
// chunk passes. The image is outside input: every chunk is checked against the file
// before a loader reads it through DataReader, fix-ups write only after the same check,
// and its bytes are printed escaped. A loader's report is shown and fails the pass; a
// container whose length does not match the file is fatal (no room is ever entered).
#include "Runner/GameData.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/GameClock.h"
#include "Base/IniFile.h"
#include "Base/Timing.h"
#include "Code/AssetTags.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/MessageBox.h"
#include "Code/NativeScript.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Object/ScriptRef.h"
#include "Path/Path.h"
#include "Room/Camera.h"
#include "Room/EffectInfo.h"
#include "Room/Room.h"
#include "Graphics/Shader.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Room/RoomTable.h"
#include "Runner/CommandLine.h"
#include "Runner/Language.h"
#include "Runner/Options.h"
#include "Runner/TextureData.h"
#include "IO/RunnerPaths.h"
#include "Sprite/Background.h"
#include "Sprite/Font.h"
#include "Sprite/Sprite.h"
#include "Variable/VariableRegistry.h"
#include "platform/files/Files.h"

uint32_t g_StringCount = 0;
const uint32_t* g_StringTable = nullptr;
std::vector<const char*> g_FeatureNames;
bool g_GameHasCodeChunk = false;

namespace {

// The loaded image and what the passes keep of it.
struct GameDataState {
  std::vector<uint8_t> owned; // the image when this module read it
  uint8_t* image = nullptr;
  uint32_t size = 0;
  bool headerPassDone = false; // over this image
  bool containerOk = false;
  GameDataChunk vari{};
  GameDataChunk tpag{};
  std::string lastError;
};
GameDataState g_data;

// The .kxdebug side file.
struct DebugSymbols {
  std::vector<uint8_t> image;
  const uint8_t* indices = nullptr; // DBGI: g u32 indices into the entry table
  uint32_t indexCount = 0;
  const uint8_t* entries = nullptr; // c u32 offsets of debug entries
  uint32_t entryCount = 0;
};
DebugSymbols g_debug;

constexpr uint32_t kFormLengthOffset = 4;
constexpr uint32_t kFirstChunk = 8;
constexpr uint32_t kChunkHeader = 8;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    p[i] = uint8_t(value >> (8 * i));
}

// Shows a loader error through the error display (never as a script exception: the
// loader goes on or stops by itself) and keeps it for GameData_LastError.
void ReportText(const char* text) {
  g_data.lastError = text;
  Error_Show(text, false);
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ReportText(text);
}

// Runs a loader; a report it raised is shown here and counts as a failure.
template <typename F> bool Guarded(F load) {
  try {
    return load();
  } catch (const KXRILException& error) {
    ReportText(error.Message());
    return false;
  }
}

// A loader's own bad-data report: the reader's first failure.
bool Fail(const DataReader& reader) {
  Error_ReportText(reader.Error());
  return false;
}

// The chunk id: its four bytes, and the text printed for it. The bytes come from the
// file, so the text is escaped: printable ASCII as it is, anything else (a control
// character, a NUL, a byte above 126) and the backslash as \xHH.
struct ChunkId {
  char text[5];
  char shown[17];
  ChunkId(const uint8_t* bytes, uint32_t count) : text{}, shown{} {
    std::memcpy(text, bytes, count);
    char* out = shown;
    for (uint32_t i = 0; i < count; ++i) {
      auto c = uint8_t(text[i]);
      if (c >= 0x20 && c < 0x7F && c != '\\')
        *out++ = char(c);
      else
        out += std::snprintf(out, 5, "\\x%02X", c);
    }
  }
  uint32_t AsInt() const { return ReadU32(reinterpret_cast<const uint8_t*>(text)); }
  bool Is(const char* id) const { return std::memcmp(text, id, 4) == 0; }
};

// The container: FORM id (not checked), the length of the rest, the chunks.
bool ContainerLengthOk(const uint8_t* data, uint32_t size, uint32_t* formLength) {
  *formLength = size >= kFirstChunk ? ReadU32(data + kFormLengthOffset) : 0;
  return size >= kFirstChunk && *formLength == size - kFirstChunk;
}

// Walks the chunks in file order, calling visit(id, chunk) for each with a length
// above 0. A chunk whose header or content runs past the end of the file stops the
// walk with a report; false then.
template <typename F> bool ForEachChunk(uint8_t* data, uint32_t size, F visit) {
  uint32_t at = kFirstChunk;
  while (at < size) {
    ChunkId id(data + at, size - at < 4 ? size - at : 4);
    if (size - at < kChunkHeader) {
      Report("Error attempting to load wad file: chunk %s at offset %u is cut short (%u bytes left of its "
             "8-byte header)\n",
             id.shown, at, size - at);
      return false;
    }
    uint32_t length = ReadU32(data + at + 4);
    uint32_t content = at + kChunkHeader;
    if (length > size - content) {
      Report(
          "Error attempting to load wad file: chunk %s at offset %u has length %u but only %u bytes remain\n",
          id.shown, at, length, size - content);
      return false;
    }
    if (length > 0) visit(id, GameDataChunk{data, size, content, length, id.shown});
    at = content + length;
  }
  return true;
}

// ---------------------------------------------------------------------------
// STRG, HMEN, FEAT, TPAG

bool STRG_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  const uint8_t* table = reader.BytesAt(reader.Position(), count * 4);
  // Every entry is checked now (u32 length, then the text and its NUL inside the
  // file), so the table's readers can trust it.
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t entry = ReadU32(table + 4 * i);
    if (entry == 0) continue;
    uint32_t length = reader.U32At(entry);
    if (reader.Ok() && entry + 4ull + length >= chunk.imageSize)
      reader.Fail("STRG chunk: string %u at offset %u (%u bytes) runs past the end of the game data", i,
                  entry, length);
    const char* text = reader.StringAt(entry + 4);
    if (reader.Ok() && std::strlen(text) != length)
      reader.Fail("STRG chunk: string %u at offset %u is not %u bytes long", i, entry, length);
  }
  if (!reader.Ok()) return Fail(reader);
  g_StringCount = count;
  g_StringTable = reinterpret_cast<const uint32_t*>(table);
  return true;
}

bool HMEN_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  g_GameEndScripts.clear();
  for (uint32_t i = 0; i < count; ++i)
    g_GameEndScripts.push_back(reader.I32());
  return reader.Ok() || Fail(reader);
}

bool FEAT_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  g_FeatureNames.clear();
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    const char* name = reader.StringAt(reader.U32());
    if (name) g_FeatureNames.push_back(name);
  }
  return reader.Ok() || Fail(reader);
}

bool TPAG_Main(const GameDataChunk& chunk) {
  g_data.tpag = chunk;
  g_data.tpag.id = "TPAG"; // the walk's text lives only while it visits the chunk
  return TPAG_Load(chunk);
}

bool NINE_Load(const GameDataChunk&) {
  DebugConsole->Output("Nine-slice resource type not handled yet\n");
  return true;
}

// ---------------------------------------------------------------------------
// GEN8

// Where the room order's count sits for each format version.
uint32_t RoomOrderOffset(int32_t version) {
  if (version < 8) return 44;
  if (version < 10) return 100;
  if (version == 10) return 104;
  if (version == 11) return 112;
  if (version == 12) return 120;
  if (version == 13) return 124;
  return 128;
}

// Reads every field of the header into out. The same body serves both passes; the
// passes differ only in what they do with the result.
bool ReadHeader(const GameDataChunk& chunk, GameHeader* out) {
  DataReader reader(chunk);
  GameHeader h;
  uint32_t base = chunk.offset;
  if (chunk.length < 4) {
    reader.Fail("GEN8 chunk: %u bytes at offset %u are too few for a header", chunk.length, base);
    return Fail(reader);
  }
  h.debugOff = reader.U8At(base) != 0;
  h.version = reader.U8At(base + 1);
  h.newFormat = h.version >= 15;
  uint32_t order = RoomOrderOffset(h.version);
  if (chunk.length < order + 4) {
    reader.Fail("GEN8 chunk: %u bytes at offset %u are too few for format %d (%u needed)", chunk.length, base,
                h.version, order + 4);
    return Fail(reader);
  }
  if (const char* name = reader.StringAt(reader.U32At(base + 8))) h.configName = name;
  h.lastInstanceId = reader.I32At(base + 12);
  h.secondIdCounter = reader.I32At(base + 16);
  for (uint32_t i = 0; i < 5; ++i)
    h.gameId[i] = reader.U32At(base + 20 + 4 * i);
  if (const char* name = reader.StringAt(reader.U32At(base + 40))) h.gameName = name;
  if (h.version >= 8) {
    h.windowWidth = reader.I32At(base + 60);
    h.windowHeight = reader.I32At(base + 64);
    h.optionFlags = reader.U32At(base + 68);
    if (g_RunnerSettings.inAWindow) h.optionFlags &= ~GEN8_FULLSCREEN;
    h.word72 = reader.U32At(base + 72);
    if (const uint8_t* bytes = reader.BytesAt(base + 76, 16)) std::memcpy(h.bytes76, bytes, 16);
    h.value92 = reader.U64At(base + 92);
  }
  if (h.version >= 10)
    if (const char* name = reader.StringAt(reader.U32At(base + 100))) h.displayName = name;
  if (h.version >= 11) h.value104 = reader.U64At(base + 104);
  if (h.version >= 12) h.featureFlags = reader.U64At(base + 112);
  if (h.version >= 13) h.word120 = reader.U32At(base + 120);
  if (h.version >= 14) h.word124 = reader.U32At(base + 124);

  reader.Seek(base + order);
  uint32_t rooms = reader.Count(4);
  for (uint32_t i = 0; i < rooms; ++i)
    h.roomOrder.push_back(reader.I32());
  if (h.version >= 14) {
    // Five 64-bit values, then the speed.
    uint64_t speedAt = uint64_t(reader.Position()) + 40;
    if (reader.Ok() && speedAt + 4 > uint64_t(chunk.offset) + chunk.length)
      reader.Fail("GEN8 chunk: the game speed at offset %llu lies past the chunk's end (%u)",
                  (unsigned long long)speedAt, chunk.offset + chunk.length);
    if (reader.Ok()) h.gameSpeed = reader.F32At(uint32_t(speedAt));
  }
  if (!reader.Ok()) return Fail(reader);
  *out = std::move(h);
  return true;
}

// The header pass's part: the fields the window and the save area need before the
// window exists, and the built-in table.
bool GEN8_Header(const GameDataChunk& chunk) {
  StartupLog->Output("Get Header Information\n");
  if (!ReadHeader(chunk, &g_GameHeader)) return false;
  Object_SetFormatVersion(g_GameHeader.version);
  Variable_SetFormat15(g_GameHeader.newFormat);
  if (*g_GameHeader.gameName) SaveArea_SetGameName(g_GameHeader.gameName);
  StartupLog->Output("InitRILFunctions\n");
  // Once per run: the table is freed at shutdown, so the next run registers again.
  if (Function_Count() == 0) Function_Init();
  return true;
}

// ---------------------------------------------------------------------------
// Fix-up chains of VARI and FUNC: each occurrence's operand holds the distance to the
// next occurrence and is replaced by the resolved id. The walk writes only inside
// the image and is bounded by a budget of one fix-up per word of the file, which a
// valid file never exceeds (each instruction names at most one variable or function).

struct ChainWalk {
  uint8_t* image;
  uint32_t size;
  uint64_t budget;
};

template <typename Patch>
bool WalkChain(DataReader& reader, ChainWalk& walk, uint32_t first, uint32_t count, uint32_t operandOffset,
               const char* name, Patch patch) {
  // The name lies in the image too, and a patch may overwrite its NUL: messages print
  // only the length it had when it was checked.
  int nameLength = int(std::strlen(name));
  uint32_t at = first;
  for (uint32_t i = 0; i < count; ++i) {
    if (walk.budget == 0) {
      reader.Fail("fix-up: the occurrences of %.*s form a loop or outnumber the words of the game data",
                  nameLength, name);
      return false;
    }
    --walk.budget;
    uint32_t operandAt = at + operandOffset;
    if (operandAt < at) reader.Fail("fix-up: the occurrence at offset %u lies outside the game data", at);
    if (!reader.BytesAt(operandAt, 4)) return false;
    uint8_t* operand = walk.image + operandAt;
    int64_t distance = 0;
    WriteU32(operand, patch(ReadU32(operand), operandAt, &distance));
    int64_t next = int64_t(at) + distance;
    if (i + 1 < count && (next < 0 || next >= int64_t(walk.size))) {
      reader.Fail("fix-up: the occurrence after offset %u of %.*s lies outside the game data", at, nameLength,
                  name);
      return false;
    }
    at = uint32_t(next);
  }
  return true;
}

int64_t SignExtend(uint32_t value, int bits) {
  uint32_t mask = (1u << bits) - 1;
  uint32_t v = value & mask;
  return (v & (1u << (bits - 1))) ? int64_t(v) - int64_t(mask) - 1 : int64_t(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Loaders

bool GEN8_Load(const GameDataChunk& chunk) {
  GameHeader header;
  if (!ReadHeader(chunk, &header)) return false;
  g_GameHeader = std::move(header);
  g_GameHeader.read = true;
  Room_LoadOrder(g_GameHeader.roomOrder);
  Object_SetFormatVersion(g_GameHeader.version);
  Variable_SetFormat15(g_GameHeader.newFormat);
  // Run-time ids continue after the rooms' ids, and never fall among object indices.
  g_InstanceCounter = std::max(g_GameHeader.lastInstanceId, kInstanceIdBase - 1);
  if (g_GameHeader.version >= 14 && std::isfinite(g_GameHeader.gameSpeed) && g_GameHeader.gameSpeed > 0.0f)
    g_GameClock.SetFPS(g_GameHeader.gameSpeed);
  return true;
}

bool VARI_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  const NativeGameLink& link = g_NativeGame;
  if (chunk.length < 32) {
    Variable_InitRegistry(0, 0);
    return false;
  }
  bool newFormat = g_GameHeader.newFormat;
  uint32_t entrySize = newFormat ? 20 : 12;
  uint32_t entriesAt = chunk.offset;
  if (newFormat) {
    uint32_t globals = reader.U32();
    uint32_t instances = reader.U32();
    uint32_t flags = reader.U32();
    entriesAt = reader.Position();
    // The native game's counts, when it gives them, stand in for the chunk's.
    if (link.globalVarCount < 1) g_VarChunkGlobalCount = int32_t(globals);
    if (link.instanceVarCount < 1) g_DefaultVarCapacity = instances ? instances : 2;
    g_LocalsCapacity = int32_t(flags);
    Variable_InitRegistry(int32_t(std::min<uint32_t>(globals, chunk.length / entrySize)),
                          int32_t((chunk.length + 7) / 20));
  }
  ChainWalk walk{const_cast<uint8_t*>(chunk.image), chunk.imageSize, chunk.imageSize / 4};
  uint32_t end = chunk.offset + chunk.length;
  for (uint32_t at = entriesAt; reader.Ok() && end - at >= entrySize; at += entrySize) {
    uint32_t nameRef = reader.U32At(at);
    if (nameRef == 0) break;
    const char* name = reader.StringAt(nameRef);
    if (!name) break;
    int32_t id;
    uint32_t count, first;
    int bits;
    if (newFormat) {
      int32_t entryId = reader.I32At(at + 4);
      int32_t kind = reader.I32At(at + 8);
      count = reader.U32At(at + 12);
      first = reader.U32At(at + 16);
      // Locals are slots of the call's locals struct, named by the entry's own id.
      id = kind == -6 ? entryId : Variable_Register(name);
      bits = 28;
    } else {
      count = reader.U32At(at + 4);
      first = reader.U32At(at + 8);
      id = Variable_FindOrAddLegacy(name);
      bits = 29;
    }
    if (id < 0 && newFormat) {
      g_ExitCode = 1;
      char text[1024];
      std::snprintf(text, sizeof text, "Error on load\nUnable to find variable %s\n", name);
      g_data.lastError = text;
      Error_Show(text, true);
      return false;
    }
    WalkChain(reader, walk, first, count, 4, name, [&](uint32_t operand, uint32_t, int64_t* distance) {
      *distance = SignExtend(operand, bits);
      return (operand & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu);
    });
  }
  if (!reader.Ok()) return Fail(reader);
  g_data.vari = chunk;
  g_data.vari.id = "VARI"; // the walk's text lives only while it visits the chunk
  return true;
}

bool FUNC_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  bool newFormat = g_GameHeader.newFormat;
  uint32_t count = newFormat ? reader.Count(12) : chunk.length / 12;
  ChainWalk walk{const_cast<uint8_t*>(chunk.image), chunk.imageSize, chunk.imageSize / 4};
  uint32_t at = reader.Position();
  for (uint32_t i = 0; i < count && reader.Ok(); ++i, at += 12) {
    const char* name = reader.StringAt(reader.U32At(at));
    uint32_t occurrences = reader.U32At(at + 4);
    uint32_t first = reader.U32At(at + 8);
    if (!reader.Ok()) break;
    int32_t index = -1;
    if (!name || !Function_Find(name, &index)) {
      g_ExitCode = 1;
      char text[1024];
      std::snprintf(text, sizeof text, "Error on load\nUnable to find function %s\n", name ? name : "");
      g_data.lastError = text;
      Error_Show(text, true);
      return false;
    }
    WalkChain(reader, walk, first, occurrences, newFormat ? 0 : 4, name,
              [&](uint32_t operand, uint32_t operandAt, int64_t* distance) {
                *distance = int32_t(operand);
                // A reference to a function (rather than a call) is marked in the
                // instruction's low half just before the operand.
                bool reference = newFormat && operandAt >= 4 && reader.U16At(operandAt - 4) == 0xFFF5;
                return uint32_t(index) + (reference ? 0x5000000u : 0u);
              });
  }
  return reader.Ok() || Fail(reader);
}

namespace {

// The CODE walk: only the old format's opcodes are renumbered; entries of both
// formats are checked against the file.
constexpr uint8_t kOldOpcodes[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
constexpr uint32_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

bool CODE_Walk(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  bool newFormat = g_GameHeader.newFormat;
  uint32_t count = reader.Count(4);
  uint8_t* image = const_cast<uint8_t*>(chunk.image);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t entry = reader.U32();
    int32_t length = reader.I32At(entry + 4);
    if (!reader.Ok() || length <= 0) continue;
    uint32_t code;
    if (newFormat) {
      int32_t relative = reader.I32At(entry + 12);
      if (reader.U32At(entry + 16) != 0) continue; // shares another entry's bytecode
      code = uint32_t(int64_t(entry) + 12 + relative);
    } else {
      code = entry + 8;
    }
    if (!reader.BytesAt(code, uint32_t(length))) break;
    if (newFormat) continue;
    for (uint32_t pc = 0; pc + 4 <= uint32_t(length);) {
      uint8_t* word = image + code + pc;
      uint32_t instruction = ReadU32(word);
      uint32_t opcode = kOldOpcodes[(instruction >> 24) & 0x1F];
      uint32_t top = instruction >> 24;
      instruction = (instruction & 0xE0FFFFFFu) | (opcode << 24);
      if (opcode == 21) instruction = (instruction & 0xFFFF00FFu) | (((top - 16) & 0xFF) << 8);
      WriteU32(word, instruction);
      pc += 4 + ((instruction & 0x40000000u) ? kOperandSize[(instruction >> 16) & 0xF] : 0);
    }
  }
  return reader.Ok() || Fail(reader);
}

// OPTN's own result is not acted on: a refused layout leaves the reset settings.
bool OPTN_Main(const GameDataChunk& chunk) {
  OPTN_Load(chunk);
  return true;
}

// VARI in the main pass: after the native game's first binding pass, so the ids the
// native code already holds are kept. A chunk too short to hold entries is no error.
bool VARI_Main(const GameDataChunk& chunk) { return VARI_Load(chunk) || chunk.length < 32; }

bool Skip(const GameDataChunk&) { return true; }

// The chunk loop goes on whatever these two found: the game runs without tags or
// languages.
bool LANG_Load(const GameDataChunk& chunk) {
  Language_LoadChunk(chunk);
  return true;
}
bool TAGS_Load(const GameDataChunk& chunk) {
  Tags_LoadChunk(chunk);
  return true;
}

struct ChunkHandler {
  const char id[5];
  bool (*load)(const GameDataChunk& chunk);
};

// The main pass's dispatch. Chunks whose modules are not part of this runner yet
// (graphics, audio, fonts, timelines, sequences, extensions, ...) are
// valid and skipped by id; only an id missing here is unknown.
const ChunkHandler kMainPass[] = {
    {"GEN8", GEN8_Load}, {"GLOB", GLOB_Load}, {"FUNC", FUNC_Load},   {"CODE", CODE_Walk},
    {"TPAG", TPAG_Main}, {"TXTR", TXTR_Load},     {"HMEN", HMEN_Load},   {"FEAT", FEAT_Load},
    {"OPTN", OPTN_Main}, {"LANG", LANG_Load}, {"TAGS", TAGS_Load},   {"ROOM", Room_Load},
    {"BGND", Background_Load},    {"SPRT", Sprite_Load}, {"FONT", Font_Load},   {"EMBI", EmbeddedImages_Load},
    {"TGIN", TextureGroups_Load}, {"SHDR", Shader_LoadChunk}, {"PSEM", Skip},        {"PSYS", Skip},
    {"FEDS", EffectInfos_Load},      {"UILR", Skip},      {"SOND", Skip},        {"AUDO", Skip},
    {"AGRP", Skip},      {"PATH", PATH_Load}, {"OBJT", Object_Load}, {"SCPT", Script_Load},
    {"TMLN", Skip},      {"SEQN", Skip},      {"ACRV", Skip},        {"NINE", NINE_Load},
    {"STRG", Skip},      {"VARI", VARI_Main}, {"EXTN", Skip},        {"DAFL", Skip},
    {"HELP", Skip},      {"RASP", Skip},      {"PSPS", Skip},        {"STAT", Skip},
};

const ChunkHandler* FindHandler(const ChunkId& id) {
  for (const ChunkHandler& handler : kMainPass)
    if (id.Is(handler.id)) return &handler;
  return nullptr;
}

// Forgets what the passes kept of the previous image.
void ResetKept() {
  g_GameHeader = GameHeader{};
  g_StringCount = 0;
  g_StringTable = nullptr;
  g_GameEndScripts.clear();
  g_FeatureNames.clear();
  g_GameHasCodeChunk = false;
  g_data.vari = GameDataChunk{};
  g_data.tpag = GameDataChunk{};
  TextureData_ResetState();
  Tags_ResetState(); // their names point into the image
  Language_ResetState();
  g_data.headerPassDone = false;
  g_data.containerOk = false;
}

// Takes data as the image (dropping an image read before unless it is the same). The
// caller forgets what was kept of the previous image.
void TakeImage(uint8_t* data, uint32_t size) {
  // The previous image's pages go while their images are still known as game data.
  TextureData_ResetState();
  if (data != g_data.image && !g_data.owned.empty() && data != g_data.owned.data())
    std::vector<uint8_t>().swap(g_data.owned);
  g_data.image = data;
  g_data.size = size;
  GameData_SetImageRange(data, size);
}

// The index of the asset named exactly so, looked for as objects, sprites, rooms,
// paths and scripts (a script's id); -1 when none.
int32_t FindAssetByName(const char* name) {
  if (int32_t object = Object_FindByName(name); object >= 0) return object;
  if (int32_t sprite = Sprite_FindByName(name); sprite >= 0) return sprite;
  if (int32_t room = Room_Find(name); room >= 0) return room;
  if (int32_t path = Path_FindByName(name); path >= 0) return path;
  return Script_FindId(name);
}

// Binds the native game's asset names, then reports every variable, function or
// asset name of the game code that bound to nothing, all in one report; false when
// there was any (the game would fail only when the line using it ran).
bool BindAssetsAndCheckNames(const NativeGameLink& link) {
  NativeIdRecord* const* assets = NativeGame_AssetRecords(link);
  for (NativeIdRecord* const* record = assets; record && *record; ++record)
    (*record)->id = FindAssetByName((*record)->name);
  std::string unbound;
  auto check = [&](NativeIdRecord* const* records, const char* what) {
    for (NativeIdRecord* const* record = records; record && *record; ++record)
      if ((*record)->id < 0) unbound += std::string(what) + " " + (*record)->name + "\n";
  };
  check(link.variables, "variable");
  check(link.functions, "function");
  check(assets, "asset");
  if (unbound.empty()) return true;
  ReportText(("The game code names what the game does not have:\n" + unbound).c_str());
  return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The passes

bool LoadGameDataHeader(uint8_t* data, uint32_t size) {
  TakeImage(data, size);
  ResetKept();
  g_data.lastError.clear();
  g_data.headerPassDone = true;
  uint32_t formLength = 0;
  if (!data || !ContainerLengthOk(data, size, &formLength)) {
    char text[1024];
    std::snprintf(text, sizeof text, "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                  int32_t(size), int32_t(formLength));
    g_data.lastError = text;
    // Fatal, and shown with its head: no game runs from this file. Never thrown (script
    // exceptions cannot be caught before the main pass), so start-up goes on and the
    // game ends before its first room.
    Error_Handle(text, true, true);
    return false;
  }
  g_data.containerOk = true;
  bool ok = true;
  bool walked = ForEachChunk(data, size, [&](const ChunkId& id, const GameDataChunk& chunk) {
    if (id.Is("STRG")) {
      StartupLog->Output("ID_STRG\n");
      ok &= Guarded([&] { return STRG_Load(chunk); });
    } else if (id.Is("CODE")) {
      StartupLog->Output("Code_Load()\n");
      g_GameHasCodeChunk = true;
    } else if (id.Is("VARI")) {
      // Bound in the main pass, after the native game's first pass has given out ids.
      StartupLog->Output("VARI_Load()\n");
      g_data.vari = chunk;
      g_data.vari.id = "VARI";
    } else if (id.Is("GEN7") || id.Is("GEN8") || id.Is("GENL")) {
      ok &= Guarded([&] { return GEN8_Header(chunk); });
    }
  });
  return ok && walked;
}

bool ProcessGameDataChunks(uint8_t* data, uint32_t size) {
  if (data != g_data.image || !g_data.headerPassDone) LoadGameDataHeader(data, size);
  StartupLog->Output("initialise everything! %p, %u\n", static_cast<void*>(data), size);
  Sprite_Init();
  Font_ResetState(); // a file without FONT has no fonts, and the old ones point into the old image
  Script_Init();
  Object_Init();
  Room_Init(); // a file without ROOM has no rooms, not the previous file's
  g_CameraManager.Clear(); // the default camera first, so it normally has id 0
  Camera_CreateDefault();
  Path_FreeAll(); // nor the previous file's paths
  Shader_ResetState(); // nor its shaders, which point into its image
  Options_Reset();
  g_GameEndScripts.clear();
  g_FeatureNames.clear();

  const NativeGameLink& link = g_NativeGame;
  bool native = link.variables || link.globalVarCount > 0 || link.instanceVarCount > 0;
  if (native) {
    if (link.globalVarCount > 0) g_VarChunkGlobalCount = link.globalVarCount;
    Variable_BindNativeFirst(link.globalVarCount, link.instanceVarCount, link.variables);
  }

  int32_t savedGeneration = GC_GetAllocGeneration();
  GC_SetAllocGeneration(4);
  if (!g_GlobalObject) GC_InitGlobalObject();

  // A wrong container was reported as fatal by the header pass, which ends the game
  // before its first room: no chunk is read, and nothing here fails.
  bool ok = true;
  if (g_data.containerOk) {
    bool walked = ForEachChunk(data, size, [&](const ChunkId& id, const GameDataChunk& chunk) {
      StartupLog->Output("Process Chunk: %s   %u  (%4.2fMB)\n", id.shown, chunk.length,
                         double(chunk.length) / 1048576.0);
      const ChunkHandler* handler = FindHandler(id);
      if (!handler) {
        DebugConsole->Output("unknown Chunk %s:%d\n", id.shown, int32_t(id.AsInt()));
        char text[64];
        std::snprintf(text, sizeof text, "unknown Chunk %s:%d", id.shown, int32_t(id.AsInt()));
        g_data.lastError = text;
        ok = false;
        return;
      }
      if (!Guarded([&] { return handler->load(chunk); })) ok = false;
    });
    if (!walked) ok = false;
    TextureData_Finish();
  }

  int64_t bindStart = Timing_Time();
  if (native) Variable_BindNativeFinal(link.instanceVarCount, link.variables);
  int64_t variablesDone = Timing_Time();
  NativeGame_BindFunctions(link);
  if (ok && !BindAssetsAndCheckNames(link)) ok = false;
  int64_t functionsDone = Timing_Time();
  int32_t functionRecords = 0;
  for (NativeIdRecord* const* record = link.functions; record && *record; ++record)
    ++functionRecords;
  int32_t variableRecords = 0;
  for (NativeIdRecord* const* record = link.variables; record && *record; ++record)
    ++variableRecords;
  OutputConsole->Output(
      "KXC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
      int32_t((functionsDone - bindStart) / 1000), int32_t((variablesDone - bindStart) / 1000),
      int32_t((functionsDone - variablesDone) / 1000), 0, Script_Count(), functionRecords, variableRecords);

  GC_SetAllocGeneration(savedGeneration);
  return ok;
}

bool LoadGameData() {
  StartupLog->Output("LoadGameData()\n");
  if (!g_data.image) return false;
  return ProcessGameDataChunks(g_data.image, g_data.size);
}

// ---------------------------------------------------------------------------
// Finding and reading the file

namespace {

// Regular files only, read to the size they had when opened: a device or a pipe given
// as the game file is refused rather than read for ever. Offsets in the file are 32-bit.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  return Files_ReadRegular(path, 0xFFFFFFFFull, out) == 0;
}

// The runner's exit path with code 1 (the process ends unless a test replaced it).
void ExitWithCode1() {
  g_ExitCode = 1;
  ExitHook hook = Exception_SetExitHook(nullptr);
  Exception_SetExitHook(hook);
  hook(1);
}

void LoadDebugSymbols(const std::string& gamePath) {
  g_debug = DebugSymbols{};
  std::string path = gamePath;
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  path += ".kxdebug";
  if (!Files_Exists(path.c_str()) || !ReadWholeFile(path.c_str(), &g_debug.image)) {
    g_debug.image.clear();
    return;
  }
  uint8_t* data = g_debug.image.data();
  uint32_t size = uint32_t(g_debug.image.size());
  uint32_t formLength = 0;
  if (!ContainerLengthOk(data, size, &formLength)) return;
  ForEachChunk(data, size, [&](const ChunkId& id, const GameDataChunk& chunk) {
    StartupLog->Output("Process Chunk: %s   %d\n", id.shown, int32_t(chunk.length));
    if (!id.Is("DBGI")) return; // SCPT and INST are kept in the image as they are
    DataReader reader(chunk);
    uint32_t g = reader.Count(4);
    const uint8_t* indices = reader.BytesAt(reader.Position(), 4 * g);
    reader.Seek(reader.Position() + 4 * g);
    uint32_t c = reader.Count(4);
    const uint8_t* entries = reader.BytesAt(reader.Position(), 4 * c);
    if (!reader.Ok()) return;
    g_debug.indices = indices;
    g_debug.indexCount = g;
    g_debug.entries = entries;
    g_debug.entryCount = c;
  });
}

} // namespace

void WorkingDirectory_Init(const char* gamePath) {
  g_WorkingDirectory = Files_FolderOf(gamePath ? gamePath : "");
  const char* line = "#########################################################################\n";
  StartupLog->Output("%s", line);
  StartupLog->Output("####!!!!$$$$$$ pwd - %s\n", g_WorkingDirectory.c_str());
  StartupLog->Output("%s", line);
}

std::string GameFile_ChooseDialog() {
  // No open-file dialog on this platform: the same as a cancelled one.
  return std::string();
}

bool RunnerLoadGame() {
  RunnerSettings& s = g_RunnerSettings;
  StartupLog->Output("RunnerLoadGame: %s\n", s.gamePath.c_str());
  NativeGame_Init(&g_NativeGame);

  std::vector<uint8_t> embedded;
  if (g_NativeGame.embeddedData) {
    s.gamePath = Runner_GetExecutablePath();
    // The passes fix references up in place, so the image must be writable.
    embedded.assign(g_NativeGame.embeddedData, g_NativeGame.embeddedData + g_NativeGame.embeddedSize);
  } else if (!s.gamePath.empty()) {
    WorkingDirectory_Init(s.gamePath.c_str());
  } else {
    if (s.headless) {
      ExitWithCode1();
      return false;
    }
    std::string chosen = GameFile_ChooseDialog();
    if (chosen.empty()) {
      ExitWithCode1();
      return false;
    }
    StartupLog->Output("RunnerLoadGame() - %s\n", chosen.c_str());
    s.gamePath = chosen;
    WorkingDirectory_Init(s.gamePath.c_str());
  }

  std::string iniPath = Files_FolderOf(s.gamePath.c_str()) + "options.ini";
  StartupLog->Output("Checking if INIFile exists at %s\n", iniPath.c_str());
  if (Files_Exists(iniPath.c_str())) {
    StartupLog->Output("INIFile %s Exists, loading....\n", iniPath.c_str());
    IniFile ini;
    ini.LoadFile(iniPath.c_str());
    Options_ApplyIni(&ini);
  } else {
    Options_ApplyIni(nullptr);
  }
  StartupLog->Output("KXG Game launching. Game file: %s\n", s.gamePath.c_str());

  LoadDebugSymbols(s.gamePath);

  std::vector<uint8_t> file;
  bool read;
  if (g_NativeGame.embeddedData) {
    file.swap(embedded);
    read = true;
  } else {
    int64_t start = Timing_Time();
    read = ReadWholeFile(s.gamePath.c_str(), &file);
    if (read)
      StartupLog->Output("Loaded File %s(%d)\n", s.gamePath.c_str(), int32_t(file.size()));
    else
      StartupLog->Output("FAILED to load File %s\n", s.gamePath.c_str());
    OutputConsole->Output("Reading File %s took %d ms\n", s.gamePath.c_str(),
                          int32_t((Timing_Time() - start) / 1000));
  }
  if (!read || file.empty()) {
    char text[1024];
    std::snprintf(text, sizeof text, "Unable to find game!!: %s", s.gamePath.c_str());
    ShowMessageBox(text);
    ExitWithCode1();
    return false;
  }
  ResetKept();
  g_data.owned.swap(file);
  g_data.image = g_data.owned.data();
  g_data.size = uint32_t(g_data.owned.size());
  GameData_SetImageRange(g_data.image, g_data.size);
  return true;
}

// ---------------------------------------------------------------------------
// Queries

uint8_t* GameData_Image() { return g_data.image; }
uint32_t GameData_Size() { return g_data.size; }

const uint8_t* DebugInfo_Get(int32_t codeIndex) {
  if (codeIndex < 0 || uint32_t(codeIndex) >= g_debug.indexCount) return nullptr;
  uint32_t index = ReadU32(g_debug.indices + 4 * uint32_t(codeIndex));
  if (index >= g_debug.entryCount) return nullptr;
  uint32_t offset = ReadU32(g_debug.entries + 4 * index);
  if (offset == 0 || offset >= g_debug.image.size()) return nullptr;
  return g_debug.image.data() + offset;
}

void GameData_Free() {
  ResetKept();
  std::vector<uint8_t>().swap(g_data.owned);
  g_data.image = nullptr;
  g_data.size = 0;
  GameData_SetImageRange(nullptr, 0);
  g_data.lastError.clear();
  g_debug = DebugSymbols{};
}

const char* GameData_LastError() { return g_data.lastError.c_str(); }
