// The thumbnail front end, run as a file manager runs it: scenes of any
// extent fitted to their bounds on a transparent background.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "thumbnail/thumbnail_run.h"

namespace {

using testsupport::CommandOptions;
using testsupport::CommandResult;
using testsupport::fileExists;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

const double kS3 = std::sqrt(3.0);

// A PNG read back with its alpha: top row first, R, G, B, A.
struct RgbaImage {
  int width = 0, height = 0, bitsPerPixel = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* at(int column, int row) const { return &pixels[(std::size_t(row) * width + column) * 4]; }
};

bool readRgba(const std::string& path, RgbaImage& image) {
  FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
  if (!bitmap) return false;
  image.bitsPerPixel = int(FreeImage_GetBPP(bitmap));
  FIBITMAP* rgba = FreeImage_ConvertTo32Bits(bitmap);
  FreeImage_Unload(bitmap);
  image.width = int(FreeImage_GetWidth(rgba));
  image.height = int(FreeImage_GetHeight(rgba));
  image.pixels.resize(std::size_t(image.width) * image.height * 4);
  for (int row = 0; row < image.height; ++row) {
    const BYTE* line = FreeImage_GetScanLine(rgba, image.height - 1 - row);
    for (int column = 0; column < image.width; ++column) {
      uint8_t* out = &image.pixels[(std::size_t(row) * image.width + column) * 4];
      const BYTE* in = line + column * 4;
      out[0] = in[FI_RGBA_RED];
      out[1] = in[FI_RGBA_GREEN];
      out[2] = in[FI_RGBA_BLUE];
      out[3] = in[FI_RGBA_ALPHA];
    }
  }
  FreeImage_Unload(rgba);
  return true;
}

std::string x3d(const std::string& nodes) { return "<X3D><Scene>" + nodes + "</Scene></X3D>\n"; }

// A cube of edge 2, far from the origin and from the batch's framed region.
const std::string kFarBox = x3d(
    "<Transform translation='1000 -500 300'><Shape><Appearance><Material diffuseColor='0.8 0.8 0.8'/>"
    "</Appearance><Box size='2 2 2'/></Shape></Transform>");

// The cube's image on the view plane is sqrt(3) + 1 wide and 3 sqrt(3)/2 + 1/2
// high; the fit adds a twentieth of the higher side on each side.
const double kBoxWidth = kS3 + 1, kBoxHeight = 1.5 * kS3 + 0.5;
const double kPaddedWidth = kBoxWidth + 0.1 * kBoxHeight, kPaddedHeight = 1.1 * kBoxHeight;

CommandResult thumbnail(const std::vector<std::string>& args, const std::string& directory = "") {
  CommandOptions options;
  options.workingDirectory = directory;
  options.timeoutSeconds = 120;
  return runCommand(X3DPREVIEW_THUMBNAIL_BINARY, args, options);
}

TEST(Thumbnail, FarSmallBoxFillsItsImageWithEveryVisibleFaceLit) {
  TempDir dir;
  writeFile(dir.file("box.x3d"), kFarBox);
  CommandResult run = thumbnail({"-s", "128", dir.file("box.x3d"), dir.file("box.png")});
  ASSERT_EQ(run.status, 0) << run.standardError;
  RgbaImage image;
  ASSERT_TRUE(readRgba(dir.file("box.png"), image));
  EXPECT_EQ(image.bitsPerPixel, 32);
  ASSERT_EQ(image.height, 128);
  EXPECT_NEAR(image.width, 128 * kPaddedWidth / kPaddedHeight, 1.0);

  // The margin is transparent, and the box reaches it on all four sides.
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int row = 0; row < image.height; ++row)
    for (int column = 0; column < image.width; ++column)
      if (image.at(column, row)[3] > 128) {
        left = std::min(left, column), right = std::max(right, column);
        top = std::min(top, row), bottom = std::max(bottom, row);
      }
  const double marginPixels = 0.05 * kBoxHeight * 128 / kPaddedHeight;  // about 5.8
  EXPECT_NEAR(left, marginPixels, 2);
  EXPECT_NEAR(image.width - 1 - right, marginPixels, 2);
  EXPECT_NEAR(top, marginPixels, 2);
  EXPECT_NEAR(image.height - 1 - bottom, marginPixels, 2);
  for (auto [column, row] : {std::pair{0, 0}, {image.width - 1, 0}, {0, image.height - 1},
                             {image.width - 1, image.height - 1}})
    EXPECT_EQ(image.at(column, row)[3], 0) << column << "," << row;

