#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "x3dtk/node_types.h"
#include "x3dtk/scene/diagnostics.h"
#include "x3dtk/scene/field_values.h"
#include "x3dtk/build/geometry.h"
#include "x3dtk/scene/limits.h"
#include "x3dtk/build/geo_placement.h"
#include "x3dtk/build/group_matrices.h"
#include "x3dtk/build/face_mesh.h"
#include "x3dtk/build/mesh_check.h"
#include "x3dtk/build/render_list.h"
#include "x3dtk/build/text_layout.h"

namespace X3DTK {

double textArea(const Node& text, const std::vector<std::string>& lines);

namespace {

std::string nodeName(const Node& node) {
  std::string name = node.type;
  if (!node.defName.empty()) name += " '" + node.defName + "'";
  if (node.line > 0) name += " (line " + std::to_string(node.line) + ")";
  return name;
}

// X3D 4 lets the material carry the texture that colours it, when the
// Appearance names none.
const Node* materialTexture(const Node& appearance) {
  const Node* material = getNode(appearance, "material");
  if (!material) {
    const Node* shader = commonSurfaceShader(appearance);
    return shader ? getNode(*shader, "diffuseTexture") : nullptr;
  }
  if (material->type == "PhysicalMaterial") return getNode(*material, "baseTexture");
  if (material->type == "UnlitMaterial") return getNode(*material, "emissiveTexture");
  if (material->type == "Material") return getNode(*material, "diffuseTexture");
  return nullptr;
}

// Roles that pick which fields hold the children; any other node with
// children is drawn as a plain group.
bool placesItsChildren(NodeRole role) {
  return (groupsChildren(role) && role != NodeRole::Group) || role == NodeRole::Shape || role == NodeRole::Light;
}

class SceneCompiler {
 public:
  SceneCompiler(RenderList& list, TextureCache* textures) : list_(list), textures_(textures) {}

  void compile(const SceneGraph& graph) {
    std::vector<const Node*> roots(graph.roots.begin(), graph.roots.end());
    // The view frames metres: a file in other length units is scaled to them.
    const float unit = float(graph.lengthUnit);
    for (const Node* root : roots)
      if (root && root->type == "LayerSet") {
        rootLayerSet_ = root;
        break;
      }
    if (rootLayerSet_) {
      rootPasses_ = layerPassesOf(*rootLayerSet_);
      // Layer 0 is the nodes outside the LayerSet: left out of its order, they
      // are not drawn, and neither counted nor bounded.
      if (std::none_of(rootPasses_.begin(), rootPasses_.end(), [](const LayerPass& pass) { return pass.layer == 0; }))
        roots = {rootLayerSet_};
    }
    visitChildren(roots, unit == 1 ? Mat4() : scaling({unit, unit, unit}), 0, 0);
    finishLightSets();
    orderTranslucent();
    batchSmallShapes(list_);
    if (!list_.layerPasses.empty())
      std::stable_sort(list_.items.begin(), list_.items.end(),
                       [](const RenderItem& a, const RenderItem& b) { return a.layer < b.layer; });
  }

 private:
  // Each problem that can repeat for thousands of nodes is told once.
  void reportOnce(bool& told, const std::string& message) {
    if (told) return;
    told = true;
    reportProblem(message);
  }

  // The children as drawn: an expanded PROTO instance is followed by the
  // further nodes of its body.
  void appendWithSiblings(const Node* node, std::vector<const Node*>& out, int depth) {
    out.push_back(node);
    if (!node || depth > kMaxSceneDepth) return;
    for (const Node* sibling : getNodes(*node, kProtoSiblingsField)) appendWithSiblings(sibling, out, depth + 1);
  }

  // visit and visitChildren recurse once per level of the scene; what they
  // need only for a moment lives in the functions marked noinline, so that
  // each level's frame stays small.
  void visitChildren(const std::vector<const Node*>& given, const Mat4& world, int lightSet, int depth) {
    std::vector<const Node*> children;
    children.reserve(given.size());
    for (const Node* child : given) appendWithSiblings(child, children, depth);
    lightSet = withScopedLights(children, world, lightSet);
    for (const Node* child : children) visit(child, world, lightSet, depth + 1);
  }

