#pragma once
// The polygon-mesh core of the face-based geometry nodes: polygons of
// indexed corners with per-corner attributes in, a triangle Mesh out.

#include <cstdint>
#include <vector>

#include "x3dtk/scene/field_values.h"
#include "x3dtk/build/geometry_properties.h"
#include "x3dtk/build/mesh.h"

namespace X3DTK {

struct FaceMeshInput {
  std::vector<float> points;               // x, y, z per point
  std::vector<uint32_t> faceStarts{0};     // face f: corners faceStarts[f] .. faceStarts[f + 1] - 1
  std::vector<uint32_t> cornerPoints;      // the point of each corner

  // Per-corner attributes: the values and, per corner, an index into them.
  // An empty index list means "the corner's point index".
  std::vector<float> normals;              // x, y, z; empty: generated from creaseAngle
  std::vector<uint32_t> cornerNormals;
  std::vector<float> colors;               // r, g, b, a; empty: no colours
  std::vector<uint32_t> cornerColors;
  std::vector<float> texCoords;            // s, t; empty: the bounding-box default
  std::vector<uint32_t> cornerTexCoords;
  bool colorHasAlpha = false;

  bool ccw = true;       // false: corners run clockwise seen from the front
  bool convex = true;    // false: polygons are ear-clipped
  bool solid = true;
  float creaseAngle = 0; // generated normals are smooth across edges whose faces meet at a smaller angle

  std::size_t faceCount() const { return faceStarts.size() - 1; }
  std::size_t pointCount() const { return points.size() / 3; }
  // Closes the face made of the corners added since the last one.
  void endFace() { faceStarts.push_back(uint32_t(cornerPoints.size())); }
};

// Every index of the input must be in range; the node readers check them.
// Faces with fewer than three corners are skipped; faces past the mesh limits
// are cut off and reported.
void buildFaceMesh(const FaceMeshInput& input, Mesh& mesh, NodeProblems& problems);

// Fills in the texture coordinates that a mesh from buildFaceMesh left to the
// default mapping (Mesh::defaultTexCoords), from the bounding box of its
// positions; other meshes are left as they are.
void makeDefaultTexCoords(Mesh& mesh, const Vec3& lo, const Vec3& hi);

// X3D's default texture coordinates of face sets, from the bounding box of
// the points used.
class BoxTextureMap {
 public:
  BoxTextureMap(const Vec3& lo, const Vec3& hi);
  void append(const float* point, std::vector<float>& st) const {
    st.push_back((point[sAxis_] - lo_[sAxis_]) * scale_);
    st.push_back((point[tAxis_] - lo_[tAxis_]) * scale_);
  }

 private:
  Vec3 lo_;
  int sAxis_ = 0, tAxis_ = 1;
  float scale_ = 0;
};

}  // namespace X3DTK
