#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/gl.h"
#include "x3dtk/scene/diagnostics.h"
#include "x3dtk/scene/limits.h"

#include "x3dtk/build/render_list.h"
#include "x3dtk/draw/text_drawing.h"

namespace X3DTK {
namespace {

// The drawing state as last set, so that a long list of similar shapes makes
// few state changes. -1 is "not known": the next request sets it.
class StateCache {
 public:
  void forget() { *this = StateCache(); }

  void enable(GLenum capability, bool on) {
    int& known = slot(capability);
    if (known == int(on)) return;
    known = int(on);
    if (on)
      glEnable(capability);
    else
      glDisable(capability);
  }
  void clientArray(GLenum array, bool on) {
    int& known = slot(array);
    if (known == int(on)) return;
    known = int(on);
    if (on)
      glEnableClientState(array);
    else
      glDisableClientState(array);
  }
  void frontFace(bool mirrored) {
    if (mirrored_ == int(mirrored)) return;
    mirrored_ = int(mirrored);
    glFrontFace(mirrored ? GL_CW : GL_CCW);
  }
  void depthWrites(bool on) {
    if (depthWrites_ == int(on)) return;
    depthWrites_ = int(on);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void twoSidedLighting(bool on) {
    if (twoSided_ == int(on)) return;
    twoSided_ = int(on);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? GL_TRUE : GL_FALSE);
  }
  void lineWidth(float width) {
    if (lineWidth_ == width) return;
    lineWidth_ = width;
    glLineWidth(width);
  }
  void pointSize(float size) {
    if (pointSize_ == size) return;
    pointSize_ = size;
    glPointSize(size);
  }
  void alphaCutoff(float cutoff) {
    if (alphaCutoff_ == cutoff) return;
    alphaCutoff_ = cutoff;
    glAlphaFunc(GL_GEQUAL, cutoff);
  }

  int material = -1;  // surface whose colours the material holds
  int lightSet = -1;
  const Texture* texture = nullptr;  // bound, with its parameters
  int textureMatrix = -1;            // surface whose texture matrix is loaded

 private:
  int& slot(GLenum capability) {
    switch (capability) {
      case GL_LIGHTING: return lighting_;
      case GL_CULL_FACE: return cull_;
      case GL_NORMALIZE: return normalize_;
      case GL_COLOR_MATERIAL: return colorMaterial_;
      case GL_BLEND: return blend_;
      case GL_ALPHA_TEST: return alphaTest_;
      case GL_NORMAL_ARRAY: return normalArray_;
      case GL_COLOR_ARRAY: return colorArray_;
      case GL_TEXTURE_2D: return texture2d_;
      case GL_TEXTURE_COORD_ARRAY: return texCoordArray_;
      default: return vertexArray_;
    }
  }

