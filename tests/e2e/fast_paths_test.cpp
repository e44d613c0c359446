// The run's shortcuts change how fast a picture is made, never the picture.

#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace {

using testsupport::CommandResult;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

std::string boxScene(const char* colour) {
  return std::string("<X3D><Scene><Transform translation=\"50 0 0\"><Shape><Appearance><Material diffuseColor=\"") +
         colour + "\"/></Appearance><Box size=\"40 40 40\"/></Shape></Transform></Scene></X3D>\n";
}

// Lit faces, curved surfaces, blending and glyphs: everything the rasterizer's
// threads split between them.
const char kBusyScene[] =
    "<X3D><Scene>"
    "<Transform translation=\"30 10 0\"><Shape><Appearance><Material diffuseColor=\"0.8 0.3 0.2\" "
    "specularColor=\"1 1 1\" transparency=\"0.4\"/></Appearance><Sphere radius=\"20\"/></Shape></Transform>"
    "<Transform translation=\"70 -10 0\"><Shape><Appearance><Material diffuseColor=\"0.2 0.6 0.9\"/>"
    "</Appearance><Cone bottomRadius=\"15\" height=\"40\"/></Shape></Transform>"
    "<Transform translation=\"10 -40 10\"><Shape><Appearance><Material diffuseColor=\"0.1 0.1 0.1\"/>"
    "</Appearance><Text string='\"Threads\" \"make no difference\"'><FontStyle size=\"8\"/></Text></Shape>"
    "</Transform></Scene></X3D>\n";

// Runs jobs.txt in `dir` once per environment: every image named must come
// out, and the same to the byte, each time.
void expectSameImagesUnder(const TempDir& dir, const std::vector<std::string>& images,
                           const std::vector<std::vector<std::string>>& environments) {
  std::vector<std::string> reference;
  for (const std::vector<std::string>& environment : environments) {
    SCOPED_TRACE(environment.front());
    CommandResult run = runCommand(X3DPREVIEW_BINARY, {"jobs.txt"}, {dir.path(), environment});
    ASSERT_EQ(run.status, 0) << run.standardError;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const std::string bytes = readFile(dir.file(images[i]));
      ASSERT_FALSE(bytes.empty()) << images[i];
      if (reference.size() < images.size()) reference.push_back(bytes);
      else EXPECT_TRUE(bytes == reference[i]) << images[i];
    }
  }
}

TEST(FastPaths, PictureDoesNotDependOnRasterizerThreads) {
  TempDir dir;
  writeFile(dir.file("busy.x3d"), kBusyScene);
  // At 2000 the export passes the frame through unfiltered, so every pixel counts.
  writeFile(dir.file("jobs.txt"), "busy.x3d,frame.png,Caption,0,2000\nbusy.x3d,small.png,Caption,0,256\n");
  expectSameImagesUnder(dir, {"frame.png", "small.png"},
                        {{"LP_NUM_THREADS=0"}, {"LP_NUM_THREADS=1"}, {"LP_NUM_THREADS=4"}});
}

// Lines, points, per-vertex colours and a texture: the states the busy scene
// leaves out.
const char kLinesAndTexturesScene[] =
    "<X3D><Scene>"
    "<Shape><IndexedLineSet colorPerVertex=\"true\" coordIndex=\"0 1 2 -1\"><Coordinate point=\"0 0 0 90 40 0 "
    "20 -60 0\"/><Color color=\"1 0 0 0 1 0 0 0 1\"/></IndexedLineSet></Shape>"
    "<Shape><PointSet><Coordinate point=\"10 10 0 30 30 0 50 50 0\"/><Color color=\"0 0 0 1 0 1 0 1 1\"/>"
    "</PointSet></Shape>"
    "<Transform translation=\"60 -20 0\"><Shape><Appearance><Material/><PixelTexture "
    "image=\"2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00\"/></Appearance><Box size=\"30 30 30\"/></Shape>"
    "</Transform></Scene></X3D>\n";

// llvmpipe compiles without LLVM's optimisation passes unless asked: the
// shaders run differently, the pixels may not.
TEST(FastPaths, PictureDoesNotDependOnShaderOptimisation) {
  TempDir dir;
  writeFile(dir.file("busy.x3d"), kBusyScene);
  writeFile(dir.file("lines.x3d"), kLinesAndTexturesScene);
  writeFile(dir.file("jobs.txt"), "busy.x3d,busy.png,Caption,0,2000\nlines.x3d,lines.png,Caption,0,2000\n");
  expectSameImagesUnder(dir, {"busy.png", "lines.png"},
                        {{"X3DPREVIEW_SHADERS=", "GALLIVM_PERF="}, {"X3DPREVIEW_SHADERS=optimised", "GALLIVM_PERF="}});
}

