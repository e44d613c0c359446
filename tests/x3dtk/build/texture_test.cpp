#include "x3dtk/build/texture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/gl.h"
#include "platform/gl_backend.h"
#include "support/test_support.h"
#include "x3dtk/build/render_list.h"
#include "x3dtk/scene/diagnostics.h"
#include "x3dtk/scene/limits.h"
#include "x3dtk/read/local_url.h"
#include "x3dtk/scene/scene_graph.h"

namespace {

using namespace X3DTK;
using testsupport::TempDir;

struct Rgba {
  int r, g, b, a;
};

std::vector<std::string> reported;
void collectProblem(const std::string& message) { reported.push_back(message); }

// Texture objects need a context; any test of this program may have made one current already.
void ensureContext() {
  static unsigned char bits[16 * 16 * 4];
  if (platform::currentGlBackend() == platform::GlBackend::None) {
    std::string error;
    ASSERT_TRUE(platform::startGlBackend(platform::chooseGlBackend(error), bits, 16, error)) << error;
  }
}

// An image whose every pixel is colour(column, row), row 0 at the bottom,
// saved in the given format at the given depth (8: grey, GIF: a palette).
void saveImage(const std::string& path, FREE_IMAGE_FORMAT format, int bitsPerPixel, int width, int height,
               const std::function<Rgba(int, int)>& colour, int flags = 0) {
  FIBITMAP* image = FreeImage_Allocate(width, height, 32);
  for (int row = 0; row < height; ++row) {
    BYTE* pixel = FreeImage_GetScanLine(image, row);
    for (int column = 0; column < width; ++column, pixel += 4) {
      Rgba c = colour(column, row);
      pixel[FI_RGBA_RED] = BYTE(c.r);
      pixel[FI_RGBA_GREEN] = BYTE(c.g);
      pixel[FI_RGBA_BLUE] = BYTE(c.b);
      pixel[FI_RGBA_ALPHA] = BYTE(c.a);
    }
  }
  FIBITMAP* saved = image;
  if (bitsPerPixel == 24) saved = FreeImage_ConvertTo24Bits(image);
  if (bitsPerPixel == 8) saved = FreeImage_ConvertToGreyscale(image);
  if (format == FIF_GIF) {
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
    saved = FreeImage_ColorQuantize(rgb, FIQ_WUQUANT);
    FreeImage_Unload(rgb);
  }
  ASSERT_TRUE(FreeImage_Save(format, saved, path.c_str(), flags)) << path;
  if (saved != image) FreeImage_Unload(saved);
  FreeImage_Unload(image);
}

std::function<Rgba(int, int)> halves(Rgba bottom, Rgba top, int height) {
  return [=](int, int row) { return row < height / 2 ? bottom : top; };
}

// An uncompressed 32-bit DDS, rows stored top first as the format has them,
// channels in red, green, blue, alpha byte order.
std::string redFirstDds(int width, int height, Rgba bottom, Rgba top) {
  std::string bytes(128, '\0');
  auto put = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
  };
  bytes.replace(0, 4, "DDS ");
  put(4, 124);
  put(8, 0x100F);
  put(12, uint32_t(height));
  put(16, uint32_t(width));
  put(20, uint32_t(width) * 4);
  put(76, 32);
  put(80, 0x41);  // RGB with alpha
  put(88, 32);
  put(92, 0x000000FF);
  put(96, 0x0000FF00);
  put(100, 0x00FF0000);
  put(104, 0xFF000000);
  put(108, 0x1000);
  for (int row = height - 1; row >= 0; --row)
    for (int column = 0; column < width; ++column) {
      Rgba c = row < height / 2 ? bottom : top;
      bytes += {char(c.r), char(c.g), char(c.b), char(c.a)};
    }
  return bytes;
}