  // A light that is not global lights its siblings and their descendants,
  // wherever in the list it stands.
  [[gnu::noinline]] int withScopedLights(const std::vector<const Node*>& children, const Mat4& world, int lightSet) {
    std::vector<int> scoped;
    for (const Node* child : children) {
      if (!child || !isLightNode(*child) || isGlobalLight(*child)) continue;
      SceneLight light;
      if (!makeSceneLight(*child, world, light)) continue;
      list_.lights.push_back(light);
      scoped.push_back(int(list_.lights.size()) - 1);
    }
    if (!scoped.empty()) {
      std::vector<int> set = list_.lightSets[lightSet];
      set.insert(set.end(), scoped.begin(), scoped.end());
      list_.lightSets.push_back(std::move(set));
      lightSetLayers_.push_back(layer_);
      lightSet = int(list_.lightSets.size()) - 1;
    }
    return lightSet;
  }

  void visit(const Node* node, const Mat4& world, int lightSet, int depth) {
    if (!node || stopped_) return;
    if (!mayVisit(*node, depth)) return;
    const NodeRole role = nodeRole(node->type);
    if (!placesItsChildren(role) && !node->find("children")) return;  // sensors, bindables and the like
    if (!getBool(*node, "visible", true)) return;
    if (role == NodeRole::Shape) {
      addShape(*node, world, lightSet);
      return;
    }
    if (role == NodeRole::Light) {
      if (isGlobalLight(*node)) addGlobalLight(*node, world);
      return;
    }
    // A LoadSensor's children are USEs of what it watches load, drawn where
    // they stand elsewhere.
    if (role == NodeRole::NotVisual) return;
    if (role == NodeRole::LayerSet) {
      visitLayerSet(*node, world, lightSet, depth);
      return;
    }

    Mat4 inner = world;
    std::vector<const Node*> children;
    if (!groupedChildren(*node, role, world, inner, children)) return;
    ancestors_.push_back(node);
    visitChildren(children, inner, lightSet, depth);
    ancestors_.pop_back();
  }

  // The scene's LayerSet gives each of its layers that it draws the layer's
  // ordinal; any other LayerSet (X3D allows one, at the root) draws them in
  // the layer it stands in.
  [[gnu::noinline]] void visitLayerSet(const Node& node, const Mat4& world, int lightSet, int depth) {
    const bool composited = &node == rootLayerSet_ && layer_ == 0;
    const std::vector<LayerPass> passes = composited ? rootPasses_ : layerPassesOf(node);
    if (composited) list_.layerPasses = passes;
    const std::vector<Node*>& layers = getNodes(node, "layers");
    std::vector<char> visited(layers.size() + 1, 0);
    ancestors_.push_back(&node);
    for (const LayerPass& pass : passes) {
      if (pass.layer == 0 || visited[std::size_t(pass.layer)]) continue;
      visited[std::size_t(pass.layer)] = 1;
      const int outer = layer_;
      int layerLights = lightSet;
      if (composited) {
        layer_ = pass.layer;
        list_.lightSets.emplace_back();
        lightSetLayers_.push_back(layer_);
        layerLights = int(list_.lightSets.size()) - 1;
      }
      visitChildren({layers[std::size_t(pass.layer - 1)]}, world, layerLights, depth);
      layer_ = outer;
    }
    ancestors_.pop_back();
  }

  // False, once told why, when the node is past the limits or its own ancestor.
  [[gnu::noinline]] bool mayVisit(const Node& node, int depth) {
    if (++visits_ > kMaxTraversalVisits) {
      stopped_ = true;
      reportProblem("scene visits more than " + std::to_string(kMaxTraversalVisits) +
                    " nodes; the rest is not drawn");
      return false;
    }
    if (depth > kMaxSceneDepth) {
      reportOnce(toldDepth_, "grouping nested deeper than " + std::to_string(kMaxSceneDepth) +
                                 " levels; the deeper content is not drawn");
      return false;
    }
    if (std::find(ancestors_.begin(), ancestors_.end(), &node) != ancestors_.end()) {
      if (problemSinkSet() && reportedCycles_.insert(&node).second)
        reportProblem(nodeName(node) + " contains itself; the repeated use is not drawn");
      return false;
    }
    return true;
  }

