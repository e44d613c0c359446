#pragma once
// Drawable geometry, built once at load from a geometry node.

#include <cstdint>
#include <vector>

namespace X3DTK {

struct Mesh {
  enum class Primitive { Triangles, Lines, Points };
  Primitive primitive = Primitive::Triangles;
  std::vector<float> positions;   // x, y, z per vertex
  std::vector<float> normals;     // x, y, z per vertex, or empty (unlit lines and points)
  std::vector<float> colors;      // r, g, b, a per vertex, or empty
  std::vector<float> texCoords;   // s, t per vertex, or empty
  std::vector<uint32_t> indices;  // 3 per triangle or 2 per line segment; empty: draw in order
  bool solid = true;              // back faces culled
  bool colorHasAlpha = false;     // some vertex colour has alpha below 1
  // texCoords are X3D's default mapping of face sets, not made yet: a mesh
  // gets them from makeDefaultTexCoords (face_mesh.h) once a texture is to
  // be drawn on it, and most never are.
  bool defaultTexCoords = false;

  bool hasTexCoords() const { return !texCoords.empty() || defaultTexCoords; }

  std::size_t vertexCount() const { return positions.size() / 3; }
  bool empty() const { return positions.empty(); }
};

}  // namespace X3DTK
