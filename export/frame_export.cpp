#include "export/frame_export.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "export/catmull_rom.h"
#include "platform/gl_backend.h"
#include "platform/image_library.h"
#include "render/offscreen.h"

namespace {
// Frames in the surface's own layout. Plain memory rather than the image
// library's bitmaps, so that a frame is captured whether or not the library
// has loaded (a write without it fails with the reason).
unsigned char* canvases[kCanvasCount + 1] = {};  // the last: the surface, which is not ours

// Made on the first capture into it, so that a run uses the second canvas only
// once a second frame is captured while the first is written. The pixels are
// not zeroed: every capture overwrites the whole frame.
unsigned char* canvasFor(int index) {
  if (index == kSurfaceCanvas) return canvases[index] = theSurface.surfaceBits;
  if (!canvases[index]) canvases[index] = new (std::nothrow) unsigned char[kFrameBytes];
  return canvases[index];
}

unsigned DLL_CALLCONV streamRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return unsigned(std::fread(buffer, size, count, static_cast<std::FILE*>(handle)));
}
unsigned DLL_CALLCONV streamWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return unsigned(std::fwrite(buffer, size, count, static_cast<std::FILE*>(handle)));
}
int DLL_CALLCONV streamSeek(fi_handle handle, long offset, int origin) {
  return std::fseek(static_cast<std::FILE*>(handle), offset, origin);
}
long DLL_CALLCONV streamTell(fi_handle handle) { return std::ftell(static_cast<std::FILE*>(handle)); }

// Rows of a FreeImage image of 24 or 32 bits.
PixelRows rowsOf(const platform::ImageFunctions& fi, FIBITMAP* image) {
  PixelRows rows;
  rows.bits = fi.GetBits(image);
  rows.width = int(fi.GetWidth(image));
  rows.height = int(fi.GetHeight(image));
  rows.pitch = fi.GetPitch(image);
  rows.channels = int(fi.GetBPP(image) / 8);
  return rows;
}

PixelRows canvasRows(int canvas) {
  PixelRows rows;
  rows.bits = canvases[canvas];
  rows.width = rows.height = kRenderSize;
  rows.pitch = std::size_t(kRenderSize) * 4;
  rows.channels = 4;
  return rows;
}

// A bitmap over the canvas's memory, for the library's own calls.
FIBITMAP* canvasBitmap(const platform::ImageFunctions& fi, int canvas) {
  return fi.ConvertFromRawBitsEx(FALSE, canvases[canvas], FIT_BITMAP, kRenderSize, kRenderSize, kRenderSize * 4, 32, 0,
                                 0, 0, FALSE);
}

// The 24-bit image that FreeImage_Rescale with Catmull-Rom and then
// FreeImage_ConvertTo24Bits would give, made without the 32-bit step.
FIBITMAP* resampleTo24Bits(const platform::ImageFunctions& fi, int canvas, int32_t imageSize) {
  FIBITMAP* output = fi.Allocate(imageSize, imageSize, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!output) return nullptr;
  if (!resampleCatmullRom(canvasRows(canvas), rowsOf(fi, output), usableCpuCount())) {
    fi.Unload(output);
    return nullptr;
  }
  return output;
}

std::size_t pitch24(int32_t imageSize) { return (std::size_t(imageSize) * 3 + 3) / 4 * 4; }

}  // namespace

bool resampleWithLibrary() {
  static const bool library = [] {
    const char* value = std::getenv("X3DPREVIEW_RESAMPLE");
    return value && std::strcmp(value, "freeimage") == 0;
  }();
  return library;
}

std::size_t writeFrameBytes(int32_t imageSize) {
  if (!imageSizeInRange(imageSize)) return 0;
  const std::size_t edge = std::size_t(imageSize);
  // The PNG encoder's own state and buffers.
  const std::size_t encoder = std::size_t(1) << 20;
  const std::size_t output = pitch24(imageSize) * edge;
  const std::size_t scratch = catmullRomScratchBytes(kRenderSize, kRenderSize, imageSize, imageSize);
  // The library's 32-bit result is held beside its scratch and then beside
  // the 24-bit conversion.
  if (resampleWithLibrary()) return edge * edge * 4 + std::max(scratch, output) + encoder;
  return scratch + output + encoder;
}

void allocateCanvas() { releaseCanvas(); }

bool captureFrame(int canvas) {
  if (!isCanvas(canvas) || !theSurface.surfaceBits || !canvasFor(canvas)) return false;
  if (canvas == kSurfaceCanvas) return true;
  // Surface and canvas share one pixel layout, so the frame moves as one block.
  std::memcpy(canvases[canvas], theSurface.surfaceBits, kFrameBytes);
  return true;
}

bool finishFrameInto(int canvas) {
  if (canvas != kSurfaceCanvas && isCanvas(canvas) && theSurface.surfaceBits && canvasFor(canvas) &&
      platform::finishFrameInto(canvases[canvas]))
    return true;
  platform::finishFrame();
  return captureFrame(canvas);
}

WriteResult writeFrame(int canvas, const std::string& imagePath, int32_t imageSize,
                       const std::function<void()>& canvasRead) {
  // Called on every way out, once the canvas is no longer read.
  struct Release {
    const std::function<void()>& call;
    bool done = false;
    void now() {
      if (!done && call) call();
      done = true;
    }
    ~Release() { now(); }
  } release{canvasRead};
  if (!isCanvas(canvas) || !canvases[canvas]) return {false, "no frame was captured"};
  if (!imageSizeInRange(imageSize)) return {false, "edge length out of range"};
  const platform::ImageFunctions* library = platform::imageLibrary();
  if (!library) return {false, platform::imageLibraryProblem()};
  const platform::ImageFunctions& fi = *library;
  FIBITMAP* output = nullptr;
  if (resampleWithLibrary()) {
    FIBITMAP* frame = canvasBitmap(fi, canvas);
    FIBITMAP* resampled = frame ? fi.Rescale(frame, imageSize, imageSize, FILTER_CATMULLROM) : nullptr;
    if (frame) fi.Unload(frame);
    release.now();
    output = resampled ? fi.ConvertTo24Bits(resampled) : nullptr;
    if (resampled) fi.Unload(resampled);
  } else {
    output = resampleTo24Bits(fi, canvas, imageSize);
    release.now();
  }
  if (!output) return {false, "not enough memory to resample the frame"};
  const WriteResult result = savePng(output, imagePath);
  fi.Unload(output);
  return result;
}

WriteResult savePng(FIBITMAP* image, const std::string& imagePath) {
  const platform::ImageFunctions* library = platform::imageLibrary();
  if (!library) return {false, platform::imageLibraryProblem()};
  return writeFileSafely(imagePath, [library, image](std::FILE* stream, std::string& whyNot) {
    FreeImageIO io{streamRead, streamWrite, streamSeek, streamTell};
    if (library->SaveToHandle(FIF_PNG, image, &io, stream, PNG_DEFAULT)) return true;
    whyNot = "the PNG encoder failed";
    return false;
  });
}

WriteResult exportFrame(const std::string& imagePath, int32_t imageSize) {
  if (!captureFrame(0)) return {false, "no frame was captured"};
  return writeFrame(0, imagePath, imageSize);
}

void releaseCanvas() {
  canvases[kSurfaceCanvas] = nullptr;
  for (int i = 0; i < kCanvasCount; ++i) {
    delete[] canvases[i];
    canvases[i] = nullptr;
  }
}
