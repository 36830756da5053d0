// Layout of the FORM container and resolution of string and label references.
#include "datawriter/DataWriter.h"
#include "datawriter/LayerWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace DataWriter {

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutU32(bytes, bytes.size() - 4, value);
}

uint32_t CheckedSize(size_t size) {
  if (size > 0xFFFFFFFFu) throw std::length_error("game data file larger than 4 GiB");
  return uint32_t(size);
}

} // namespace

// ---------------------------------------------------------------------------
// StringPool

int32_t StringPool::Add(std::string_view text) {
  std::string key(text);
  auto it = m_index.find(key);
  if (it != m_index.end()) return it->second;
  int32_t index = Count();
  m_texts.push_back(key);
  m_index.emplace(std::move(key), index);
  return index;
}

// ---------------------------------------------------------------------------
// Chunk

Chunk::Chunk(std::string id, int32_t index, StringPool* strings)
    : m_id(std::move(id)), m_index(index), m_strings(strings) {}

void Chunk::U8(uint8_t value) { m_bytes.push_back(value); }

void Chunk::U16(uint16_t value) {
  m_bytes.push_back(uint8_t(value));
  m_bytes.push_back(uint8_t(value >> 8));
}

void Chunk::U32(uint32_t value) { AppendU32(m_bytes, value); }

void Chunk::U64(uint64_t value) {
  U32(uint32_t(value));
  U32(uint32_t(value >> 32));
}

void Chunk::F32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  U32(bits);
}

void Chunk::Bytes(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), p, p + length);
}

void Chunk::Zeros(size_t length) { m_bytes.resize(m_bytes.size() + length, 0); }

void Chunk::String(std::string_view text) {
  m_fixups.push_back(Fixup{Size(), m_strings->Add(text), Label{}});
  U32(0);
}

void Chunk::Ref(Label target) {
  if (target.chunk < 0) throw std::invalid_argument("reference to an unset label");
  m_fixups.push_back(Fixup{Size(), -1, target});
  U32(0);
}

void Chunk::PatchU32(uint32_t at, uint32_t value) {
  if (at > Size() || Size() - at < 4) throw std::out_of_range("patch outside the chunk " + m_id);
  PutU32(m_bytes, at, value);
  // A plain value written over a reference replaces it.
  std::erase_if(m_fixups, [at](const Fixup& f) { return f.at == at; });
}

void Chunk::PatchRef(uint32_t at, Label target) {
  PatchU32(at, 0);
  if (target.chunk < 0) throw std::invalid_argument("reference to an unset label");
  m_fixups.push_back(Fixup{at, -1, target});
}

// ---------------------------------------------------------------------------
// FormWriter

Chunk& FormWriter::AddChunk(std::string_view id) {
  if (id.size() != 4) throw std::invalid_argument("chunk id must have four characters: " + std::string(id));
  m_chunks.push_back(std::make_unique<Chunk>(std::string(id), int32_t(m_chunks.size()), &m_strings));
  return *m_chunks.back();
}

void FormWriter::PlaceStrings() { m_stringsAt = int32_t(m_chunks.size()); }