  int lighting_ = -1, cull_ = -1, normalize_ = -1, colorMaterial_ = -1, blend_ = -1, alphaTest_ = -1;
  int normalArray_ = -1, colorArray_ = -1, vertexArray_ = -1, texture2d_ = -1, texCoordArray_ = -1;
  int mirrored_ = -1, depthWrites_ = -1, twoSided_ = -1;
  float lineWidth_ = -1, pointSize_ = -1, alphaCutoff_ = -1;
};

void applyMaterial(GLenum faces, const MaterialColors& colors) {
  glMaterialfv(faces, GL_AMBIENT, colors.ambient.data());
  glMaterialfv(faces, GL_DIFFUSE, colors.diffuse.data());
  glMaterialfv(faces, GL_SPECULAR, colors.specular.data());
  glMaterialfv(faces, GL_EMISSION, colors.emissive.data());
  glMaterialf(faces, GL_SHININESS, colors.shininess);
}

// Called while the modelview is the one draw() found, so positions and
// directions given in root coordinates land where they belong.
void applyLightSet(const RenderList& list, int setIndex) {
  const std::vector<int>& set = list.lightSets[std::size_t(setIndex)];
  for (int slot = 0; slot < kSceneLightSlots; ++slot) {
    const GLenum light = GLenum(GL_LIGHT1 + slot);
    if (std::size_t(slot) >= set.size()) {
      glDisable(light);
      continue;
    }
    const SceneLight& l = list.lights[std::size_t(set[std::size_t(slot)])];
    glLightfv(light, GL_AMBIENT, l.ambient.data());
    glLightfv(light, GL_DIFFUSE, l.diffuse.data());
    glLightfv(light, GL_SPECULAR, l.specular.data());
    glLightfv(light, GL_POSITION, l.position.data());
    glLightfv(light, GL_SPOT_DIRECTION, l.spotDirection.data());
    glLightf(light, GL_SPOT_CUTOFF, l.spotCutoff);
    glLightf(light, GL_SPOT_EXPONENT, l.spotExponent);
    glLightf(light, GL_CONSTANT_ATTENUATION, l.attenuation[0]);
    glLightf(light, GL_LINEAR_ATTENUATION, l.attenuation[1]);
    glLightf(light, GL_QUADRATIC_ATTENUATION, l.attenuation[2]);
    glEnable(light);
  }
}

// bothSides: the mesh is not solid, so its back faces show and are lit as
// faces of their own, with the normal turned toward them.
void applySurface(const Surface& surface, int surfaceIndex, bool bothSides, StateCache& state) {
  state.enable(GL_BLEND, surface.alphaMode == AlphaMode::Auto || surface.alphaMode == AlphaMode::Blend);
  state.enable(GL_ALPHA_TEST, surface.alphaMode == AlphaMode::Mask);
  if (surface.alphaMode == AlphaMode::Mask) state.alphaCutoff(surface.alphaCutoff);
  state.lineWidth(surface.lineWidth);
  state.pointSize(surface.pointSize);
  if (!surface.lit) {
    state.enable(GL_LIGHTING, false);
    state.enable(GL_COLOR_MATERIAL, false);
    if (!surface.vertexColors) glColor4fv(surface.unlitColor.data());
    return;
  }
  state.enable(GL_LIGHTING, true);
  state.twoSidedLighting(surface.twoSided || bothSides);
  // Colour tracking overwrites the material's diffuse, so it is off while the
  // material is set, and the material is set anew after it was on.
  state.enable(GL_COLOR_MATERIAL, false);
  if (state.material != surfaceIndex) {
    if (surface.twoSided) {
      applyMaterial(GL_FRONT, surface.front);
      applyMaterial(GL_BACK, surface.back);
    } else {
      applyMaterial(GL_FRONT_AND_BACK, surface.front);
    }
    state.material = surfaceIndex;
  }
  if (surface.vertexColors) {
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    state.enable(GL_COLOR_MATERIAL, true);
    state.material = -1;
  }
}

// `count` indices (or vertices) from `first`, within the record's drawCount.
void drawMesh(const RenderList& list, const RenderItem& item, const Surface& surface, StateCache& state,
              uint32_t first, uint32_t count) {
  const MeshRecord& record = list.meshes[std::size_t(item.mesh)];
  const Mesh& mesh = record.mesh;
  state.enable(GL_CULL_FACE, mesh.solid && mesh.primitive == Mesh::Primitive::Triangles);
  state.clientArray(GL_VERTEX_ARRAY, true);
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  const bool normals = surface.lit && !mesh.normals.empty();
  state.clientArray(GL_NORMAL_ARRAY, normals);
  if (normals)
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  else
    glNormal3f(0, 0, 1);
  const bool textured = surface.texture && !mesh.texCoords.empty();
  state.enable(GL_TEXTURE_2D, textured);
  state.clientArray(GL_TEXTURE_COORD_ARRAY, textured);
  if (textured) {
    if (state.texture != surface.texture) {
      bindTexture(*surface.texture);
      state.texture = surface.texture;
    }
    if (state.textureMatrix != item.surface) {
      glMatrixMode(GL_TEXTURE);
      glLoadMatrixf(surface.textureMatrix.data());
      glMatrixMode(GL_MODELVIEW);
      state.textureMatrix = item.surface;
    }
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
  }
  state.clientArray(GL_COLOR_ARRAY, surface.vertexColors);
  if (surface.vertexColors) {
    const std::vector<float>& colors = item.colors >= 0 ? list.colorArrays[std::size_t(item.colors)] : mesh.colors;
    glColorPointer(4, GL_FLOAT, 0, colors.data());
  }
  const GLenum mode = mesh.primitive == Mesh::Primitive::Triangles ? GL_TRIANGLES
                      : mesh.primitive == Mesh::Primitive::Lines   ? GL_LINES
                                                                   : GL_POINTS;
  if (mesh.indices.empty())
    glDrawArrays(mode, GLint(first), GLsizei(count));
  else
    glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, mesh.indices.data() + first);
}

uint64_t primitivesPerBatch = uint64_t(1) << 17;

// Triangles a glyph of the bold face draws, front, back and rim: a little over
// the mean of its printable ASCII glyphs (222). Text is paced by this estimate.
constexpr uint64_t kTrianglesPerGlyph = 250;

// llvmpipe bins a frame into scenes that its threads rasterize while the next
// one is binned. How many are in flight at once, each holding the bins of its
// triangles, depends on how the threads race, and a run's peak memory with it.
// Before each batch is handed over, the one before the last must be done: the
// rasterizer works on one batch while the next is binned, and no more are in
// flight. (Waiting for the last batch itself would leave the threads idle
// while the next is binned.)
class RasterizerPacing {
 public:
  RasterizerPacing() = default;
  RasterizerPacing(const RasterizerPacing&) = delete;
  RasterizerPacing& operator=(const RasterizerPacing&) = delete;
  ~RasterizerPacing() {
    if (inFlight_) glDeleteSync(inFlight_);
  }

