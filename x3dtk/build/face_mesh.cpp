#include "x3dtk/build/face_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "x3dtk/build/geometry_math.h"
#include "x3dtk/build/normal_groups.h"
#include "x3dtk/scene/limits.h"

namespace X3DTK {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
// Corners of one point that are compared exactly when smoothing normals; a
// point shared by more faces (a fan's hub) groups them instead, in linear time.
constexpr std::size_t kMaxPairwiseSmoothing = 64;
// Vertices of one point compared when welding corners; past them a corner
// gets a vertex of its own, which costs memory but never quadratic time.
constexpr int kMaxWeldCandidates = 16;

Vec3 pointAt(const std::vector<float>& points, uint32_t i) {
  const float* p = &points[std::size_t(i) * 3];
  return {p[0], p[1], p[2]};
}

// Newell's normal of a polygon: its area vector, robust for non-planar and
// non-convex polygons. Not normalised.
Vec3 polygonNormal(const FaceMeshInput& in, uint32_t first, uint32_t count) {
  if (count == 3) {
    Vec3 a = pointAt(in.points, in.cornerPoints[first]);
    Vec3 b = pointAt(in.points, in.cornerPoints[first + 1]);
    Vec3 c = pointAt(in.points, in.cornerPoints[first + 2]);
    return cross(b - a, c - a);
  }
  Vec3 n{0, 0, 0};
  Vec3 p = pointAt(in.points, in.cornerPoints[first + count - 1]);
  for (uint32_t k = 0; k < count; ++k) {
    Vec3 q = pointAt(in.points, in.cornerPoints[first + k]);
    n[0] += (p[1] - q[1]) * (p[2] + q[2]);
    n[1] += (p[2] - q[2]) * (p[0] + q[0]);
    n[2] += (p[0] - q[0]) * (p[1] + q[1]);
    p = q;
  }
  return n;
}

// The angle atan2(sine, cosine) for sine >= 0, within 0.001 rad: weights
// need no more, and the library's atan2 would cost a tenth of a large mesh.
float cornerAngle(float sine, float cosine) {
  float a = std::fabs(cosine);
  float big = std::max(a, sine), small = std::min(a, sine);
  if (!(big > 0)) return 0;
  float t = small / big, t2 = t * t;
  float r = t * (0.99997726f + t2 * (-0.33262347f + t2 * (0.19354346f + t2 * (-0.11643287f + t2 * (0.05265332f + t2 * -0.01172120f)))));
  if (sine > a) r = kPi / 2 - r;
  if (cosine < 0) r = kPi - r;
  return r;
}

// Whether splitting the quad at corner 0 leaves a half facing against the
// quad's area vector while splitting at corner 1 does not.
bool quadSplitFolds(const FaceMeshInput& in, uint32_t first, const Vec3& area) {
  Vec3 p[4];
  for (int k = 0; k < 4; ++k) p[k] = pointAt(in.points, in.cornerPoints[first + k]);
  auto faces = [&](int a, int b, int c) { return dot(cross(p[b] - p[a], p[c] - p[a]), area) > 0; };
  if (faces(0, 1, 2) && faces(0, 2, 3)) return false;
  return faces(1, 2, 3) && faces(1, 3, 0);
}

bool sameVector(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Scratch arrays of the ear clipper, kept across polygons.
struct EarClipScratch {
  std::vector<double> x, y;
  std::vector<uint32_t> prev, next;
  std::vector<char> reflex;
  // Reflex vertices by grid cell: cell c holds cellItems[cellStart[c] .. cellEnd[c]).
  std::vector<uint32_t> cellStart, cellEnd, cellItems;
  std::vector<uint32_t> cellOf, slot;  // per vertex: its cell (or none) and place in cellItems
  std::vector<uint32_t> live, liveSlot;  // the reflex vertices still in the grid, densely
};

// Polygons up to this many corners test every reflex vertex against an ear;
// larger ones look only in the grid cells the ear covers.
constexpr uint32_t kEarClipGridFrom = 64;

// Ear clipping in the plane that the polygon's normal faces, so that the
// projected polygon runs counter-clockwise. Appends corner triples in the
// polygon's own winding. Vertices where the outline doubles back or runs
// straight are dropped without a triangle; a polygon with no ear left
// (self-intersecting) or an exhausted budget is finished as a fan.
void earClip(const FaceMeshInput& in, uint32_t first, uint32_t count, const Vec3& normal,
             std::vector<uint32_t>& triangles, std::size_t& budget, EarClipScratch& s) {
  int axis = 0;
  Vec3 an = {std::fabs(normal[0]), std::fabs(normal[1]), std::fabs(normal[2])};
  if (an[1] > an[axis]) axis = 1;
  if (an[2] > an[axis]) axis = 2;
  int u = (axis + 1) % 3, v = (axis + 2) % 3;
  if (normal[axis] < 0) std::swap(u, v);

  s.x.resize(count);
  s.y.resize(count);
  s.prev.resize(count);
  s.next.resize(count);
  s.reflex.resize(count);
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (uint32_t k = 0; k < count; ++k) {
    const float* p = &in.points[std::size_t(in.cornerPoints[first + k]) * 3];
    s.x[k] = p[u];
    s.y[k] = p[v];
    minX = std::min(minX, s.x[k]);
    maxX = std::max(maxX, s.x[k]);
    minY = std::min(minY, s.y[k]);
    maxY = std::max(maxY, s.y[k]);
    s.prev[k] = k == 0 ? count - 1 : k - 1;
    s.next[k] = k + 1 == count ? 0 : k + 1;
  }
  double extent = std::max(maxX - minX, maxY - minY);
  const double flat = extent * extent * 1e-12;

  auto area2 = [&](uint32_t a, uint32_t b, uint32_t c) {
    return (s.x[b] - s.x[a]) * (s.y[c] - s.y[a]) - (s.x[c] - s.x[a]) * (s.y[b] - s.y[a]);
  };
  auto updateReflex = [&](uint32_t i) { s.reflex[i] = area2(s.prev[i], i, s.next[i]) <= flat; };
  for (uint32_t k = 0; k < count; ++k) updateReflex(k);

  // A grid over the reflex vertices. Clipping a simple polygon only ever
  // turns reflex vertices convex, so the grid is built once and vertices
  // leave it as they are cut or turn convex.
  // Not for a polygon whose corners all coincide: its grid has no size.
  const bool useGrid = count > kEarClipGridFrom && extent > 0;
  // About two corners a cell, the cells about square however long the polygon.
  int columns = 1, rows = 1;
  double cellsPerX = 0, cellsPerY = 0;
  if (useGrid) {
    const double cellCount = std::min(double(count) / 2, double(1 << 18));
    const double width = std::max(maxX - minX, extent * 1e-6), height = std::max(maxY - minY, extent * 1e-6);
    columns = int(std::clamp(std::sqrt(cellCount * width / height), 1.0, cellCount));
    rows = int(std::clamp(cellCount / columns, 1.0, cellCount));
    cellsPerX = maxX > minX ? columns / (maxX - minX) : 0;
    cellsPerY = maxY > minY ? rows / (maxY - minY) : 0;
  }
  auto cellX = [&](double x) { return std::min(columns - 1, int((x - minX) * cellsPerX)); };
  auto cellY = [&](double y) { return std::min(rows - 1, int((y - minY) * cellsPerY)); };
  const int cells = columns;  // row stride
  if (useGrid) {
    s.cellStart.assign(std::size_t(columns) * rows + 1, 0);
    for (uint32_t k = 0; k < count; ++k)
      if (s.reflex[k]) ++s.cellStart[std::size_t(cellY(s.y[k])) * cells + cellX(s.x[k]) + 1];
    for (std::size_t c = 0; c + 1 < s.cellStart.size(); ++c) s.cellStart[c + 1] += s.cellStart[c];
    s.cellItems.resize(s.cellStart.back());
    s.cellEnd.assign(s.cellStart.begin(), s.cellStart.end() - 1);
    s.cellOf.assign(count, kNone);
    s.slot.resize(count);
    s.live.clear();
    s.liveSlot.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
      if (!s.reflex[k]) continue;
      uint32_t cell = uint32_t(cellY(s.y[k])) * uint32_t(cells) + uint32_t(cellX(s.x[k]));
      s.cellOf[k] = cell;
      s.slot[k] = s.cellEnd[cell];
      s.cellItems[s.cellEnd[cell]++] = k;
      s.liveSlot[k] = uint32_t(s.live.size());
      s.live.push_back(k);
    }
  }
  // Takes a vertex out of the grid once it is gone or convex: it can block no ear.
  auto leaveGrid = [&](uint32_t k) {
    if (!useGrid || s.cellOf[k] == kNone) return;
    uint32_t cell = s.cellOf[k];
    uint32_t last = s.cellItems[--s.cellEnd[cell]];
    s.cellItems[s.slot[k]] = last;
    s.slot[last] = s.slot[k];
    s.cellOf[k] = kNone;
    uint32_t lastLive = s.live.back();
    s.live[s.liveSlot[k]] = lastLive;
    s.liveSlot[lastLive] = s.liveSlot[k];
    s.live.pop_back();
  };

  auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
    triangles.push_back(first + a);
    triangles.push_back(first + b);
    triangles.push_back(first + c);
  };
  auto samePlace = [&](uint32_t a, uint32_t b) { return s.x[a] == s.x[b] && s.y[a] == s.y[b]; };
  // Only reflex vertices can lie inside a candidate ear of a simple polygon.
  auto isEar = [&](uint32_t i) {
    uint32_t a = s.prev[i], c = s.next[i];
    if (s.reflex[i]) return false;
    auto blocks = [&](uint32_t k) {
      if (!s.reflex[k] || samePlace(k, a) || samePlace(k, i) || samePlace(k, c)) return false;
      return area2(a, i, k) >= 0 && area2(i, c, k) >= 0 && area2(c, a, k) >= 0;
    };
    if (!useGrid) {
      for (uint32_t k = s.next[c]; k != a; k = s.next[k]) {
        if (budget == 0) return true;
        --budget;
        if (blocks(k)) return false;
      }
      return true;
    }
    int x0 = cellX(std::min({s.x[a], s.x[i], s.x[c]})), x1 = cellX(std::max({s.x[a], s.x[i], s.x[c]}));
    int y0 = cellY(std::min({s.y[a], s.y[i], s.y[c]})), y1 = cellY(std::max({s.y[a], s.y[i], s.y[c]}));
    // A long thin ear covers many cells: then the reflex vertices left are fewer.
    if (std::size_t(y1 - y0 + 1) * std::size_t(x1 - x0 + 1) > s.live.size()) {
      for (uint32_t k : s.live) {
        if (budget == 0) return true;
        --budget;
        if (k != a && k != i && k != c && blocks(k)) return false;
      }
      return true;
    }
    for (int cy = y0; cy <= y1; ++cy)
      for (int cx = x0; cx <= x1; ++cx) {
        std::size_t cell = std::size_t(cy) * cells + cx;
        if (budget == 0) return true;
        --budget;
        for (uint32_t e = s.cellStart[cell]; e < s.cellEnd[cell]; ++e) {
          if (budget == 0) return true;
          --budget;
          uint32_t k = s.cellItems[e];
          if (k == a || k == i || k == c) continue;
          if (blocks(k)) return false;
        }
      }
    return true;
  };
  auto remove = [&](uint32_t i) {
    uint32_t a = s.prev[i], c = s.next[i];
    leaveGrid(i);
    s.next[a] = c;
    s.prev[c] = a;
    updateReflex(a);
    updateReflex(c);
    if (!s.reflex[a]) leaveGrid(a);
    if (!s.reflex[c]) leaveGrid(c);
  };