std::vector<uint8_t> FormWriter::Build() {
  // Layout order: the chunks as added, STRG in its slot (or last when texts exist).
  int32_t stringsAt = m_stringsAt;
  if (stringsAt < 0 && m_strings.Count() > 0) stringsAt = int32_t(m_chunks.size());

  // STRG content: u32 count, count u32 offsets of the entries, then each entry as
  // u32 length + text + NUL. The table offsets are patched once STRG is placed.
  std::vector<uint8_t> strg;
  std::vector<uint32_t> entryAt; // entry offsets inside STRG's content
  if (stringsAt >= 0) {
    AppendU32(strg, uint32_t(m_strings.Count()));
    strg.resize(strg.size() + 4 * size_t(m_strings.Count()));
    for (int32_t i = 0; i < m_strings.Count(); ++i) {
      const std::string& text = m_strings.Text(i);
      entryAt.push_back(CheckedSize(strg.size()));
      AppendU32(strg, CheckedSize(text.size()));
      strg.insert(strg.end(), text.begin(), text.end());
      strg.push_back(0);
    }
  }

  std::vector<uint8_t> file{'F', 'O', 'R', 'M', 0, 0, 0, 0};
  std::vector<uint32_t> contentAt(m_chunks.size());
  uint32_t strgAt = 0;
  m_placements.clear();
  auto emit = [&](const std::string& id, const std::vector<uint8_t>& content) {
    file.insert(file.end(), id.begin(), id.end());
    AppendU32(file, CheckedSize(content.size()));
    uint32_t at = CheckedSize(file.size());
    file.insert(file.end(), content.begin(), content.end());
    m_placements.push_back({id, Placement{at, uint32_t(content.size())}});
    return at;
  };
  for (size_t i = 0; i <= m_chunks.size(); ++i) {
    if (int32_t(i) == stringsAt) strgAt = emit("STRG", strg);
    if (i < m_chunks.size()) contentAt[i] = emit(m_chunks[i]->Id(), m_chunks[i]->Content());
  }
  PutU32(file, 4, CheckedSize(file.size() - 8));

  for (size_t i = 0; i < entryAt.size(); ++i)
    PutU32(file, strgAt + 4 + 4 * i, strgAt + entryAt[i]);

  for (size_t i = 0; i < m_chunks.size(); ++i) {
    for (const Chunk::Fixup& f : m_chunks[i]->m_fixups) {
      uint32_t target;
      if (f.string >= 0) {
        target = strgAt + entryAt[size_t(f.string)] + 4; // the text's first character
      } else {
        if (size_t(f.label.chunk) >= m_chunks.size() ||
            f.label.offset > m_chunks[size_t(f.label.chunk)]->Size())
          throw std::out_of_range("label outside its chunk in " + m_chunks[i]->Id());
        target = contentAt[size_t(f.label.chunk)] + f.label.offset;
      }
      PutU32(file, contentAt[i] + f.at, target);
    }
  }
  return file;
}

std::vector<uint8_t> FormWriter::Build(const Faults& faults) {
  if (!faults.unknownChunk.empty()) AddChunk(faults.unknownChunk).U32(0);
  std::vector<uint8_t> file = Build();
  if (!faults.unknownChunk.empty()) m_chunks.pop_back();
  if (faults.truncateBy) {
    file.resize(file.size() > faults.truncateBy + 8 ? file.size() - faults.truncateBy : 8);
  }
  PutU32(file, 4, uint32_t(int64_t(file.size()) - 8 + faults.formLengthDelta));
  return file;
}

