// The narrow phase: one instance's collision shape (bounding box, rotated collision
// rectangle or per-pixel mask, chosen by the mask sprite's collision kind) against
// another instance, a point, a rectangle, an ellipse or a line. The tests themselves
// are CInstance members; the oriented box is their rotated-rectangle shape.
#pragma once

#include "Object/Instance.h"

// The instance's collision rectangle turned by image_angle; corners c0..c3 in order
// around the box. Tests separate shapes along the box edges' normals.
struct OrientedBox {
  float x[4];
  float y[4];

  bool Overlaps(const OrientedBox& other) const;
  // Squashes this box horizontally by |ry / rx| in place, turning the ellipse into a
  // circle; only this box's own axes are tested.
  bool OverlapsEllipse(float cx, float cy, float rx, float ry);
  bool OverlapsLine(float x1, float y1, float x2, float y2) const;
  bool ContainsPoint(float px, float py) const;
};
