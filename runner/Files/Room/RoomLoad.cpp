// ROOM chunk loader. Entries and instance records may lie anywhere in the image (each
// read is bounded by the reader); list blocks must lie inside the chunk so that their
// counts are checked against what the chunk holds before anything is allocated. A list
// offset of 0 is an empty list, never a read at offset 0.
#include "Room/RoomLoad.h"

#include <unordered_map>
#include <utility>

#include "Code/Exception.h"
#include "Debug/Error.h"
#include "Run/GameData.h"

namespace {

// Offsets inside a room entry.
constexpr uint32_t kName = 0;
constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 12;
constexpr uint32_t kSpeed = 16;
constexpr uint32_t kPersistent = 20;
constexpr uint32_t kCreationCode = 32;
constexpr uint32_t kVersion = 38;
constexpr uint32_t kBackgrounds = 40;
constexpr uint32_t kInstances = 48;
constexpr uint32_t kTiles = 52;
constexpr uint32_t kCreationOrder = 56;
// Entries of format 4 and later name their instance creation order.
constexpr int16_t kVersionCreationOrder = 4;
constexpr uint32_t kInstanceRecordSize = 48;

// Moves the reader to a list block of the room and reads its count of recordSize-byte
// items; 0 for offset 0 (an empty list). A block outside the chunk fails the reader.
uint32_t OpenList(DataReader& reader, const GameDataChunk& chunk, uint32_t offset, uint32_t recordSize,
                  uint32_t room, const char* what) {
  if (offset == 0 || !reader.Ok()) return 0;
  if (offset < chunk.offset || offset - chunk.offset >= chunk.length) {
    reader.Fail("ROOM chunk: the %s list of room %u at offset %u lies outside the chunk (%u to %u)", what,
                room, offset, chunk.offset, chunk.offset + chunk.length);
    return 0;
  }
  reader.Seek(offset);
  return reader.Count(recordSize);
}

RoomInstanceRecord ReadInstance(DataReader& reader, uint32_t at) {
  RoomInstanceRecord r;
  if (!reader.BytesAt(at, kInstanceRecordSize)) return r;
  r.x = float(reader.I32At(at));
  r.y = float(reader.I32At(at + 4));
  r.objectIndex = reader.I32At(at + 8);
  r.id = reader.I32At(at + 12);
  r.creationCode = reader.I32At(at + 16);
  r.xscale = reader.F32At(at + 20);
  r.yscale = reader.F32At(at + 24);
  r.imageSpeed = reader.F32At(at + 28);
  r.imageIndex = float(reader.I32At(at + 32));
  r.colour = reader.U32At(at + 36);
  r.angle = reader.F32At(at + 40);
  r.preCreateCode = reader.I32At(at + 44);
  return r;
}

// Puts the records into creation order: the ids the order names first, in its order
// (each record at most once), then every record it does not name in file order, so
// that no placed instance is lost to an incomplete order.
std::vector<RoomInstanceRecord> InCreationOrder(std::vector<RoomInstanceRecord> records,
                                                const std::vector<int32_t>& order) {
  if (order.empty()) return records;
  std::unordered_map<int32_t, std::vector<size_t>> byId;
  for (size_t i = records.size(); i-- > 0;)
    byId[records[i].id].push_back(i); // back() is the first record with the id
  std::vector<bool> taken(records.size(), false);
  std::vector<RoomInstanceRecord> ordered;
  ordered.reserve(records.size());
  for (int32_t id : order) {
    auto found = byId.find(id);
    if (found == byId.end() || found->second.empty()) continue;
    size_t index = found->second.back();
    found->second.pop_back();
    taken[index] = true;
    ordered.push_back(records[index]);
  }
  for (size_t i = 0; i < records.size(); ++i)
    if (!taken[i]) ordered.push_back(records[i]);
  return ordered;
}

// A legacy list that must be empty: a non-empty one is reported and not read.
void CheckLegacyEmpty(DataReader& reader, const GameDataChunk& chunk, uint32_t offset, uint32_t room,
                      const char* what, const char* message) {
  if (OpenList(reader, chunk, offset, 4, room, what) > 0) Error_Show(message, false);
}

void ReadEntry(DataReader& reader, const GameDataChunk& chunk, uint32_t entry, uint32_t index,
               RoomRecord* room) {
  if (const char* name = reader.StringAt(reader.U32At(entry + kName))) room->name = name;
  room->width = reader.I32At(entry + kWidth);
  room->height = reader.I32At(entry + kHeight);
  room->speed = reader.I32At(entry + kSpeed);
  room->persistent = reader.U32At(entry + kPersistent) != 0;
  room->creationCode = reader.I32At(entry + kCreationCode);
  int16_t version = int16_t(reader.U16At(entry + kVersion));

  CheckLegacyEmpty(reader, chunk, reader.U32At(entry + kBackgrounds), index, "background",
                   "Background found");

  std::vector<RoomInstanceRecord> records;
  uint32_t count = OpenList(reader, chunk, reader.U32At(entry + kInstances), 4, index, "instance");
  records.reserve(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (at != 0) records.push_back(ReadInstance(reader, at));
  }

  CheckLegacyEmpty(reader, chunk, reader.U32At(entry + kTiles), index, "tile", "Room tiles found\n");

  std::vector<int32_t> order;
  if (version >= kVersionCreationOrder) {
    uint32_t ids = OpenList(reader, chunk, reader.U32At(entry + kCreationOrder), 4, index, "creation order");
    order.reserve(ids);
    for (uint32_t i = 0; i < ids && reader.Ok(); ++i)
      order.push_back(reader.I32());
  }
  if (reader.Ok()) room->instances = InCreationOrder(std::move(records), order);
}

} // namespace

bool Room_ReadChunk(DataReader& reader, const GameDataChunk& chunk, std::vector<RoomRecord>* rooms) {
  rooms->clear();
  uint32_t count = reader.Count(4);
  uint32_t table = reader.Position();
  rooms->reserve(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    RoomRecord room;
    uint32_t entry = reader.U32At(table + 4 * i);
    if (entry == 0)
      room.exists = false;
    else
      ReadEntry(reader, chunk, entry, i, &room);
    rooms->push_back(std::move(room));
  }
  return reader.Ok();
}

bool Room_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  std::vector<RoomRecord> rooms;
  RoomRecords_Clear();
  if (!Room_ReadChunk(reader, chunk, &rooms)) {
    Error_ReportText(reader.Error());
    return false;
  }
  RoomRecords_Set(std::move(rooms), g_GameHeader.roomOrder);
  return true;
}
