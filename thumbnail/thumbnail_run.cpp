#include "thumbnail/thumbnail_run.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/job_list.h"
#include "driver/run_messages.h"
#include "export/frame_export.h"
#include "export/region_export.h"
#include "export/safe_file.h"
#include "platform/allocator_policy.h"
#include "render/fitted_view.h"
#include "render/offscreen.h"
#include "render/scene_view.h"

namespace {

const char kUsage[] =
    "usage: x3dpreview-thumbnail [-s SIZE] INPUT OUTPUT\n"
    "       x3dpreview-thumbnail [-s SIZE] --list JOBLIST\n";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whole decimal number in [1, kMaxThumbnailSize].
bool parseSize(const char* text, int& size) {
  if (!text || !*text) return false;
  long value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kMaxThumbnailSize) return false;
  }
  if (value < 1) return false;
  size = int(value);
  return true;
}

// Four frame pixels to an image pixel smooth the edges as the batch's larger
// ratio does; a smaller frame than the batch's starts and clears faster.
int frameSizeFor(int size) { return std::clamp(4 * size, 256, kRenderSize); }

// The glyph lists are only reserved here; each is built when a text first
// needs it, as the scene is laid out on this thread.
bool startRenderer(int frameSize) {
  platform::keepFreedMemoryForReuse();
  // A file manager ends a thumbnailer that takes too long: no temporary file
  // is left beside the output. An output FIFO whose reader leaves fails the
  // write instead of ending the process.
  removeTemporaryFilesOnSignals();
  std::signal(SIGPIPE, SIG_IGN);
  if (!initOffscreen(frameSize)) {
    std::fprintf(stderr, "x3dpreview-thumbnail: %s%s\n", kOffscreenFailureLine, offscreenProblem().c_str());
    return false;
  }
  setupFittedLook();
  return true;
}

// Draws the loaded scene fitted; false when it has nothing to draw.
bool drawLoadedScene(FittedRegion& region) {
  const X3DTK::DrawStats& bounds = theScene.stats();
  if (!theScene.loaded() || !bounds.hasBounds) {
    clearFittedFrame();
    return false;
  }
  const auto boxMin = bounds.boundsMin, boxMax = bounds.boundsMax;
  if (!drawFittedFrame(boxMin, boxMax, theSurface.size, region)) return false;
  const X3DTK::DrawStats& drawn = theScene.stats();
  return drawn.triangles + drawn.lines + drawn.points + drawn.glyphs > 0;
}

int runSingle(const std::string& input, const std::string& output, int size) {
  std::string path;
  if (!inputPath(input, path)) {
    std::fprintf(stderr, "x3dpreview-thumbnail: not a local file: %s\n", input.c_str());
    return kNoThumbnail;
  }
  if (!startRenderer(frameSizeFor(size))) return kNoRenderer;
  loadScene(path.c_str());
  FittedRegion region;
  if (!drawLoadedScene(region)) {
    std::fprintf(stderr, "x3dpreview-thumbnail: %s: %s\n", path.c_str(),
                 theScene.loaded() ? "the scene draws nothing" : "cannot read the scene");
    return kNoThumbnail;
  }
  int width = 0, height = 0;
  regionImageSize(region, size, width, height);
  if (const WriteResult saved = saveRegionImage(region, width, height, output); !saved.written) {
    std::fprintf(stderr, "x3dpreview-thumbnail: cannot write %s: %s\n", output.c_str(), saved.reason.c_str());
    return kNoThumbnail;
  }
  return kThumbnailWritten;
}

// Every job gives an image, as in the batch: a scene that draws nothing gives
// a square one with the caption alone. As in the batch, an image that is not
// written is reported on its line and the run ends with status 3.
int runList(const char* listPath, int size) {
  JobListReader reader;
  if (!reader.open(listPath)) {
    reportListNotOpened(listPath, reader.openFailure());
    return 1;
  }
  if (!startRenderer(kRenderSize)) return kNoRenderer;
  reader.presetImageSize(size);
  bool allWritten = true;
  while (!reader.atEnd()) {
    if (!reader.readJobLine()) continue;
    const RenderJob& job = reader.currentJob();
    const int32_t longest = *job.imageSize;
    if (!imageSizeInRange(longest)) continue;
    const long line = reader.lineNumber();
    // Writing over the list would end it half way, or worse.
    if (reader.isListFile(job.imagePath)) {
      reportImageNotWritten(line, job.imagePath, "it is the job list; the job is not run");
      allWritten = false;
      continue;
    }
    WriteResult saved{false, "the job ran out of memory"};
    try {
      loadScene(job.scenePath.c_str());
      FittedRegion region;
      if (!drawLoadedScene(region)) region = {0, 0, theSurface.size, theSurface.size};
      drawFittedLabel(job.label, region, theSurface.size);
      int width = 0, height = 0;
      regionImageSize(region, longest, width, height);
      saved = saveRegionImage(region, width, height, job.imagePath);
    } catch (...) {
      // Costs this job, not the ones after it.
    }
    if (!saved.written) {
      reportImageNotWritten(line, job.imagePath, saved.reason);
      allWritten = false;
    }
  }
  reader.close();
  return allWritten ? 0 : 3;
}

}  // namespace

bool inputPath(const std::string& argument, std::string& path) {
  static const char kScheme[] = "file:";
  if (argument.compare(0, 5, kScheme) != 0) {
    // Another scheme ("http:", "smb:") is not a local file; a plain path is.
    const std::size_t colon = argument.find(':'), slash = argument.find('/');
    if (colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash) &&
        argument.compare(colon, 3, "://") == 0)
      return false;
    path = argument;
    return !path.empty();
  }
  std::string rest = argument.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t end = rest.find('/', 2);
    const std::string host = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    if (!host.empty() && host != "localhost") return false;
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  if (rest.empty() || rest[0] != '/') return false;
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') break;
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? hexDigit(rest[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(rest[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return false;
    path += char(high * 16 + low);
    i += 2;
  }
  return true;
}

int runThumbnail(int argc, char** argv) {
  int size = kDefaultThumbnailSize;
  const char* list = nullptr;
  const char* operands[2] = {};
  int operandCount = 0;
  bool operandsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!operandsOnly && (std::strcmp(argument, "-s") == 0 || std::strcmp(argument, "--size") == 0)) {
      if (!parseSize(i + 1 < argc ? argv[++i] : nullptr, size)) {
        std::fprintf(stderr, "x3dpreview-thumbnail: SIZE must be a whole number from 1 to %d\n", kMaxThumbnailSize);
        return kThumbnailUsage;
      }
    } else if (!operandsOnly && std::strcmp(argument, "--list") == 0 && i + 1 < argc) {
      list = argv[++i];
    } else if (!operandsOnly && std::strcmp(argument, "--") == 0) {
      operandsOnly = true;
    } else if (!operandsOnly && argument[0] == '-' && argument[1] != '\0') {
      std::fputs(kUsage, stderr);
      return kThumbnailUsage;
    } else if (operandCount++ < 2) {
      operands[operandCount - 1] = argument;
    }
  }
  if (list && operandCount == 0) return runList(list, size);
  if (list || operandCount != 2) {
    std::fputs(kUsage, stderr);
    return kThumbnailUsage;
  }
  return runSingle(operands[0], operands[1], size);
}