  uint32_t remaining = count;
  uint32_t i = 0;
  uint32_t stall = 0;
  // After a cut the walk goes on forward: stepping back would test the same
  // large non-ear again after every cut next to it.
  while (remaining > 3 && budget > 0) {
    if (std::fabs(area2(s.prev[i], i, s.next[i])) <= flat) {
      uint32_t c = s.next[i];
      remove(i);
      --remaining;
      i = c;
      stall = 0;
    } else if (isEar(i)) {
      uint32_t c = s.next[i];
      emit(s.prev[i], i, c);
      remove(i);
      --remaining;
      i = c;
      stall = 0;
    } else {
      i = s.next[i];
      if (++stall > remaining) break;
    }
  }
  // The last triangle, or a fan over what no ear could be cut from.
  for (uint32_t k = s.next[i]; s.next[k] != i; k = s.next[k]) emit(i, k, s.next[k]);
}

// Smooth corner normals: each corner sums the faces around its point that
// meet its own face at less than the crease angle, each face weighed by its
// angle at the point, so that a face cut into many thin triangles does not
// outweigh its neighbours. The distinct normals of each point go to `pool`;
// cornerNormal holds each corner's index into it, so welding compares ints.
void smoothNormals(const FaceMeshInput& in, std::size_t faceEnd, std::vector<uint32_t>& cornerNormal,
                   std::vector<float>& pool) {
  const uint32_t cornerEnd = in.faceStarts[faceEnd];
  const std::size_t pointCount = in.pointCount();
  // The corners of every point, with their face and weight.
  struct Incidence {
    uint32_t corner;
    float weight;
    Vec3 faceNormal;
  };
  std::vector<uint32_t> offsets(pointCount + 1, 0);
  for (std::size_t f = 0; f < faceEnd; ++f) {
    uint32_t first = in.faceStarts[f], n = in.faceStarts[f + 1] - first;
    if (n < 3) continue;
    for (uint32_t c = first; c < first + n; ++c) ++offsets[in.cornerPoints[c] + 1];
  }
  for (std::size_t p = 0; p < pointCount; ++p) offsets[p + 1] += offsets[p];
  std::vector<Incidence> incidences(offsets[pointCount]);
  {
    std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::size_t f = 0; f < faceEnd; ++f) {
      uint32_t first = in.faceStarts[f], n = in.faceStarts[f + 1] - first;
      if (n < 3) continue;
      Vec3 area = polygonNormal(in, first, n);
      Vec3 faceNormal = normalized(in.ccw ? area : -area);
      Vec3 p = pointAt(in.points, in.cornerPoints[first + n - 1]);
      Vec3 c = pointAt(in.points, in.cornerPoints[first]);
      for (uint32_t k = 0; k < n; ++k) {
        Vec3 q = pointAt(in.points, in.cornerPoints[first + (k + 1 == n ? 0 : k + 1)]);
        Vec3 e1 = p - c, e2 = q - c;
        float weight = cornerAngle(length(cross(e1, e2)), dot(e1, e2));
        incidences[fill[in.cornerPoints[first + k]]++] = {first + k, weight, faceNormal};
        p = c;
        c = q;
      }
    }
  }
  cornerNormal.assign(cornerEnd, 0);
  pool.clear();
  pool.reserve(pointCount * 3);
  const float cosCrease = std::cos(std::min(in.creaseAngle, kPi));
  // Angles a hair over the crease angle still count as below it.
  const float smoothFrom = cosCrease - 1e-5f;
  const bool allSmooth = in.creaseAngle >= kPi;
  std::size_t pointPool = 0;  // where the current point's normals start in the pool
  // The pool index of a sum for a corner of the current point.
  auto poolIndex = [&](const Incidence& at, const Vec3& sum) {
    Vec3 n = normalized(sum);
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) n = at.faceNormal;
    std::size_t i = pointPool;
    while (i < pool.size() && !sameVector(&pool[i], n.data())) i += 3;
    if (i == pool.size()) pool.insert(pool.end(), n.begin(), n.end());
    return uint32_t(i / 3);
  };
  SeedGroups seeds(smoothFrom);
  PointNormals hubNormals(pool);
  std::vector<Vec3> sums;  // weighted, per group
  std::vector<uint32_t> groupOf;
  for (std::size_t p = 0; p < pointCount; ++p) {
    const Incidence* list = incidences.data() + offsets[p];
    std::size_t k = offsets[p + 1] - offsets[p];
    if (k == 0) continue;  // a point no face uses
    pointPool = pool.size();
    if (allSmooth) {
      Vec3 sum{0, 0, 0};
      for (std::size_t a = 0; a < k; ++a) sum += list[a].faceNormal * list[a].weight;
      uint32_t shared = poolIndex(list[0], sum);
      for (std::size_t a = 0; a < k; ++a) cornerNormal[list[a].corner] = shared;
    } else if (k <= kMaxPairwiseSmoothing) {
      // Each pair is compared once; corners with the same set of smooth
      // neighbours (all of them, on a smooth surface) share one sum.
      uint64_t smoothWith[kMaxPairwiseSmoothing];
      for (std::size_t a = 0; a < k; ++a) smoothWith[a] = uint64_t(1) << a;
      for (std::size_t a = 0; a < k; ++a)
        for (std::size_t b = a + 1; b < k; ++b)
          if (dot(list[a].faceNormal, list[b].faceNormal) > smoothFrom) {
            smoothWith[a] |= uint64_t(1) << b;
            smoothWith[b] |= uint64_t(1) << a;
          }
      uint64_t summed = 0;
      uint32_t index = 0;
      for (std::size_t a = 0; a < k; ++a) {
        if (a == 0 || smoothWith[a] != summed) {
          summed = smoothWith[a];
          Vec3 sum{0, 0, 0};
          for (std::size_t b = 0; b < k; ++b)
            if (summed >> b & 1) sum += list[b].faceNormal * list[b].weight;
          index = poolIndex(list[a], sum);
        }
        cornerNormal[list[a].corner] = index;
      }
    } else {
      // A hub shared by many faces: faces join the first group whose seed
      // is within the crease angle.
      seeds.clear();
      sums.clear();
      groupOf.resize(k);
      for (std::size_t a = 0; a < k; ++a) {
        const Vec3& na = list[a].faceNormal;
        const uint32_t g = seeds.join(na);
        if (g == sums.size()) sums.push_back({0, 0, 0});
        sums[g] += na * list[a].weight;
        groupOf[a] = g;
      }
      hubNormals.startPoint();
      for (std::size_t a = 0; a < k; ++a) {
        Vec3 n = normalized(sums[groupOf[a]]);
        if (n[0] == 0 && n[1] == 0 && n[2] == 0) n = list[a].faceNormal;
        cornerNormal[list[a].corner] = hubNormals.indexOf(n);
      }
    }
  }
}

}  // namespace