  [[gnu::noinline]] void addGlobalLight(const Node& node, const Mat4& world) {
    SceneLight light;
    if (makeSceneLight(node, world, light)) {
      list_.lights.push_back(light);
      globalLights_.push_back(int(list_.lights.size()) - 1);
      globalLightLayers_.push_back(layer_);
    }
  }

  // The children that a grouping node draws, and the matrix they are drawn
  // under; false when there is nothing to draw.
  [[gnu::noinline]] bool groupedChildren(const Node& node, NodeRole role, const Mat4& world, Mat4& inner,
                                         std::vector<const Node*>& children) {
    auto take = [&](std::string_view field) {
      const std::vector<Node*>& nodes = getNodes(node, field);
      children.assign(nodes.begin(), nodes.end());
    };
    auto takeOne = [&](std::string_view field, int32_t index) {
      const std::vector<Node*>& nodes = getNodes(node, field);
      if (index >= 0 && std::size_t(index) < nodes.size()) children.assign(1, nodes[std::size_t(index)]);
    };
    // The lengths of an inlined file in the units of the file that inlines it.
    auto inlinedUnits = [&] {
      const float unit = getFloat(node, kUnitScaleField, 1);
      return unit > 0 && unit != 1 ? scaling({unit, unit, unit}) : Mat4();
    };
    // VRML97 names the lists of Switch and LOD differently.
    auto listOf = [&](std::string_view x3d, std::string_view vrml) { return node.find(x3d) ? x3d : vrml; };

    switch (role) {
      case NodeRole::Transform:
        inner = world * transformMatrix(node);
        take("children");
        break;
      case NodeRole::MatrixTransform:
        inner = world * matrixField(node);
        take("children");
        break;
      case NodeRole::Humanoid: {
        inner = world * transformMatrix(node);
        // The skin lies in the humanoid's coordinates, in the rest pose. Its
        // lists of joints, segments and sites name again, by USE, what the
        // skeleton holds.
        take("skeleton");
        const std::vector<Node*>& skin = getNodes(node, "skin");
        children.insert(children.end(), skin.begin(), skin.end());
        break;
      }
      case NodeRole::Billboard:
        inner = world * billboardMatrix(node, world);
        take("children");
        break;
      case NodeRole::Switch: takeOne(listOf("children", "choice"), getInt(node, "whichChoice", -1)); break;
      case NodeRole::Lod: takeOne(listOf("children", "level"), 0); break;
      case NodeRole::GeoLocation:
        inner = world * geoLocationMatrix(node);
        take("children");
        break;
      case NodeRole::GeoTransform:
        inner = world * geoTransformMatrix(node);
        take("children");
        break;
      case NodeRole::GeoLod:  // its root may come from a file, as an Inline's children do
        inner = world * inlinedUnits();
        take("rootNode");
        break;
      case NodeRole::CadFace: take("shape"); break;
      case NodeRole::Inline:
        if (!getBool(node, "load", true)) return false;
        inner = world * inlinedUnits();
        take("children");
        break;
      default:
        // Group, StaticGroup, Collision (whose proxy is for collisions alone),
        // Anchor, CADAssembly, CADLayer and any other node with children.
        take("children");
        break;
    }
    return !children.empty();
  }

