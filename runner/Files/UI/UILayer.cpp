// UI layers as the room code sees them. No UI layers are made until the UI-layer data
// is read, so each operation here works over an empty set.
#include "UI/UILayer.h"

void UILayers_LayoutRoom() {}

void UILayers_Reset() {}

hm::uilayer::UILayer* UILayer_FindByRoomLayer(const CLayer*) { return nullptr; }
