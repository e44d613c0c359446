#include "render/offscreen.h"

#include <errno.h>  // program_invocation_short_name

#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/crash_exit.h"
#include "platform/gl.h"
#include "platform/gl_backend.h"
#include "platform/image_library.h"
#include "platform/page_prefault.h"
#include "render/glyph_lists.h"
#include "render/scene_view.h"

OffscreenSurface theSurface;

namespace {
std::string problem;
}

const std::string& offscreenProblem() { return problem; }

namespace {

// A software renderer allocates and zeroes the frame's colour and depth
// buffers, four bytes a pixel each and their rows and columns rounded up to
// whole tiles, as the frame is attached.
std::vector<std::size_t> softwareFrameBuffers(int size) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return {};
  const std::size_t padded = (std::size_t(size) + 63) / 64 * 64;
  const std::size_t buffer = padded * padded * 4 + (std::size_t(1) << 20);
  return {buffer, buffer};
}

}  // namespace

bool initOffscreen(int size, const std::function<void()>& beforeFrame) {
  std::string error;
  const platform::GlBackend backend = platform::chooseGlBackend(error);
  // The surface memory is ours and is never freed: it lives as long as the
  // context that draws into it, which is the whole process.
  const std::size_t bytes = std::size_t(size) * size * 4;
  unsigned char* bits = nullptr;
  if (backend != platform::GlBackend::None) {
    bits = platform::allocatePages(bytes);
    if (!bits) error = "no memory for the frame";
  }
  bool started = false;
  if (bits) {
    // The frame's pages come in while the context starts. That thread calls
    // into the kernel alone, so it does not meet the environment the backend
    // sets for Mesa.
    std::thread prefault = platform::makePagesPresent(bits, bytes);
    const std::string crashLine =
        std::string(program_invocation_short_name) + ": " + kOffscreenFailureLine + platform::glBackendName(backend) +
        ": crashed while starting\n";
    {
      platform::ExitOnCrash guard(crashLine, kOffscreenFailureStatus);
      // While the first frame compiles, the pages of the buffers that the
      // real frame will take come in on another thread.
      std::function<void()> firstFrame;
      if (beforeFrame)
        firstFrame = [size, &beforeFrame] {
          platform::HeapReservation buffers(softwareFrameBuffers(size));
          try {
            beforeFrame();
          } catch (const std::bad_alloc&) {
            // What it would have compiled is compiled on first use.
          }
          buffers.release();
        };
      started = platform::startGlBackend(backend, bits, size, error, firstFrame);
    }
    if (prefault.joinable()) prefault.join();
  }
  if (!started) {
    platform::releasePages(bits, bytes);
    problem = error;
    return false;
  }
  theSurface.surfaceBits = bits;
  theSurface.size = size;
  theSurface.backend = platform::glBackendName(backend);
  const GLubyte* renderer = glGetString(GL_RENDERER);
  theSurface.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
  buildGlyphLists();
  // The image library loads beside the first scene, once the backend has set
  // the environment that Mesa reads. After the glyph face's thread has
  // started: while the loader holds the dynamic linker's lock, no thread starts.
  platform::loadImageLibraryInBackground();
  setupView();
  return true;
}
