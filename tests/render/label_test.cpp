// The caption over the frame, checked pixel by pixel against FreeType's own
// rasterisation of the same face at the caption's size (one em = 100 pixels,
// first origin at column 50, baseline on row 100 from the top).

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "export/frame_export.h"
#include "platform/font_outlines.h"
#include "platform/gl.h"
#include "render/glyph_lists.h"
#include "render/kept_scene.h"
#include "render/label_overlay.h"
#include "render/offscreen.h"
#include "render/render_test_support.h"
#include "render/scene_view.h"
#include "support/test_support.h"
#include "x3dtk/scene/code_page_1252.h"

namespace {

using rendertest::Rgb;

Rgb pixelAt(int column, int row) { return rendertest::pixel(column, row); }
bool isWhite(const Rgb& p) { return rendertest::near(p, rendertest::kWhite, 0); }
// The caption colour (1.0, 0.1, 0.1) within 2 levels.
bool isCaptionRed(const Rgb& p) { return rendertest::near(p, {255, 25, 25}, 2); }

constexpr int kOriginColumn = 50;
constexpr int kBaselineRow = 100;
constexpr double kEmPixels = 100;

// Coverage (0 to 255) of the caption's glyphs over the whole frame, rows from the top.
struct ReferenceCaption {
  std::vector<unsigned char> coverage = std::vector<unsigned char>(std::size_t(kRenderSize) * kRenderSize, 0);
  int minColumn = kRenderSize, maxColumn = -1, minRow = kRenderSize, maxRow = -1;
  unsigned char at(int column, int row) const { return coverage[std::size_t(row) * kRenderSize + column]; }
};

ReferenceCaption rasteriseCaption(const std::string& caption) {
  ReferenceCaption ref;
  const platform::FaceFile file = platform::findBoldFace("Arial");
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, file.path.c_str(), file.index, &face)) {
    ADD_FAILURE() << "cannot open " << file.path;
    return ref;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(kEmPixels));
  double pen = kOriginColumn;  // in pixels
  for (unsigned char byte : caption) {
    if (!X3DTK::cp1252Printable(byte)) continue;  // draws nothing, moves nothing
    const FT_UInt index = FT_Get_Char_Index(face, X3DTK::cp1252ToUnicode(byte));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
    FT_Fixed unscaled = 0;
    FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &unscaled);
    const double whole = std::floor(pen);
    FT_Outline_Translate(&face->glyph->outline, FT_Pos(std::lround((pen - whole) * 64)), 0);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    for (unsigned r = 0; r < bitmap.rows; ++r)
      for (unsigned c = 0; c < bitmap.width; ++c) {
        const int column = int(whole) + face->glyph->bitmap_left + int(c);
        const int row = kBaselineRow - face->glyph->bitmap_top + int(r);
        const unsigned char value = bitmap.buffer[r * unsigned(bitmap.pitch) + c];
        if (column < 0 || column >= kRenderSize || row < 0 || row >= kRenderSize || value == 0) continue;
        unsigned char& cell = ref.coverage[std::size_t(row) * kRenderSize + column];
        cell = std::max(cell, value);
        ref.minColumn = std::min(ref.minColumn, column), ref.maxColumn = std::max(ref.maxColumn, column);
        ref.minRow = std::min(ref.minRow, row), ref.maxRow = std::max(ref.maxRow, row);
      }
    pen += double(unscaled) / face->units_per_EM * kEmPixels;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ref;
}

void drawEmptyFrameWithCaption(const std::string& caption) {
  loadScene("");
  drawFrame();
  drawLabel(caption);
}

struct CaptionCase {
  const char* name;
  std::string caption;
};
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }

class CaptionPixels : public testing::TestWithParam<CaptionCase> {};