  [[gnu::noinline]] void addShape(const Node& shape, const Mat4& world, int lightSet) {
    const Node* geometry = getNode(shape, "geometry");
    if (!geometry) return;
    if (list_.items.size() >= kMaxDrawnShapes) {
      stopped_ = true;
      reportProblem("more than " + std::to_string(kMaxDrawnShapes) + " shapes; the rest is not drawn");
      return;
    }
    const Node* appearance = getNode(shape, "appearance");
    RenderItem item;
    item.world = world;
    item.lightSet = lightSet;
    item.layer = layer_;
    const NormalScaling normals = normalScaling(world);
    item.scaled = normals != NormalScaling::None;
    item.mirrored = linearDeterminant(world) < 0;

    const Mesh* mesh = nullptr;
    if (geometry->type == std::string_view("Text")) {
      bool moreLines = false;
      const std::vector<std::string> lines = getStrings(*geometry, "string", kMaxTextLines, &moreLines);
      if (moreLines)
        reportOnce(toldTextLines_, "Text of more than " + std::to_string(kMaxTextLines) +
                                       " lines; the further lines are not drawn");
      std::size_t glyphs = 0;
      for (const std::string& line : lines) glyphs += line.size();
      if (drawnGlyphs_ + glyphs > kMaxDrawnGlyphs) {
        reportOnce(toldGlyphs_, "more than " + std::to_string(kMaxDrawnGlyphs) +
                                    " characters of text in the frame; the further Text is not drawn");
        return;
      }
      drawnGlyphs_ += glyphs;
      list_.totals.textCharacters += glyphs;
      item.text = geometry;
      item.textGlyphs = uint32_t(glyphs);
      item.textArea = textArea(*geometry, lines);
      Vec3 textMin, textMax;
      if (textRunBounds(layoutText(*geometry), textMin, textMax)) addBounds(item.world, textMin, textMax);
    } else {
      item.mesh = meshFor(*geometry);
      if (item.mesh < 0) return;
      const MeshRecord& record = list_.meshes[std::size_t(item.mesh)];
      if (drawnPrimitives_ + record.primitives > kMaxDrawnPrimitives) {
        reportOnce(toldPrimitives_, "more than " + std::to_string(kMaxDrawnPrimitives) +
                                        " primitives in the frame; the further shapes are not drawn");
        return;
      }
      drawnPrimitives_ += record.primitives;
      mesh = &record.mesh;
    }
    item.surface = surfaceFor(appearance, mesh);
    const Surface& surface = list_.surfaces[std::size_t(item.surface)];
    if (surface.texture && mesh && mesh->defaultTexCoords) {
      MeshRecord& record = list_.meshes[std::size_t(item.mesh)];
      makeDefaultTexCoords(record.mesh, record.boundsMin, record.boundsMax);
    }
    item.translucent = isTranslucent(surface, mesh);
    if (mesh && surface.vertexColors && !mesh->colorHasAlpha && surface.opacity < 1 &&
        surface.alphaMode != AlphaMode::Opaque)
      item.colors = colorsWithAlpha(item.mesh, surface.opacity);

    if (mesh) {
      const MeshRecord& record = list_.meshes[std::size_t(item.mesh)];
      countInto(list_.totals, record);
      addBounds(item.world, record.boundsMin, record.boundsMax);
    }
    list_.totals.shapes += 1;
    list_.items.push_back(item);
  }

  int meshFor(const Node& geometry) {
    auto found = meshByGeometry_.find(&geometry);
    if (found != meshByGeometry_.end()) return found->second;
    int index = -1;
    MeshRecord record;
    if (buildGeometry(geometry, record.mesh)) {
      if (validateMesh(record) && measureMesh(record)) {
        const std::size_t vertices = record.mesh.vertexCount(), indices = record.mesh.indices.size();
        if (vertices > kMaxSceneVertices - sceneVertices_ || indices > kMaxSceneIndices - sceneIndices_) {
          reportOnce(toldSceneMeshes_, "the meshes pass " + std::to_string(kMaxSceneVertices) + " vertices or " +
                                           std::to_string(kMaxSceneIndices) +
                                           " indices in the scene; the further ones are not drawn");
        } else {
          sceneVertices_ += vertices;
          sceneIndices_ += indices;
          list_.meshes.push_back(std::move(record));
          index = int(list_.meshes.size()) - 1;
        }
      }
    }
    meshByGeometry_.emplace(&geometry, index);
    return index;
  }