std::optional<FormWriter::Placement> FormWriter::Find(std::string_view id) const {
  for (const auto& [name, placement] : m_placements)
    if (name == id) return placement;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Chunk builders

Chunk& BuildSCPT(FormWriter& file, const std::vector<ScriptDef>& scripts) {
  Chunk& chunk = file.AddChunk("SCPT");
  chunk.U32(uint32_t(scripts.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * scripts.size());
  for (size_t i = 0; i < scripts.size(); ++i) {
    const ScriptDef& script = scripts[i];
    if (!script.present) continue;
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    if (script.name)
      chunk.String(*script.name);
    else
      chunk.NullRef();
    chunk.I32(script.codeIndex);
  }
  return chunk;
}

Chunk& BuildGLOB(FormWriter& file, const std::vector<int32_t>& codeIndices) {
  Chunk& chunk = file.AddChunk("GLOB");
  chunk.U32(uint32_t(codeIndices.size()));
  for (int32_t index : codeIndices)
    chunk.I32(index);
  return chunk;
}

void BuildChainOverItsName(FormWriter& file) {
  Chunk& vari = file.AddChunk("VARI");
  Chunk& blob = file.AddChunk("DAFL");
  blob.U32(0);
  blob.U32(0x5A006261u); // "ab", NUL, 'Z'
  vari.U32(1);
  vari.U32(1);
  vari.U32(0);
  vari.Ref(blob.At(4));
  vari.I32(0);
  vari.I32(-5); // global
  vari.U32(2);
  vari.Ref(blob.At(0)); // the operand is 4 bytes further: the name
  vari.Zeros(20);
}

Chunk& BuildOBJT(FormWriter& file, const std::vector<ObjectDef>& objects, int32_t formatVersion) {
  Chunk& chunk = file.AddChunk("OBJT");
  chunk.U32(uint32_t(objects.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    const ObjectDef& object = objects[i];
    if (!object.present) continue;
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    if (object.name)
      chunk.String(*object.name);
    else
      chunk.NullRef();
    chunk.I32(object.spriteIndex);
    chunk.U32(object.visible);
    chunk.U32(object.managed);
    chunk.U32(object.solid);
    chunk.I32(object.depth);
    chunk.U32(object.persistent);
    chunk.I32(object.parentIndex);
    chunk.I32(object.maskIndex);
    if (formatVersion >= 6) {
      chunk.U32(object.physicsEnabled);
      chunk.U32(object.physicsSensor);
      chunk.I32(object.physicsShape);
      chunk.F32(object.density);
      chunk.F32(object.restitution);
      chunk.I32(object.collisionGroup);
      chunk.F32(object.linearDamping);
      chunk.F32(object.angularDamping);
      chunk.I32(int32_t(object.shapePoints.size()));
      if (formatVersion >= 9) {
        chunk.F32(object.friction);
        chunk.U32(object.awake);
        chunk.U32(object.kinematic);
      }
      for (const auto& [x, y] : object.shapePoints) {
        chunk.F32(x);
        chunk.F32(y);
      }
    }

    int32_t types = 0;
    for (const EventDef& event : object.events)
      types = std::max(types, event.type + 1);
    chunk.U32(uint32_t(types));
    uint32_t lists = chunk.Size();
    chunk.Zeros(4 * size_t(types));
    for (int32_t type = 0; type < types; ++type) {
      std::vector<const EventDef*> ofType;
      for (const EventDef& event : object.events)
        if (event.type == type) ofType.push_back(&event);
      chunk.PatchRef(lists + 4 * uint32_t(type), chunk.Here());
      chunk.U32(uint32_t(ofType.size()));
      uint32_t records = chunk.Size();
      chunk.Zeros(4 * ofType.size());
      for (size_t j = 0; j < ofType.size(); ++j) {
        chunk.PatchRef(records + 4 * uint32_t(j), chunk.Here());
        chunk.I32(ofType[j]->subtype);
        chunk.U32(ofType[j]->codeIndex ? 1 : 0);
        uint32_t actionRef = chunk.Size();
        chunk.NullRef();
        if (!ofType[j]->codeIndex) continue;
        chunk.PatchRef(actionRef, chunk.Here());
        chunk.Zeros(32);
        chunk.I32(*ofType[j]->codeIndex);
      }
    }
  }
  return chunk;
}

Chunk& BuildGEN8(FormWriter& file, const Gen8Def& def) {
  Chunk& chunk = file.AddChunk("GEN8");
  int32_t v = def.version;
  chunk.U8(def.debugOff ? 1 : 0);
  chunk.U8(def.version);
  chunk.U16(0);
  chunk.U32(0);
  if (def.configName)
    chunk.String(*def.configName);
  else
    chunk.NullRef();
  chunk.I32(def.lastInstanceId);
  chunk.I32(def.secondIdCounter);
  chunk.U32(def.gameId);
  chunk.Zeros(16); // the four words kept with the game id
  chunk.String(def.gameName);
  if (v >= 8) {
    chunk.Zeros(16);
    chunk.I32(def.windowWidth);
    chunk.I32(def.windowHeight);
    chunk.U32(def.optionFlags);
    chunk.U32(0);    // 72
    chunk.Zeros(16); // 76
    chunk.U64(0);    // 92
  }
  if (v >= 10) chunk.String(def.displayName);
  if (v >= 11) chunk.U64(0);
  if (v >= 12) chunk.U64(def.featureFlags);
  if (v >= 13) chunk.U32(0);
  if (v >= 14) chunk.U32(0);
  chunk.U32(uint32_t(def.roomOrder.size()));
  for (int32_t room : def.roomOrder)
    chunk.I32(room);
  if (v >= 14) {
    chunk.Zeros(40); // a 64-bit value and four more
    chunk.F32(def.gameSpeed);
  }
  return chunk;
}

Chunk& BuildOPTN(FormWriter& file, const OptnDef& def) {
  Chunk& chunk = file.AddChunk("OPTN");
  chunk.I32(def.marker);
  if (def.marker >= 0) {
    chunk.Zeros(60); // the older layout: not read
    return chunk;
  }
  chunk.I32(def.layoutVersion);
  chunk.U64(def.flags);
  chunk.U32(0);
  chunk.U32(def.windowColour);
  chunk.Zeros(36);
  chunk.U32(uint32_t(def.constants.size()));
  for (const auto& [name, value] : def.constants) {
    chunk.String(name);
    chunk.String(value);
  }
  return chunk;
}

RoomDef::RoomDef() = default;
RoomDef::~RoomDef() = default;
RoomDef::RoomDef(const RoomDef&) = default;
RoomDef::RoomDef(RoomDef&&) noexcept = default;
RoomDef& RoomDef::operator=(const RoomDef&) = default;
RoomDef& RoomDef::operator=(RoomDef&&) noexcept = default;

RoomDef RoomDef::Missing() {
  RoomDef def;
  def.present = false;
  return def;
}

namespace {

// Offsets inside a room entry.
constexpr uint32_t kRoomBackgrounds = 40;
constexpr uint32_t kRoomViews = 44;
constexpr uint32_t kRoomInstances = 48;
constexpr uint32_t kRoomTiles = 52;
constexpr uint32_t kRoomCreationOrder = 56;
constexpr uint32_t kRoomLayers = 92;
constexpr uint32_t kRoomSequences = 96;

// A list of offsets to records: the block (u32 count, count u32 offsets) at the
// reference slot, then each record as writeItem appends it. An empty list is a block
// with a count of 0, or offset 0 when asked. Returns where the block's count is, or
// nullopt when no block was written.
template <typename Item, typename WriteItem>
std::optional<uint32_t> AppendRecordList(Chunk& chunk, uint32_t slot, const std::vector<Item>& items,
                                         bool emptyAsZero, WriteItem writeItem) {
  if (items.empty() && emptyAsZero) return std::nullopt;
  chunk.PatchRef(slot, chunk.Here());
  uint32_t block = chunk.Size();
  chunk.U32(uint32_t(items.size()));
  uint32_t offsets = chunk.Size();
  chunk.Zeros(4 * items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    chunk.PatchRef(offsets + 4 * uint32_t(i), chunk.Here());
    writeItem(items[i]);
  }
  return block;
}

// A block of i32 values (u32 count, then the values) at the reference slot.
void AppendValueBlock(Chunk& chunk, uint32_t slot, const std::vector<int32_t>& values, bool emptyAsZero) {
  if (values.empty() && emptyAsZero) return;
  chunk.PatchRef(slot, chunk.Here());
  chunk.U32(uint32_t(values.size()));
  for (int32_t value : values)
    chunk.I32(value);
}

void WriteView(Chunk& chunk, const RoomViewDef& view) {
  chunk.U32(view.visible);
  for (int32_t value : {view.viewX, view.viewY, view.viewW, view.viewH, view.portX, view.portY, view.portW,
                        view.portH, view.hborder, view.vborder, view.hspeed, view.vspeed, view.objectFollowed})
    chunk.I32(value);
}

void WriteInstance(Chunk& chunk, const RoomInstanceDef& inst) {
  chunk.I32(inst.x);
  chunk.I32(inst.y);
  chunk.I32(inst.objectIndex);
  chunk.I32(inst.id);
  chunk.I32(inst.creationCode);
  chunk.F32(inst.xscale);
  chunk.F32(inst.yscale);
  chunk.F32(inst.imageSpeed);
  chunk.I32(inst.imageIndex);
  chunk.U32(inst.colour);
  chunk.F32(inst.angle);
  chunk.I32(inst.preCreationCode);
}

// A legacy list (backgrounds, tiles) of count items that each name offset 0: the
// runner reports a non-empty one without reading its items.
void AppendLegacyList(Chunk& chunk, uint32_t slot, uint32_t count, bool emptyAsZero) {
  if (count == 0 && emptyAsZero) return;
  chunk.PatchRef(slot, chunk.Here());
  chunk.U32(count);
  chunk.Zeros(4 * size_t(count));
}

} // namespace

Chunk& BuildROOM(FormWriter& file, const std::vector<RoomDef>& rooms) {
  Chunk& chunk = file.AddChunk("ROOM");
  chunk.U32(uint32_t(rooms.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * rooms.size());
  for (size_t i = 0; i < rooms.size(); ++i) {
    const RoomDef& room = rooms[i];
    if (!room.present) continue;
    const RoomFaults& faults = room.faults;
    bool zero = faults.emptyListsAsZero;
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    uint32_t entry = chunk.Size();
    if (room.name)
      chunk.String(*room.name);
    else
      chunk.NullRef();
    chunk.String(room.caption);
    chunk.I32(room.width);
    chunk.I32(room.height);
    chunk.I32(room.speed);
    chunk.U32(room.persistent);
    chunk.U32(0);
    chunk.U32(0);
    chunk.I32(room.creationCode);
    chunk.U16(room.flags);
    chunk.U16(uint16_t(room.roomVersion));
    chunk.Zeros(20); // 40 backgrounds, 44 views, 48 instances, 52 tiles, 56 creation order
    chunk.U32(room.physics);
    chunk.Zeros(16);
    chunk.F32(room.gravityX);
    chunk.F32(room.gravityY);
    chunk.F32(room.pixelsToMetres);
    chunk.Zeros(8); // 92 layers, 96 sequences

    AppendLegacyList(chunk, entry + kRoomBackgrounds, faults.legacyBackgrounds, zero);
    AppendRecordList(chunk, entry + kRoomViews, room.views, zero,
                     [&chunk](const RoomViewDef& view) { WriteView(chunk, view); });
    std::optional<uint32_t> instances =
        AppendRecordList(chunk, entry + kRoomInstances, room.instances, zero,
                         [&chunk](const RoomInstanceDef& inst) { WriteInstance(chunk, inst); });
    if (faults.instanceCount) {
      if (!instances) instances = AppendRecordList(chunk, entry + kRoomInstances, room.instances, false,
                                                   [](const RoomInstanceDef&) {});
      chunk.PatchU32(*instances, *faults.instanceCount);
    }
    if (faults.instanceList) chunk.PatchU32(entry + kRoomInstances, *faults.instanceList);
    AppendLegacyList(chunk, entry + kRoomTiles, faults.legacyTiles, zero);
    AppendValueBlock(chunk, entry + kRoomCreationOrder, room.creationOrder, zero);
    if (!room.layers.empty())
      chunk.PatchRef(entry + kRoomLayers, AppendLayerList(chunk, room.layers));
    else
      AppendValueBlock(chunk, entry + kRoomLayers, {}, zero);
    AppendValueBlock(chunk, entry + kRoomSequences, room.sequences, zero);
  }
  return chunk;
}

} // namespace DataWriter