// Our resampler against the image library's own call, over edge lengths that
// shrink, keep and enlarge the frame.
TEST(FastPaths, OwnResamplerWritesTheLibrarysBytes) {
  TempDir dir;
  writeFile(dir.file("busy.x3d"), kBusyScene);
  const int edges[] = {1, 3, 255, 256, 2000, 2001, 3000};
  std::string jobs;
  for (int edge : edges) jobs += "busy.x3d," + std::to_string(edge) + ".png,Qg caption," + "0," + std::to_string(edge) + "\n";
  writeFile(dir.file("jobs.txt"), jobs);
  std::string own[std::size(edges)];
  for (const char* setting : {"X3DPREVIEW_RESAMPLE=", "X3DPREVIEW_RESAMPLE=freeimage"}) {
    SCOPED_TRACE(setting);
    CommandResult run = runCommand(X3DPREVIEW_BINARY, {"jobs.txt"}, {dir.path(), {setting}});
    ASSERT_EQ(run.status, 0) << run.standardError;
    for (std::size_t i = 0; i < std::size(edges); ++i) {
      const std::string image = readFile(dir.file(std::to_string(edges[i]) + ".png"));
      ASSERT_FALSE(image.empty()) << edges[i];
      if (own[i].empty()) own[i] = image;
      else EXPECT_TRUE(own[i] == image) << "edge " << edges[i] << " differs";
    }
  }
}

// Writes of different lengths overlap and end out of order while later frames
// are captured: every image must still be its own job's, as when the jobs run
// one after the other.
TEST(FastPaths, OverlappingWritesGiveTheImagesOfOneJobAfterTheOther) {
  TempDir dir;
  const char* colours[] = {"1 0 0", "0 1 0", "0 0 1"};
  for (int i = 0; i < 3; ++i) writeFile(dir.file("box" + std::to_string(i) + ".x3d"), boxScene(colours[i]));
  const int edges[] = {1200, 64, 300, 16, 700};
  std::string jobs;
  constexpr int kJobs = 30;
  for (int i = 0; i < kJobs; ++i)
    jobs += "box" + std::to_string(i % 3) + ".x3d," + std::to_string(i) + ".png,Job " + std::to_string(i) + ",0," +
            std::to_string(edges[i % 5]) + "\n";
  writeFile(dir.file("jobs.txt"), jobs);
  std::string sequential[kJobs];
  for (const bool oneAfterTheOther : {true, false}) {
    CommandResult run = runCommand(X3DPREVIEW_BINARY, {"jobs.txt"},
                                   {dir.path(), {oneAfterTheOther ? "X3DPREVIEW_VERBOSE=1" : "X3DPREVIEW_VERBOSE="}});
    ASSERT_EQ(run.status, 0) << run.standardError;
    for (int i = 0; i < kJobs; ++i) {
      const std::string image = readFile(dir.file(std::to_string(i) + ".png"));
      ASSERT_FALSE(image.empty()) << i;
      if (oneAfterTheOther) sequential[i] = image;
      else EXPECT_TRUE(image == sequential[i]) << "job " << i << " differs";
    }
  }
}

TEST(FastPaths, SceneKeptForTheNextJobDrawsAsAFreshLoad) {
  TempDir dir;
  writeFile(dir.file("busy.x3d"), kBusyScene);
  // Old enough for its stamp to be trusted, so that the later jobs keep the scene.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  writeFile(dir.file("fresh.txt"), "busy.x3d,fresh.png,Same,0,256\n");
  writeFile(dir.file("kept.txt"), "busy.x3d,first.png,Same,0,256\nbusy.x3d,second.png,Same,0,256\n"
                                   "busy.x3d,third.png,Same,0,256\n");
  ASSERT_EQ(runCommand(X3DPREVIEW_BINARY, {"fresh.txt"}, {dir.path(), {}}).status, 0);
  ASSERT_EQ(runCommand(X3DPREVIEW_BINARY, {"kept.txt"}, {dir.path(), {}}).status, 0);
  const std::string fresh = readFile(dir.file("fresh.png"));
  ASSERT_FALSE(fresh.empty());
  for (const char* image : {"first.png", "second.png", "third.png"}) EXPECT_TRUE(readFile(dir.file(image)) == fresh) << image;
}

