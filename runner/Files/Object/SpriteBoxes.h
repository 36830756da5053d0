// Keeping instance bounding boxes current when a sprite's box, origin or masks change:
// every instance of the current room (active and deactivated) whose collision sprite
// is the changed one is marked stale and queued for the collision lists.
#pragma once

#include <cstdint>

// The collision sprite is the mask index when set (0 or more), else the sprite index;
// an instance whose mask is another sprite is left alone. Nothing without a room.
void Instance_InvalidateSpriteBBoxes(int32_t sprite);
