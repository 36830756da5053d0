// Paths: a list of control points (position and a speed factor in percent) turned
// into a polyline, either the points joined by straight lines or a smooth curve
// through them, open or closed. Every edit rebuilds the polyline, so the computed
// points, their running distances and the length always match the control points.
// The path table holds the path assets by index, with their names. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameDataChunk;

struct PathPoint {
  float x, y, speed;
};

// A point of the polyline; distance is the polyline's length up to it.
struct PathComputedPoint {
  float x, y, speed, distance;
};

// The answer of a position lookup.
struct PathPosition {
  float x, y, speed;
};

enum PathKind : int32_t { PATH_STRAIGHT = 0, PATH_SMOOTH = 1 };

class CPath {
public:
  // A new path: no points, straight, closed, precision 4.
  CPath() = default;

  // Kind, closed flag, precision and points of a PATH chunk record (already checked
  // to lie inside the game data).
  void LoadFromChunk(int32_t kind, bool closed, int32_t precision, const PathPoint* points, int32_t count);

  // Editing; out-of-range indices are ignored. AddPoint returns the new point's index.
  int32_t AddPoint(float x, float y, float speed);
  // Appends many points with one rebuild (the planners fill whole paths).
  void AddPoints(const PathPoint* points, int32_t count);
  void InsertPoint(int32_t i, float x, float y, float speed);
  void ChangePoint(int32_t i, float x, float y, float speed);
  void DeletePoint(int32_t i);
  // Drops every point; kind, closed flag and precision stay.
  void Clear();
  // Appends the other path's control points (nothing for null).
  void Append(const CPath* other);
  // Copies kind, closed flag, precision and the control points.
  void Assign(const CPath* source);

  // Transforms of the control points; the centre is that of their bounding box.
  void Shift(float dx, float dy);
  void Center(float* cx, float* cy) const;
  void Flip();
  void Mirror();
  void Reverse();
  void Rotate(float degrees);
  void Scale(float xs, float ys);

  // Kinds other than straight and smooth become straight; precision is kept in 0..8.
  void SetClosed(bool closed);
  void SetKind(int32_t kind);
  void SetPrecision(int32_t precision);

  bool GetClosed() const { return m_closed; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetPrecision() const { return m_precision; }
  int32_t GetNumber() const { return int32_t(m_points.size()); }
  float GetLength() const { return m_length; }
  // Control point i; {0, 0, 1} when i is out of range.
  PathPoint GetPoint(int32_t i) const;

  // The point at t (0..1) along the polyline, speeds interpolated with positions.
  PathPosition GetPosition(float t) const;
  float GetX(float t) const { return GetPosition(t).x; }
  float GetY(float t) const { return GetPosition(t).y; }
  float GetSpeed(float t) const { return GetPosition(t).speed; }

  // Draws the path as one line strip in the current draw colour: a vertex every four
  // pixels of length (one more for a closed path), offset so that the path's start
  // lies at (x, y) unless absolute (then (x, y) is added to room coordinates).
  void Draw(float x, float y, bool absolute) const;

  // The polyline as computed.
  const std::vector<PathComputedPoint>& Computed() const { return m_computed; }

private:
  void Compute();
  void ComputeSmooth();
  void HandlePiece(int32_t depth, PathPoint start, PathPoint control, PathPoint end);
  void AddComputed(const PathPoint& p) { m_computed.push_back(PathComputedPoint{p.x, p.y, p.speed, 0.0f}); }
  // Applies f to every control point (relative to the centre when centred) and rebuilds.
  template <typename F> void Transform(F f);

  std::vector<PathPoint> m_points;
  std::vector<PathComputedPoint> m_computed;
  int32_t m_kind = PATH_STRAIGHT;
  bool m_closed = true;
  int32_t m_precision = 4;
  float m_length = 0.0f;
};

// The path table. Indices are the path asset indices; empty slots hold null.

// Loads the PATH chunk: one slot per record offset, empty for offset 0. Records and
// point lists are checked against the game data before use; false (after a report)
// when one does not fit, with the paths read so far kept.
bool PATH_Load(const GameDataChunk& chunk);
// Appends a new default path named "__newpath<index>"; its index.
int32_t Path_Add();
// A copy of a used slot in a new slot at the end; -1 when index is not a used slot.
int32_t Path_Duplicate(int32_t index);
// Copies source into target (making a default path in an empty target first);
// false when source is not used or target is outside the table; assigning a path
// to itself is an error.
bool Path_Assign(int32_t target, int32_t source);
// Frees the path of a used slot and its name; the slot stays empty.
bool Path_Delete(int32_t index);
bool Path_Exists(int32_t index);
// The path of a slot, null when empty or outside the table.
CPath* Path_Find(int32_t index);
int32_t Path_Count();
// The name of a used slot, "<undefined>" otherwise.
const char* Path_GetName(int32_t index);
// The first used slot named exactly so, or -1.
int32_t Path_FindByName(const char* name);
// Appends every used index in order.
void Path_ListIndices(std::vector<int32_t>* out);
// The number of used slots (the resource counts' "pathCount").
int32_t Path_CountUsed();
// Frees every path and empties the table (game end).
void Path_FreeAll();