  int surfaceFor(const Node* appearance, const Mesh* mesh) {
    // The surface depends on the mesh only through its kind, normals, colours
    // and texture coordinates.
    const int meshKey = mesh ? int(mesh->primitive) * 8 + (mesh->normals.empty() ? 0 : 1) +
                                   (mesh->colors.empty() ? 0 : 2) + (mesh->hasTexCoords() ? 4 : 0)
                             : -1;
    auto key = std::make_pair(appearance, meshKey);
    auto found = surfaceByKey_.find(key);
    if (found != surfaceByKey_.end()) return found->second;
    Surface surface = makeSurface(appearance, mesh);
    // The reader made the urls of inlined files absolute, so textures resolve
    // against the scene file alone.
    if (appearance && mesh && mesh->hasTexCoords() && textures_) {
      TextureMixing mixing = TextureMixing::Appearance;
      const Node* textureNode = getNode(*appearance, "texture");
      if (!textureNode) {
        textureNode = materialTexture(*appearance);
        mixing = TextureMixing::Material;
      }
      if (textureNode) {
        if (const Texture* texture = textures_->get(*textureNode)) {
          float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
          if (const Node* transform = getNode(*appearance, "textureTransform"))
            textureTransformMatrix(*transform, matrix);
          // Images converted from formats whose rows run top down say so.
          if (getBool(*textureNode, "flipVertically", false))
            for (int column = 0; column < 4; ++column)
              matrix[column * 4 + 1] = matrix[column * 4 + 3] - matrix[column * 4 + 1];
          addTexture(surface, *texture, matrix, mixing);
          list_.textured = true;
        }
      }
    }
    // Appearances written out one per shape often say the same: one surface
    // for them all lets their shapes be merged.
    auto same = surfaceByValue_.try_emplace(surfaceValue(surface), int(list_.surfaces.size()));
    if (same.second) list_.surfaces.push_back(surface);
    surfaceByKey_.emplace(key, same.first->second);
    return same.first->second;
  }

  static std::pair<const Texture*, std::vector<float>> surfaceValue(const Surface& s) {
    std::vector<float> v;
    auto colors = [&](const MaterialColors& c) {
      for (const Vec4* part : {&c.ambient, &c.diffuse, &c.specular, &c.emissive}) v.insert(v.end(), part->begin(), part->end());
      v.push_back(c.shininess);
      v.push_back(c.ambientIntensity);
    };
    colors(s.front);
    colors(s.back);
    v.insert(v.end(), s.unlitColor.begin(), s.unlitColor.end());
    v.insert(v.end(), s.textureMatrix.begin(), s.textureMatrix.end());
    v.insert(v.end(), {float(s.lit), float(s.twoSided), float(s.vertexColors), s.opacity, float(s.alphaMode),
                       s.alphaCutoff, s.lineWidth, s.pointSize, float(s.textureHasAlpha)});
    return {s.texture, std::move(v)};
  }

  // RGB vertex colours take the material's transparency as their alpha.
  int colorsWithAlpha(int meshIndex, float alpha) {
    auto key = std::make_pair(meshIndex, alpha);
    auto found = colorsByKey_.find(key);
    if (found != colorsByKey_.end()) return found->second;
    std::vector<float> colors = list_.meshes[std::size_t(meshIndex)].mesh.colors;
    for (std::size_t i = 3; i < colors.size(); i += 4) colors[i] = alpha;
    list_.colorArrays.push_back(std::move(colors));
    const int index = int(list_.colorArrays.size()) - 1;
    colorsByKey_.emplace(key, index);
    return index;
  }

  static void countInto(DrawStats& stats, const MeshRecord& record) {
    switch (record.mesh.primitive) {
      case Mesh::Primitive::Triangles: stats.triangles += record.primitives; break;
      case Mesh::Primitive::Lines: stats.lines += record.primitives; break;
      case Mesh::Primitive::Points: stats.points += record.primitives; break;
    }
  }

  // The corners of a shape's local box in root coordinates: exact for
  // transforms that keep axes, a little generous for turned ones.
  void addBounds(const Mat4& world, const Vec3& localMin, const Vec3& localMax) {
    DrawStats& stats = list_.totals;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local{(corner & 1) ? localMax[0] : localMin[0], (corner & 2) ? localMax[1] : localMin[1],
                       (corner & 4) ? localMax[2] : localMin[2]};
      const Vec3 p = transformPoint(world, local);
      for (int axis = 0; axis < 3; ++axis) {
        if (!stats.hasBounds || p[axis] < stats.boundsMin[axis]) stats.boundsMin[axis] = p[axis];
        if (!stats.hasBounds || p[axis] > stats.boundsMax[axis]) stats.boundsMax[axis] = p[axis];
      }
      stats.hasBounds = true;
    }
  }

