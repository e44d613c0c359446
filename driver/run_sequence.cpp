#include "driver/run_sequence.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/job_list.h"
#include "driver/progress_line.h"
#include "driver/run_messages.h"
#include "driver/verbose_report.h"
#include "export/background_writer.h"
#include "export/frame_export.h"
#include "export/safe_file.h"
#include "platform/allocator_policy.h"
#include "platform/image_library.h"
#include "render/label_overlay.h"
#include "render/offscreen.h"
#include "render/kept_scene.h"
#include "render/scene_loader.h"
#include "render/scene_view.h"

namespace {

// Jobs a run of the list will start, for the progress line; -1 when the list
// cannot be read twice (a pipe, a terminal).
long countJobs(const char* listPath, const JobListReader& list) {
  if (!list.isRegularFile()) return -1;
  JobListReader counter;
  if (!counter.open(listPath)) return -1;
  long jobs = 0;
  while (!counter.atEnd())
    if (counter.readJobLine() && imageSizeInRange(*counter.currentJob().imageSize)) ++jobs;
  return jobs;
}

struct RunOutcome {
  bool allWritten = true;
};

void noteFailure(long line, const std::string& imagePath, const std::string& why, ProgressLine& progress,
                 RunOutcome& outcome) {
  progress.clear();
  reportImageNotWritten(line, imagePath, why);
  outcome.allWritten = false;
}

void noteWrites(const std::vector<BackgroundWriter::Finished>& writes, ProgressLine& progress, RunOutcome& outcome) {
  for (const BackgroundWriter::Finished& write : writes)
    if (!write.result.written) noteFailure(write.line, write.imagePath, write.result.reason, progress, outcome);
}

// A failure of the job in hand, reported after those of the writes before it,
// so that the lines keep their order.
void noteJobFailure(BackgroundWriter& writer, long line, const std::string& imagePath, const std::string& why,
                    ProgressLine& progress, RunOutcome& outcome) {
  noteWrites(writer.wait(), progress, outcome);
  noteFailure(line, imagePath, why, progress, outcome);
}

struct ListedJob {
  RenderJob job;
  long line = 0;
};

// The next line's job that is to run, reporting the lines passed over.
std::optional<ListedJob> readJob(JobListReader& reader) {
  while (!reader.atEnd()) {
    const long before = reader.lineNumber();
    if (!reader.readJobLine()) {
      if (reader.lineNumber() != before) reportSkippedLine(reader.lineNumber(), "no scene, no edge length or too long");
      continue;
    }
    // No image could be written: the scene is not even read.
    if (!imageSizeInRange(*reader.currentJob().imageSize)) {
      reportSkippedLine(reader.lineNumber(), "edge length out of range");
      continue;
    }
    return ListedJob{reader.currentJob(), reader.lineNumber()};
  }
  return std::nullopt;
}

// Makes theScene the job's scene as a load made now would: the kept scene,
// else the scene read ahead when it still stands for such a load, else a load.
void placeScene(const std::string& scenePath, std::optional<SceneLoader::Result> ahead, BackgroundWriter& writer,
                ProgressLine& progress, RunOutcome& outcome) {
  if (keptSceneStillHolds(scenePath.c_str())) return;
  if (ahead && ahead->scene.path == scenePath && !ahead->measuredMissingGlyphs) {
    // It met an image that was still being written: read once that is whole.
    if (ahead->readImageBeingWritten)
      noteWrites(writer.wait(), progress, outcome);
    else if (installSceneReadAhead(std::move(ahead->scene)))
      return;
  }
  loadScene(scenePath.c_str());
}

// Large writes end before a scene loads, so that two jobs' memory does not
// add up. A scene that read an image still being written (a texture made by
// an earlier job) reads it again once that image is whole; the writes waited
// for are whole for the next load, so this ends.
void loadSceneAfterPendingWrites(const std::string& scenePath, SceneLoader& loader, BackgroundWriter& writer,
                                 ProgressLine& progress, RunOutcome& outcome) {
  writer.prepareForLoad();
  placeScene(scenePath, loader.take(), writer, progress, outcome);
  while (writer.finishWritesReadBy(sceneReadFile)) {
    forgetKeptScene();
    writer.prepareForLoad();
    loadScene(scenePath.c_str());
  }
}

}  // namespace

