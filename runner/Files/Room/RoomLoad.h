// The ROOM chunk loader: turns each room entry into the room record the room switch
// enters (name, size, speed, persistence, creation code, instance records in creation
// order). Views, layers, legacy tiles, sequences and physics are not taken yet. Every
// offset and count is checked through the bounded reader; a bad one fails the whole
// chunk with the reader's message and leaves no rooms.
#pragma once

#include <vector>

#include "Run/DataReader.h"
#include "Run/RoomSwitch.h"

// Reads the chunk's rooms (an empty slot gives a record with exists false). False, with
// the reader's first failure in reader->Error(), on bad data; rooms is then partial.
bool Room_ReadChunk(DataReader& reader, const GameDataChunk& chunk, std::vector<RoomRecord>* rooms);

// The main pass's loader: replaces the room records with the chunk's rooms, in the
// room order the general-information chunk gave. On bad data the room table is left
// empty and the reader's message is reported (Error_ReportText); false then.
bool Room_Load(const GameDataChunk& chunk);
