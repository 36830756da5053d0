// Saved games: the whole running game (general state, globals, cameras, every visited
// room with its layers and instances, the virtual keys) written into a buffer or a file
// at once, and loads queued for the start of the next frame, so that no event of a
// frame runs half in the old state and half in the new. A queued load is checked whole
// before anything changes: a bad record leaves the game as it was. Main thread only.
#pragma once

#include <cstdint>

// Writes the game to the file in the save area (through a temporary file renamed over
// it); a failed write is reported on the debug console.
void SaveGame_SaveFile(const char* fileName);
// Writes the game at the buffer's position; false when the index names no buffer.
bool SaveGame_SaveBuffer(int32_t bufferIndex);
// Reads the file (save area first, then the bundle) into a new buffer and queues it.
void SaveGame_LoadFile(const char* fileName);
// Queues the buffer (the caller keeps owning it); false when none is queued.
bool SaveGame_LoadBuffer(int32_t bufferIndex);
// Restores the queued load, if any (the frame driver, at the start of every frame);
// true when a load ran and succeeded.
bool SaveGame_RunQueued();
// Nothing queued.
void SaveGame_ResetState();
