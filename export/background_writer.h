#pragma once
// Writes captured frames on a thread of its own, so that the next job reads
// and draws its scene while this one's frame is resampled and saved.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class BackgroundWriter {
 public:
  // Without a thread (none could be started) every write runs in start().
  BackgroundWriter();
  // Finishes the write in hand.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Starts writing canvas `canvas` (see writeFrame) after the write in hand
  // has finished; the canvas must not be captured into until then.
  void start(int canvas, const std::string& imagePath, int32_t imageSize);
  // Waits for the write in hand; returns whether it wrote its file (false when
  // there was none).
  bool wait();
  // Whether a write was started and not yet waited for, and its image file.
  bool pending() const { return pending_; }
  const std::string& pendingImage() const { return pendingImage_; }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool hasWork_ = false, busy_ = false, stopping_ = false, lastWritten_ = false;
  int canvas_ = 0;
  int32_t imageSize_ = 0;
  std::string imagePath_;     // of the write the thread takes or has taken
  bool pending_ = false;      // the caller's view: started and not yet waited for
  std::string pendingImage_;
  std::thread thread_;
};
