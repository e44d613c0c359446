#pragma once
// The offscreen drawing surface and its OpenGL rendering context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr int kRenderSize = 2000;  // edge length of the square surface and canvas
constexpr std::size_t kFrameBytes = std::size_t(kRenderSize) * kRenderSize * 4;

// The run's exit status when the surface or the context cannot be made, and
// its one line on standard error, after the program's name (the reason follows).
constexpr int kOffscreenFailureStatus = 2;
constexpr const char* kOffscreenFailureLine = "cannot create the offscreen rendering context: ";

// Frame pixel layout: 4 bytes per pixel in the order blue, green, red, alpha;
// bottom row first; rows of 4 * size bytes with no gap.
struct OffscreenSurface {
  unsigned char* surfaceBits = nullptr;  // stays at one address for the whole run
  const char* backend = "none";          // the GL backend drawing into it ("osmesa", "egl")
  std::string renderer;                  // its GL_RENDERER string
  int size = 0;                          // edge length in pixels
};

extern OffscreenSurface theSurface;

// Creates the surface and the context of the backend that X3DPREVIEW_GL or the
// build chooses, makes it current, starts loading the image library on a
// thread of its own, reserves the glyph lists (each is built when a text first
// needs it) and sets up the fixed view. False when the surface or the context
// cannot be made, with
// offscreenProblem() saying why in one line; then nothing may read
// surfaceBits. A backend that crashes while it starts (OSMesa does, for one,
// when GALLIUM_DRIVER names no driver) ends the process with
// kOffscreenFailureStatus and a line that says so.
//
// With `beforeFrame`, the context runs it on a small first frame before the
// surface is attached (platform::startGlBackend): drawing there in the states
// the jobs will use has the GL compile their programs while the pages of the
// frame's buffers come in beside it. It meets the GL state as the context
// starts and must leave it so.
bool initOffscreen(int size, const std::function<void()>& beforeFrame = {});
const std::string& offscreenProblem();
