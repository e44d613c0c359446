// The image and geospatial libraries are opened when first needed. Without
// them, or with a library of their name that lacks a function, a run still
// ends normally: each image fails with the reason, textures are not decoded,
// and geospatial nodes are placed as if no conversion were possible.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

using testsupport::CommandResult;
using testsupport::fileExists;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string kBox = X3DPREVIEW_FIXTURES "/driver/box.x3d";
const std::string kTextured = X3DPREVIEW_EXAMPLES "/texture.x3d";

// A folder for LD_LIBRARY_PATH in which `soname` is a stand-in: a file that
// is no library at all, or a real library (zlib) without the functions.
struct StandIn {
  const char* what;
  bool library;
};
const StandIn kStandIns[] = {{"not a library", false}, {"a library without the functions", true}};

void placeStandIn(const TempDir& dir, const std::string& soname, const StandIn& standIn) {
  std::filesystem::create_directory(dir.file("lib"));
  const std::string path = dir.file("lib/" + soname);
  if (!standIn.library) {
    writeFile(path, "not a library\n");
    return;
  }
  Dl_info zlib{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
  ASSERT_EQ(symlink(zlib.dli_fname, path.c_str()), 0);
}

CommandResult run(const std::string& program, const std::vector<std::string>& args, const TempDir& dir,
                  bool verbose = false) {
  std::vector<std::string> environment = {"LD_LIBRARY_PATH=" + dir.file("lib")};
  if (verbose) environment.push_back("X3DPREVIEW_VERBOSE=1");
  return runCommand(program, args, {dir.path(), environment});
}

const char kImageProblem[] = "the image library cannot be loaded: ";

TEST(LoadedLibraries, WithoutTheImageLibraryEveryImageFailsWithTheReason) {
  for (const StandIn& standIn : kStandIns) {
    SCOPED_TRACE(standIn.what);
    TempDir dir;
    placeStandIn(dir, X3DPREVIEW_FREEIMAGE_SONAME, standIn);
    writeFile(dir.file("jobs.txt"), kBox + ",box.png,Box,0,64\n" + kTextured + ",texture.png,Texture\n");
    const std::string reason =
        kImageProblem + (standIn.library ? X3DPREVIEW_FREEIMAGE_SONAME " has no FreeImage_Allocate"
                                         : dir.file("lib/" X3DPREVIEW_FREEIMAGE_SONAME) + ": file too short");

    CommandResult batch = run(X3DPREVIEW_BINARY, {"jobs.txt"}, dir);
    EXPECT_EQ(batch.status, 3);
    EXPECT_EQ(batch.standardError, "x3dpreview: line 1: image \"box.png\" not written: " + reason +
                                       "\nx3dpreview: line 2: image \"texture.png\" not written: " + reason + "\n");
    EXPECT_FALSE(fileExists(dir.file("box.png")));
    EXPECT_FALSE(fileExists(dir.file("texture.png")));

    // The texture goes through the toolkit's own report.
    CommandResult verbose = run(X3DPREVIEW_BINARY, {"jobs.txt"}, dir, true);
    EXPECT_EQ(verbose.status, 3);
    EXPECT_NE(verbose.standardError.find("line 2: ImageTexture (line 9): \"checker.png\": " + reason +
                                         "; drawn untextured\n"),
              std::string::npos)
        << verbose.standardError;

    CommandResult thumbnail = run(X3DPREVIEW_THUMBNAIL_BINARY, {kBox, "thumbnail.png"}, dir);
    EXPECT_EQ(thumbnail.status, 1);
    EXPECT_EQ(thumbnail.standardError, "x3dpreview-thumbnail: cannot write thumbnail.png: " + reason + "\n");
    EXPECT_FALSE(fileExists(dir.file("thumbnail.png")));
  }
}

TEST(LoadedLibraries, WithoutTheGeospatialLibraryGeoNodesStayUnmoved) {
  for (const StandIn& standIn : kStandIns) {
    SCOPED_TRACE(standIn.what);
    TempDir dir;
    placeStandIn(dir, X3DPREVIEW_PROJ_SONAME, standIn);
    writeFile(dir.file("geo.x3d"),
              "<X3D><Scene><GeoLocation geoCoords='10 20 0'><Shape><Box size='20 20 20'/></Shape></GeoLocation>"
              "</Scene></X3D>\n");
    writeFile(dir.file("jobs.txt"), "geo.x3d,geo.png,Geo,0,64\n");
    CommandResult verbose = run(X3DPREVIEW_BINARY, {"jobs.txt"}, dir, true);
    EXPECT_EQ(verbose.status, 0) << verbose.standardError;
    EXPECT_TRUE(fileExists(dir.file("geo.png")));
    EXPECT_NE(verbose.standardError.find("the geospatial library cannot be loaded: "), std::string::npos)
        << verbose.standardError;
    // Drawn where it stands, at the origin.
    EXPECT_NE(verbose.standardError.find("geoCoords cannot be converted; its children are not moved"),
              std::string::npos);
    EXPECT_NE(verbose.standardError.find("bounds (-10 -10 -10)-(10 10 10)"), std::string::npos);
  }
}

}  // namespace