  // The centres of the three faces turned to the viewer (+y, +z, -x), by the
  // view formulas: one unit of the view plane is 128 / kPaddedHeight pixels.
  const double scale = 128 / kPaddedHeight, cx = image.width / 2.0, cy = image.height / 2.0;
  struct Face {
    const char* name;
    double xv, yv;
  };
  for (const Face& face : {Face{"top", 0, kS3 / 2}, Face{"front", 0.5, -kS3 / 4}, Face{"left", -kS3 / 2, -0.25}}) {
    const uint8_t* p = image.at(int(cx + face.xv * scale), int(cy - face.yv * scale));
    EXPECT_EQ(p[3], 255) << face.name;
    // 0.8 grey lit by at least the light along the view's 0.433 of it.
    EXPECT_GT(int(p[0]), 70) << face.name;
    EXPECT_EQ(p[0], p[2]) << face.name;
  }
}

TEST(Thumbnail, SizeIsTheLongestSideWithTheAspectKept) {
  TempDir dir;
  writeFile(dir.file("box.x3d"), kFarBox);
  // Wider than high: a long bar along x.
  writeFile(dir.file("wide.x3d"), x3d("<Shape><Box size='20 1 1'/></Shape>"));
  for (int size : {1, 37, 256, 2048}) {
    SCOPED_TRACE(size);
    const std::string out = dir.file("box-" + std::to_string(size) + ".png");
    ASSERT_EQ(thumbnail({"-s", std::to_string(size), dir.file("box.x3d"), out}).status, 0);
    RgbaImage image;
    ASSERT_TRUE(readRgba(out, image));
    EXPECT_EQ(image.height, size);
    EXPECT_NEAR(image.width, std::max(1.0, size * kPaddedWidth / kPaddedHeight), 1.0);
  }
  ASSERT_EQ(thumbnail({dir.file("wide.x3d"), dir.file("wide.png")}).status, 0);
  RgbaImage wide;
  ASSERT_TRUE(readRgba(dir.file("wide.png"), wide));
  EXPECT_EQ(wide.width, 256);  // the default
  EXPECT_LT(wide.height, 256);
}

// Where the scene is not opaque the thumbnail is not either: a half
// transparent face over the empty background keeps half its alpha and its
// own colour, not a quarter of each.
TEST(Thumbnail, TranslucentShapesKeepTheirAlphaAndColour) {
  TempDir dir;
  writeFile(dir.file("glass.x3d"),
            x3d("<Shape><Appearance><Material diffuseColor='0 0 0' emissiveColor='0 1 0' transparency='0.5'/>"
                "</Appearance><Box size='2 2 2'/></Shape>"));
  ASSERT_EQ(thumbnail({"-s", "64", dir.file("glass.x3d"), dir.file("glass.png")}).status, 0);
  RgbaImage image;
  ASSERT_TRUE(readRgba(dir.file("glass.png"), image));
  // Front and back faces blend over each other: 1 - 0.5 * 0.5 where both are
  // drawn; a box is drawn with its back faces culled, so one layer.
  const uint8_t* centre = image.at(image.width / 2, image.height / 2);
  EXPECT_NEAR(centre[3], 128, 12);
  EXPECT_GT(centre[1], 235);
  EXPECT_LT(centre[0], 20);
}

TEST(Thumbnail, TextAloneIsFramed) {
  TempDir dir;
  writeFile(dir.file("text.x3d"), x3d("<Transform translation='-300 40 0'><Shape><Text string='\"Wide text\"'>"
                                      "<FontStyle size='0.5'/></Text></Shape></Transform>"));
  CommandResult run = thumbnail({"-s", "100", dir.file("text.x3d"), dir.file("text.png")});
  ASSERT_EQ(run.status, 0) << run.standardError;
  RgbaImage image;
  ASSERT_TRUE(readRgba(dir.file("text.png"), image));
  EXPECT_EQ(image.width, 100);
  int left = image.width, right = -1;
  for (int row = 0; row < image.height; ++row)
    for (int column = 0; column < image.width; ++column)
      if (image.at(column, row)[3] > 128) left = std::min(left, column), right = std::max(right, column);
  EXPECT_LT(left, 12);
  EXPECT_GT(right, 88);
}

