// What the scene's own content puts on the frame: materials under the fixed
// light, transforms, reuse, Switch, scene lights, colours, lines and
// transparency. Every expected colour is worked out from the lighting model:
// light 0 gives 0.75 x diffuse x the normal's z component, the global ambient
// 0.01 x the material's ambient (ambientIntensity x diffuse).

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "render/render_test_support.h"
#include "x3dtk/build/render_list.h"
#include "support/test_support.h"

namespace rendertest {
namespace {

// A 40 x 40 square centred on (50, 0, 0), facing +z, or turned to face +y.
std::string square(const std::string& appearance, const std::string& rotation = "0 0 1 0", double z = 0) {
  return "<Transform translation='50 0 " + std::to_string(z) + "' rotation='" + rotation + "'><Shape>" + appearance +
         "<IndexedFaceSet coordIndex='0 1 2 3 -1'><Coordinate point='-20 -20 0 20 -20 0 20 20 0 -20 20 0'/>"
         "</IndexedFaceSet></Shape></Transform>";
}
std::string material(const std::string& fields) { return "<Appearance><Material " + fields + "/></Appearance>"; }

void expectCentre(const Rgb& expected, int tolerance, const std::string& what) {
  const Rgb actual = pixel(1000, 1000);
  EXPECT_TRUE(near(actual, expected, tolerance)) << what << ": " << describe(actual) << ", expected "
                                                 << describe(expected);
}

TEST(SceneDrawing, FixedLightShowsOnSurfacesFacingPlusZOnly) {
  const struct {
    const char* what;
    std::string rotation;
    std::string fields;
    Rgb expected;
  } cases[] = {
      {"facing +z", "0 0 1 0", "diffuseColor='0.4 0.8 0.2' ambientIntensity='1'",
       fromUnit(0.76 * 0.4, 0.76 * 0.8, 0.76 * 0.2)},
      {"facing +z, default ambient", "0 0 1 0", "diffuseColor='1 0.5 0'", fromUnit(0.752, 0.376, 0)},
      // Turned -90 deg about x, the square faces +y: seen from above, lit by nothing but the ambient.
      {"facing +y", "1 0 0 -1.5707963", "diffuseColor='1 1 1' ambientIntensity='1' emissiveColor='0 0 0.5'",
       fromUnit(0.01, 0.01, 0.51)},
      {"tilted 60 deg toward +y", "1 0 0 -1.0471976", "diffuseColor='1 1 1' ambientIntensity='0'",
       fromUnit(0.375, 0.375, 0.375)},
  };
  for (const auto& c : cases) {
    renderScene(square(material(c.fields), c.rotation));
    expectCentre(c.expected, 2, c.what);
  }
}

TEST(SceneDrawing, CommonSurfaceShaderIsDrawnAsAFixedFunctionMaterial) {
  const struct {
    const char* what;
    std::string appearance;
    Rgb expected;
  } cases[] = {
      // Its specular factor lights surfaces facing +z fully: 0.75 x diffuse + specular.
      {"factors", "<Appearance><CommonSurfaceShader diffuseFactor='1 0 0' specularFactor='0 0 0.2' "
                  "emissiveFactor='0 0.5 0' ambientFactor='0 0 0'/></Appearance>",
       fromUnit(0.75, 0.5, 0.2)},
      {"defaults", "<Appearance><CommonSurfaceShader/></Appearance>", fromUnit(0.8016, 0.8016, 0.8016)},
      // An exporter writing both means the material for fixed-function drawing.
      {"material first", "<Appearance><Material diffuseColor='0 0 1' ambientIntensity='0'/>"
                         "<CommonSurfaceShader diffuseFactor='1 0 0'/></Appearance>",
       fromUnit(0, 0, 0.75)},
  };
  for (const auto& c : cases) {
    renderScene(square(c.appearance));
    expectCentre(c.expected, 2, c.what);
  }
}

TEST(SceneDrawing, LoadSensorsWatchedNodesAreNotDrawnThere) {
  renderScene("<LoadSensor>" + markerBox(50, 0, 0, "1 0 0", 4) + "</LoadSensor>");
  EXPECT_TRUE(frameIsWhite());
}

TEST(SceneDrawing, BackFacesTakeTheBackMaterialOnlyWhenTwoSided) {
  // A see-through-both-sides square turned to face -z: the viewer sees its back.
  auto backSquare = [](const std::string& material) {
    return "<Transform translation='50 0 0' rotation='0 1 0 3.1415927'><Shape><Appearance>" + material +
           "</Appearance><IndexedFaceSet solid='false' coordIndex='0 1 2 3 -1'>"
           "<Coordinate point='-20 -20 0 20 -20 0 20 20 0 -20 20 0'/></IndexedFaceSet></Shape></Transform>";
  };
  renderScene(backSquare("<TwoSidedMaterial diffuseColor='1 0 0' separateBackColor='true' backDiffuseColor='0 0 1' "
                         "backAmbientIntensity='0'/>"));
  expectCentre(fromUnit(0, 0, 0.75), 2, "two-sided: back lit with its own colour");
  // Any other material dresses both sides alike, and a back face that shows
  // is lit as a face of its own, its normal turned toward the viewer's side:
  // here it faces +z and takes the full light.
  renderScene(backSquare("<Material diffuseColor='0 0 1' ambientIntensity='1'/>"));
  expectCentre(fromUnit(0, 0, 0.76), 2, "one material: back lit like a front");
}

TEST(SceneDrawing, ShapesWithoutMaterialAreUnlitInWhiteOrTheirColours) {
  // White on white: seen only against a coloured square behind it.
  const std::string behind = square(material("diffuseColor='0 0 0' emissiveColor='0 0 1'"), "0 0 1 0", -5);
  renderScene(behind + square(""));
  expectCentre(kWhite, 0, "no appearance");
  renderScene(behind + square("<Appearance/>"));
  expectCentre(kWhite, 0, "appearance without material");

  const std::string coloured =
      "<Transform translation='50 0 0'><Shape>%s<IndexedFaceSet colorPerVertex='false' coordIndex='0 1 2 3 -1'>"
      "<Coordinate point='-20 -20 0 20 -20 0 20 20 0 -20 20 0'/><Color color='1 0.5 0'/></IndexedFaceSet>"
      "</Shape></Transform>";
  auto withAppearance = [&](const std::string& appearance) {
    std::string s = coloured;
    return s.replace(s.find("%s"), 2, appearance);
  };
  renderScene(withAppearance(""));
  expectCentre(Rgb{255, 128, 0}, 1, "colours, unlit");
  // With a material the colour takes the diffuse colour's place and is lit.
  renderScene(withAppearance(material("diffuseColor='0 0 1' ambientIntensity='0'")));
  expectCentre(fromUnit(0.75, 0.375, 0), 2, "colours, lit");
}

TEST(SceneDrawing, TransformPlacesItsContentWhereTheMatricesSay) {
  // A 4 x 1 x 1 bar along local x, turned 90 deg about z: it stands upright
  // over (30, 10, 0), from y = 8 to 12.
  renderScene("<Transform translation='30 10 0' rotation='0 0 1 1.5707963' scale='4 1 1'><Shape>" +
              material("diffuseColor='0 0 0' emissiveColor='1 0 0'") +
              "<Box size='1 1 1'/></Shape></Transform>");
  const Rgb red{255, 0, 0};
  EXPECT_TRUE(near(pixelAt(project(30, 11.5, 0)), red, 0));
  EXPECT_TRUE(near(pixelAt(project(30, 8.5, 0)), red, 0));
  EXPECT_TRUE(near(pixelAt(project(30, 13.5, 0)), kWhite, 0));
  EXPECT_TRUE(near(pixelAt(project(31.8, 10, 0)), kWhite, 0));  // where the bar would lie unturned
}

TEST(SceneDrawing, MirroringTransformStillShowsOuterFaces) {
  // Culling must follow the flipped winding: drawn wrong, the far inner side
  // of the solid shows, which faces away from the light and stays dark. The
  // box is small enough to be merged into root coordinates, the sphere is not.
  const struct {
    const char* geometry;
    double lit;  // the light's share where the line of sight meets the surface
    int tolerance;
  } cases[] = {{"<Box size='10 10 10'/>", 0.752, 2}, {"<Sphere radius='10'/>", 0.752 * 0.75, 6}};
  for (const auto& c : cases)
    for (const char* scale : {"1 1 1", "-1 1 1", "1 -1 -1", "-1 -1 -1"}) {
      renderScene(std::string("<Transform translation='50 0 0' scale='") + scale + "'><Shape>" +
                  material("diffuseColor='1 1 1'") + c.geometry + "</Shape></Transform>");
      expectCentre(fromUnit(c.lit, c.lit, c.lit), c.tolerance, std::string(c.geometry) + " scaled " + scale);
    }
}

TEST(SceneDrawing, ReusedShapeIsDrawnAtEveryUse) {
  renderScene("<Transform translation='20 0 0'><Shape DEF='marker'>" +
              material("diffuseColor='0 0 0' emissiveColor='0 0.5 1'") +
              "<Sphere radius='1'/></Shape></Transform>"
              "<Transform translation='80 0 0'><Shape USE='marker'/></Transform>");
  const Rgb blue = fromUnit(0, 0.5, 1);
  EXPECT_TRUE(near(pixelAt(project(20, 0, 0)), blue, 1));
  EXPECT_TRUE(near(pixelAt(project(80, 0, 0)), blue, 1));
  EXPECT_TRUE(near(pixelAt(project(50, 0, 0)), kWhite, 0));
}

TEST(SceneDrawing, SwitchDrawsOnlyTheChosenChild) {
  const double xs[] = {20, 50, 80};
  for (int choice : {-1, 0, 1, 2, 3}) {
    std::string scene = "<Switch whichChoice='" + std::to_string(choice) + "'>";
    for (double x : xs) scene += markerBox(x, 0, 0, "1 0 1", 2);
    renderScene(scene + "</Switch>");
    for (int i = 0; i < 3; ++i) {
      const Rgb expected = i == choice ? Rgb{255, 0, 255} : kWhite;
      EXPECT_TRUE(near(pixelAt(project(xs[i], 0, 0)), expected, 0)) << "choice " << choice << ", child " << i;
    }
  }
}

TEST(SceneDrawing, ScopedDirectionalLightLightsOnlyItsGroup) {
  // Two squares facing +y, which light 0 leaves dark; a light shining down
  // lights the one in its own group, and with global='true' both.
  auto upSquare = [](double x) {
    return "<Transform translation='" + std::to_string(x - 50) + " 0 0'>" +
           square(material("diffuseColor='1 0.5 0.25' ambientIntensity='0'"), "1 0 0 -1.5707963") + "</Transform>";
  };
  for (bool global : {false, true}) {
    const std::string light = std::string("<DirectionalLight direction='0 -1 0' intensity='0.8' color='1 1 0.5'") +
                              (global ? " global='true'" : "") + "/>";
    renderScene("<Group>" + upSquare(25) + light + "</Group><Group>" + upSquare(75) + "</Group>");
    const Rgb lit = fromUnit(0.8, 0.4, 0.1);
    EXPECT_TRUE(near(pixelAt(project(25, 0, 0)), lit, 2)) << describe(pixelAt(project(25, 0, 0)));
    const Rgb other = pixelAt(project(75, 0, 0));
    EXPECT_TRUE(near(other, global ? lit : Rgb{0, 0, 0}, 2)) << (global ? "global: " : "scoped: ") << describe(other);
  }
}

TEST(SceneDrawing, PointAndSpotLightsReachTheWholeScene) {
  // Lighting is worked out at the vertices, so the lights stand far above the
  // square (facing +y) to meet its corners at nearly the same angle as its centre.
  const std::string up = square(material("diffuseColor='0 1 0' ambientIntensity='0'"), "1 0 0 -1.5707963");
  const struct {
    const char* light;
    Rgb expected;
  } cases[] = {
      {"<Group><PointLight location='50 1000 0'/></Group>", Rgb{0, 255, 0}},  // global by default
      {"<PointLight location='50 1000 0' attenuation='0 0.002 0'/>", Rgb{0, 128, 0}},
      {"<PointLight location='50 1000 0' on='false'/>", Rgb{0, 0, 0}},
      {"<SpotLight location='50 1000 0' direction='0 -1 0'/>", Rgb{0, 255, 0}},
      {"<SpotLight location='50 1000 0' direction='0 1 0'/>", Rgb{0, 0, 0}},
      {"<SpotLight location='50 1000 0' direction='0.5 -1 0' cutOffAngle='0.3'/>", Rgb{0, 0, 0}},
  };
  for (const auto& c : cases) {
    renderScene(c.light + up);
    expectCentre(c.expected, 2, c.light);
  }
}

TEST(SceneDrawing, TransparentSurfaceShowsWhatLiesBehind) {
  const std::string back = square(material("diffuseColor='1 0 0' ambientIntensity='0'"), "0 0 1 0", -10);
  const std::string front =
      square(material("diffuseColor='0 0 1' ambientIntensity='0' transparency='0.25'"), "0 0 1 0", 10);
  const Rgb mixed = fromUnit(0.25 * 0.75, 0, 0.75 * 0.75);
  // Drawn after the opaque square whatever the order in the file.
  renderScene(back + front);
  expectCentre(mixed, 2, "transparent in front, written last");
  renderScene(front + back);
  expectCentre(mixed, 2, "transparent in front, written first");
  // Over the white background.
  renderScene(front);
  expectCentre(fromUnit(0.25, 0.25, 0.25 + 0.75 * 0.75), 2, "over the background");

  // Two transparent squares blend back to front, whatever their order.
  const std::string middle =
      square(material("diffuseColor='0 1 0' ambientIntensity='0' transparency='0.5'"), "0 0 1 0", 0);
  const Rgb layered = fromUnit(0.25 * 0.5 * 0.75, 0.25 * 0.5 * 0.75, 0.75 * 0.75);
  renderScene(back + front + middle);
  expectCentre(layered, 2, "two transparent layers");
  renderScene(middle + back + front);
  expectCentre(layered, 2, "two transparent layers, reversed");
}

TEST(SceneDrawing, LinesShowTheEmissiveColourAtTheirWidth) {
  renderScene(
      "<Shape><Appearance><Material emissiveColor='0 0.6 0'/><LineProperties linewidthScaleFactor='6'/>"
      "</Appearance><IndexedLineSet coordIndex='0 1 -1'><Coordinate point='30 0 0 70 0 0'/></IndexedLineSet>"
      "</Shape>");
  const Rgb green = fromUnit(0, 0.6, 0);
  EXPECT_TRUE(near(pixelAt(project(50, 0, 0)), green, 2)) << describe(pixelAt(project(50, 0, 0)));
  EXPECT_TRUE(near(pixelAt(project(40, 0, 0)), green, 2));
  const FramePosition centre = project(50, 0, 0);
  EXPECT_TRUE(near(pixel(int(centre.column), int(centre.row) + 8), kWhite, 0));
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// A textured 40 x 40 square centred on (50, 0, 0), facing +z, with texture
// coordinates running 0 to 1 from x = 30 to 70: a two-texel-wide texture shows
// its left texel at x = 40 and its right one at x = 60.
std::string texturedSquare(const std::string& appearanceContent, double z = 0) {
  return "<Transform translation='50 0 " + std::to_string(z) + "'><Shape><Appearance>" + appearanceContent +
         "</Appearance><IndexedFaceSet coordIndex='0 1 2 3 -1' texCoordIndex='0 1 2 3 -1'>"
         "<Coordinate point='-20 -20 0 20 -20 0 20 20 0 -20 20 0'/>"
         "<TextureCoordinate point='0 0 1 0 1 1 0 1'/></IndexedFaceSet></Shape></Transform>";
}

TEST(SceneDrawing, TexturesMixWithTheMaterialAsX3DSays) {
  const std::string redGreen = "<PixelTexture image='2 1 3 0xFF0000 0x00FF00'/>";
  const struct {
    const char* what;
    std::string appearance;
    Rgb left, right;
  } cases[] = {
      // An RGB texture replaces the diffuse colour; the light still scales it.
      {"RGB, lit", "<Material diffuseColor='0.2 0.2 1'/>" + redGreen, fromUnit(0.752, 0, 0), fromUnit(0, 0.752, 0)},
      {"RGB, unlit", redGreen, Rgb{255, 0, 0}, Rgb{0, 255, 0}},
      // An intensity texture scales the diffuse colour.
      {"intensity", "<Material diffuseColor='1 0.5 0'/><PixelTexture image='2 1 1 0xFF 0x80'/>",
       fromUnit(0.752, 0.376, 0), fromUnit(0.752 * 0.502, 0.376 * 0.502, 0)},
      // Shifted by half its width, the repeating texture shows its texels swapped.
      {"texture transform", redGreen + "<TextureTransform translation='0.5 0'/>", Rgb{0, 255, 0}, Rgb{255, 0, 0}},
      // A texture the material carries multiplies the colour it stands for:
      // white keeps the yellow, blue leaves nothing of it.
      {"material's diffuse texture",
       "<Material diffuseColor='1 1 0'><PixelTexture containerField='diffuseTexture' "
       "image='2 1 3 0xFFFFFF 0x0000FF'/></Material>",
       fromUnit(0.752, 0.752, 0), Rgb{0, 0, 0}},
      {"physical material's base texture",
       "<PhysicalMaterial baseColor='1 1 0' metallic='0'><PixelTexture containerField='baseTexture' "
       "image='2 1 3 0xFFFFFF 0x0000FF'/></PhysicalMaterial>",
       fromUnit(0.752, 0.752, 0), Rgb{0, 0, 0}},
      // The Appearance's own texture comes first.
      {"appearance's texture first",
       "<Material diffuseColor='1 1 0'><PixelTexture containerField='diffuseTexture' image='1 1 3 0x0000FF'/>"
       "</Material>" + redGreen,
       fromUnit(0.752, 0, 0), fromUnit(0, 0.752, 0)},
      // An exporter's CommonSurfaceShader stands in for the material: its
      // diffuse texture multiplies its diffuse factor.
      {"common surface shader's diffuse texture",
       "<CommonSurfaceShader diffuseFactor='1 1 0' specularFactor='0 0 0'><PixelTexture "
       "containerField='diffuseTexture' image='2 1 3 0xFFFFFF 0x0000FF'/></CommonSurfaceShader>",
       fromUnit(0.752, 0.752, 0), Rgb{0, 0, 0}},
  };
  for (const auto& c : cases) {
    renderScene(texturedSquare(c.appearance));
    const Rgb left = pixelAt(project(40, 0, 0)), right = pixelAt(project(60, 0, 0));
    EXPECT_TRUE(near(left, c.left, 2)) << c.what << " left: " << describe(left) << ", expected " << describe(c.left);
    EXPECT_TRUE(near(right, c.right, 2)) << c.what << " right: " << describe(right) << ", expected "
                                         << describe(c.right);
  }
}

TEST(SceneDrawing, FlippedTexturesRunTheirRowsTopDown) {
  // Red bottom row, green top row: the lower half of the square (t = 0.25)
  // shows red, unless the texture says its rows are stored the other way up.
  const std::string texture = "<PixelTexture image='1 2 3 0xFF0000 0x00FF00'%s/>";
  for (const bool flipped : {false, true}) {
    std::string t = texture;
    t.replace(t.find("%s"), 2, flipped ? " flipVertically='true'" : "");
    renderScene(texturedSquare(t));
    const Rgb low = pixelAt(project(50, -10, 0)), high = pixelAt(project(50, 10, 0));
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    EXPECT_TRUE(near(low, flipped ? green : red, 2)) << flipped << " low: " << describe(low);
    EXPECT_TRUE(near(high, flipped ? red : green, 2)) << flipped << " high: " << describe(high);
  }
}

TEST(SceneDrawing, InlinedContentFindsItsTexturesBesideItsOwnFile) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.file("parts"));
  // Two texels, red then green, in a PNG next to the inlined file only.
  FIBITMAP* image = FreeImage_Allocate(2, 1, 24);
  RGBQUAD red{0, 0, 255, 0}, green{0, 255, 0, 0};
  FreeImage_SetPixelColor(image, 0, 0, &red);
  FreeImage_SetPixelColor(image, 1, 0, &green);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, dir.file("parts/texels.png").c_str(), PNG_DEFAULT));
  FreeImage_Unload(image);
  testsupport::writeFile(dir.file("parts/part.x3d"),
                         x3dDocument(texturedSquare("<ImageTexture url='\"texels.png\"'/>")));
  testsupport::writeFile(dir.file("scene.x3d"), x3dDocument("<Inline url='\"parts/part.x3d\"'/>"));
  renderFile(dir.file("scene.x3d"));
  EXPECT_TRUE(near(pixelAt(project(40, 0, 0)), Rgb{255, 0, 0}, 2)) << describe(pixelAt(project(40, 0, 0)));
  EXPECT_TRUE(near(pixelAt(project(60, 0, 0)), Rgb{0, 255, 0}, 2)) << describe(pixelAt(project(60, 0, 0)));
}