  // Before `primitives` more are handed over.
  void before(uint64_t primitives) {
    if (handed_ > 0 && handed_ + primitives > primitivesPerBatch) {
      batchHandedOver();
      handed_ = 0;
    }
    handed_ += primitives;
  }

 private:
  // A fence waits for the rasterizer alone; glFinish would also copy the
  // whole frame out to the surface.
  void batchHandedOver() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) {
      glFinish();
      return;
    }
    if (inFlight_) {
      glClientWaitSync(inFlight_, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(60) * 1000000000);
      glDeleteSync(inFlight_);
    }
    inFlight_ = fence;
  }

  uint64_t handed_ = 0;
  GLsync inFlight_ = nullptr;
};

// A mesh in batches of primitives, each handed over as pacing allows.
void drawMeshPaced(const RenderList& list, const RenderItem& item, const Surface& surface, StateCache& state,
                   uint32_t drawCount, RasterizerPacing& pacing) {
  const Mesh& mesh = list.meshes[std::size_t(item.mesh)].mesh;
  const uint32_t perPrimitive = mesh.primitive == Mesh::Primitive::Triangles ? 3
                                : mesh.primitive == Mesh::Primitive::Lines   ? 2
                                                                             : 1;
  const uint64_t batch = std::max<uint64_t>(1, primitivesPerBatch) * perPrimitive;
  for (uint32_t first = 0; first < drawCount;) {
    const uint32_t count = uint32_t(std::min<uint64_t>(batch, drawCount - first));
    pacing.before((count + perPrimitive - 1) / perPrimitive);
    drawMesh(list, item, surface, state, first, count);
    first += count;
  }
}

// Pixels the rasteriser fills for one item, estimated from above: its
// triangles' area on the frame, or its segments' length times the line
// width, and never more than every primitive covering the whole viewport.
// Overlap and depth-test rejection are not seen: a million triangles over one
// another cost a million times one. 0 when the item lies wholly outside the view.
class FrameCost {
 public:
  FrameCost() {
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    Mat4 p, mv;
    std::copy(projection, projection + 16, p.m.begin());
    std::copy(modelview, modelview + 16, mv.m.begin());
    toClip_ = p * mv;
    halfWidth_ = viewport[2] / 2.0;
    halfHeight_ = viewport[3] / 2.0;
    viewportPixels_ = double(viewport[2]) * viewport[3];
    viewportDiagonal_ = std::sqrt(double(viewport[2]) * viewport[2] + double(viewport[3]) * viewport[3]);
  }

