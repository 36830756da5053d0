// UI layers: flex-box panels that own room layers of the UI kinds. Only what the room
// code calls exists so far; with no UI-layer data loaded there are no UI layers, so
// the room start lays out nothing, a reset detaches nothing and no room layer has an
// owning UI layer.
#pragma once

struct CLayer;

namespace hm::uilayer {
class UILayer;
} // namespace hm::uilayer

// Lays the UI layers out for the room that is starting.
void UILayers_LayoutRoom();
// Detaches every UI layer from its room (restart and game end).
void UILayers_Reset();
// The UI layer that owns the room layer; null when none does.
hm::uilayer::UILayer* UILayer_FindByRoomLayer(const CLayer* roomLayer);
