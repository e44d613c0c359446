#include "render/offscreen.h"

#include <errno.h>  // program_invocation_short_name

#include <new>
#include <thread>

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

bool initOffscreen(int size) {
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
      started = platform::startGlBackend(backend, bits, size, error);
    }
    if (prefault.joinable()) prefault.join();
  }
  if (!started) {
    platform::releasePages(bits, bytes);
    problem = error;
    return false;
  }
  // The image library loads beside the glyph lists and the first scene, once
  // the backend has set the environment that Mesa reads.
  platform::loadImageLibraryInBackground();
  theSurface.surfaceBits = bits;
  theSurface.size = size;
  theSurface.backend = platform::glBackendName(backend);
  const GLubyte* renderer = glGetString(GL_RENDERER);
  theSurface.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
  buildGlyphLists();
  setupView();
  return true;
}
