// Scenes read on the loader thread draw what a load on the drawing thread
// draws, and a read that no longer stands for a load made now is refused.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <string>

#include "render/render_test_support.h"
#include "render/scene_loader.h"
#include "render/glyph_lists.h"
#include "render/kept_scene.h"
#include "render/scene_view.h"
#include "support/test_support.h"

namespace rendertest {
namespace {

using testsupport::TempDir;
using testsupport::writeFile;

void writeBmp(const std::string& path, unsigned width, unsigned height) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32, 0, 0, 0);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      RGBQUAD colour{BYTE(40 * x), BYTE(200 - 30 * y), BYTE(255 - 20 * x), BYTE(x == 0 ? 90 : 255)};
      FreeImage_SetPixelColor(bitmap, x, y, &colour);
    }
  FreeImage_Save(FIF_BMP, bitmap, path.c_str(), BMP_DEFAULT);
  FreeImage_Unload(bitmap);
}

// Image files (one shared by two nodes, one with alpha), a PixelTexture, a
// MultiTexture and an untextured shape, so that several texture objects are
// made after the read and bound by name.
std::string texturedScene() {
  auto box = [](double x, const std::string& texture) {
    return "<Transform translation='" + std::to_string(x) + " 0 0'><Shape><Appearance><Material/>" + texture +
           "</Appearance><Box size='18 18 18'/></Shape></Transform>";
  };
  return x3dDocument(box(15, "<ImageTexture url='\"a.bmp\"'/>") + box(35, "<ImageTexture url='\"b.bmp\"'/>") +
                     box(55, "<PixelTexture image='2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00'/>") +
                     box(75, "<MultiTexture><ImageTexture url='\"a.bmp\"'/></MultiTexture>") + box(95, ""));
}

std::vector<unsigned char> drawn() {
  drawFrame();
  return copyFrame();
}

TEST(SceneLoader, SceneReadOnTheLoaderThreadDrawsAsALoadedOne) {
  TempDir dir;
  writeBmp(dir.file("a.bmp"), 4, 4);
  writeBmp(dir.file("b.bmp"), 7, 3);
  writeFile(dir.file("textured.x3d"), texturedScene());
  writeFile(dir.file("other.x3d"), x3dDocument(markerBox(50, 0, 0, "0 1 0", 30)));

  forgetKeptScene();
  loadScene(dir.file("textured.x3d").c_str());
  const std::vector<unsigned char> loaded = drawn();
  ASSERT_FALSE(frameIsWhite());

  X3DTK::SimpleX3DGLScene::rememberContextLimits();
  SceneLoader loader(true);
  ASSERT_TRUE(loader.enabled());
  // Installed over another scene with textures of its own, which go.
  for (const char* path : {"other.x3d", "textured.x3d"}) {
    loader.start(dir.file(path), {dir.file("unrelated.png")});
    std::optional<SceneLoader::Result> read = loader.take();
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->readImageBeingWritten);
    ASSERT_TRUE(installSceneReadAhead(std::move(read->scene))) << path;
  }
  EXPECT_TRUE(drawn() == loaded);
  // The installed scene is the kept one, with what it read.
  EXPECT_TRUE(sceneReadFile(dir.file("b.bmp")));
  EXPECT_FALSE(sceneReadFile(dir.file("other.x3d")));
}

TEST(SceneLoader, ReadThatNoLongerStandsForALoadIsRefused) {
  TempDir dir;
  writeBmp(dir.file("a.bmp"), 4, 4);
  writeFile(dir.file("textured.x3d"), texturedScene());
  SceneLoader loader(true);
  X3DTK::SimpleX3DGLScene::rememberContextLimits();

  // A texture rewritten after the read: the job must read it again.
  loader.start(dir.file("textured.x3d"), {});
  std::optional<SceneLoader::Result> read = loader.take();
  ASSERT_TRUE(read);
  writeBmp(dir.file("a.bmp"), 5, 5);
  EXPECT_FALSE(installSceneReadAhead(std::move(read->scene)));

  // A read that looked for an image being written (here one not there yet) says so.
  loader.start(dir.file("textured.x3d"), {std::string(), dir.file("b.bmp")});
  read = loader.take();
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->readImageBeingWritten);

  // Text whose glyph lists are not made yet is laid out on the context's
  // thread only; once they are, a read ahead measures it as a load would.
  // (Run as one process with the glyph tests, this binary has made every
  // byte's list before it gets here.)
  writeFile(dir.file("text.x3d"), x3dDocument("<Shape><Text string='\"Qzj~\"'/></Shape>"));
  loader.start(dir.file("text.x3d"), {});
  read = loader.take();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->measuredMissingGlyphs, !byteGlyphsBuilt("Qzj~"));
  renderFile(dir.file("text.x3d"));
  loader.start(dir.file("text.x3d"), {});
  read = loader.take();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->measuredMissingGlyphs);

  // Nothing started: nothing to take.
  EXPECT_FALSE(loader.take());
}

}  // namespace
}  // namespace rendertest
