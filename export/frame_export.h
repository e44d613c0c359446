#pragma once
// Frame capture and PNG export.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "export/safe_file.h"

struct FIBITMAP;

// Largest edge length exported. Larger requests write no file: an edge of 70000
// would need about 20 GB for the resampled image and minutes of filtering,
// which one job line must not be able to cost a batch run.
constexpr int32_t kMaxImageSize = 16384;
inline bool imageSizeInRange(int32_t imageSize) { return imageSize > 0 && imageSize <= kMaxImageSize; }

// Canvases that hold captured frames: one being written while the next frame
// is drawn and captured into the other.
constexpr int kCanvasCount = 2;

// The surface itself, for the last frame of a run: nothing is drawn after
// it, so it is written from where it was drawn, without the copy.
constexpr int kSurfaceCanvas = kCanvasCount;
inline bool isCanvas(int canvas) { return canvas >= 0 && canvas <= kSurfaceCanvas; }

// Readies the canvases for the run. Each is made on the first capture into
// it, so a one-job run makes one and touches no memory before its frame.
void allocateCanvas();
// Copies the surface's frame into canvas `canvas` (kSurfaceCanvas copies
// nothing). False when there is no frame or no canvas to copy into.
bool captureFrame(int canvas);
// Finishes the frame drawn so far (platform::finishFrame) into canvas
// `canvas`: read back straight into it where the backend can, else finished
// on the surface and captured. False, with the frame finished on the
// surface, when there is no canvas to take it.
bool finishFrameInto(int canvas);
// Resamples canvas `canvas` to the edge length and saves it as a 24-bit PNG
// through writeFileSafely. Touches neither the surface nor the other canvas,
// so it may run on another thread while the next frame is drawn.
// `canvasRead`, when given, is called once the canvas is no longer needed
// (before the slower save), whatever the outcome.
WriteResult writeFrame(int canvas, const std::string& imagePath, int32_t imageSize,
                       const std::function<void()>& canvasRead = {});
// Memory a write of that edge length holds at its peak beside the canvas.
std::size_t writeFrameBytes(int32_t imageSize);
// X3DPREVIEW_RESAMPLE=freeimage: resample with the image library's own call
// (the same bytes, slower) instead of our filter.
bool resampleWithLibrary();
// Saves the image as PNG with the library's default options through
// writeFileSafely.
WriteResult savePng(FIBITMAP* image, const std::string& imagePath);
// Both in turn, on the first canvas.
WriteResult exportFrame(const std::string& imagePath, int32_t imageSize);
void releaseCanvas();