int runJobList(const char* listPath) {
  platform::keepFreedMemoryForReuse();
  removeTemporaryFilesOnSignals();
  // An image path that is a FIFO whose reader goes away mid-write fails that
  // write (EPIPE) instead of ending the run.
  std::signal(SIGPIPE, SIG_IGN);
  // The context is made before any other thread starts: its backend sets
  // environment variables that Mesa reads.
  // Every job draws a caption: its program is compiled before the frame exists.
  const auto compileCaption = [] {
    setupView();
    compileLabelDrawing();
  };
  if (!initOffscreen(kRenderSize, compileCaption)) {
    std::fprintf(stderr, "x3dpreview: %s%s\n", kOffscreenFailureLine, offscreenProblem().c_str());
    return kOffscreenFailureStatus;
  }
  X3DTK::SimpleX3DGLScene::rememberContextLimits();
  reportRenderer(theSurface.backend, theSurface.renderer);
  JobListReader reader;
  if (!reader.open(listPath)) {
    reportListNotOpened(listPath, reader.openFailure());
    platform::finishImageLibraryLoad();
    std::exit(1);  // the ordinary exit path: theScene is still destroyed
  }

  allocateCanvas();
  // Each job's frame is written while the next jobs read and draw their
  // scenes, and the scene of the job after this one is read on the loader
  // thread while this job draws. The opt-in diagnostics report each job whole
  // before the next begins, and a list read from a pipe is read no further
  // than the job in hand.
  const bool verbose = verboseEnabled();
  const bool overlap = !verbose;
  BackgroundWriter writer;
  SceneLoader loader(overlap && reader.isRegularFile() && readAheadWanted());
  const bool showProgress = !verbose && isatty(STDERR_FILENO);
  ProgressLine progress(showProgress, showProgress ? countJobs(listPath, reader) : -1);
  RunOutcome outcome;
  std::optional<ListedJob> next = readJob(reader);
  while (next) {
    const ListedJob current = std::move(*next);
    next.reset();
    const RenderJob& job = current.job;
    // Writing over the list would end it half way, or worse.
    if (reader.isListFile(job.imagePath)) {
      noteJobFailure(writer, current.line, job.imagePath, "it is the job list; the job is not run", progress, outcome);
      progress.jobDone();
      next = readJob(reader);
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    beginVerboseJob(current.line);
    // The toolkit and the image library contain their own failures; should
    // one escape all the same, it costs this job and not the ones after it.
    try {
      loadSceneAfterPendingWrites(job.scenePath, loader, writer, progress, outcome);
      if (loader.enabled()) {
        next = readJob(reader);
        // Read while this job draws, beside a light scene and light images
        // only; the images that may change meanwhile are those being written
        // and this job's.
        const bool light = theScene.memoryBytes() <= kMaxSceneBytesBesideReadAhead &&
                           *job.imageSize <= kMaxImageEdgeBesideReadAhead &&
                           writer.bytesInHand() <= kWriteMemoryBesideLoad;
        if (next && light && !reader.isListFile(next->job.imagePath) &&
            !keptSceneStillHolds(next->job.scenePath.c_str())) {
          std::vector<std::string> changing = writer.imagesInHand();
          changing.push_back(job.imagePath);
          loader.start(next->job.scenePath, std::move(changing));
        }
      }
      drawScene();
      drawCaption(job.label);
      noteWrites(writer.takeFinished(), progress, outcome);
      // With the list read ahead, a job with none after it is the last to
      // draw: its frame is written from the surface itself. Any other frame
      // is read back once, straight into the canvas it is written from.
      const bool lastFrame = loader.enabled() && !next;
      const int canvas = lastFrame ? kSurfaceCanvas : writer.freeCanvas();
      if (finishFrameInto(canvas)) {
        writer.start(canvas, job.imagePath, *job.imageSize, current.line);
      } else {
        noteJobFailure(writer, current.line, job.imagePath, "no frame was drawn", progress, outcome);
      }
      if (!overlap) {
        const std::vector<BackgroundWriter::Finished> writes = writer.wait();
        noteWrites(writes, progress, outcome);
        const bool written = !writes.empty() && writes.back().line == current.line && writes.back().result.written;
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        reportJob(current.line, job, theScene.loaded(), written, seconds.count(), theScene.stats());
      }
    } catch (...) {
      noteJobFailure(writer, current.line, job.imagePath, "the job ran out of memory", progress, outcome);
    }
    progress.jobDone();
    if (!next) next = readJob(reader);
  }
  noteWrites(writer.wait(), progress, outcome);
  progress.clear();
  releaseCanvas();
  reader.close();
  return outcome.allWritten ? 0 : 3;
}