TEST(Thumbnail, InputMayBeAFileUri) {
  TempDir dir;
  writeFile(dir.file("my box #1.x3d"), kFarBox);
  const std::string escaped = dir.path() + "/my%20box%20%231.x3d";
  for (const std::string& uri : {"file://" + escaped, "file://localhost" + escaped}) {
    SCOPED_TRACE(uri);
    testsupport::CommandResult run = thumbnail({"-s", "32", uri, dir.file("out.png")});
    EXPECT_EQ(run.status, 0) << run.standardError;
    EXPECT_TRUE(fileExists(dir.file("out.png")));
    std::remove(dir.file("out.png").c_str());
  }
}

TEST(Thumbnail, InputArgumentsNameLocalPaths) {
  struct Case {
    const char* argument;
    bool local;
    const char* path;
  };
  const Case cases[] = {
      {"scene.x3d", true, "scene.x3d"},
      {"/a/b c.x3d", true, "/a/b c.x3d"},
      {"dir:with:colons/x.wrl", true, "dir:with:colons/x.wrl"},
      {"file:///a/b%20c%2Ex3d", true, "/a/b c.x3d"},
      {"file://localhost/a/%C3%A9.wrl", true, "/a/\xC3\xA9.wrl"},
      {"file:/a/b.x3d", true, "/a/b.x3d"},
      {"file:///a/b.x3d?x#y", true, "/a/b.x3d"},
      {"file://server/a/b.x3d", false, ""},
      {"http://example.org/b.x3d", false, ""},
      {"file:///a/%zz.x3d", false, ""},
      {"file:///a/b%2", false, ""},
      {"file:///a/%00.x3d", false, ""},
      {"file:relative.x3d", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(inputPath(c.argument, path), c.local) << c.argument;
    if (c.local) {
      EXPECT_EQ(path, c.path) << c.argument;
    }
  }
}

// The file manager shows its generic icon when there is no thumbnail, so
// nothing that is not a thumbnail may be left behind.
TEST(Thumbnail, NoThumbnailMeansNonZeroAndNoFile) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;  // empty: the file is not made
  };
  const Case cases[] = {
      {"missing.x3d", ""},
      {"words.x3d", "just words\n"},
      {"empty.x3d", x3d("")},
      {"invisible.x3d", x3d("<Viewpoint/><Background skyColor='0 0 1'/><Group/>")},
      {"vrml1.wrl", "#VRML V1.0 ascii\nSeparator { Cube {} }\n"},
      {"damaged.x3d.gz", testsupport::gzipBytes(kFarBox).substr(0, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.content.empty()) writeFile(dir.file(c.name), c.content);
    CommandResult run = thumbnail({dir.file(c.name), dir.file("out.png")});
    EXPECT_EQ(run.status, kNoThumbnail) << run.standardError;
    EXPECT_FALSE(fileExists(dir.file("out.png")));
  }
  writeFile(dir.file("box.x3d"), kFarBox);
  EXPECT_EQ(thumbnail({dir.file("box.x3d"), dir.file("no-such-folder/out.png")}).status, kNoThumbnail);
  EXPECT_EQ(thumbnail({dir.path(), dir.file("out.png")}).status, kNoThumbnail);
  EXPECT_FALSE(fileExists(dir.file("out.png")));
}

TEST(Thumbnail, BadCommandLinesAreRefused) {
  TempDir dir;
  writeFile(dir.file("box.x3d"), kFarBox);
  const std::string in = dir.file("box.x3d"), out = dir.file("out.png");
  const std::vector<std::vector<std::string>> lines = {
      {"-s", "0", in, out},    {"-s", "2049", in, out}, {"-s", "12x", in, out}, {"-s", "-5", in, out},
      {in, out, "-s"},         {},                      {in},                   {in, out, "extra"},
      {"--bogus", in, out},    {"--list"},              {"--list", in, out},
  };
  for (const std::vector<std::string>& args : lines) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(thumbnail(args).status, kThumbnailUsage) << shown;
    EXPECT_FALSE(fileExists(out)) << shown;
  }
  // An operand that begins with "-" comes after "--".
  writeFile(dir.file("-box.x3d"), kFarBox);
  EXPECT_EQ(thumbnail({"--", "-box.x3d", "out.png"}, dir.path()).status, 0);
}

bool hasCaptionRed(const RgbaImage& image, int columns, int rows) {
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const uint8_t* p = image.at(column, row);
      if (p[3] > 200 && p[0] > 200 && p[1] < 90 && p[2] < 90) return true;
    }
  return false;
}

