// The game data file writer: chunks are built in memory, then laid out into one FORM
// container (id, u32 length of the rest, chunks back to back; each chunk a 4-char
// id, a u32 content length and the content). References between places in the file
// are absolute file offsets, known only at layout: chunks record them as fix-ups
// (to a pooled string or to a label in any chunk) and Build patches them. Strings
// live in the STRG chunk as u32 length + text + NUL; a string reference names the
// text's first character. All numbers are little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace DataWriter {

// A place in the file: an offset inside the content of one chunk.
struct Label {
  int32_t chunk = -1;
  uint32_t offset = 0;
};

// Texts of the file, each stored once.
class StringPool {
public:
  // The index of the text, adding it when new.
  int32_t Add(std::string_view text);
  int32_t Count() const { return int32_t(m_texts.size()); }
  const std::string& Text(int32_t index) const { return m_texts[size_t(index)]; }

private:
  std::vector<std::string> m_texts;
  std::unordered_map<std::string, int32_t> m_index;
};

class Chunk {
public:
  Chunk(std::string id, int32_t index, StringPool* strings);

  const std::string& Id() const { return m_id; }
  uint32_t Size() const { return uint32_t(m_bytes.size()); }
  const std::vector<uint8_t>& Content() const { return m_bytes; }

  // Values appended at the end.
  void U8(uint8_t value);
  void U16(uint16_t value);
  void U32(uint32_t value);
  void I32(int32_t value) { U32(uint32_t(value)); }
  void U64(uint64_t value);
  void F32(float value);
  void Bytes(const void* data, size_t length);
  void Zeros(size_t length);

  // References, each a u32 resolved at layout: to a pooled text (its first
  // character), to a label, or absent (0).
  void String(std::string_view text);
  void Ref(Label target);
  void NullRef() { U32(0); }

  // Labels in this chunk: at the current end, or at an offset of its content.
  Label Here() const { return Label{m_index, Size()}; }
  Label At(uint32_t offset) const { return Label{m_index, offset}; }

  // Rewrites a u32 written before (at an offset of this chunk's content).
  void PatchU32(uint32_t at, uint32_t value);
  void PatchRef(uint32_t at, Label target);

private:
  friend class FormWriter;
  struct Fixup {
    uint32_t at;
    int32_t string; // pooled text index, or -1 for a label
    Label label;
  };

  std::string m_id;
  int32_t m_index;
  StringPool* m_strings;
  std::vector<uint8_t> m_bytes;
  std::vector<Fixup> m_fixups;
};

class FormWriter {
public:
  FormWriter() = default;
  FormWriter(const FormWriter&) = delete;
  FormWriter& operator=(const FormWriter&) = delete;

  // A new chunk at the end of the file (id: exactly four characters). The reference
  // stays valid for the writer's life.
  Chunk& AddChunk(std::string_view id);
  // Puts the STRG chunk here; without this call it goes last when any text is used.
  void PlaceStrings();
  StringPool& Strings() { return m_strings; }

  // Lays out the whole file and resolves every reference.
  std::vector<uint8_t> Build();

  // Deliberate faults in the laid-out file, one per container error the loader
  // reports: a wrong FORM length, a chunk the loader does not know, and a chunk cut
  // short by the end of the file.
  struct Faults {
    int32_t formLengthDelta = 0; // added to the FORM length word
    std::string unknownChunk;    // when set: a chunk of this id with 4 bytes follows the others
    uint32_t truncateBy = 0;     // bytes cut from the end; the FORM length is made to
                                 // match, so only the last chunk's length is wrong
  };
  std::vector<uint8_t> Build(const Faults& faults);

  // Where the last Build put a chunk's content (the first chunk with that id):
  // offset in the file and length; nullopt when there is none.
  struct Placement {
    uint32_t offset;
    uint32_t length;
  };
  std::optional<Placement> Find(std::string_view id) const;

private:
  std::vector<std::unique_ptr<Chunk>> m_chunks;
  int32_t m_stringsAt = -1; // chunk slot where STRG goes, -1: at the end
  StringPool m_strings;
  std::vector<std::pair<std::string, Placement>> m_placements;
};

// Chunk builders.

// One SCPT entry: a record {name, code index}, or an empty slot (offset 0).
struct ScriptDef {
  std::optional<std::string> name; // nullopt: the record has no name (reference 0)
  int32_t codeIndex = 0;           // bit 31 marks a constructor
  bool present = true;

  static ScriptDef Missing() { return ScriptDef{std::nullopt, 0, false}; }
};

// SCPT: u32 n, n u32 offsets of script records (0 for an empty slot); records
// {u32 name reference, i32 code index} follow inside the chunk.
Chunk& BuildSCPT(FormWriter& file, const std::vector<ScriptDef>& scripts);
// GLOB: u32 n, n i32 code indices of the global initialisation scripts.
Chunk& BuildGLOB(FormWriter& file, const std::vector<int32_t>& codeIndices);
// A damaged new-format VARI and, last in the file, a DAFL chunk holding the one
// variable's name "ab": its chain of two starts on that name, read as an operand that
// jumps far back, so patching it overwrites the name's NUL and the chain then steps
// outside the file.
void BuildChainOverItsName(FormWriter& file);

// One event handler of an OBJT record: its event type and subtype and the code index
// of its first action; nullopt writes no action at all (action offset 0), -1 an
// action without code.
struct EventDef {
  int32_t type = 0;
  int32_t subtype = 0;
  std::optional<int32_t> codeIndex;
};