// The texels of level 0 as drawing sees them, RGBA bytes, bottom row first.
std::vector<uint8_t> readTexels(const Texture& texture) {
  std::size_t count = std::size_t(texture.width) * texture.height;
  std::vector<uint8_t> texels(count * 4);
  glBindTexture(GL_TEXTURE_2D, texture.glName);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (texture.components <= 2) {
    // Read back as RGBA, a luminance texel would come as (L, 0, 0); drawing samples (L, L, L).
    std::vector<uint8_t> luminanceAlpha(count * 2);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, luminanceAlpha.data());
    for (std::size_t i = 0; i < count; ++i) {
      texels[4 * i] = texels[4 * i + 1] = texels[4 * i + 2] = luminanceAlpha[2 * i];
      texels[4 * i + 3] = luminanceAlpha[2 * i + 1];
    }
  } else {
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

Rgba texelAt(const Texture& texture, int column, int row) {
  std::vector<uint8_t> texels = readTexels(texture);
  const uint8_t* t = &texels[(std::size_t(row) * texture.width + column) * 4];
  return {t[0], t[1], t[2], t[3]};
}

void expectColour(Rgba actual, Rgba expected, int tolerance, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureContext();
    reported.clear();
    setProblemSink(collectProblem);
  }
  void TearDown() override {
    setProblemSink(nullptr);
    // Nothing left for the rasteriser's threads: Mesa joins them at process
    // exit, and with work still queued that can wait for ever.
    glFinish();
  }

  Node* node(const std::string& type, const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    Node* n = graph.newNode(type);
    for (const auto& [name, value] : fields) n->field(name).text = value;
    return n;
  }
  Node* imageTexture(const std::string& url) { return node("ImageTexture", {{"url", url}}); }
  std::string scenePath() const { return dir.file("scene.x3d"); }

  TempDir dir;
  SceneGraph graph;
};

TEST_F(TextureTest, LoadsEachAcceptedFormatWithItsComponentsAndTexelsBottomRowFirst) {
  const Rgba red{200, 30, 20, 255}, blue{20, 40, 220, 255};
  struct Case {
    std::string file;
    FREE_IMAGE_FORMAT format;  // FIF_UNKNOWN: the hand-made DDS
    int bitsPerPixel;
    Rgba bottom, top;
    int components;
    bool hasAlpha;
    int tolerance;
  };
  const Case cases[] = {
      {"rgb.png", FIF_PNG, 24, red, blue, 3, false, 0},
      {"rgba.png", FIF_PNG, 32, red, {20, 40, 220, 128}, 4, true, 0},
      {"grey.png", FIF_PNG, 8, {40, 40, 40, 255}, {200, 200, 200, 255}, 1, false, 0},
      {"rgb.bmp", FIF_BMP, 24, red, blue, 3, false, 0},
      // 32-bit BMPs mostly leave the fourth byte zero: that is no alpha.
      {"zero-alpha.bmp", FIF_BMP, 32, {200, 30, 20, 0}, {20, 40, 220, 0}, 3, false, 0},
      {"photo.jpg", FIF_JPEG, 24, red, blue, 3, false, 12},
      {"palette.gif", FIF_GIF, 8, red, blue, 3, false, 4},
      {"rgb.tga", FIF_TARGA, 24, red, blue, 3, false, 0},
      {"red-first.dds", FIF_UNKNOWN, 32, red, {20, 40, 220, 100}, 4, true, 0},
  };
  TextureCache cache(scenePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.format == FIF_UNKNOWN)
      testsupport::writeFile(dir.file(c.file), redFirstDds(16, 16, c.bottom, c.top));
    else
      saveImage(dir.file(c.file), c.format, c.bitsPerPixel, 16, 16, halves(c.bottom, c.top, 16),
                c.format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0);
    const Texture* texture = cache.get(*imageTexture(c.file));
    ASSERT_NE(texture, nullptr) << (reported.empty() ? "" : reported.back());
    EXPECT_NE(texture->glName, 0u);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 16);
    EXPECT_EQ(texture->components, c.components);
    EXPECT_EQ(texture->hasAlpha, c.hasAlpha);
    Rgba opaqueBottom = c.bottom, opaqueTop = c.top;
    if (!c.hasAlpha) opaqueBottom.a = opaqueTop.a = 255;
    expectColour(texelAt(*texture, 8, 3), opaqueBottom, c.tolerance, "bottom half");
    expectColour(texelAt(*texture, 8, 12), opaqueTop, c.tolerance, "top half");
  }
  EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(TextureTest, RefusesWhatIsNotAnAcceptedImageAndReportsIt) {
  auto write = [&](const std::string& name, const std::string& bytes) { testsupport::writeFile(dir.file(name), bytes); };
  saveImage(dir.file("real.png"), FIF_PNG, 24, 8, 8, halves({0, 0, 0, 255}, {255, 255, 255, 255}, 8));
  std::string png = testsupport::readFile(dir.file("real.png"));
  std::string bombPng = png;
  bombPng.replace(16, 8, std::string("\x00\x00\x1F\x40\x00\x00\x1F\x40", 8));  // 8000 x 8000 in a few bytes
  // 10000 x 10000 run-length coded: no size follows from the file's length, the pixel limit refuses it.
  std::string hugeBmp("BM\0\0\0\0\0\0\0\0\x36\x04\0\0\x28\0\0\0\x10\x27\0\0\x10\x27\0\0\x01\0\x08\0\x01\0\0\0", 34);
  // A text chunk after the header that claims 1.8 GB: the decoder would allocate it before reading.
  std::string longChunkPng = png.substr(0, 33) + std::string("\x6D\x00\x00\x01tEXtComment", 15) + png.substr(33);
  std::string shortBmp("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xA0\x0F\0\0\xA0\x0F\0\0\x01\0\x18\0\0\0\0\0", 34);

  struct Case {
    std::string file, why;
  };
  const Case cases[] = {
      {"garbage.png", "not an image"},
      {"huge.bmp", "larger than accepted"},  // the header's claim, refused before decoding
      {"bomb.png", "too small for its claimed size"},
      {"truncated.png", "could not be decoded"},
      {"long-chunk.png", "chunk longer than the file"},
      {"short.bmp", "shorter than its pixels"},
      {"noise.tga", "not a TGA image"},
      {"tagged.png", "not an image"},  // TIFF content under a PNG name
      {"folder.png", "not a regular file"},
      {"missing.png", "not found"},
  };
  write("garbage.png", "this is text, not pixels");
  write("huge.bmp", hugeBmp + std::string(2000, '\0'));
  write("bomb.png", bombPng);
  write("truncated.png", png.substr(0, 60));
  write("long-chunk.png", longChunkPng);
  write("short.bmp", shortBmp + std::string(100, '\0'));
  write("noise.tga", std::string("\x00\x00\x4D", 3) + std::string(40, '\x7F'));
  saveImage(dir.file("tagged.png"), FIF_TIFF, 24, 8, 8, halves({0, 0, 0, 255}, {9, 9, 9, 255}, 8));
  std::filesystem::create_directory(dir.file("folder.png"));

  TextureCache cache(scenePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    reported.clear();
    EXPECT_EQ(cache.get(*imageTexture(c.file)), nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find(c.why), std::string::npos) << reported[0];
  }
  EXPECT_EQ(cache.textureBytes(), 0u);
}

