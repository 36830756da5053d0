// The path record, its polyline (straight or smooth by quadratic subdivision), the
// position lookup along it, and the path table with the PATH chunk loader. Lengths
// and positions are computed in single precision, as the stored fields are.
#include "Path/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/DataReader.h"
#include "Code/Exception.h"

namespace {

constexpr float kPi = 3.1415927f;
// Two points are near when they lie within 4 pixels (squared distance 16).
constexpr float kNearSquared = 16.0f;
constexpr int32_t kMaxPrecision = 8;

PathPoint Mid(const PathPoint& a, const PathPoint& b) {
  return PathPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

bool Near(const PathPoint& a, const PathPoint& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= kNearSquared;
}

} // namespace

// ---------------------------------------------------------------------------
// CPath

void CPath::LoadFromChunk(int32_t kind, bool closed, int32_t precision, const PathPoint* points,
                          int32_t count) {
  m_kind = kind;
  m_closed = closed;
  m_precision = precision;
  m_points.assign(points, points + std::max(count, 0));
  Compute();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
  int32_t index = GetNumber();
  InsertPoint(index, x, y, speed);
  return index;
}

void CPath::AddPoints(const PathPoint* points, int32_t count) {
  if (count <= 0) return;
  m_points.insert(m_points.end(), points, points + count);
  Compute();
}

void CPath::InsertPoint(int32_t i, float x, float y, float speed) {
  if (i < 0 || i > GetNumber()) return;
  m_points.insert(m_points.begin() + i, PathPoint{x, y, speed});
  Compute();
}

void CPath::ChangePoint(int32_t i, float x, float y, float speed) {
  if (i < 0 || i >= GetNumber()) return;
  m_points[size_t(i)] = PathPoint{x, y, speed};
  Compute();
}

void CPath::DeletePoint(int32_t i) {
  if (i < 0 || i >= GetNumber()) return;
  m_points.erase(m_points.begin() + i);
  Compute();
}

void CPath::Clear() {
  std::vector<PathPoint>().swap(m_points);
  std::vector<PathComputedPoint>().swap(m_computed);
  m_length = 0.0f;
}

void CPath::Append(const CPath* other) {
  if (!other || other->m_points.empty()) return;
  // A copy first: other may be this path.
  std::vector<PathPoint> points = other->m_points;
  AddPoints(points.data(), int32_t(points.size()));
}

void CPath::Assign(const CPath* source) {
  if (!source || source == this) return;
  m_kind = source->m_kind;
  m_closed = source->m_closed;
  m_precision = source->m_precision;
  m_points = source->m_points;
  Compute();
}

template <typename F> void CPath::Transform(F f) {
  for (PathPoint& p : m_points)
    f(p);
  Compute();
}

void CPath::Shift(float dx, float dy) {
  Transform([&](PathPoint& p) {
    p.x += dx;
    p.y += dy;
  });
}

void CPath::Center(float* cx, float* cy) const {
  float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
  for (const PathPoint& p : m_points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  *cx = (minX + maxX) / 2.0f;
  *cy = (minY + maxY) / 2.0f;
}

void CPath::Flip() {
  float cx, cy;
  Center(&cx, &cy);
  Transform([&](PathPoint& p) { p.y = 2.0f * cy - p.y; });
}

void CPath::Mirror() {
  float cx, cy;
  Center(&cx, &cy);
  Transform([&](PathPoint& p) { p.x = 2.0f * cx - p.x; });
}

void CPath::Reverse() {
  if (m_points.size() < 2) return;
  std::reverse(m_points.begin(), m_points.end());
  Compute();
}

void CPath::Rotate(float degrees) {
  float cx, cy;
  Center(&cx, &cy);
  float r = degrees * kPi / 180.0f;
  float c = std::cos(r), s = std::sin(r);
  Transform([&](PathPoint& p) {
    float x = p.x - cx, y = p.y - cy;
    p.x = c * x + s * y + cx;
    p.y = c * y - s * x + cy;
  });
}

void CPath::Scale(float xs, float ys) {
  float cx, cy;
  Center(&cx, &cy);
  Transform([&](PathPoint& p) {
    p.x = xs * (p.x - cx) + cx;
    p.y = ys * (p.y - cy) + cy;
  });
}

void CPath::SetClosed(bool closed) {
  m_closed = closed;
  Compute();
}

void CPath::SetKind(int32_t kind) {
  m_kind = kind == PATH_SMOOTH ? PATH_SMOOTH : PATH_STRAIGHT;
  Compute();
}

void CPath::SetPrecision(int32_t precision) {
  m_precision = std::clamp(precision, 0, kMaxPrecision);
  Compute();
}

PathPoint CPath::GetPoint(int32_t i) const {
  if (i < 0 || i >= GetNumber()) return PathPoint{0.0f, 0.0f, 1.0f};
  return m_points[size_t(i)];
}

void CPath::Compute() {
  m_computed.clear();
  if (m_kind == PATH_SMOOTH) {
    ComputeSmooth();
  } else if (!m_points.empty()) {
    for (const PathPoint& p : m_points)
      AddComputed(p);
    if (m_closed) AddComputed(m_points.front());
  }
  m_length = 0.0f;
  if (m_computed.empty()) return;
  m_computed[0].distance = 0.0f;
  for (size_t j = 1; j < m_computed.size(); ++j) {
    float dx = m_computed[j].x - m_computed[j - 1].x;
    float dy = m_computed[j].y - m_computed[j - 1].y;
    m_length += std::sqrt(dx * dx + dy * dy);
    m_computed[j].distance = m_length;
  }
}

// The curve through the midpoints between control points, each piece a quadratic
// whose control point is the control point between two midpoints.
void CPath::ComputeSmooth() {
  int32_t n = GetNumber();
  if (n <= 0) return;
  if (!m_closed) AddComputed(m_points[0]);
  int32_t last = m_closed ? n - 1 : n - 3;
  // A precision from the game data is stored as it is, but subdivision never goes
  // deeper than the settable maximum: each level can double the points of a piece
  // whose points never come near each other (huge or NaN coordinates).
  int32_t depth = std::clamp(m_precision, 0, kMaxPrecision);
  for (int32_t i = 0; i <= last; ++i) {
    const PathPoint& a = m_points[size_t(i % n)];
    const PathPoint& b = m_points[size_t((i + 1) % n)];
    const PathPoint& c = m_points[size_t((i + 2) % n)];
    HandlePiece(depth, Mid(a, b), b, Mid(b, c));
  }
  if (m_closed) {
    if (!m_computed.empty()) m_computed.push_back(m_computed.front());
  } else {
    AddComputed(m_points[size_t(n - 1)]);
  }
}

// Subdivides the quadratic start-control-end: each round appends the curve's middle,
// the left half recursively (unless it is already short), and goes on with the right
// half; a control point near the end stops it.
void CPath::HandlePiece(int32_t depth, PathPoint start, PathPoint control, PathPoint end) {
  for (int32_t k = 0; k < depth; ++k) {
    PathPoint mid{(start.x + 2.0f * control.x + end.x) / 4.0f, (start.y + 2.0f * control.y + end.y) / 4.0f,
                  (start.speed + 2.0f * control.speed + end.speed) / 4.0f};
    if (!Near(control, start)) HandlePiece(depth - k - 1, start, Mid(start, control), mid);
    AddComputed(mid);
    if (Near(control, end)) return;
    start = mid;
    control = Mid(control, end);
  }
}

PathPosition CPath::GetPosition(float t) const {
  PathPosition answer{0.0f, 0.0f, 100.0f};
  size_t n = m_computed.size();
  if (n == 0) return answer;
  auto at = [](const PathComputedPoint& p) { return PathPosition{p.x, p.y, p.speed}; };
  if (n == 1 || m_length == 0.0f) return at(m_computed[0]);
  t = std::clamp(t, 0.0f, 1.0f);
  if (t == 0.0f) return at(m_computed[0]);
  if (t == 1.0f) return at(m_computed[n - 1]);
  float d = m_length * t;
  size_t s = n - 2;
  for (size_t i = 0; i + 3 <= n; ++i) {
    if (d < m_computed[i + 1].distance) {
      s = i;
      break;
    }
  }
  const PathComputedPoint& p = m_computed[s];
  const PathComputedPoint& q = m_computed[s + 1];
  if (p.distance == q.distance) return at(p);
  float f = (d - p.distance) / (q.distance - p.distance);
  return PathPosition{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
}

// ---------------------------------------------------------------------------
// The path table

namespace {

struct PathTable {
  std::vector<CPath*> paths; // null: an empty slot
  std::vector<std::string> names;
};
PathTable g_paths;

bool Used(int32_t index) {
  return index >= 0 && index < int32_t(g_paths.paths.size()) && g_paths.paths[size_t(index)];
}

std::string NewPathName(int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "__newpath%d", index);
  return name;
}

int32_t AppendSlot(CPath* path) {
  int32_t index = int32_t(g_paths.paths.size());
  g_paths.paths.push_back(path);
  g_paths.names.push_back(NewPathName(index));
  return index;
}

constexpr uint32_t kRecordHeader = 20; // name, kind, closed, precision, point count
constexpr uint32_t kPointSize = 12;

// One record: checked against the image, then made into a path.
CPath* ReadRecord(DataReader& reader, uint32_t imageSize, uint32_t record, uint32_t slot, std::string* name) {
  if (record > imageSize || imageSize - record < kRecordHeader) {
    reader.Fail("PATH chunk: the record of path %u at offset %u lies outside the game data", slot, record);
    return nullptr;
  }
  const char* text = reader.StringAt(reader.U32At(record));
  int32_t kind = reader.I32At(record + 4);
  bool closed = reader.I32At(record + 8) != 0;
  int32_t precision = reader.I32At(record + 12);
  int32_t count = reader.I32At(record + 16);
  if (count < 0 || uint64_t(count) * kPointSize > imageSize - record - kRecordHeader) {
    reader.Fail("PATH chunk: path %u at offset %u has %d points, more than the game data holds", slot, record,
                count);
    return nullptr;
  }
  if (!reader.Ok()) return nullptr;
  std::vector<PathPoint> points{size_t(count)};
  for (int32_t j = 0; j < count; ++j) {
    uint32_t at = record + kRecordHeader + uint32_t(j) * kPointSize;
    points[size_t(j)] = PathPoint{reader.F32At(at), reader.F32At(at + 4), reader.F32At(at + 8)};
  }
  CPath* path = new CPath();
  path->LoadFromChunk(kind, closed, precision, points.data(), count);
  *name = text ? text : "";
  return path;
}

} // namespace

bool PATH_Load(const GameDataChunk& chunk) {
  Path_FreeAll();
  DataReader reader(chunk);
  uint32_t n = reader.Count(4);
  g_paths.paths.assign(n, nullptr);
  g_paths.names.assign(n, std::string());
  for (uint32_t i = 0; i < n && reader.Ok(); ++i) {
    uint32_t record = reader.U32();
    if (record == 0 || !reader.Ok()) continue;
    g_paths.paths[i] = ReadRecord(reader, chunk.imageSize, record, i, &g_paths.names[i]);
  }
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  return true;
}

int32_t Path_Add() { return AppendSlot(new CPath()); }

int32_t Path_Duplicate(int32_t index) {
  if (!Used(index)) return -1;
  CPath* copy = new CPath();
  copy->Assign(g_paths.paths[size_t(index)]);
  return AppendSlot(copy);
}

bool Path_Assign(int32_t target, int32_t source) {
  if (!Used(source) || target < 0 || target >= Path_Count()) return false;
  if (target == source) {
    Error_Report("ERROR: Can not assign a path to itself!");
    return false;
  }
  CPath*& slot = g_paths.paths[size_t(target)];
  if (!slot) slot = new CPath();
  slot->Assign(g_paths.paths[size_t(source)]);
  return true;
}

bool Path_Delete(int32_t index) {
  if (!Used(index)) return false;
  delete g_paths.paths[size_t(index)];
  g_paths.paths[size_t(index)] = nullptr;
  std::string().swap(g_paths.names[size_t(index)]);
  return true;
}

bool Path_Exists(int32_t index) { return Used(index); }

CPath* Path_Find(int32_t index) {
  if (index < 0 || index >= Path_Count()) return nullptr;
  return g_paths.paths[size_t(index)];
}

int32_t Path_Count() { return int32_t(g_paths.paths.size()); }

const char* Path_GetName(int32_t index) {
  return Used(index) ? g_paths.names[size_t(index)].c_str() : "<undefined>";
}

int32_t Path_FindByName(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < Path_Count(); ++i)
    if (Used(i) && g_paths.names[size_t(i)] == name) return i;
  return -1;
}

void Path_ListIndices(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < Path_Count(); ++i)
    if (Used(i)) out->push_back(i);
}

int32_t Path_CountUsed() {
  return int32_t(std::count_if(g_paths.paths.begin(), g_paths.paths.end(), [](CPath* p) { return p; }));
}

void Path_FreeAll() {
  for (CPath* path : g_paths.paths)
    delete path;
  std::vector<CPath*>().swap(g_paths.paths);
  std::vector<std::string>().swap(g_paths.names);
}
