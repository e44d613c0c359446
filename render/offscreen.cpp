#include "render/offscreen.h"

#include <errno.h>  // program_invocation_short_name

#include <new>

#include "platform/crash_exit.h"
#include "platform/gl.h"
#include "platform/gl_backend.h"
#include "platform/image_library.h"
#include "render/glyph_lists.h"
#include "render/scene_view.h"

OffscreenSurface theSurface;

namespace {
std::string problem;
}

const std::string& offscreenProblem() { return problem; }

bool initOffscreen(int size, bool withGlyphLists) {
  std::string error;
  const platform::GlBackend backend = platform::chooseGlBackend(error);
  // The surface memory is ours and is never freed: it lives as long as the
  // context that draws into it, which is the whole process.
  unsigned char* bits = nullptr;
  if (backend != platform::GlBackend::None) {
    bits = new (std::nothrow) unsigned char[std::size_t(size) * size * 4];
    if (!bits) error = "no memory for the frame";
  }
  bool started = false;
  if (bits) {
    const std::string crashLine =
        std::string(program_invocation_short_name) + ": " + kOffscreenFailureLine + platform::glBackendName(backend) +
        ": crashed while starting\n";
    platform::ExitOnCrash guard(crashLine, kOffscreenFailureStatus);
    started = platform::startGlBackend(backend, bits, size, error);
  }
  if (!started) {
    delete[] bits;
    problem = error;
    return false;
  }
  // The image library loads beside the glyph lists and the first scene; no
  // other thread may start before the context.
  platform::loadImageLibraryInBackground();
  theSurface.surfaceBits = bits;
  theSurface.size = size;
  theSurface.backend = platform::glBackendName(backend);
  const GLubyte* renderer = glGetString(GL_RENDERER);
  theSurface.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
  if (withGlyphLists) buildGlyphLists();
  setupView();
  return true;
}
