#include "export/frame_export.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "export/catmull_rom.h"
#include "render/offscreen.h"

namespace {
FIBITMAP* canvases[kCanvasCount + 1] = {};  // the last one points at the surface
unsigned char* canvasBits[kCanvasCount + 1] = {};  // ours; the bitmaps only point at them

// Made on the first capture into it, so that a run uses the second canvas only
// once a second frame is captured while the first is written. The pixels are
// not zeroed: every capture overwrites the whole frame.
FIBITMAP* canvasFor(int index) {
  if (index == kSurfaceCanvas) {
    if (!canvases[index] && theSurface.surfaceBits)
      canvases[index] = FreeImage_ConvertFromRawBitsEx(FALSE, theSurface.surfaceBits, FIT_BITMAP, kRenderSize,
                                                       kRenderSize, kRenderSize * 4, 32, 0, 0, 0, FALSE);
    return canvases[index];
  }
  if (!canvases[index]) {
    canvasBits[index] = new (std::nothrow) unsigned char[kFrameBytes];
    if (!canvasBits[index]) return nullptr;
    canvases[index] = FreeImage_ConvertFromRawBitsEx(FALSE, canvasBits[index], FIT_BITMAP, kRenderSize, kRenderSize,
                                                     kRenderSize * 4, 32, 0, 0, 0, FALSE);
    if (!canvases[index]) {
      delete[] canvasBits[index];
      canvasBits[index] = nullptr;
    }
  }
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

}  // namespace

namespace {

// Rows of a FreeImage image of 24 or 32 bits.
PixelRows rowsOf(FIBITMAP* image) {
  PixelRows rows;
  rows.bits = FreeImage_GetBits(image);
  rows.width = int(FreeImage_GetWidth(image));
  rows.height = int(FreeImage_GetHeight(image));
  rows.pitch = FreeImage_GetPitch(image);
  rows.channels = int(FreeImage_GetBPP(image) / 8);
  return rows;
}

// The 24-bit image that FreeImage_Rescale with Catmull-Rom and then
// FreeImage_ConvertTo24Bits would give, made without the 32-bit step.
FIBITMAP* resampleTo24Bits(FIBITMAP* canvas, int32_t imageSize) {
  FIBITMAP* output = FreeImage_Allocate(imageSize, imageSize, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!output) return nullptr;
  if (!resampleCatmullRom(rowsOf(canvas), rowsOf(output), usableCpuCount())) {
    FreeImage_Unload(output);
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
  BYTE* bits = FreeImage_GetBits(canvases[canvas]);
  if (!bits) return false;
  // Surface and canvas share one pixel layout, so the frame moves as one block.
  std::memcpy(bits, theSurface.surfaceBits, kFrameBytes);
  return true;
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
  FIBITMAP* output = nullptr;
  if (resampleWithLibrary()) {
    FIBITMAP* resampled = FreeImage_Rescale(canvases[canvas], imageSize, imageSize, FILTER_CATMULLROM);
    release.now();
    output = resampled ? FreeImage_ConvertTo24Bits(resampled) : nullptr;
    if (resampled) FreeImage_Unload(resampled);
  } else {
    output = resampleTo24Bits(canvases[canvas], imageSize);
    release.now();
  }
  if (!output) return {false, "not enough memory to resample the frame"};
  const WriteResult result = savePng(output, imagePath);
  FreeImage_Unload(output);
  return result;
}

WriteResult savePng(FIBITMAP* image, const std::string& imagePath) {
  return writeFileSafely(imagePath, [image](std::FILE* stream, std::string& whyNot) {
    FreeImageIO io{streamRead, streamWrite, streamSeek, streamTell};
    if (FreeImage_SaveToHandle(FIF_PNG, image, &io, stream, PNG_DEFAULT)) return true;
    whyNot = "the PNG encoder failed";
    return false;
  });
}

WriteResult exportFrame(const std::string& imagePath, int32_t imageSize) {
  if (!captureFrame(0)) return {false, "no frame was captured"};
  return writeFrame(0, imagePath, imageSize);
}

void releaseCanvas() {
  for (int i = 0; i <= kSurfaceCanvas; ++i) {
    if (canvases[i]) FreeImage_Unload(canvases[i]);
    canvases[i] = nullptr;
    delete[] canvasBits[i];
    canvasBits[i] = nullptr;
  }
}
