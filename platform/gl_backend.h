#pragma once
// The GL implementation the program draws with: OSMesa, which draws straight
// into memory of ours, or EGL without a display, which draws into a
// framebuffer object that is read back into that memory. The build has those
// whose libraries it found; X3DPREVIEW_GL=osmesa|egl picks one at run time,
// OSMesa by default where it was built.

#include <functional>
#include <string>

namespace platform {

enum class GlBackend { None, OSMesa, Egl };

const char* glBackendName(GlBackend backend);  // "osmesa", "egl" or "none"
bool glBackendBuilt(GlBackend backend);

// The backend X3DPREVIEW_GL names, or the default when it is unset or empty.
// None, with a one-line `error`, when the value names no backend of this build.
GlBackend chooseGlBackend(std::string& error);

// The Mesa settings that the program picks where the user has set none,
// applied by startGlBackend before Mesa reads them: no on-disk shader cache
// (MESA_SHADER_CACHE_DISABLE and MESA_GLSL_CACHE_DISABLE), and llvmpipe's
// shaders compiled without LLVM's optimisation passes (GALLIVM_PERF=nopt)
// unless X3DPREVIEW_SHADERS=optimised.
void applyMesaDefaults();

// Makes a context with a 24-bit depth buffer for size x size frames current on
// the calling thread and fills the gl* table (platform/gl.h). Finished frames
// land in `bits`: 4 bytes per pixel (blue, green, red, alpha), bottom row
// first, rows of 4 * size bytes. False with a one-line `error` on failure.
// Once per process.
//
// With `beforeFrame`, the context draws into a small frame of the same
// formats first, where `beforeFrame` runs, and the size x size frame takes its
// place afterwards, with a viewport and scissor box of the whole frame. The
// programs the GL compiles there for its drawing states serve the frame too.
bool startGlBackend(GlBackend backend, unsigned char* bits, int size, std::string& error,
                    const std::function<void()>& beforeFrame = {});

// Ends the frame drawn so far: when it returns, the whole frame is in `bits`.
void finishFrame();
// Ends it with the whole frame read into `into` instead, memory of the same
// size and layout; `bits` keeps what it held, and later frames land in `bits`
// again. False, with nothing done, where the backend cannot.
bool finishFrameInto(unsigned char* into);

// The backend started in this process; None before one has started.
GlBackend currentGlBackend();

}  // namespace platform