// X3D's default texture mapping of face sets: S runs 0..1 along the longest
// side of the bounding box, T along the second longest (ties: x before y
// before z) at the same scale.
BoxTextureMap::BoxTextureMap(const Vec3& lo, const Vec3& hi) : lo_(lo) {
  Vec3 size = hi - lo;
  int order[3] = {0, 1, 2};
  std::stable_sort(order, order + 3, [&](int a, int b) { return size[a] > size[b]; });
  sAxis_ = order[0];
  tAxis_ = order[1];
  scale_ = size[sAxis_] > 0 ? 1.0f / size[sAxis_] : 0.0f;
}

void buildFaceMesh(const FaceMeshInput& in, Mesh& mesh, NodeProblems& problems) {
  mesh = Mesh();
  mesh.primitive = Mesh::Primitive::Triangles;
  mesh.solid = in.solid;

  // Faces within the limits of one mesh.
  std::size_t faceEnd = 0, triangleCount = 0, cornerCount = 0;
  for (; faceEnd < in.faceCount(); ++faceEnd) {
    std::size_t n = in.faceStarts[faceEnd + 1] - in.faceStarts[faceEnd];
    if (n < 3) continue;
    if (cornerCount + n > kMaxMeshVertices || (triangleCount + n - 2) * 3 > kMaxMeshIndices) {
      problems.report("mesh limit", "more faces than one mesh may hold; the rest are dropped");
      break;
    }
    cornerCount += n;
    triangleCount += n - 2;
  }
  if (triangleCount == 0) return;
  const std::size_t pointCount = in.pointCount();
  const bool givenNormals = !in.normals.empty();
  const bool smooth = !givenNormals && in.creaseAngle > 0;

  // Smooth normals come as a pool and an index per corner, like given ones.
  std::vector<uint32_t> smoothIndex;
  std::vector<float> smoothPool;
  if (smooth) smoothNormals(in, faceEnd, smoothIndex, smoothPool);
  const bool indexedNormals = givenNormals || smooth;
  const std::vector<float>& normalValues = smooth ? smoothPool : in.normals;
  const std::vector<uint32_t>& normalIndex = smooth ? smoothIndex : in.cornerNormals;

  // Corners with the same point and the same attributes become one vertex,
  // written out as it is found; each face's triangles follow its corners.
  // Attributes bound by point need no comparing.
  const bool hasColors = !in.colors.empty();
  const bool givenTex = !in.texCoords.empty();
  const bool keyNormal = indexedNormals && !normalIndex.empty();
  const bool keyColor = hasColors && !in.cornerColors.empty();
  const bool keyTex = givenTex && !in.cornerTexCoords.empty();
  const int keys = int(keyNormal) + int(keyColor) + int(keyTex);
  std::vector<uint32_t> head(pointCount, kNone);
  std::vector<uint32_t> nextOfVertex;
  std::vector<uint32_t> vertexKeys;  // per vertex: the compared normal, colour, texture indices
  // Room for one vertex per corner: the part that welding leaves unused is
  // never touched, so it costs address space, not memory.
  nextOfVertex.reserve(cornerCount);
  vertexKeys.reserve(cornerCount * keys);
  mesh.positions.reserve(cornerCount * 3);
  mesh.normals.reserve(cornerCount * 3);
  if (givenTex) mesh.texCoords.reserve(cornerCount * 2);
  if (hasColors) mesh.colors.reserve(cornerCount * 4);
  mesh.indices.reserve(triangleCount * 3);

  std::vector<uint32_t> faceVertex;
  std::vector<uint32_t> faceTriangles;
  std::size_t budget = kMaxEarClipTests;
  EarClipScratch scratch;
  uint32_t key[3];
  for (std::size_t f = 0; f < faceEnd; ++f) {
    const uint32_t first = in.faceStarts[f], n = in.faceStarts[f + 1] - first;
    if (n < 3) continue;
    const bool clip = !in.convex && n > 3;
    Vec3 area{0, 0, 0}, faceNormal{0, 0, 0};
    if (clip || !indexedNormals || n == 4) {
      area = polygonNormal(in, first, n);
      faceNormal = normalized(in.ccw ? area : -area);
    }
    // A quad is split along the diagonal that leaves both halves facing its
    // way: a twisted or dart-shaped quad then does not fold over.
    const uint32_t fanHub = n == 4 && quadSplitFolds(in, first, area) ? 1 : 0;
    faceVertex.resize(n);
    for (uint32_t c = first; c < first + n; ++c) {
      const uint32_t p = in.cornerPoints[c];
      const float* normal = indexedNormals ? &normalValues[std::size_t(normalIndex.empty() ? p : normalIndex[c]) * 3]
                                           : faceNormal.data();
      int k = 0;
      if (keyNormal) key[k++] = normalIndex[c];
      if (keyColor) key[k++] = in.cornerColors[c];
      if (keyTex) key[k++] = in.cornerTexCoords[c];
      uint32_t found = kNone;
      int tries = 0;
      for (uint32_t v = head[p]; v != kNone && tries < kMaxWeldCandidates; v = nextOfVertex[v], ++tries) {
        if (!indexedNormals && !sameVector(&mesh.normals[std::size_t(v) * 3], normal)) continue;
        const uint32_t* vertexKey = vertexKeys.data() + std::size_t(v) * keys;
        if (keys > 0 && vertexKey[0] != key[0]) continue;
        if (keys > 1 && vertexKey[1] != key[1]) continue;
        if (keys > 2 && vertexKey[2] != key[2]) continue;
        found = v;
        break;
      }
      if (found == kNone) {
        found = uint32_t(nextOfVertex.size());
        nextOfVertex.push_back(head[p]);
        head[p] = found;
        for (int j = 0; j < keys; ++j) vertexKeys.push_back(key[j]);
        const float* position = &in.points[std::size_t(p) * 3];
        for (int j = 0; j < 3; ++j) mesh.positions.push_back(position[j]);
        for (int j = 0; j < 3; ++j) mesh.normals.push_back(normal[j]);
        if (givenTex) {
          const float* st = &in.texCoords[std::size_t(in.cornerTexCoords.empty() ? p : in.cornerTexCoords[c]) * 2];
          mesh.texCoords.push_back(st[0]);
          mesh.texCoords.push_back(st[1]);
        }
        if (hasColors) {
          const float* rgba = &in.colors[std::size_t(in.cornerColors.empty() ? p : in.cornerColors[c]) * 4];
          for (int j = 0; j < 4; ++j) mesh.colors.push_back(rgba[j]);
        }
      }
      faceVertex[c - first] = found;
    }
    // Corners 1 and 2 of every triangle trade places when ccw is false.
    const int b = in.ccw ? 1 : 2, c = in.ccw ? 2 : 1;
    if (!clip) {
      for (uint32_t k = 1; k + 1 < n; ++k) {
        uint32_t t[3] = {faceVertex[fanHub], faceVertex[(fanHub + k) % n], faceVertex[(fanHub + k + 1) % n]};
        mesh.indices.push_back(t[0]);
        mesh.indices.push_back(t[b]);
        mesh.indices.push_back(t[c]);
      }
    } else {
      faceTriangles.clear();
      earClip(in, first, n, area, faceTriangles, budget, scratch);
      for (std::size_t k = 0; k < faceTriangles.size(); k += 3) {
        mesh.indices.push_back(faceVertex[faceTriangles[k] - first]);
        mesh.indices.push_back(faceVertex[faceTriangles[k + b] - first]);
        mesh.indices.push_back(faceVertex[faceTriangles[k + c] - first]);
      }
    }
  }
  mesh.colorHasAlpha = hasColors && in.colorHasAlpha;

  mesh.defaultTexCoords = !givenTex;
}

void makeDefaultTexCoords(Mesh& mesh, const Vec3& lo, const Vec3& hi) {
  if (!mesh.defaultTexCoords) return;
  mesh.defaultTexCoords = false;
  // The vertices' positions are exactly the points used.
  const std::size_t vertices = mesh.vertexCount();
  const BoxTextureMap map(lo, hi);
  mesh.texCoords.reserve(vertices * 2);
  for (std::size_t v = 0; v < vertices; ++v) map.append(&mesh.positions[v * 3], mesh.texCoords);
}

}  // namespace X3DTK