// Wholly covered pixels are red, uncovered ones white, across the whole frame;
// only the anti-aliased rim of the reference is left unchecked.
TEST_P(CaptionPixels, MatchTheFaceRasterisedAtTheCaptionPlace) {
  const std::string& caption = GetParam().caption;
  drawEmptyFrameWithCaption(caption);
  const ReferenceCaption ref = rasteriseCaption(caption);
  long covered = 0, wrongInside = 0, wrongOutside = 0;
  for (int row = 0; row < kRenderSize; ++row)
    for (int column = 0; column < kRenderSize; ++column) {
      const unsigned char c = ref.at(column, row);
      if (c == 255) {
        ++covered;
        if (!isCaptionRed(pixelAt(column, row))) ++wrongInside;
      } else if (c == 0 && !isWhite(pixelAt(column, row))) {
        ++wrongOutside;
      }
    }
  if (wrongInside || wrongOutside) rendertest::saveFrame("/tmp/caption-" + std::string(GetParam().name) + ".png");
  EXPECT_GT(covered, 0);
  EXPECT_EQ(wrongInside, 0) << "of " << covered << " wholly covered pixels";
  EXPECT_EQ(wrongOutside, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionPixels,
    testing::Values(CaptionCase{"single", "H"}, CaptionCase{"word", "Wavy glyphs, 0.5 @ 42%"},
                    // Overlapping contours (ring on A, cedilla on C) and the upper half of code page 1252.
                    CaptionCase{"upper_half", "\x80\xC5\xC7\xE9\xDF\x8A\x99"},
                    // Control and unassigned bytes draw nothing and do not move the pen.
                    CaptionCase{"no_character", "A\tB\x81\x8D\x01Z\x7F" "C"},
                    // Past 19.5 em the caption is cut at the right edge; it does not wrap.
                    CaptionCase{"cut_off", "WWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
                    // Accents above capitals reach past 1 em and are cut at the top edge.
                    CaptionCase{"top_edge", "\xC5\xC1\xD1"}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

TEST(Caption, EmptyCaptionLeavesTheFrameAsDrawn) {
  loadScene("");
  drawFrame();
  const std::vector<unsigned char> before = rendertest::copyFrame();
  drawLabel("");
  EXPECT_TRUE(rendertest::copyFrame() == before);
}

// A run reads each frame back once, after the caption, straight into the
// canvas it writes from: the image is the one that reading the frame back
// after the scene and again after the caption, then capturing it, gives.
TEST(Caption, FrameFinishedIntoACanvasWritesTheSameImage) {
  testsupport::TempDir dir;
  const std::string scene = dir.file("under-caption.x3d");
  // A translucent slab behind everything, under the caption too, and a lit sphere.
  testsupport::writeFile(
      scene, rendertest::x3dDocument("<Transform translation='50 0 -30'><Shape><Appearance>"
                                     "<Material diffuseColor='0 0.5 1' transparency='0.4'/></Appearance>"
                                     "<Box size='400 400 1'/></Shape></Transform>"
                                     "<Transform translation='30 10 0'><Shape><Appearance><Material/></Appearance>"
                                     "<Sphere radius='20'/></Shape></Transform>"));
  const std::string caption = "Wavy glyphs, 0.5 @ 42%";
  allocateCanvas();
  forgetKeptScene();
  loadScene(scene.c_str());
  drawFrame();
  drawLabel(caption);
  ASSERT_FALSE(rendertest::frameIsWhite());
  const std::vector<unsigned char> frame = rendertest::copyFrame();
  ASSERT_TRUE(captureFrame(0));
  ASSERT_TRUE(writeFrame(0, dir.file("surface.png"), kRenderSize).written);
  // What a frame that never reached the canvas would leave there.
  std::memset(theSurface.surfaceBits, 0x5A, kFrameBytes);
  ASSERT_TRUE(captureFrame(1));
  drawScene();
  drawCaption(caption);
  ASSERT_TRUE(finishFrameInto(1));
  ASSERT_TRUE(writeFrame(1, dir.file("canvas.png"), kRenderSize).written);
  releaseCanvas();
  EXPECT_TRUE(testsupport::readFile(dir.file("canvas.png")) == testsupport::readFile(dir.file("surface.png")));
  // Later frames reach the surface again.
  drawFrame();
  drawLabel(caption);
  EXPECT_TRUE(rendertest::copyFrame() == frame);
}

// A quad over the upper-left corner at a given window depth, unlit, in blue.
void drawCornerQuad(double windowDepth) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glColor3f(0, 0, 1);
  const float z = float(2 * windowDepth - 1);
  glBegin(GL_QUADS);
  glVertex3f(-1, 0.5f, z);
  glVertex3f(0, 0.5f, z);
  glVertex3f(0, 1, z);
  glVertex3f(-1, 1, z);
  glEnd();
  glEnable(GL_LIGHTING);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

TEST(Caption, NearGeometryHidesItAndFarGeometryDoesNot) {
  const ReferenceCaption ref = rasteriseCaption("H");
  for (double depth : {0.45, 0.499, 0.501, 0.6}) {
    SCOPED_TRACE(depth);
    loadScene("");
    drawFrame();
    drawCornerQuad(depth);
    drawLabel("H");
    long red = 0, blue = 0, covered = 0;
    for (int row = ref.minRow; row <= ref.maxRow; ++row)
      for (int column = ref.minColumn; column <= ref.maxColumn; ++column)
        if (ref.at(column, row) == 255) {
          ++covered;
          const Rgb p = pixelAt(column, row);
          red += isCaptionRed(p);
          blue += rendertest::near(p, {0, 0, 255}, 0);
        }
    ASSERT_GT(covered, 0);
    if (depth < 0.5)
      EXPECT_EQ(blue, covered);
    else
      EXPECT_EQ(red, covered);
  }
}

// The scene point that lands at view coordinates (xv, yv, zv): the view's
// rotation is orthonormal, so its inverse is its transpose.
std::array<double, 3> sceneOfView(double xv, double yv, double zv) {
  const double s3 = std::sqrt(3.0), x = xv - 50;
  return {50 + x * s3 / 2 + yv / 4 - zv * s3 / 4, yv * s3 / 2 + zv / 2, x / 2 - yv * s3 / 4 + zv * 3 / 4};
}

TEST(Caption, SceneBoxInTheCornerHidesItOnlyWhenNear) {
  const ReferenceCaption ref = rasteriseCaption("H");
  // The caption's middle, in view coordinates; window depth 0.5 is zv = -22.5.
  const double xv = 90 * 11.0 / 200 - 5, yv = 55 - 65 * 11.0 / 200;
  // The cube's visible faces lie from its centre to 6 * sqrt(3) nearer: near centres
  // stay above -22.5, the far ones at least 6 * sqrt(3) below it.
  for (double zv : {0.0, -15.0, -35.0, -50.0}) {
    SCOPED_TRACE(zv);
    const std::array<double, 3> centre = sceneOfView(xv, yv, zv);
    // A cube of edge 12 holds a ball of radius 6, whose picture covers the whole "H".
    rendertest::renderScene(rendertest::markerBox(centre[0], centre[1], centre[2], "0 0 1", 12));
    drawLabel("H");
    long red = 0, blue = 0, covered = 0;
    for (int row = ref.minRow; row <= ref.maxRow; ++row)
      for (int column = ref.minColumn; column <= ref.maxColumn; ++column)
        if (ref.at(column, row) == 255) {
          ++covered;
          red += isCaptionRed(pixelAt(column, row));
          blue += rendertest::near(pixelAt(column, row), {0, 0, 255}, 1);
        }
    ASSERT_GT(covered, 0);
    EXPECT_EQ(zv > -22.5 ? blue : red, covered);
    if (HasFailure()) rendertest::saveFrame("/tmp/caption-box-" + std::to_string(int(-zv)) + ".png");
  }
}

TEST(Caption, RestoresTheDrawingState) {
  GLfloat projectionBefore[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
  drawEmptyFrameWithCaption("State \x80");
  GLint mode = 0, projectionDepth = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(projectionDepth, 1);
  GLfloat projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(projection[i], projectionBefore[i]) << i;
    EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A lit quad under the fixed view, as a scene would draw it.
void drawLitQuad() {
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glVertex3f(0, -10, 0);
  glVertex3f(40, -10, 0);
  glVertex3f(40, 40, 0);
  glVertex3f(0, 40, 0);
  glEnd();
}

TEST(Caption, TwoJobsInARowDifferOnlyInTheCaptionArea) {
  std::vector<unsigned char> frames[2];
  const std::string captions[2] = {"First job", "The second, longer \xC4"};
  for (int job = 0; job < 2; ++job) {
    loadScene("");
    drawFrame();
    drawLitQuad();
    drawLabel(captions[job]);
    frames[job] = rendertest::copyFrame();
  }
  ReferenceCaption refs[2] = {rasteriseCaption(captions[0]), rasteriseCaption(captions[1])};
  long differing = 0, outside = 0;
  for (int row = 0; row < kRenderSize; ++row)
    for (int column = 0; column < kRenderSize; ++column) {
      const std::size_t at = 4 * (std::size_t(kRenderSize - 1 - row) * kRenderSize + column);
      if (std::equal(&frames[0][at], &frames[0][at] + 4, &frames[1][at])) continue;
      ++differing;
      if (refs[0].at(column, row) == 0 && refs[1].at(column, row) == 0) ++outside;
    }
  EXPECT_GT(differing, 0);
  EXPECT_EQ(outside, 0);
}

}  // namespace