  // Text is not clipped here: it has no bounds before it is laid out.
  double ofText(const RenderItem& item) const {
    const Mat4 clip = toClip_ * item.world;
    return item.textArea * squaredScale(clip) / 2;
  }

  struct ItemCost {
    double pixels = 0;
    uint32_t drawCount = 0;  // of the record's indices (or vertices) that fit
  };

  // `room` is what the frame has left. A triangle mesh whose quick estimate
  // passes it is looked at triangle by triangle, each clipped to the
  // viewport: a large mesh mostly outside the view (a terrain around the
  // framed region) costs only what the view shows, and of one that still
  // does not fit, the triangles that do are drawn.
  ItemCost of(const RenderItem& item, const MeshRecord& record, const Surface& surface, double room) const {
    const Mat4 clip = toClip_ * item.world;
    if (outsideView(clip, record)) return {0, record.drawCount};
    const double primitives = double(record.primitives);
    double pixels = 0;
    switch (record.mesh.primitive) {
      case Mesh::Primitive::Points: {
        const double size = std::max(1.0, double(surface.pointSize));
        pixels = primitives * size * size;
        break;
      }
      case Mesh::Primitive::Lines: {
        const double width = std::max(1.0, double(surface.lineWidth));
        pixels = std::min(record.extent * std::sqrt(squaredScale(clip)), primitives * viewportDiagonal_) * width;
        break;
      }
      case Mesh::Primitive::Triangles:
        // A linear map scales areas by at most half its squared Frobenius norm.
        pixels = std::min(record.extent * squaredScale(clip) / 2, primitives * viewportPixels_);
        if (pixels > room) return clippedTriangles(clip, record, room);
        break;
    }
    return pixels <= room ? ItemCost{pixels, record.drawCount} : ItemCost{};
  }

 private:
  // Squared Frobenius norm of the map from local units to window pixels.
  double squaredScale(const Mat4& clip) const {
    double x = 0, y = 0;
    for (int column = 0; column < 3; ++column) {
      x += double(clip.at(0, column)) * clip.at(0, column);
      y += double(clip.at(1, column)) * clip.at(1, column);
    }
    return x * halfWidth_ * halfWidth_ + y * halfHeight_ * halfHeight_;
  }

  // A local point in clip coordinates, counted against each clip plane it lies beyond.
  static void toClipSpace(const Mat4& clip, const float p[3], double c[4], int beyond[6]) {
    for (int row = 0; row < 4; ++row)
      c[row] = double(clip.at(row, 0)) * p[0] + double(clip.at(row, 1)) * p[1] + double(clip.at(row, 2)) * p[2] +
               clip.at(row, 3);
    for (int axis = 0; axis < 3; ++axis) {
      beyond[2 * axis] += c[axis] > c[3];
      beyond[2 * axis + 1] += c[axis] < -c[3];
    }
  }