TEST(Thumbnail, ListWritesEveryImageFittedWithItsCaption) {
  TempDir dir;
  writeFile(dir.file("box.x3d"), kFarBox);
  // The first line gives no size: -s serves until one does; then it carries over.
  writeFile(dir.file("jobs.txt"),
            "box.x3d,a.png,Far box\n"
            "box.x3d,b.png,Again,0,0x80\n"
            "missing.x3d,c.png,Missing\n"
            "\n"
            "box.x3d,d.png,,0,200\n");
  CommandResult run = thumbnail({"-s", "96", "--list", "jobs.txt"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.standardError;
  struct Expect {
    const char* image;
    int longest;
    bool square, caption;
  };
  for (const Expect& e : {Expect{"a.png", 96, false, true}, Expect{"b.png", 128, false, true},
                          Expect{"c.png", 128, true, true}, Expect{"d.png", 200, false, false}}) {
    SCOPED_TRACE(e.image);
    RgbaImage image;
    ASSERT_TRUE(readRgba(dir.file(e.image), image));
    EXPECT_EQ(std::max(image.width, image.height), e.longest);
    EXPECT_EQ(image.width == image.height, e.square);
    // The caption's em is a twentieth of the longest side, its baseline a
    // twentieth below the top: it lies in the upper-left eighth.
    EXPECT_EQ(hasCaptionRed(image, image.width / 2, image.height / 8 + 2), e.caption);
  }
  EXPECT_EQ(thumbnail({"--list", dir.file("no-list.txt")}).status, 1);
}

// As in the batch: an image that cannot be written, or that would overwrite
// the list, is reported on its line, the jobs after it still run, and the
// run ends with status 3.
TEST(Thumbnail, ListReportsImagesNotWritten) {
  TempDir dir;
  writeFile(dir.file("box.x3d"), kFarBox);
  const std::string list = "box.x3d,no-folder/a.png,A,0,64\nbox.x3d,jobs.txt,B\nbox.x3d,c.png,C\n";
  writeFile(dir.file("jobs.txt"), list);
  CommandResult run = thumbnail({"--list", "jobs.txt"}, dir.path());
  EXPECT_EQ(run.status, 3) << run.standardError;
  EXPECT_NE(run.standardError.find("line 1: image \"no-folder/a.png\" not written"), std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find("line 2: image \"jobs.txt\" not written: it is the job list"), std::string::npos)
      << run.standardError;
  EXPECT_EQ(testsupport::readFile(dir.file("jobs.txt")), list);
  RgbaImage image;
  EXPECT_TRUE(readRgba(dir.file("c.png"), image));
}

// The desktop entry as installed, its fields filled in as a file manager
// fills them.
struct ThumbnailerEntry {
  std::string tryExec, exec, mimeTypes;
};

ThumbnailerEntry readEntry() {
  std::ifstream in(X3DPREVIEW_SOURCE_DIR "/thumbnail/desktop/x3dpreview.thumbnailer");
  ThumbnailerEntry entry;
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    if (section != "[Thumbnailer Entry]") continue;
    if (line.rfind("TryExec=", 0) == 0) entry.tryExec = line.substr(8);
    if (line.rfind("Exec=", 0) == 0) entry.exec = line.substr(5);
    if (line.rfind("MimeType=", 0) == 0) entry.mimeTypes = line.substr(9);
  }
  return entry;
}

std::vector<std::string> filledExec(const std::string& exec, const std::string& size, const std::string& path,
                                    const std::string& output) {
  std::vector<std::string> argv;
  std::istringstream words(exec);
  for (std::string word; words >> word;) {
    std::string filled;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        filled += word[i];
        continue;
      }
      const char field = word[++i];
      if (field == 's') filled += size;
      else if (field == 'i') filled += path;
      else if (field == 'u') filled += "file://" + path;
      else if (field == 'o') filled += output;
      else if (field == '%') filled += '%';
    }
    argv.push_back(filled);
  }
  return argv;
}

