#pragma once
// Building geometry nodes by hand and measuring the meshes made from them.

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "x3dtk/build/face_mesh.h"
#include "x3dtk/build/geometry.h"
#include "x3dtk/build/mesh.h"
#include "x3dtk/build/mesh_check.h"
#include "x3dtk/scene/scene_graph.h"

namespace geometrytest {

using X3DTK::Mesh;
using X3DTK::Node;
using V3 = std::array<double, 3>;

using Fields = std::vector<std::pair<const char*, const char*>>;

inline Node* makeNode(X3DTK::SceneGraph& graph, const char* type, Fields fields = {}) {
  Node* node = graph.newNode(type);
  for (const auto& [name, value] : fields) node->field(name).text = value;
  return node;
}
inline Node* addChild(X3DTK::SceneGraph& graph, Node* parent, const char* field, const char* type, Fields fields = {}) {
  Node* child = makeNode(graph, type, fields);
  parent->field(field).nodes.push_back(child);
  return child;
}

// The mesh as a textured shape draws it, default texture coordinates made
// from the bounds that the compile measures.
inline Mesh build(const Node& node) {
  Mesh mesh;
  X3DTK::buildGeometry(node, mesh);
  X3DTK::MeshRecord record;
  record.mesh = mesh;
  if (X3DTK::validateMesh(record) && X3DTK::measureMesh(record))
    X3DTK::makeDefaultTexCoords(mesh, record.boundsMin, record.boundsMax);
  return mesh;
}

inline std::size_t triangleCount(const Mesh& m) { return m.indices.size() / 3; }

inline V3 position(const Mesh& m, uint32_t v) { return {m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]}; }
inline V3 normal(const Mesh& m, uint32_t v) { return {m.normals[v * 3], m.normals[v * 3 + 1], m.normals[v * 3 + 2]}; }
inline std::array<double, 2> texCoord(const Mesh& m, uint32_t v) { return {m.texCoords[v * 2], m.texCoords[v * 2 + 1]}; }
inline std::array<double, 4> color(const Mesh& m, uint32_t v) {
  return {m.colors[v * 4], m.colors[v * 4 + 1], m.colors[v * 4 + 2], m.colors[v * 4 + 3]};
}

inline V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double len(const V3& a) { return std::sqrt(dot(a, a)); }

// Twice the area vector of triangle t, along its front side (ccw).
inline V3 triangleArea2(const Mesh& m, std::size_t t) {
  V3 a = position(m, m.indices[t * 3]), b = position(m, m.indices[t * 3 + 1]), c = position(m, m.indices[t * 3 + 2]);
  return cross(sub(b, a), sub(c, a));
}
inline V3 triangleCentroid(const Mesh& m, std::size_t t) {
  V3 c{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    V3 p = position(m, m.indices[t * 3 + k]);
    for (int a = 0; a < 3; ++a) c[a] += p[a] / 3;
  }
  return c;
}
inline double totalArea(const Mesh& m) {
  double area = 0;
  for (std::size_t t = 0; t < triangleCount(m); ++t) area += len(triangleArea2(m, t)) / 2;
  return area;
}
// Area of the triangles' projections on the plane facing `axis`, signed by winding.
inline double signedArea(const Mesh& m, const V3& axis) {
  double area = 0;
  for (std::size_t t = 0; t < triangleCount(m); ++t) area += dot(triangleArea2(m, t), axis) / 2;
  return area;
}

struct Box3 {
  V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
};
inline Box3 bounds(const Mesh& m) {
  Box3 b;
  for (uint32_t v = 0; v < m.vertexCount(); ++v) {
    V3 p = position(m, v);
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = std::min(b.lo[a], p[a]);
      b.hi[a] = std::max(b.hi[a], p[a]);
    }
  }
  return b;
}

// Triangles whose vertex normals point away from their front side: the
// winding and the normals disagree. Degenerate triangles are not counted.
inline std::size_t windingNormalMismatches(const Mesh& m) {
  std::size_t bad = 0;
  for (std::size_t t = 0; t < triangleCount(m); ++t) {
    V3 n = triangleArea2(m, t);
    if (len(n) < 1e-12) continue;
    for (int k = 0; k < 3; ++k)
      if (dot(n, normal(m, m.indices[t * 3 + k])) <= 0) {
        ++bad;
        break;
      }
  }
  return bad;
}

// Triangles of a closed shape around `center` whose front side faces inward.
inline std::size_t inwardTriangles(const Mesh& m, const V3& center) {
  std::size_t bad = 0;
  for (std::size_t t = 0; t < triangleCount(m); ++t) {
    V3 n = triangleArea2(m, t);
    if (len(n) < 1e-12) continue;
    if (dot(n, sub(triangleCentroid(m, t), center)) <= 0) ++bad;
  }
  return bad;
}

// The vertices at a position (within tolerance).
inline std::vector<uint32_t> verticesAt(const Mesh& m, const V3& p, double tolerance = 1e-5) {
  std::vector<uint32_t> found;
  for (uint32_t v = 0; v < m.vertexCount(); ++v)
    if (len(sub(position(m, v), p)) <= tolerance) found.push_back(v);
  return found;
}

// Collects reported problems while alive.
class ProblemLog {
 public:
  ProblemLog();
  ~ProblemLog();
  const std::vector<std::string>& messages() const;
};

}  // namespace geometrytest
