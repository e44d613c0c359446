#pragma once
// The scene compiled once at load into a flat list of shapes: each with its
// transform to root coordinates, its mesh, its surface and the scene lights
// that reach it. Drawing the list walks no graph.

#include <array>
#include <cstdint>
#include <vector>

#include "x3dtk/scene/matrix4.h"
#include "x3dtk/build/mesh.h"
#include "x3dtk/scene/scene_graph.h"
#include "x3dtk/build/scene_lights.h"
#include "x3dtk/simple_x3d_gl_scene.h"
#include "x3dtk/build/surface.h"
#include "x3dtk/build/texture.h"

namespace X3DTK {

// OpenGL lights 1 to 7 carry the scene's lights; light 0 is the host's.
constexpr int kSceneLightSlots = 7;

// A mesh built once per geometry node and shared by every shape that uses it.
struct MeshRecord {
  Mesh mesh;  // checked: every index is in range, every array matches the vertex count
  uint32_t drawCount = 0;   // indices (or vertices, without indices) to draw
  uint64_t primitives = 0;  // triangles, line segments or points
  double extent = 0;        // summed triangle areas or segment lengths, in local units
  Vec3 boundsMin{}, boundsMax{};
};

struct RenderItem {
  Mat4 world;                  // local to root coordinates
  int mesh = -1;               // into RenderList::meshes; -1 for Text
  const Node* text = nullptr;  // a Text geometry, drawn by drawTextNode
  uint32_t textGlyphs = 0;     // its characters
  double textArea = 0;         // the area its glyphs can cover, in local units, from above
  int surface = 0;             // into RenderList::surfaces
  int lightSet = 0;            // into RenderList::lightSets
  int colors = -1;             // into RenderList::colorArrays: the mesh's colours with the material's alpha
  bool scaled = false;         // normals need renormalising
  bool mirrored = false;       // the transform flips the winding
  bool translucent = false;
  int layer = 0;               // the ordinal of its layer: 0 outside any, k for a LayerSet's k-th layer
};

// One layer drawn over what the ones before it drew, whatever their depths.
struct LayerPass {
  int layer = 0;  // the items whose `layer` this is
  // The part of the frame it may draw in, as fractions of its width and
  // height: left, right, bottom, top (a Layer's Viewport).
  std::array<float, 4> clip{0, 1, 0, 1};
};

struct RenderList {
  std::vector<MeshRecord> meshes;
  std::vector<Surface> surfaces;
  std::vector<SceneLight> lights;
  // Lists of indices into `lights`, at most kSceneLightSlots each; set 0 is empty.
  std::vector<std::vector<int>> lightSets{{}};
  std::vector<std::vector<float>> colorArrays;
  // Opaque shapes in scene order, then the translucent ones from back to front;
  // with layers, so within each layer, the layers by ordinal.
  std::vector<RenderItem> items;
  // The scene's LayerSet in the order it draws its layers, which may repeat
  // one or leave one out; empty when the scene has none, and all is drawn at once.
  std::vector<LayerPass> layerPasses;
  bool textured = false;  // some surface has a texture
  DrawStats totals;  // what drawing the whole list puts on the frame, glyphs aside; bounds include text
};

// Walks the graph from its roots and fills the list (which it clears first).
// Textures are loaded through `textures` (with the GL context current); with
// none, shapes are drawn untextured. Problems are reported and the offending
// part skipped; only an exception from allocation ends it, leaving the list
// partly filled.
void compileRenderList(const SceneGraph& graph, RenderList& list, TextureCache* textures = nullptr);

// Merges the small opaque shapes that share a surface and lights into a few
// meshes in root coordinates (see kMaxBatchedMeshVertices), and frees the
// meshes that no shape draws any more. compileRenderList does it last.
void batchSmallShapes(RenderList& list);

// The passes of a root LayerSet: its `order` (default 0, the nodes outside
// any layer), ordinals past its layers left out, at most kMaxLayerPasses.
std::vector<LayerPass> layerPassesOf(const Node& layerSet);

// Draws the list with the current context, under the current modelview, and
// restores every piece of state it changes. Fills `stats`. Each layer pass
// after the first clears the depth buffer first. Shapes are passed
// over once the pixels filled under the current matrices and viewport would
// pass kMaxFramePixels.
void drawRenderList(const RenderList& list, DrawStats& stats);
// How many primitives the drawing hands to the rasterizer as one batch (2^17
// unless set; a Text node counts an estimate for its glyphs); before each
// batch it waits for the one before the last. The picture does not depend on it.
void setPrimitivesPerBatch(uint64_t primitives);

}  // namespace X3DTK
