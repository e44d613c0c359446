#include "export/background_writer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "export/catmull_rom.h"

namespace {

// The image library reports its own failures by its results; anything that
// escapes all the same (an allocation) costs this image only.
WriteResult writeFrameContained(int canvas, const std::string& imagePath, int32_t imageSize,
                                const std::function<void()>& canvasRead) {
  try {
    return writeFrame(canvas, imagePath, imageSize, canvasRead);
  } catch (...) {
    return {false, "out of memory"};
  }
}

// One spelling for the names of one file ("a.png", "./a.png", a path through
// a symbolic link), so that two writes to it are told apart from two files.
std::string sameFileKey(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal().string() : canonical.string();
}

}  // namespace

BackgroundWriter::BackgroundWriter() : maxThreads_(std::clamp(usableCpuCount(), 1, kMaxWriterThreads)) {}

BackgroundWriter::~BackgroundWriter() {
  wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

int BackgroundWriter::freeCanvas() {
  std::unique_lock<std::mutex> lock(mutex_);
  int canvas = -1;
  changed_.wait(lock, [this, &canvas] {
    canvas = int(std::find(canvasBusy_, canvasBusy_ + kCanvasCount, false) - canvasBusy_);
    return canvas < kCanvasCount;
  });
  return canvas;
}

bool BackgroundWriter::conflicts(const std::string& sameFile) {
  for (const Write& write : writes_)
    if (!write.ended && write.sameFile == sameFile) return true;
  return false;
}

void BackgroundWriter::start(int canvas, const std::string& imagePath, int32_t imageSize, long line) {
  if (!isCanvas(canvas)) return;
  // Made before anything is handed over, so that a failed allocation starts nothing.
  Write write;
  write.canvas = canvas;
  write.imageSize = imageSize;
  write.line = line;
  write.imagePath = imagePath;
  write.sameFile = sameFileKey(imagePath);
  write.bytes = writeFrameBytes(imageSize);
  std::list<Write> entry;
  entry.push_back(std::move(write));
  Write& added = entry.back();

  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this, &added] {
    if (conflicts(added.sameFile)) return false;
    const bool alone = std::all_of(writes_.begin(), writes_.end(), [](const Write& w) { return w.ended; });
    return alone || bytesInHand_ + added.bytes <= kWriteMemoryBudget;
  });
  canvasBusy_[canvas] = true;
  added.canvasHeld = true;
  bytesInHand_ += added.bytes;
  writes_.splice(writes_.end(), entry);
  // Threads are started as writes come to need them, up to the pool's size.
  const long untaken = std::count_if(writes_.begin(), writes_.end(), [](const Write& w) { return !w.taken; });
  if (untaken > idleThreads_ && int(threads_.size()) < maxThreads_) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      // No more threads to be had (a process or address-space limit); with
      // none at all, writes run here.
    }
  }
  if (threads_.empty()) {
    added.taken = true;
    lock.unlock();
    execute(added);
    return;
  }
  lock.unlock();
  changed_.notify_all();
}

void BackgroundWriter::execute(Write& write) {
  // Called without the lock, which it takes to hand back. Once handed back,
  // the canvas may at once be captured into for a later write, which this one
  // must then leave alone.
  auto handBackCanvas = [this, &write] {
    if (write.canvasHeld) canvasBusy_[write.canvas] = false;
    write.canvasHeld = false;
  };
  WriteResult result = writeFrameContained(write.canvas, write.imagePath, write.imageSize, [this, &handBackCanvas] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handBackCanvas();
    }
    changed_.notify_all();
  });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handBackCanvas();
    write.result = std::move(result);
    write.ended = true;
    bytesInHand_ -= write.bytes;
  }
  changed_.notify_all();
}

void BackgroundWriter::prepareForLoad() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return bytesInHand_ <= kWriteMemoryBesideLoad; });
  for (Write& write : writes_) write.wholeForLoad = write.ended;
  writes_.remove_if([](const Write& write) { return write.wholeForLoad && write.handedOver; });
}

bool BackgroundWriter::finishWritesReadBy(const std::function<bool(const std::string&)>& readsImage) {
  // Only this thread removes records, so they stay valid while the lock is
  // let go for the test, which looks at files.
  std::vector<Write*> records;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Write& write : writes_)
      if (!write.wholeForLoad) records.push_back(&write);
  }
  bool any = false;
  for (Write* write : records) {
    if (!readsImage(write->imagePath)) continue;
    any = true;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [write] { return write->ended; });
  }
  return any;
}

std::vector<BackgroundWriter::Finished> BackgroundWriter::handOver() {
  std::vector<Finished> finished;
  for (Write& write : writes_) {
    if (!write.ended) break;
    if (write.handedOver) continue;
    write.handedOver = true;
    finished.push_back({write.line, write.imagePath, write.result});
  }
  return finished;
}

std::vector<BackgroundWriter::Finished> BackgroundWriter::takeFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handOver();
}

std::vector<BackgroundWriter::Finished> BackgroundWriter::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] {
    return std::all_of(writes_.begin(), writes_.end(), [](const Write& write) { return write.ended; });
  });
  std::vector<Finished> finished = handOver();
  writes_.clear();
  return finished;
}

std::size_t BackgroundWriter::bytesInHand() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytesInHand_;
}

std::vector<std::string> BackgroundWriter::imagesInHand() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> images;
  for (const Write& write : writes_)
    if (!write.ended) images.push_back(write.imagePath);
  return images;
}

void BackgroundWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Write* next = nullptr;
    ++idleThreads_;
    changed_.wait(lock, [this, &next] {
      for (Write& write : writes_)
        if (!write.taken) {
          next = &write;
          return true;
        }
      return stopping_;
    });
    --idleThreads_;
    if (!next) return;
    next->taken = true;
    lock.unlock();
    execute(*next);
    lock.lock();
  }
}