  // Each triangle by the smaller of its area on the frame and its bounding
  // rectangle cut to the viewport; one that reaches behind the eye as the
  // whole viewport. The leading triangles that fit in `room`.
  ItemCost clippedTriangles(const Mat4& clip, const MeshRecord& record, double room) const {
    const Mesh& mesh = record.mesh;
    const double width = 2 * halfWidth_, height = 2 * halfHeight_;
    ItemCost fit;
    for (std::size_t first = 0; first + 3 <= record.drawCount; first += 3) {
      double x[3], y[3];
      int beyond[6] = {0, 0, 0, 0, 0, 0};
      bool behind = false;
      for (int k = 0; k < 3; ++k) {
        const std::size_t vertex = mesh.indices.empty() ? first + std::size_t(k) : mesh.indices[first + std::size_t(k)];
        double c[4];
        toClipSpace(clip, &mesh.positions[3 * vertex], c, beyond);
        behind = behind || !(c[3] > 0);
        x[k] = behind ? 0 : (c[0] / c[3] + 1) * halfWidth_;
        y[k] = behind ? 0 : (c[1] / c[3] + 1) * halfHeight_;
      }
      double pixels = 0;
      if (std::find(std::begin(beyond), std::end(beyond), 3) != std::end(beyond)) {
        pixels = 0;
      } else if (behind) {
        pixels = viewportPixels_;
      } else {
        const double area = std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2;
        const double boxWidth =
            std::min(width, std::max({x[0], x[1], x[2]})) - std::max(0.0, std::min({x[0], x[1], x[2]}));
        const double boxHeight =
            std::min(height, std::max({y[0], y[1], y[2]})) - std::max(0.0, std::min({y[0], y[1], y[2]}));
        const double box = std::max(0.0, boxWidth) * std::max(0.0, boxHeight);
        // Non-finite corners (overflowing coordinates) count as the whole viewport.
        pixels = std::isfinite(area) ? std::min(area, box) : viewportPixels_;
      }
      if (fit.pixels + pixels > room) break;
      fit.pixels += pixels;
      fit.drawCount = uint32_t(first + 3);
    }
    return fit;
  }

  static bool outsideView(const Mat4& clip, const MeshRecord& record) {
    // Outside when every corner of the bounds lies beyond one clip plane.
    int beyond[6] = {0, 0, 0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
      const float local[3] = {corner & 1 ? record.boundsMax[0] : record.boundsMin[0],
                              corner & 2 ? record.boundsMax[1] : record.boundsMin[1],
                              corner & 4 ? record.boundsMax[2] : record.boundsMin[2]};
      double c[4];
      toClipSpace(clip, local, c, beyond);
    }
    for (int plane = 0; plane < 6; ++plane)
      if (beyond[plane] == 8) return true;
    return false;
  }

  Mat4 toClip_;
  double halfWidth_ = 0, halfHeight_ = 0, viewportPixels_ = 0, viewportDiagonal_ = 0;
};

bool stackHasRoom(GLenum depthQuery, GLenum maxQuery) {
  GLint depth = 0, most = 0;
  glGetIntegerv(depthQuery, &depth);
  glGetIntegerv(maxQuery, &most);
  // Two levels: one for the draw's own push, one for a Text node's inside it.
  return depth + 2 <= most;
}

// Keys of the search for a layer's run of items.
int layerOf(const RenderItem& item) { return item.layer; }
int layerOf(int layer) { return layer; }

}  // namespace

void setPrimitivesPerBatch(uint64_t primitives) { primitivesPerBatch = primitives; }