// Scans past the limit are cut off; what the scans before them make of the image is drawn.
TEST_F(TextureTest, JpegScansPastTheLimitAreCutOff) {
  for (const std::size_t extra : {std::size_t(5), 10 * kMaxJpegScans}) {
    SCOPED_TRACE(extra);
    reported.clear();
    const std::string name = "scans" + std::to_string(extra) + ".jpg";
    testsupport::writeFile(dir.file(name), testsupport::progressiveJpegWithRepeatedScan(64, 200, 100, 50, extra));
    TextureCache cache(scenePath());
    const Texture* texture = cache.get(*imageTexture(name));
    ASSERT_NE(texture, nullptr);
    expectColour(texelAt(*texture, 32, 32), {200, 100, 50, 255}, 4, "centre");
    const bool cut = extra > kMaxJpegScans;
    ASSERT_EQ(reported.size(), cut ? 1u : 0u);
    if (cut) {
      EXPECT_NE(reported[0].find("more than " + std::to_string(kMaxJpegScans) + " scans"), std::string::npos);
    }
  }
}

TEST(LocalUrl, ResolvesLocalUrlsAgainstTheFileTheyWereReadFrom) {
  struct Case {
    std::string url, from;
    bool local;
    std::string path;
  };
  const Case cases[] = {
      {"wood.png", "/scenes/house.x3d", true, "/scenes/wood.png"},
      {"  wood.png ", "/scenes/house.x3d", true, "/scenes/wood.png"},
      {"maps/Old%20Oak.jpg", "/scenes/house.x3d", true, "/scenes/maps/Old Oak.jpg"},
      {"../shared/wood.png", "/scenes/sub/house.x3d", true, "/scenes/sub/../shared/wood.png"},
      {"textures\\wood.png", "/scenes/house.x3d", true, "/scenes/textures/wood.png"},
      {"/srv/wood.png", "/scenes/house.x3d", true, "/srv/wood.png"},
      {"file:///srv/wood.png", "/scenes/house.x3d", true, "/srv/wood.png"},
      {"FILE://localhost/srv/wood.png", "/scenes/house.x3d", true, "/srv/wood.png"},
      {"file:wood.png", "/scenes/house.x3d", true, "/scenes/wood.png"},
      {"wood.png#top", "/scenes/house.x3d", true, "/scenes/wood.png"},
      {"C:/maps/wood.png", "/scenes/house.x3d", true, "/scenes/C:/maps/wood.png"},  // a drive, not a scheme
      {"wood.png", "house.x3d", true, "wood.png"},
      {"100%.png", "/scenes/house.x3d", true, "/scenes/100%.png"},  // not an escape
      {"http://example.com/wood.png", "/scenes/house.x3d", false, ""},
      {"https://example.com/wood.png", "/scenes/house.x3d", false, ""},
      {"data:image/png;base64,iVBORw0KGgo=", "/scenes/house.x3d", false, ""},
      {"urn:web3d:media:textures/wood.png", "/scenes/house.x3d", false, ""},
      {"file://fileserver/wood.png", "/scenes/house.x3d", false, ""},
      {"wood%00.png", "/scenes/house.x3d", false, ""},
      {"", "/scenes/house.x3d", false, ""},
      // Paths the system could not open are not made: the longest it takes, and one byte more.
      {"/" + std::string(kMaxPathBytes - 2, 'a'), "/scenes/house.x3d", true, "/" + std::string(kMaxPathBytes - 2, 'a')},
      {"/" + std::string(kMaxPathBytes - 1, 'a'), "/scenes/house.x3d", false, ""},
      {std::string(kMaxPathBytes - 8, 'a'), "/scenes/house.x3d", false, ""},
      {"a%2F" + std::string(3 * kMaxPathBytes, 'a'), "/scenes/house.x3d", false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(localUrlPath(c.url, c.from, path), c.local) << c.url;
    if (c.local) {
      EXPECT_EQ(path, c.path) << c.url;
    }
  }
}

TEST_F(TextureTest, TriesUrlsInOrderAndSharesOneTextureObjectPerFile) {
  std::filesystem::create_directories(dir.file("maps/stone"));
  std::filesystem::create_directories(dir.file("other"));
  saveImage(dir.file("maps/stone/Wall 1.png"), FIF_PNG, 24, 4, 4, halves({255, 0, 0, 255}, {255, 0, 0, 255}, 4));
  saveImage(dir.file("other/wall.png"), FIF_PNG, 24, 4, 2, halves({0, 255, 0, 255}, {0, 255, 0, 255}, 2));
  TextureCache cache(scenePath());

  const Texture* first =
      cache.get(*imageTexture(R"("missing.png" "http://example.com/wall.png" "maps/stone/Wall%201.png" "other/wall.png")"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->height, 4);  // the first url that loads, not a later one
  EXPECT_TRUE(reported.empty());

  const Texture* again = cache.get(*imageTexture(R"("./maps/../maps/stone/Wall 1.png")"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->glName, first->glName);

  // A node read from another file resolves against that file.
  const Texture* inlined = cache.get(*imageTexture("wall.png"), dir.file("other/inlined.x3d"));
  ASSERT_NE(inlined, nullptr);
  EXPECT_NE(inlined->glName, first->glName);
  EXPECT_EQ(inlined->height, 2);

  EXPECT_EQ(cache.get(*imageTexture(R"("https://example.com/a.png" "data:image/png;base64,AAAA")")), nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("no local url"), std::string::npos) << reported[0];

  // Only the first alternatives are looked up: a file named after them is never found.
  std::string missing;
  for (std::size_t i = 0; i < kMaxUrlAlternatives; ++i) missing += "\"missing" + std::to_string(i) + ".png\" ";
  reported.clear();
  EXPECT_EQ(cache.get(*imageTexture(missing + "\"other/wall.png\"")), nullptr);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("more than " + std::to_string(kMaxUrlAlternatives) + " urls"), std::string::npos);
  reported.clear();
  EXPECT_NE(cache.get(*imageTexture(missing.substr(missing.find(' ') + 1) + "\"other/wall.png\"")), nullptr);
  EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(TextureTest, PixelTextureValuesBecomeTexelsFromTheLowerLeft) {
  struct Case {
    std::string image;
    int components;
    bool hasAlpha;
    std::vector<Rgba> texels;  // bottom row first
  };
  const Case cases[] = {
      {"2 1 3 0xFF0000 0x00FF00", 3, false, {{255, 0, 0, 255}, {0, 255, 0, 255}}},
      {"1 2 3 0xFF0000 0x0000FF", 3, false, {{255, 0, 0, 255}, {0, 0, 255, 255}}},
      {"1 1 3 16711680", 3, false, {{255, 0, 0, 255}}},
      {"1 1 1 0x80", 1, false, {{128, 128, 128, 255}}},
      {"1 1 2 0x80C0", 2, true, {{128, 128, 128, 192}}},
      {"1 1 4 0x11223344", 4, true, {{0x11, 0x22, 0x33, 0x44}}},
      {"1 1 4 0x112233FF", 4, false, {{0x11, 0x22, 0x33, 0xFF}}},
      {"[1 1 3 0xFFFFFF 0x000000]", 3, false, {{255, 255, 255, 255}}},  // extra values are ignored
  };
  TextureCache cache(scenePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const Texture* texture = cache.get(*node("PixelTexture", {{"image", c.image}}));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->components, c.components);
    EXPECT_EQ(texture->hasAlpha, c.hasAlpha);
    ASSERT_EQ(std::size_t(texture->width) * texture->height, c.texels.size());
    for (std::size_t i = 0; i < c.texels.size(); ++i)
      expectColour(texelAt(*texture, int(i) % texture->width, int(i) / texture->width), c.texels[i], 0,
                   "texel " + std::to_string(i));
  }
  EXPECT_TRUE(reported.empty());
}

TEST_F(TextureTest, BrokenPixelTexturesAreDroppedAndReported) {
  struct Case {
    std::string image;
    bool reported;
  };
  const Case cases[] = {
      {"2 2 3 0xFF0000 0xFF0000 0xFF0000", true},  // one value short
      {"2 2 5 1 2 3 4", true},
      {"-1 2 3 0 0", true},
      {"65536 65536 3 0", true},
      {"4 4", true},
      {"0 0 0", false},  // the empty image: no texture, nothing wrong
      {"", false},
  };
  TextureCache cache(scenePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    reported.clear();
    EXPECT_EQ(cache.get(*node("PixelTexture", {{"image", c.image}})), nullptr);
    EXPECT_EQ(reported.size(), c.reported ? 1u : 0u);
  }
}

TEST_F(TextureTest, MultiTextureUsesItsFirstStageAndOtherTextureTypesAreNotDrawn) {
  TextureCache cache(scenePath());
  Node* multi = node("MultiTexture");
  multi->field("texture").nodes = {node("PixelTexture", {{"image", "1 1 3 0x00FF00"}}),
                                   node("PixelTexture", {{"image", "1 1 3 0xFF0000"}})};
  const Texture* texture = cache.get(*multi);
  ASSERT_NE(texture, nullptr);
  expectColour(texelAt(*texture, 0, 0), {0, 255, 0, 255}, 0, "first stage");

  EXPECT_EQ(cache.get(*node("MultiTexture")), nullptr);
  EXPECT_EQ(cache.get(*node("MovieTexture", {{"url", "clip.mpg"}})), nullptr);
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(TextureTest, WrapModesComeFromRepeatFieldsOrTextureProperties) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> textureFields, propertiesFields;
    bool withProperties;
    GLint wrapS, wrapT, magnification;
  };
  const Case cases[] = {
      {{}, {}, false, GL_REPEAT, GL_REPEAT, GL_LINEAR},
      {{{"repeatS", "false"}}, {}, false, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR},
      {{{"repeatT", "FALSE"}}, {}, false, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR},
      // With TextureProperties the repeat fields are ignored.
      {{{"repeatS", "false"}}, {}, true, GL_REPEAT, GL_REPEAT, GL_LINEAR},
      {{},
       {{"boundaryModeS", "\"MIRRORED_REPEAT\""}, {"boundaryModeT", "CLAMP"}, {"magnificationFilter", "NEAREST_PIXEL"}},
       true,
       GL_MIRRORED_REPEAT,
       GL_CLAMP_TO_EDGE,
       GL_NEAREST},
      {{}, {{"boundaryModeS", "CLAMP_TO_EDGE"}, {"boundaryModeT", "CLAMP_TO_BOUNDARY"}}, true, GL_CLAMP_TO_EDGE,
       GL_CLAMP_TO_EDGE, GL_LINEAR},
  };
  TextureCache cache(scenePath());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    Node* pixel = node("PixelTexture", c.textureFields);
    pixel->field("image").text = "1 1 1 0xFF";
    if (c.withProperties) pixel->field("textureProperties").nodes = {node("TextureProperties", c.propertiesFields)};
    const Texture* texture = cache.get(*pixel);
    ASSERT_NE(texture, nullptr);
    bindTexture(*texture);
    GLint wrapS = 0, wrapT = 0, magnification = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrapS, c.wrapS);
    EXPECT_EQ(wrapT, c.wrapT);
    EXPECT_EQ(magnification, c.magnification);
  }
}

TEST_F(TextureTest, LargeImagesAreScaledDownToTheTextureLimit) {
  ASSERT_EQ(kMaxTextureSize, 2048);  // the figures below are worked out for it
  auto leftRight = [](int width) {
    return [width](int column, int) { return column < width / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; };
  };
  struct Case {
    std::string file;
    FREE_IMAGE_FORMAT format;
    int width, height, scaledWidth, scaledHeight;
  };
  const Case cases[] = {
      {"wide.png", FIF_PNG, 3000, 20, 2048, 14},     // one filtered step
      {"twice.png", FIF_PNG, 4100, 40, 2048, 20},    // halved, then filtered
      {"long.jpg", FIF_JPEG, 20, 5000, 8, 2048},     // decoded at a reduced scale first
  };
  TextureCache cache(scenePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    saveImage(dir.file(c.file), c.format, 24, c.width, c.height, leftRight(c.width));
    const Texture* texture = cache.get(*imageTexture(c.file));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, c.scaledWidth);
    EXPECT_EQ(texture->height, c.scaledHeight);
    int row = texture->height / 2, tolerance = c.format == FIF_JPEG ? 40 : 2;
    expectColour(texelAt(*texture, texture->width / 8, row), {255, 0, 0, 255}, tolerance, "left");
    expectColour(texelAt(*texture, texture->width * 7 / 8, row), {0, 0, 255, 255}, tolerance, "right");
  }
}

// Face sets leave X3D's default texture coordinates to the compile, which
// makes them for a mesh that a texture is drawn on, even when an untextured
// shape met the same geometry first.
TEST_F(TextureTest, DefaultTextureCoordinatesFollowTheGeometryToItsTexturedUse) {
  auto add = [](Node* parent, const char* field, Node* child) {
    parent->field(field).nodes.push_back(child);
    return child;
  };
  Node* quad = node("IndexedFaceSet", {{"coordIndex", "0 1 2 3 -1"}});
  add(quad, "coord", node("Coordinate", {{"point", "0 0 0, 2 0 0, 2 1 0, 0 1 0"}}));
  Node* plain = node("Shape");
  add(add(plain, "appearance", node("Appearance")), "material", node("Material"));
  add(plain, "geometry", quad);
  Node* textured = node("Shape");
  Node* appearance = add(textured, "appearance", node("Appearance"));
  add(appearance, "material", node("Material"));
  add(appearance, "texture", node("PixelTexture", {{"image", "1 1 3 0xFF0000"}}));
  add(textured, "geometry", quad);
  graph.roots = {plain, textured};

  TextureCache textures(scenePath());
  RenderList list;
  compileRenderList(graph, list, &textures);
  ASSERT_EQ(list.items.size(), 2u);
  for (const RenderItem& item : list.items) {
    const Mesh& mesh = list.meshes[std::size_t(item.mesh)].mesh;
    if (!list.surfaces[std::size_t(item.surface)].texture) continue;
    // S runs along x, the longer side, and T along y at the same scale.
    ASSERT_EQ(mesh.texCoords.size(), mesh.vertexCount() * 2);
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
      EXPECT_FLOAT_EQ(mesh.texCoords[v * 2], mesh.positions[v * 3] / 2);
      EXPECT_FLOAT_EQ(mesh.texCoords[v * 2 + 1], mesh.positions[v * 3 + 1] / 2);
    }
    return;
  }
  FAIL() << "no textured item";
}

TEST_F(TextureTest, ReleaseDeletesEveryTextureObject) {
  saveImage(dir.file("a.png"), FIF_PNG, 24, 4, 4, halves({1, 2, 3, 255}, {4, 5, 6, 255}, 4));
  TextureCache cache(scenePath());
  Node* file = imageTexture("a.png");
  Node* pixels = node("PixelTexture", {{"image", "1 1 3 0x010203"}});
  std::vector<unsigned> names = {cache.get(*file)->glName, cache.get(*pixels)->glName};
  EXPECT_GE(cache.textureBytes(), std::size_t(4 * 4 * 4 + 1 * 1 * 4));
  for (unsigned name : names) EXPECT_TRUE(glIsTexture(name));

  cache.release();
  for (unsigned name : names) EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(cache.textureBytes(), 0u);
  const Texture* reloaded = cache.get(*file);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(glIsTexture(reloaded->glName));
}

TEST(TextureTransform, MapsTextureCoordinatesAsTranslateCenterRotateScaleUncenter) {
  const float halfTurn = float(M_PI / 2);
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    float s, t, expectedS, expectedT;
  };
  const Case cases[] = {
      {{}, 0.3f, 0.7f, 0.3f, 0.7f},
      {{{"translation", "0.5 0.25"}}, 0, 0, 0.5f, 0.25f},
      {{{"scale", "2 3"}}, 1, 1, 2, 3},
      {{{"rotation", std::to_string(halfTurn)}}, 1, 0, 0, 1},
      {{{"center", "0.5 0.5"}, {"scale", "2 2"}}, 0.25f, 0.25f, 1, 1},
      {{{"center", "0.5 0"}, {"rotation", std::to_string(halfTurn)}, {"translation", "0.1 0"}}, 0, 0, -0.5f, 0.6f},
      {{{"scale", "2 1"}, {"rotation", std::to_string(halfTurn)}}, 1, 0, 0, 1},  // rotated, then scaled
      {{{"scale", "2 1"}, {"rotation", std::to_string(halfTurn)}}, 0, 1, -2, 0},
  };
  SceneGraph graph;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Node* transform = graph.newNode("TextureTransform");
    for (const auto& [name, value] : cases[i].fields) transform->field(name).text = value;
    float m[16];
    ASSERT_TRUE(textureTransformMatrix(*transform, m));
    EXPECT_NEAR(m[0] * cases[i].s + m[4] * cases[i].t + m[12], cases[i].expectedS, 1e-5);
    EXPECT_NEAR(m[1] * cases[i].s + m[5] * cases[i].t + m[13], cases[i].expectedT, 1e-5);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
  }

  Node* multi = graph.newNode("MultiTextureTransform");
  Node* first = graph.newNode("TextureTransform");
  first->field("translation").text = "0.5 0";
  multi->field("textureTransform").nodes = {first, graph.newNode("TextureTransform")};
  float m[16];
  ASSERT_TRUE(textureTransformMatrix(*multi, m));
  EXPECT_FLOAT_EQ(m[12], 0.5f);
  EXPECT_FALSE(textureTransformMatrix(*graph.newNode("Material"), m));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST_F(TextureTest, EveryCorpusImageLoadsOrIsRefusedCleanly) {
  std::filesystem::path corpus = std::filesystem::path(X3DPREVIEW_CORPUS) / "files";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const std::vector<std::string> images = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tga", ".dds", ".tif", ".tiff"};
  TextureCache cache(scenePath());
  int tried = 0, loaded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    std::string extension = entry.path().extension().string();
    for (char& ch : extension) ch = char(std::tolower(ch));
    if (!entry.is_regular_file() || std::find(images.begin(), images.end(), extension) == images.end()) continue;
    ++tried;
    reported.clear();
    const Texture* texture = cache.get(*imageTexture("\"" + entry.path().string() + "\""));
    if (texture) {
      ++loaded;
      EXPECT_GT(texture->width, 0);
      EXPECT_LE(std::max(texture->width, texture->height), kMaxTextureSize);
    } else {
      EXPECT_EQ(reported.size(), 1u) << entry.path();
      // The common formats are expected to load; only a DDS may be of a layout left out.
      EXPECT_TRUE(extension == ".dds" || extension == ".tif" || extension == ".tiff") << entry.path();
    }
  }
  EXPECT_GT(tried, 0);
  RecordProperty("images", tried);
  RecordProperty("loaded", loaded);
  cache.release();
}

}  // namespace
