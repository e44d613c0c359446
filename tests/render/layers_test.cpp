// Layering: a LayerSet draws the nodes outside it and its layers in the
// order it gives, each over what came before whatever the depths, within its
// Viewport's part of the frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render/render_test_support.h"
#include "render/scene_view.h"
#include "support/test_support.h"

namespace rendertest {
namespace {

// A flat square facing +z of edge 2 * half, in one unlit colour, centred on
// the line of sight through (50, 0, 0) at `behind` units beyond that point,
// so that it covers the frame's centre as far out as `half` reaches.
std::string square(double half, double behind, const char* rgb) {
  char text[600];
  std::snprintf(text, sizeof text,
                "<Transform translation='%g %g %g'><Shape><Appearance><Material diffuseColor='0 0 0' "
                "emissiveColor='%s'/></Appearance><IndexedFaceSet coordIndex='0 1 2 3 -1'><Coordinate "
                "point='%g %g 0 %g %g 0 %g %g 0 %g %g 0'/></IndexedFaceSet></Shape></Transform>",
                50 + 0.4330127 * behind, -0.5 * behind, -0.75 * behind, rgb, -half, -half, half, -half, half, half,
                -half, half);
  return text;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

TEST(Layers, LaterLayersDrawOverEarlierOnesWhateverTheirDepths) {
  // Layer 1: a red square in front; layer 2: a smaller green one behind it;
  // outside the LayerSet (layer 0) a larger blue one further behind still.
  auto scene = [](const std::string& order, const std::string& secondLayer = "Layer") {
    return square(30, 30, "0 0 1") + "<LayerSet" + order + "><Layer>" + square(20, -20, "1 0 0") + "</Layer><" +
           secondLayer + ">" + square(10, 0, "0 1 0") + "</" + secondLayer + "></LayerSet>";
  };
  const struct {
    const char* what;
    std::string scene;
    Rgb centre, middle, outer;  // at x = 50, 62 and 75 on the line y = 0
  } cases[] = {
      {"order 0 1 2", scene(" order='0 1 2'"), kGreen, kRed, kBlue},
      {"order 0 2 1", scene(" order='0 2 1'"), kRed, kRed, kBlue},
      {"order 2 0", scene(" order='2 0'"), kBlue, kBlue, kBlue},
      {"layout layer", scene(" order='0 1 2'", "LayoutLayer"), kGreen, kRed, kBlue},
      // Ordinals that name no layer are passed over; a layer named twice is drawn again.
      {"order 0 7 -1 1 2 1", scene(" order='0 7 -1 1 2 1'"), kRed, kRed, kBlue},
      // By default only the nodes outside the layers are drawn.
      {"default order", scene(""), kBlue, kBlue, kBlue},
  };
  for (const auto& c : cases) {
    renderScene(c.scene);
    for (const auto& [x, expected] : {std::pair<double, Rgb>{50, c.centre}, {62, c.middle}, {75, c.outer}}) {
      // On the frame, the point of each square that lies on the line to the viewer through (x, 0, 0).
      const Rgb actual = pixelAt(project(x, 0, 0));
      EXPECT_TRUE(near(actual, expected, 8)) << c.what << " at x = " << x << ": " << describe(actual);
    }
  }
}

TEST(Layers, NodesLeftOutOfTheOrderAreNeitherCountedNorBounded) {
  // Outside the LayerSet, far behind: a blue square that order '1' leaves out,
  // which a thumbnail framed on the bounds would otherwise make room for.
  renderScene(square(30, 1000, "0 0 1") + "<LayerSet order='1'><Layer>" + square(10, 0, "1 0 0") +
              "</Layer></LayerSet>");
  const X3DTK::DrawStats& stats = theScene.stats();
  ASSERT_TRUE(stats.hasBounds);
  EXPECT_NEAR(stats.boundsMin[0], 40, 0.01);
  EXPECT_NEAR(stats.boundsMax[0], 60, 0.01);
  EXPECT_EQ(stats.triangles, 2u);
  EXPECT_TRUE(near(pixelAt(project(50, 0, 0)), kRed, 8)) << describe(pixelAt(project(50, 0, 0)));
}

TEST(Layers, GlobalLightLightsItsOwnLayerAlone) {
  // Two white squares facing up, which the fixed light does not reach; a
  // light shining down stands in layer 1 (in front of both when it was a flat scene).
  auto upFacing = [](double x) {
    return "<Transform translation='" + std::to_string(x) + " 0 0' rotation='1 0 0 -1.5707963'><Shape><Appearance>"
           "<Material diffuseColor='1 1 1' ambientIntensity='0'/></Appearance><IndexedFaceSet coordIndex='0 1 2 3 -1'>"
           "<Coordinate point='-8 -8 0 8 -8 0 8 8 0 -8 8 0'/></IndexedFaceSet></Shape></Transform>";
  };
  renderScene("<LayerSet order='1 2'><Layer><DirectionalLight direction='0 -1 0'/>" + upFacing(35) +
              "</Layer><Layer>" + upFacing(65) + "</Layer></LayerSet>");
  EXPECT_TRUE(colourAt(35, 0, 0, Rgb{255, 255, 255}, 3)) << "lit in its layer";
  EXPECT_TRUE(colourAt(65, 0, 0, Rgb{0, 0, 0}, 3)) << "dark in the other";
}

TEST(Layers, ClassicEncodingComposesTheSameLayers) {
  // Layer 2's green square lies behind layer 1's red one and is drawn over it.
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("layers.x3dv"),
                         "#X3D V3.3 utf8\nPROFILE Immersive\nLayerSet { order [ 1 2 ] layers [\n"
                         "Layer { children [ Transform { translation 41.339746 10 15 children Shape { appearance "
                         "Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry "
                         "Box { size 20 20 0.1 } } } ] }\n"
                         "Layer { children [ Transform { translation 50 0 0 children Shape { appearance Appearance "
                         "{ material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box { size 2 2 "
                         "0.1 } } } ] } ] }\n");
  renderFile(dir.file("layers.x3dv"));
  EXPECT_TRUE(near(pixelAt(project(50, 0, 0)), kGreen, 8)) << describe(pixelAt(project(50, 0, 0)));
  EXPECT_TRUE(near(pixelAt(project(53, 0, 0)), kRed, 8)) << describe(pixelAt(project(53, 0, 0)));
}

TEST(Layers, LayerDrawsOnlyInsideItsViewport) {
  // Layer 2 covers the frame's centre but may draw only in the frame's left half.
  renderScene("<LayerSet order='1 2'><Layer>" + square(20, 0, "1 0 0") + "</Layer><Layer>" +
              "<Viewport containerField='viewport' clipBoundary='0 0.5 0 1'/>" + square(20, 0, "0 1 0") +
              "</Layer></LayerSet>");
  EXPECT_TRUE(near(pixel(990, 1000), kGreen, 8)) << describe(pixel(990, 1000));
  EXPECT_TRUE(near(pixel(1010, 1000), kRed, 8)) << describe(pixel(1010, 1000));
}

}  // namespace
}  // namespace rendertest