// The program starts on a FIFO as its job list and gets each line only when
// the test hands it over, so files can change between two jobs.
class FedRun {
 public:
  explicit FedRun(const std::string& dir) : fifo_(dir + "/jobs.fifo") {
    EXPECT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    std::string program = X3DPREVIEW_BINARY, list = fifo_;
    char* argv[] = {program.data(), list.data(), nullptr};
    started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) == 0;
    if (started_) writer_ = std::fopen(fifo_.c_str(), "w");  // waits for the program to open the list
  }
  ~FedRun() { finish(); }
  bool started() const { return started_ && writer_; }
  void feed(const std::string& line) {
    std::fputs(line.c_str(), writer_);
    std::fflush(writer_);
  }
  int finish() {
    if (writer_) std::fclose(writer_), writer_ = nullptr;
    if (started_ && pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = 0;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
  }

 private:
  std::string fifo_;
  pid_t pid_ = 0;
  bool started_ = false;
  std::FILE* writer_ = nullptr;
  int status_ = -1;
};

bool waitForImage(const std::string& path, testsupport::Image& image) {
  for (int i = 0; i < 600; ++i) {
    if (testsupport::readPng(path, image)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void restoreTimes(const std::string& path, const struct stat& before) {
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A solid square as an uncompressed BMP, so that every colour gives a file of one size.
void writeSolidBmp(const std::string& path, unsigned char red, unsigned char blue) {
  FIBITMAP* bitmap = FreeImage_Allocate(4, 4, 24, 0, 0, 0);
  RGBQUAD colour{};
  colour.rgbRed = red;
  colour.rgbBlue = blue;
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 4; ++x) FreeImage_SetPixelColor(bitmap, x, y, &colour);
  FreeImage_Save(FIF_BMP, bitmap, path.c_str(), BMP_DEFAULT);
  FreeImage_Unload(bitmap);
}

// Rewrites the file in place to what `write` puts there, at its old size and times.
void rewriteInPlace(const std::string& path, const std::function<void(const std::string&)>& write) {
  struct stat old {};
  ASSERT_EQ(stat(path.c_str(), &old), 0);
  write(path);
  restoreTimes(path, old);
  struct stat rewritten {};
  ASSERT_EQ(stat(path.c_str(), &rewritten), 0);
  ASSERT_EQ(rewritten.st_size, old.st_size);
  ASSERT_EQ(rewritten.st_ino, old.st_ino);
}

// The main file stays byte for byte, size and time as it was; only what one
// of its urls names changes between the two jobs, red turning blue: a file
// rewritten in place to the same size and modification time, a folder link
// retargeted, a file that was missing at the first load.
TEST(FastPaths, FileThatTheSceneReadsChangedBetweenJobsIsReadAgain) {
  const std::string texturedBox =
      "<X3D><Scene><Transform translation=\"50 0 0\"><Shape><Appearance><Material/>"
      "<ImageTexture url='\"part.bmp\"'/></Appearance><Box size=\"40 40 40\"/></Shape></Transform>"
      "</Scene></X3D>\n";
  auto inlineOf = [](const std::string& urls) { return "<X3D><Scene><Inline url='" + urls + "'/></Scene></X3D>\n"; };
  struct Case {
    const char* what;
    std::string mainScene;
    std::function<void(const TempDir&)> setUp, change;
  };
  const Case cases[] = {
      {"Inline rewritten", inlineOf("\"part.x3d\""),
       [](const TempDir& dir) { writeFile(dir.file("part.x3d"), boxScene("1 0 0")); },
       [](const TempDir& dir) {
         rewriteInPlace(dir.file("part.x3d"), [](const std::string& path) { writeFile(path, boxScene("0 0 1")); });
       }},
      {"ImageTexture rewritten", texturedBox,
       [](const TempDir& dir) { writeSolidBmp(dir.file("part.bmp"), 255, 0); },
       [](const TempDir& dir) {
         rewriteInPlace(dir.file("part.bmp"), [](const std::string& path) { writeSolidBmp(path, 0, 255); });
       }},
      {"Inline through a folder link retargeted", inlineOf("\"link/part.x3d\""),
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.file("red"));
         std::filesystem::create_directory(dir.file("blue"));
         writeFile(dir.file("red/part.x3d"), boxScene("1 0 0"));
         writeFile(dir.file("blue/part.x3d"), boxScene("0 0 1"));
         ASSERT_EQ(symlink("red", dir.file("link").c_str()), 0);
       },
       [](const TempDir& dir) {
         ASSERT_EQ(symlink("blue", dir.file("link.new").c_str()), 0);
         ASSERT_EQ(std::rename(dir.file("link.new").c_str(), dir.file("link").c_str()), 0);
       }},
      {"Inline missing at the first load", inlineOf("\"part.x3d\" \"red.x3d\""),
       [](const TempDir& dir) { writeFile(dir.file("red.x3d"), boxScene("1 0 0")); },
       [](const TempDir& dir) { writeFile(dir.file("part.x3d"), boxScene("0 0 1")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("main.x3d"), c.mainScene);
    c.setUp(dir);
    // Old enough for the stamps to be trusted, so that only the check of the part stands between a kept scene
    // and a stale picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    FedRun run(dir.path());
    ASSERT_TRUE(run.started());
    run.feed(dir.file("main.x3d") + "," + dir.file("before.png") + ",,0,64\n");
    testsupport::Image before, after;
    ASSERT_TRUE(waitForImage(dir.file("before.png"), before));
    c.change(dir);
    run.feed(dir.file("main.x3d") + "," + dir.file("after.png") + ",,0,64\n");
    EXPECT_EQ(run.finish(), 0);
    ASSERT_TRUE(testsupport::readPng(dir.file("after.png"), after));

    // The box covers the centre; its +z face takes the light.
    const unsigned char* red = before.at(32, 32);
    const unsigned char* blue = after.at(32, 32);
    EXPECT_GT(red[0], 100);
    EXPECT_LT(red[2], 40);
    EXPECT_GT(blue[2], 100);
    EXPECT_LT(blue[0], 40);
  }
}

}  // namespace

// Each image is written while the next jobs read their scenes. A scene
// textured with the image of an earlier job must see that image whole, as
// when the jobs run one after the other (the opt-in diagnostics run them so).
TEST(FastPaths, SceneTexturedWithTheImageOfAnEarlierJobSeesItWhole) {
  const std::string textured =
      "<X3D><Scene><Transform translation=\"50 0 0\"><Shape><Appearance><Material/>"
      "<ImageTexture url='\"made.png\"'/></Appearance><Box size=\"40 40 40\"/></Shape></Transform>"
      "</Scene></X3D>\n";
  // A large image takes long to save: the textured job's load falls inside its
  // write, also when a quick job comes between.
  const char* const lists[] = {
      "empty.x3d,made.png,Made,0,1500\ntextured.x3d,seen.png,Seen,0,64\n",
      "empty.x3d,made.png,Made,0,4000\nempty.x3d,other.png,Other,0,8\ntextured.x3d,seen.png,Seen,0,64\n",
  };
  for (const char* list : lists)
  for (const bool existedBefore : {false, true}) {
    SCOPED_TRACE(list);
    SCOPED_TRACE(existedBefore ? "image there from an earlier run" : "image new");
    std::string images[2];
    for (const bool sequential : {false, true}) {
      TempDir dir;
      writeFile(dir.file("empty.x3d"), "<X3D><Scene></Scene></X3D>\n");
      writeFile(dir.file("textured.x3d"), textured);
      if (existedBefore) writeSolidBmp(dir.file("made.png"), 0, 255);
      writeFile(dir.file("jobs.txt"), list);
      CommandResult run =
          runCommand(X3DPREVIEW_BINARY, {"jobs.txt"}, {dir.path(), {sequential ? "X3DPREVIEW_VERBOSE=1" : "X3DPREVIEW_VERBOSE="}});
      ASSERT_EQ(run.status, 0) << run.standardError;
      images[sequential] = readFile(dir.file("seen.png"));
      testsupport::Image seen;
      ASSERT_TRUE(testsupport::readPng(dir.file("seen.png"), seen));
      // The made image is white at its centre, so the box's lit face is grey, not blue.
      const unsigned char* centre = seen.at(32, 32);
      EXPECT_GT(centre[0], 100);
      EXPECT_NEAR(centre[0], centre[2], 8);
    }
    EXPECT_TRUE(images[0] == images[1]);
  }
}

// A run's last frame is written from the surface it was drawn in, any other
// from a copy: a job alone and the same job followed by another give the same
// bytes, also at 2000, where the frame passes through unfiltered.
TEST(FastPaths, LastFrameWrittenFromTheSurfaceMatchesACapturedOne) {
  TempDir dir;
  writeFile(dir.file("busy.x3d"), kBusyScene);
  for (const char* edge : {"2000", "256"}) {
    SCOPED_TRACE(edge);
    const std::string job = std::string("busy.x3d,frame.png,Caption,0,") + edge + "\n";
    writeFile(dir.file("alone.txt"), job);
    writeFile(dir.file("followed.txt"), job + "busy.x3d,after.png,After,0,16\n");
    std::string images[2];
    for (int i = 0; i < 2; ++i) {
      CommandResult run = runCommand(X3DPREVIEW_BINARY, {i ? "followed.txt" : "alone.txt"}, {dir.path(), {}});
      ASSERT_EQ(run.status, 0) << run.standardError;
      images[i] = readFile(dir.file("frame.png"));
      std::filesystem::remove(dir.file("frame.png"));
    }
    ASSERT_FALSE(images[0].empty());
    EXPECT_TRUE(images[0] == images[1]);
  }
}

// The scene of the next job is read while this one draws. Whatever the list
// does, that changes no byte: textures made after the read, the same scene
// twice, a scene whose file an earlier job's image replaces, a texture that
// the job two before writes (still being written when the read begins), a
// missing scene and an Inline.
TEST(FastPaths, ReadingAheadWritesTheSameBytesAsLoadingInTurn) {
  const std::string textured =
      "<X3D><Scene><Transform translation=\"50 0 0\"><Shape><Appearance><Material/>"
      "<ImageTexture url='\"made.png\"'/></Appearance><Box size=\"40 40 40\"/></Shape></Transform>"
      "<Transform translation=\"20 0 0\"><Shape><Appearance><Material/>"
      "<PixelTexture image='2 1 3 0xFF0000 0x0000FF'/></Appearance><Box size=\"15 15 15\"/></Shape></Transform>"
      "</Scene></X3D>\n";
  std::map<std::string, std::string> images[2];
  for (const bool inTurn : {false, true}) {
    TempDir dir;
    writeFile(dir.file("empty.x3d"), "<X3D><Scene></Scene></X3D>\n");
    writeFile(dir.file("busy.x3d"), kBusyScene);
    writeFile(dir.file("textured.x3d"), textured);
    writeFile(dir.file("inline.x3d"), "<X3D><Scene><Inline url='\"textured.x3d\"'/></Scene></X3D>\n");
    writeFile(dir.file("replaced.x3d"), boxScene("0 0 1"));
    writeSolidBmp(dir.file("made.png"), 0, 255);
    writeFile(dir.file("jobs.txt"),
              "empty.x3d,made.png,Made,0,1500\n"    // long to write: the read for line 3 starts meanwhile
              "busy.x3d,busy.png,Busy,0,64\n"
              "textured.x3d,textured.png\n"          // made.png whole, not the blue one before it
              "textured.x3d,again.png\n"
              "busy.x3d,replaced.x3d\n"              // a PNG over the scene the next line names
              "replaced.x3d,replaced.png\n"
              "missing.x3d,missing.png\n"
              "inline.x3d,inline.png\n"
              "busy.x3d,last.png,Last,0,48\n");
    CommandResult run = runCommand(X3DPREVIEW_BINARY, {"jobs.txt"},
                                   {dir.path(), {inTurn ? "X3DPREVIEW_LOADER=off" : "X3DPREVIEW_LOADER="}});
    ASSERT_EQ(run.status, 0) << run.standardError;
    for (const char* name : {"made.png", "busy.png", "textured.png", "again.png", "replaced.x3d", "replaced.png",
                             "missing.png", "inline.png", "last.png"})
      images[inTurn][name] = readFile(dir.file(name));
    // What loading in turn gives: the made image is white at its centre, the
    // replaced scene is no scene any more.
    testsupport::Image seen;
    ASSERT_TRUE(testsupport::readPng(dir.file("textured.png"), seen));
    EXPECT_NEAR(seen.at(32, 32)[0], seen.at(32, 32)[2], 8);
    ASSERT_TRUE(testsupport::readPng(dir.file("replaced.png"), seen));
    EXPECT_EQ(seen.at(32, 32)[2], 255);
    EXPECT_EQ(seen.at(32, 32)[0], 255);
  }
  for (const auto& [name, bytes] : images[0]) {
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == images[1][name]) << name;
  }
}