  // Global lights reach every shape, whether it comes before or after them.
  void finishLightSets() {
    if (globalLights_.empty() && list_.lightSets.size() == 1) return;
    bool told = false;
    for (std::size_t s = 0; s < list_.lightSets.size(); ++s) {
      std::vector<int>& set = list_.lightSets[s];
      for (std::size_t g = 0; g < globalLights_.size(); ++g)
        if (globalLightLayers_[g] == lightSetLayers_[s]) set.push_back(globalLights_[g]);
      if (set.size() > std::size_t(kSceneLightSlots)) {
        reportOnce(told, std::to_string(set.size()) + " lights reach one shape; only " +
                             std::to_string(kSceneLightSlots) + " are drawn");
        set.resize(kSceneLightSlots);
      }
    }
  }

  // Translucent shapes go last, farthest first, so that each blends over
  // what lies behind it.
  void orderTranslucent() {
    std::vector<RenderItem>& items = list_.items;
    auto firstTranslucent =
        std::stable_partition(items.begin(), items.end(), [](const RenderItem& item) { return !item.translucent; });
    std::vector<std::pair<float, RenderItem>> keyed;
    for (auto it = firstTranslucent; it != items.end(); ++it) keyed.emplace_back(nearness(*it), *it);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto out = firstTranslucent;
    for (auto& entry : keyed) *out++ = entry.second;
  }

  float nearness(const RenderItem& item) const {
    Vec3 center{0, 0, 0};
    if (item.mesh >= 0) {
      const MeshRecord& record = list_.meshes[std::size_t(item.mesh)];
      for (int axis = 0; axis < 3; ++axis) center[axis] = 0.5f * (record.boundsMin[axis] + record.boundsMax[axis]);
    }
    return dot(transformPoint(item.world, center), kTowardViewer);
  }

  RenderList& list_;
  TextureCache* textures_;
  std::unordered_set<const Node*> reportedCycles_;
  // The groups being visited, root first; a scan is faster than a hash at
  // the depths real scenes have, and the depth limit bounds it.
  std::vector<const Node*> ancestors_;
  std::unordered_map<const Node*, int> meshByGeometry_;
  std::map<std::pair<const Node*, int>, int> surfaceByKey_;
  std::map<std::pair<const Texture*, std::vector<float>>, int> surfaceByValue_;
  std::map<std::pair<int, float>, int> colorsByKey_;
  std::vector<int> globalLights_;
  // The layer of each global light and of each light set: a global light
  // lights its own layer alone.
  std::vector<int> globalLightLayers_;
  std::vector<int> lightSetLayers_{0};
  const Node* rootLayerSet_ = nullptr;
  std::vector<LayerPass> rootPasses_;
  int layer_ = 0;  // the ordinal of the layer being visited
  std::size_t visits_ = 0;
  std::uint64_t drawnPrimitives_ = 0;
  bool stopped_ = false;
  bool toldDepth_ = false;
  bool toldPrimitives_ = false;
  std::size_t drawnGlyphs_ = 0;
  bool toldGlyphs_ = false;
  bool toldTextLines_ = false;
  std::size_t sceneVertices_ = 0, sceneIndices_ = 0;
  bool toldSceneMeshes_ = false;
};

}  // namespace

// Each glyph lies in a box one em high and deep at most (the host's glyphs
// are extruded), as wide as its line's `length` shares out or one em (the
// widest glyphs of a face are about that). It covers at most its front and
// back and its sides, whose outline is some eight times the box's longest
// edge: a bound from above, in local units, that a stretched or squeezed
// line keeps.
double textArea(const Node& text, const std::vector<std::string>& lines) {
  double size = 1;
  if (const Node* style = getNode(text, "fontStyle")) {
    const float given = getFloat(*style, "size", 1);
    if (given > 0 && std::isfinite(given)) size = given;
  }
  const std::vector<float> lengths = getFloats(text, "length");
  double area = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const double count = double(lines[i].size());
    const float length = i < lengths.size() ? lengths[i] : 0;
    const double width = length > 0 && std::isfinite(length) ? double(length) / count : size;
    area += count * (2 * width * size + 8 * std::max(width, size) * size);
  }
  return std::min(area, 1e30);
}

void compileRenderList(const SceneGraph& graph, RenderList& list, TextureCache* textures) {
  list = RenderList();
  SceneCompiler(list, textures).compile(graph);
}

}  // namespace X3DTK
