// Our Catmull-Rom filter must give the image library's bytes exactly, so each
// case resamples one frame both ways and compares every byte.

#include "export/catmull_rom.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/offscreen.h"
#include "support/test_support.h"

namespace {

struct Unload {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using Bitmap = std::unique_ptr<FIBITMAP, Unload>;

PixelRows rowsOf(FIBITMAP* image) {
  return {FreeImage_GetBits(image), int(FreeImage_GetWidth(image)), int(FreeImage_GetHeight(image)),
          FreeImage_GetPitch(image), int(FreeImage_GetBPP(image) / 8)};
}

enum class Content { kStress, kWhite, kBlack, kRed, kBands, kSpans };

// Hard-edged blocks of pure colours (where the filter's lobes over- and
// undershoot and the rounding clamps) over noise, with a one-pixel grid and
// an alpha channel of its own.
Bitmap makeFrame(int width, int height, Content content, unsigned seed = 1) {
  Bitmap frame(FreeImage_Allocate(width, height, 32, 0, 0, 0));
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(frame.get(), y);
    for (int x = 0; x < width; ++x) {
      BYTE* p = row + 4 * x;
      const uint32_t noise = random();
      switch (content) {
        case Content::kWhite: p[0] = p[1] = p[2] = 255, p[3] = 0; continue;
        case Content::kBlack: p[0] = p[1] = p[2] = 0, p[3] = 255; continue;
        case Content::kRed: p[0] = p[1] = 0, p[2] = 255, p[3] = 77; continue;
        case Content::kStress:
        case Content::kBands:
        case Content::kSpans: break;
      }
      std::memcpy(p, &noise, 4);
      if (((x / 37) + (y / 53)) % 3 == 0) p[0] = (x / 37) % 2 ? 255 : 0, p[1] = 0, p[2] = 255;
      if (x % 97 == 0 || y % 89 == 0) p[0] = p[1] = p[2] = 0;
    }
  }
  // The stress rows repeated in bands of 1 to 6 equal rows, as a frame's
  // background repeats its rows.
  if (content == Content::kBands) {
    const unsigned pitch = FreeImage_GetPitch(frame.get());
    for (int start = 0, band = 0; start < height; start += 1 + band % 6, ++band)
      for (int y = start + 1; y < std::min(height, start + 1 + band % 6); ++y)
        std::memcpy(FreeImage_GetScanLine(frame.get(), y), FreeImage_GetScanLine(frame.get(), start), pitch);
  }
  // Each row the one above but for one span of its own stress pixels: a
  // single pixel or a run at either end, or somewhere between, as a scene
  // stands out of a background.
  if (content == Content::kSpans) {
    const unsigned pitch = FreeImage_GetPitch(frame.get());
    std::vector<BYTE> own(pitch);
    for (int y = 1; y < height; ++y) {
      BYTE* row = FreeImage_GetScanLine(frame.get(), y);
      std::memcpy(own.data(), row, pitch);
      std::memcpy(row, FreeImage_GetScanLine(frame.get(), y - 1), pitch);
      const int at = int(random() % unsigned(width));
      const int spans[][2] = {{0, 1}, {width - 1, width}, {0, at}, {at, width}, {at, std::min(width, at + 1)},
                              {at, std::min(width, at + 1 + int(random() % 300u))}};
      const int* span = spans[y % 6];
      std::memcpy(row + 4 * span[0], own.data() + 4 * span[0], 4 * std::size_t(span[1] - span[0]));
    }
  }
  return frame;
}

// Both ways to width x height; every byte of every row must agree.
void expectSameAsLibrary(FIBITMAP* source, int width, int height, int threads, int channels = 4) {
  Bitmap expected(FreeImage_Rescale(source, width, height, FILTER_CATMULLROM));
  ASSERT_TRUE(expected);
  Bitmap actual(FreeImage_Allocate(width, height, channels * 8, 0, 0, 0));
  ASSERT_TRUE(resampleCatmullRom(rowsOf(source), rowsOf(actual.get()), threads));
  for (int y = 0; y < height; ++y) {
    const BYTE* want = FreeImage_GetScanLine(expected.get(), y);
    const BYTE* got = FreeImage_GetScanLine(actual.get(), y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        if (want[4 * x + c] != got[channels * x + c]) {
          FAIL() << width << " x " << height << ": first difference at column " << x << ", row " << y
                 << ", channel " << c << ": " << int(got[channels * x + c]) << " instead of "
                 << int(want[4 * x + c]);
        }
  }
}

// Each pass on its own, through frames one pass leaves alone: a strip the
// frame's width wide resamples along x only, one the frame's height high
// along y only, with the weight tables a square frame of that edge uses.
TEST(CatmullRom, EveryEdgeMatchesTheLibraryAlongEachAxis) {
  const Bitmap wide = makeFrame(kRenderSize, 3, Content::kStress, 2);
  const Bitmap tall = makeFrame(3, kRenderSize, Content::kStress, 3);
  std::vector<int> edges;
  for (int edge = 1; edge <= 600; ++edge) edges.push_back(edge);
  for (int edge : {601, 999, 1000, 1024, 1999, 2001, 2047, 3000, 4096, 5000, 8191, 12345, 16383, 16384})
    edges.push_back(edge);
  for (int edge : edges) {
    SCOPED_TRACE(edge);
    expectSameAsLibrary(wide.get(), edge, 3, 1 + edge % 4);
    expectSameAsLibrary(tall.get(), 3, edge, 1 + edge % 4);
    if (HasFatalFailure()) return;
  }
}

// The horizontal pass on rows that differ from the row above in one span
// only, over the weight tables of every edge that shrinks or enlarges it.
TEST(CatmullRom, RowsPartlyLikeTheOneAboveMatchTheLibrary) {
  const Bitmap strip = makeFrame(kRenderSize, 24, Content::kSpans, 4);
  for (int edge = 1; edge <= 4100; edge += edge < 600 ? 1 : 97) {
    SCOPED_TRACE(edge);
    expectSameAsLibrary(strip.get(), edge, 24, 1 + edge % 2);
    if (HasFatalFailure()) return;
  }
}

// Both passes, with the bytes rounded between them, on whole frames.
TEST(CatmullRom, WholeFramesMatchTheLibrary) {
  struct Case {
    Content content;
    int edge;
    int threads;
  };
  const Case cases[] = {
      {Content::kStress, 1, 4},   {Content::kStress, 2, 1},    {Content::kStress, 7, 3},
      {Content::kStress, 64, 16}, {Content::kStress, 255, 2},  {Content::kStress, 256, 1},
      {Content::kStress, 256, 5}, {Content::kStress, 600, 4},  {Content::kStress, 1999, 4},
      {Content::kStress, 2000, 4}, {Content::kStress, 2001, 3}, {Content::kStress, 4000, 6},
      {Content::kWhite, 256, 4},  {Content::kBlack, 333, 4},   {Content::kRed, 3000, 4},
      {Content::kBands, 256, 3},  {Content::kBands, 1001, 7},  {Content::kBands, 2600, 4},
      {Content::kSpans, 256, 3},  {Content::kSpans, 1001, 7},  {Content::kSpans, 2600, 4},
  };
  Content made = Content::kWhite;
  Bitmap frame;
  for (const Case& c : cases) {
    SCOPED_TRACE("edge " + std::to_string(c.edge) + ", content " + std::to_string(int(c.content)));
    if (!frame || made != c.content) frame = makeFrame(kRenderSize, kRenderSize, c.content), made = c.content;
    expectSameAsLibrary(frame.get(), c.edge, c.edge, c.threads);
  }
  // The 24-bit form the export saves is the library's 32-bit result less alpha.
  expectSameAsLibrary(frame.get(), 255, 255, 4, 3);
}

// A frame the program drew, caption and all: it writes the frame unfiltered
// at the frame's own edge length.
TEST(CatmullRom, RenderedFrameMatchesTheLibrary) {
  testsupport::TempDir dir;
  const std::string scene = std::string(X3DPREVIEW_FIXTURES) + "/driver/spheres.x3d";
  testsupport::writeFile(dir.file("jobs.txt"), scene + "," + dir.file("frame.png") + ",Caption Qg,0,2000\n");
  ASSERT_EQ(testsupport::runProgram({dir.file("jobs.txt")}), 0);
  Bitmap saved(FreeImage_Load(FIF_PNG, dir.file("frame.png").c_str(), PNG_DEFAULT));
  ASSERT_TRUE(saved);
  Bitmap frame(FreeImage_ConvertTo32Bits(saved.get()));
  ASSERT_EQ(FreeImage_GetWidth(frame.get()), unsigned(kRenderSize));
  for (int edge : {1, 100, 256, 1500, 2500}) {
    SCOPED_TRACE(edge);
    expectSameAsLibrary(frame.get(), edge, edge, 4);
  }
}

TEST(CatmullRom, RowsOutOfRangeAreRefusedAndLeftAlone) {
  std::vector<uint8_t> source(16 * 16 * 4, 9), target(8 * 8 * 4, 7);
  const PixelRows good{source.data(), 16, 16, 64, 4};
  const PixelRows out{target.data(), 8, 8, 32, 4};
  struct Case {
    const char* what;
    PixelRows source, target;
  };
  const Case cases[] = {
      {"no source bits", {nullptr, 16, 16, 64, 4}, out},
      {"no target bits", good, {nullptr, 8, 8, 32, 4}},
      {"empty source", {source.data(), 0, 16, 64, 4}, out},
      {"negative target", good, {target.data(), 8, -8, 32, 4}},
      {"3-channel source", {source.data(), 16, 16, 48, 3}, out},
      {"2-channel target", good, {target.data(), 8, 8, 16, 2}},
      {"pitch shorter than a row", {source.data(), 16, 16, 60, 4}, out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(resampleCatmullRom(c.source, c.target, 2));
    EXPECT_EQ(target, std::vector<uint8_t>(8 * 8 * 4, 7));
  }
}

}  // namespace
