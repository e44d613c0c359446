#include "export/background_writer.h"

#include <system_error>

#include "export/frame_export.h"

namespace {

// The image library reports its own failures by its results; anything that
// escapes all the same (an allocation) costs this image only.
bool writeFrameContained(int canvas, const std::string& imagePath, int32_t imageSize) {
  try {
    return writeFrame(canvas, imagePath, imageSize);
  } catch (...) {
    return false;
  }
}

}  // namespace

BackgroundWriter::BackgroundWriter() {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process or address-space limit): writes run in start().
  }
}

BackgroundWriter::~BackgroundWriter() {
  wait();
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::start(int canvas, const std::string& imagePath, int32_t imageSize) {
  wait();
  if (!thread_.joinable()) {
    lastWritten_ = writeFrameContained(canvas, imagePath, imageSize);
    return;
  }
  // Copied before anything is handed over, so that a failed copy starts nothing.
  std::string path = imagePath, pending = imagePath;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    canvas_ = canvas;
    imagePath_.swap(path);
    imageSize_ = imageSize;
    hasWork_ = true;
  }
  pending_ = true;
  pendingImage_.swap(pending);
  changed_.notify_all();
}

bool BackgroundWriter::wait() {
  if (!thread_.joinable()) {
    const bool written = lastWritten_;
    lastWritten_ = false;
    return written;
  }
  if (!pending_) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !hasWork_ && !busy_; });
  pending_ = false;
  pendingImage_.clear();
  return lastWritten_;
}

void BackgroundWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return hasWork_ || stopping_; });
    if (!hasWork_) return;
    hasWork_ = false;
    busy_ = true;
    const int canvas = canvas_;
    const int32_t imageSize = imageSize_;
    std::string imagePath;
    imagePath.swap(imagePath_);
    lock.unlock();
    const bool written = writeFrameContained(canvas, imagePath, imageSize);
    lock.lock();
    lastWritten_ = written;
    busy_ = false;
    changed_.notify_all();
  }
}
