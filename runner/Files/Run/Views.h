// The room's views at the start of each room draw: each visible view's camera updated
// (following its target or running its update script), the view ports registered for
// the coordinate conversions and the port scale of the application surface over them.
// Main thread only.
#pragma once

void Views_Update();
// Lets the coordinate conversions find cameras by id.
void Views_InstallPortCameras();
