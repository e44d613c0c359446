#pragma once
// Writes captured frames on a small pool of threads, so that the next jobs
// read and draw their scenes while earlier frames are resampled and saved,
// and several large images are encoded at once.
//
// What keeps the output the same as one job after the other:
// - a write to an image path waits for any earlier write to the same path;
// - a write stays on record until a scene load begins after it has ended,
//   so a scene loaded meanwhile can be checked against every image that was
//   being written while it loaded (finishWritesReadBy);
// - outcomes are handed over in the order the writes were started;
// - the memory of the writes in hand is bounded, and a load waits for large
//   writes, so that two jobs' memory does not add up.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/frame_export.h"
#include "export/safe_file.h"

// The memory that the writes in hand may hold at once: one write of the
// largest edge length fits, and is then the only one. A write that alone
// exceeds it still runs, alone.
constexpr std::size_t kWriteMemoryBudget = std::size_t(1280) << 20;
// The memory that writes may still hold while a scene loads: a job's load
// and drawing may take up to about 2 GB of their own, and the run stays
// under 2.2 GB.
constexpr std::size_t kWriteMemoryBesideLoad = std::size_t(128) << 20;
// Writer threads at most (fewer on fewer CPUs).
constexpr int kMaxWriterThreads = 4;

class BackgroundWriter {
 public:
  // Starts no thread yet; without one (none could be started) a write runs
  // in start().
  BackgroundWriter();
  // Finishes every write in hand.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // A canvas that no write is reading, waiting for one if need be.
  int freeCanvas();
  // Starts writing canvas `canvas` (see writeFrame), which must have come from
  // freeCanvas() and must not be captured into again before freeCanvas()
  // hands it out again; or kSurfaceCanvas, after which nothing is drawn. Waits first for an earlier write to the same image
  // and until the write fits in the memory budget. `line` travels with the
  // write to its outcome.
  void start(int canvas, const std::string& imagePath, int32_t imageSize, long line);
  // Call before each scene load: waits until the writes in hand hold no more
  // than kWriteMemoryBesideLoad; the writes ended by then are whole for the
  // load.
  void prepareForLoad();
  // Waits for every write that was in hand when the last load began and
  // whose image `readsImage` accepts; returns whether there was one.
  bool finishWritesReadBy(const std::function<bool(const std::string&)>& readsImage);

  struct Finished {
    long line = 0;
    std::string imagePath;
    WriteResult result;
  };
  // The outcomes of the writes that have ended and not been handed over, in
  // the order they were started, up to the first write still in hand.
  std::vector<Finished> takeFinished();
  // Waits for every write and hands over the outcomes not yet handed over.
  std::vector<Finished> wait();
  // Memory the writes in hand hold, by their estimates.
  std::size_t bytesInHand();
  // The images of the writes that have not ended: a file read now may change.
  std::vector<std::string> imagesInHand();

 private:
  struct Write {
    int canvas = 0;
    int32_t imageSize = 0;
    long line = 0;
    std::string imagePath;
    std::string sameFile;  // the path made absolute and normal, to tell two names of one file
    std::size_t bytes = 0;
    bool canvasHeld = false;  // the canvas is this write's until it has been read
    bool taken = false, ended = false;
    bool wholeForLoad = false;  // ended before the last load began
    bool handedOver = false;
    WriteResult result;
  };
  std::vector<Finished> handOver();  // with the lock held
  void run();
  void execute(Write& write);
  bool conflicts(const std::string& sameFile);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Write> writes_;  // in the order started; each stays until forgotten
  bool canvasBusy_[kCanvasCount + 1] = {};  // the last: the surface, never handed out
  std::size_t bytesInHand_ = 0;
  bool stopping_ = false;
  const int maxThreads_;
  long idleThreads_ = 0;
  std::vector<std::thread> threads_;  // started and joined by the caller's thread alone
};