std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(Thumbnail, DesktopEntryNamesTheToolAndTheTypes) {
  const ThumbnailerEntry entry = readEntry();
  EXPECT_EQ(entry.tryExec, "x3dpreview-thumbnail");
  for (const char* type : {"model/x3d+xml;", "model/x3d+vrml;", "model/vrml;"})
    EXPECT_NE(entry.mimeTypes.find(type), std::string::npos) << type;

  // Our types and globs go into a MIME database beside Debian's own.
  TempDir dir;
  const std::string mime = dir.file("mime"), packages = mime + "/packages";
  ASSERT_EQ(runCommand("mkdir", {"-p", packages}).status, 0);
  const std::string system = "/usr/share/mime/packages/freedesktop.org.xml";
  if (!fileExists(system) || runCommand("update-mime-database", {"-v"}).status != 0)
    GTEST_SKIP() << "no shared-mime-info";
  writeFile(packages + "/freedesktop.org.xml", testsupport::readFile(system));
  writeFile(packages + "/x3dpreview.xml",
            testsupport::readFile(X3DPREVIEW_SOURCE_DIR "/thumbnail/desktop/x3dpreview-mime.xml"));
  CommandResult update = runCommand("update-mime-database", {mime});
  ASSERT_EQ(update.status, 0) << update.standardError;
  const std::string globs = testsupport::readFile(mime + "/globs2");
  for (const char* glob : {"model/x3d+xml:*.x3d\n", "model/x3d+xml:*.x3dz\n", "model/x3d+xml:*.x3d.gz\n",
                           "model/x3d+vrml:*.x3dv\n", "model/x3d+vrml:*.x3dvz\n", "model/vrml:*.wrl\n",
                           "model/vrml:*.wrz\n"})
    EXPECT_NE(globs.find(glob), std::string::npos) << glob;
  const std::string magic = testsupport::readFile(mime + "/magic");
  EXPECT_NE(magic.find("[60:model/x3d+vrml]"), std::string::npos);
  EXPECT_NE(magic.find("[60:model/x3d+xml]"), std::string::npos);
}

// As a desktop runs thumbnailers: the entry's Exec line with its fields
// filled in, found on PATH, then inside a sandbox with no display, no
// network, a read-only file system but for the output's folder and a fresh /tmp.
TEST(Thumbnail, InstalledExecLineWorksInTheSandbox) {
  const ThumbnailerEntry entry = readEntry();
  TempDir scenes, outputs;
  writeFile(scenes.file("chair scene.wrl"), testsupport::readFile(X3DPREVIEW_SOURCE_DIR "/examples/chair.wrl"));
  const std::string binDir = directoryOf(X3DPREVIEW_THUMBNAIL_BINARY);
  const std::string path = "PATH=" + binDir + ":/usr/bin:/bin";

  // %u is a URI: the space goes escaped.
  const std::string escapedScene = scenes.path() + "/chair%20scene.wrl";
  std::vector<std::string> argv = filledExec(entry.exec, "96", escapedScene, outputs.file("plain.png"));
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv[0], entry.tryExec);
  CommandOptions plain;
  plain.environment = {path};
  plain.timeoutSeconds = 120;
  const std::string program = argv[0];
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  CommandResult direct = runCommand(binDir + "/" + program, args, plain);
  ASSERT_EQ(direct.status, 0) << direct.standardError;
  RgbaImage image;
  ASSERT_TRUE(readRgba(outputs.file("plain.png"), image));
  EXPECT_EQ(std::max(image.width, image.height), 96);

  if (runCommand("bwrap", {"--ro-bind", "/", "/", "--unshare-all", "true"}).status != 0)
    GTEST_SKIP() << "bubblewrap is missing or cannot make a sandbox here";
  auto sandboxed = [&](const std::vector<std::string>& command) {
    // The tool's folder is bound again after the fresh /tmp, where a build tree may lie, as an
    // installed tool's folder stays in view.
    std::vector<std::string> options = {"--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                                        "--tmpfs", "/tmp", "--ro-bind", binDir, binDir,
                                        "--ro-bind", scenes.path(), scenes.path(),
                                        "--bind", outputs.path(), outputs.path(), "--unshare-all",
                                        "--die-with-parent", "--clearenv", "--setenv", "PATH", path.substr(5)};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) options.insert(options.end(), {"--setenv", "ASAN_OPTIONS", asan});
    options.insert(options.end(), command.begin(), command.end());
    CommandOptions run;
    run.timeoutSeconds = 120;
    return runCommand("bwrap", options, run);
  };
  // The sandbox is what it claims: nothing else is writable, no display is named.
  EXPECT_NE(sandboxed({"/bin/sh", "-c", "echo > '" + scenes.file("probe") + "'"}).status, 0);
  EXPECT_EQ(sandboxed({"/bin/sh", "-c", "test -z \"$DISPLAY$WAYLAND_DISPLAY\""}).status, 0);

  argv = filledExec(entry.exec, "64", escapedScene, outputs.file("sandboxed.png"));
  CommandResult run = sandboxed(argv);
  ASSERT_EQ(run.status, 0) << run.standardError;
  ASSERT_TRUE(readRgba(outputs.file("sandboxed.png"), image));
  EXPECT_EQ(std::max(image.width, image.height), 64);
  EXPECT_EQ(image.at(0, 0)[3], 0);
}

}  // namespace