void drawRenderList(const RenderList& list, DrawStats& stats) {
  stats = list.totals;
  if (list.items.empty()) return;
  // Everything below is undone by the pops at the end; with no room to save
  // the caller's state nothing is drawn.
  if (!stackHasRoom(GL_ATTRIB_STACK_DEPTH, GL_MAX_ATTRIB_STACK_DEPTH) ||
      !stackHasRoom(GL_CLIENT_ATTRIB_STACK_DEPTH, GL_MAX_CLIENT_ATTRIB_STACK_DEPTH) ||
      !stackHasRoom(GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH) ||
      (list.textured && !stackHasRoom(GL_TEXTURE_STACK_DEPTH, GL_MAX_TEXTURE_STACK_DEPTH))) {
    stats = DrawStats();
    return;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  if (list.textured) {
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  glMatrixMode(GL_MODELVIEW);
  glCullFace(GL_BACK);

  const FrameCost frameCost;
  double filled = 0;
  bool toldFill = false;
  StateCache state;
  RasterizerPacing pacing;
  auto drawItem = [&](const RenderItem& item) {
    uint32_t drawCount = 0;
    {
      const double room = kMaxFramePixels - filled;
      FrameCost::ItemCost cost;
      if (item.mesh >= 0) {
        const MeshRecord& record = list.meshes[std::size_t(item.mesh)];
        cost = frameCost.of(item, record, list.surfaces[std::size_t(item.surface)], room);
        if (cost.drawCount < record.drawCount && !toldFill) {
          reportProblem("the shapes would fill more than " + std::to_string(uint64_t(kMaxFramePixels)) +
                        " pixels; what does not fit is not drawn");
          toldFill = true;
        }
      } else {
        cost.pixels = frameCost.ofText(item);
        cost.drawCount = cost.pixels <= room ? 1 : 0;
        if (!cost.drawCount && !toldFill) {
          reportProblem("the shapes would fill more than " + std::to_string(uint64_t(kMaxFramePixels)) +
                        " pixels; what does not fit is not drawn");
          toldFill = true;
        }
      }
      if (cost.drawCount == 0) return;
      filled += cost.pixels;
      drawCount = cost.drawCount;
    }
    if (state.lightSet != item.lightSet) {
      applyLightSet(list, item.lightSet);
      state.lightSet = item.lightSet;
    }
    const Surface& surface = list.surfaces[std::size_t(item.surface)];
    const bool bothSides = item.mesh >= 0 && !list.meshes[std::size_t(item.mesh)].mesh.solid;
    applySurface(surface, item.surface, bothSides, state);
    // A fragment of alpha 1 blends to its own colour, so opaque filled shapes
    // are drawn without reading the frame under them. Smoothed lines and
    // points carry their coverage in alpha and still blend.
    if (!item.translucent && surface.alphaMode == AlphaMode::Auto && item.mesh >= 0 &&
        list.meshes[std::size_t(item.mesh)].mesh.primitive == Mesh::Primitive::Triangles)
      state.enable(GL_BLEND, false);
    state.enable(GL_NORMALIZE, surface.lit && item.scaled);
    state.frontFace(item.mirrored);
    state.depthWrites(!item.translucent);

    glPushMatrix();
    glMultMatrixf(item.world.m.data());
    if (item.mesh >= 0) {
      drawMeshPaced(list, item, surface, state, drawCount, pacing);
    } else if (item.text) {
      pacing.before(uint64_t(item.textGlyphs) * kTrianglesPerGlyph);
      state.enable(GL_CULL_FACE, false);
      state.enable(GL_TEXTURE_2D, false);
      stats.glyphs += drawTextNode(*item.text);
      // The text drawing keeps its own state; take nothing for granted after it.
      const int lightSet = state.lightSet;
      state.forget();
      state.lightSet = lightSet;
    }
    glPopMatrix();
  };

  if (list.layerPasses.empty()) {
    for (const RenderItem& item : list.items) drawItem(item);
  } else {
    // Items are ordered by layer; each pass draws one layer's run of them.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    bool first = true;
    for (const LayerPass& pass : list.layerPasses) {
      glDisable(GL_SCISSOR_TEST);
      if (!first) {
        state.depthWrites(true);
        glClear(GL_DEPTH_BUFFER_BIT);
      }
      first = false;
      const std::array<float, 4>& clip = pass.clip;
      if (clip != std::array<float, 4>{0, 1, 0, 1}) {
        if (!(clip[1] > clip[0] && clip[3] > clip[2])) continue;
        const GLint left = viewport[0] + GLint(std::lround(clip[0] * float(viewport[2])));
        const GLint bottom = viewport[1] + GLint(std::lround(clip[2] * float(viewport[3])));
        const GLint right = viewport[0] + GLint(std::lround(clip[1] * float(viewport[2])));
        const GLint top = viewport[1] + GLint(std::lround(clip[3] * float(viewport[3])));
        glEnable(GL_SCISSOR_TEST);
        glScissor(left, bottom, right - left, top - bottom);
      }
      auto run = std::equal_range(list.items.begin(), list.items.end(), pass.layer,
                                  [](const auto& a, const auto& b) { return layerOf(a) < layerOf(b); });
      for (auto it = run.first; it != run.second; ++it) drawItem(*it);
    }
  }

  if (list.textured) {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
  }
  glPopClientAttrib();
  glPopAttrib();
}

}  // namespace X3DTK