// One OBJT entry. Physics fields are written for format version 6 and later (the
// last three only from version 9).
struct ObjectDef {
  std::optional<std::string> name; // nullopt: the record has no name (reference 0)
  int32_t spriteIndex = -1;
  bool visible = true;
  bool managed = false;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parentIndex = -1;
  int32_t maskIndex = -1;
  bool physicsEnabled = false;
  bool physicsSensor = false;
  int32_t physicsShape = 0;
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t collisionGroup = 0;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  std::vector<std::pair<float, float>> shapePoints;
  std::vector<EventDef> events;
  bool present = true;

  static ObjectDef Missing() {
    ObjectDef def;
    def.present = false;
    return def;
  }
};

// OBJT: u32 n, n u32 offsets of object records (0 for an empty slot). Each record is
// followed by its event table: u32 t (one past the highest event type used), t u32
// offsets of event lists (u32 m, m u32 offsets of event records {i32 subtype, u32
// action count, u32 offset of the first action}); an action record is 36 bytes with
// the i32 code index at offset 32.
Chunk& BuildOBJT(FormWriter& file, const std::vector<ObjectDef>& objects, int32_t formatVersion);

// General information (GEN8). The layout depends on the format version; the room
// order goes where that version keeps it (44, 100, 104, 112, 120, 124 or 128).
struct Gen8Def {
  bool debugOff = false;
  uint8_t version = 17;
  std::optional<std::string> configName = "Default";
  int32_t lastInstanceId = 100000;
  int32_t secondIdCounter = 0;
  uint32_t gameId = 0;
  std::string gameName = "Game";
  int32_t windowWidth = 640;
  int32_t windowHeight = 480;
  uint32_t optionFlags = 0;
  std::string displayName = "Game";
  uint64_t featureFlags = ~0ull;
  std::vector<int32_t> roomOrder;
  float gameSpeed = 60.0f;
};
Chunk& BuildGEN8(FormWriter& file, const Gen8Def& def);

// Runner options (OPTN), new layout: marker (negative), layout version, 64-bit
// flags, window colour and {name, value} string constants. A marker of 0 or more
// writes the older layout the runner does not read.
struct OptnDef {
  int32_t marker = -1;
  int32_t layoutVersion = 2;
  uint64_t flags = 0;
  uint32_t windowColour = 0xFFFFFF;
  std::vector<std::pair<std::string, std::string>> constants;
};
Chunk& BuildOPTN(FormWriter& file, const OptnDef& def);

// One instance record of a room (48 bytes).
struct RoomInstanceDef {
  int32_t x = 0, y = 0;
  int32_t objectIndex = 0;
  int32_t id = 100001;
  int32_t creationCode = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float imageSpeed = 1.0f;
  int32_t imageIndex = 0;
  uint32_t colour = 0xFFFFFFFF;
  float angle = 0.0f;
  int32_t preCreationCode = -1;
};

// One view record of a room (56 bytes).
struct RoomViewDef {
  bool visible = false;
  int32_t viewX = 0, viewY = 0, viewW = 640, viewH = 480;
  int32_t portX = 0, portY = 0, portW = 640, portH = 480;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t objectFollowed = -1;
};

struct LayerDef; // LayerWriter.h

// Deliberate faults in a room entry, for loader tests.
struct RoomFaults {
  bool emptyListsAsZero = false;        // an empty list is written as offset 0, not a block
  uint32_t legacyBackgrounds = 0;       // items in the legacy background list (must be empty)
  uint32_t legacyTiles = 0;             // items in the legacy tile list (must be empty)
  std::optional<uint32_t> instanceList; // raw value of the instance list offset
  std::optional<uint32_t> instanceCount; // count written in the instance list block
};

// One room entry: size, speed, flags, format version, physics settings, views,
// instances and their creation order, layers and sequences; the legacy background and
// tile lists are written empty. Entries of version 4 and later carry the creation
// order, 2 and later the layers, 3 and later the sequences (the writer writes every
// block; the runner reads them by version). Special members are out of line, since
// LayerDef is complete only where LayerWriter.h is included.
struct RoomDef {
  RoomDef();
  ~RoomDef();
  RoomDef(const RoomDef&);
  RoomDef(RoomDef&&) noexcept;
  RoomDef& operator=(const RoomDef&);
  RoomDef& operator=(RoomDef&&) noexcept;

  std::optional<std::string> name;
  std::string caption;
  int32_t width = 640, height = 480;
  int32_t speed = 60;
  bool persistent = false;
  int32_t creationCode = -1;
  uint16_t flags = 0;
  int16_t roomVersion = 4;
  std::vector<RoomViewDef> views;
  std::vector<RoomInstanceDef> instances;
  std::vector<int32_t> creationOrder;
  bool physics = false;
  float gravityX = 0.0f, gravityY = 10.0f, pixelsToMetres = 0.1f;
  std::vector<LayerDef> layers;
  std::vector<int32_t> sequences; // sequence asset indices
  RoomFaults faults;
  bool present = true;

  static RoomDef Missing();
};
// ROOM: u32 n, n u32 offsets of room entries (0 for an empty slot); each entry (100
// bytes) is followed by its list blocks inside the chunk.
Chunk& BuildROOM(FormWriter& file, const std::vector<RoomDef>& rooms);

} // namespace DataWriter