TEST(SceneDrawing, TextureAlphaShowsWhatLiesBehind) {
  // Left texel opaque blue, right one blue at alpha 0.5, over an unlit red square.
  const std::string back =
      "<Transform translation='0 0 -10'>" + texturedSquare("<Material diffuseColor='0 0 0' emissiveColor='1 0 0'/>") +
      "</Transform>";
  const std::string front = texturedSquare("<PixelTexture image='2 1 4 0x0000FFFF 0x0000FF80'/>");
  for (const std::string& scene : {back + front, front + back}) {
    renderScene(scene);
    EXPECT_TRUE(near(pixelAt(project(40, 0, 0)), Rgb{0, 0, 255}, 2)) << describe(pixelAt(project(40, 0, 0)));
    const Rgb mixed = fromUnit(0.498, 0, 0.502);
    EXPECT_TRUE(near(pixelAt(project(60, 0, 0)), mixed, 2)) << describe(pixelAt(project(60, 0, 0)));
  }
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// The drawing waits for the rasterizer after every batch of primitives; where
// the batches end must not show. Coplanar faces of two colours (the first
// drawn keeps the pixel), a translucent sheet over them, lines and points make
// any change of order visible.
TEST(SceneDrawing, BatchesHandedToTheRasterizerDoNotChangeTheFrame) {
  std::string points, indices;
  for (int row = 0; row <= 20; ++row)
    for (int column = 0; column <= 20; ++column)
      points += std::to_string(10 + 4 * column) + " " + std::to_string(-40 + 4 * row) + " 0 ";
  for (int row = 0; row < 20; ++row)
    for (int column = 0; column < 20; ++column) {
      const int a = row * 21 + column, b = a + 1, c = a + 21, d = c + 1;
      indices += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " -1 " + std::to_string(a) +
                 " " + std::to_string(d) + " " + std::to_string(c) + " -1 ";
    }
  const std::string grid = "<IndexedFaceSet solid='false' coordIndex='" + indices + "'><Coordinate point='" + points +
                           "'/></IndexedFaceSet>";
  const std::string scene =
      "<Shape><Appearance><Material diffuseColor='0.9 0.2 0.1'/></Appearance>" + grid + "</Shape>"
      "<Shape><Appearance><Material diffuseColor='0.1 0.3 0.9'/></Appearance>" + grid + "</Shape>"
      "<Transform translation='0 0 5'><Shape><Appearance><Material diffuseColor='0.2 0.9 0.2' transparency='0.5'/>"
      "</Appearance><Box size='60 60 1'/></Shape></Transform>"
      "<Shape><Appearance><Material emissiveColor='0 0 0'/><LineProperties linewidthScaleFactor='3'/></Appearance>"
      "<IndexedLineSet coordIndex='0 1 2 3 4 -1 5 6 7 -1'><Coordinate point='10 -40 8 90 40 8 10 40 8 90 -40 8 "
      "50 0 8 20 0 9 80 0 9 50 30 9'/></IndexedLineSet></Shape>"
      "<Shape><Appearance><Material emissiveColor='1 0 1'/></Appearance><PointSet><Coordinate point='30 30 10 "
      "70 -30 10 50 10 10'/></PointSet></Shape>"
      "<Transform translation='20 -10 12' scale='8 8 8'><Shape><Appearance><Material diffuseColor='1 1 0'/>"
      "</Appearance><Text string='\"Paced\" \"text\"'/></Shape></Transform>";
  renderScene(scene);
  const std::vector<unsigned char> whole = copyFrame();
  for (const uint64_t batch : {uint64_t(1), uint64_t(7), uint64_t(500)}) {
    SCOPED_TRACE(batch);
    X3DTK::setPrimitivesPerBatch(batch);
    renderScene(scene);
    EXPECT_TRUE(copyFrame() == whole);
  }
  X3DTK::setPrimitivesPerBatch(uint64_t(1) << 17);
  const Rgb face = pixelAt(project(30, -20, 0));
  EXPECT_FALSE(near(face, kWhite, 20)) << describe(face);
}

}  // namespace
}  // namespace rendertest
