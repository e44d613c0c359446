#include "platform/gl_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/gl.h"
#include "platform/gl_backends.h"

namespace platform {

GlFunctions gl;

namespace {
GlBackend started = GlBackend::None;

bool given(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}
}  // namespace

// Mesa keeps compiled shaders in a cache on disk, under $XDG_CACHE_HOME or the
// home folder that the password database gives: the program writes nothing
// but its images, so the cache is off unless the user has set either variable
// to a value.
//
// llvmpipe compiles every drawing state's shaders on first use, in every
// process; LLVM's optimisation passes take a third to a half of that and buy
// only faster shaders, which pay off on long runs of one heavy state.
// Without them a one-job process starts about 50 ms sooner and a list of
// varied scenes runs a quarter faster. No pixel changes: a test draws lit,
// blended, textured, line, point and text states both ways.
//
// Mesa reads both when the context is made.
void applyMesaDefaults() {
  if (!given("MESA_SHADER_CACHE_DISABLE") && !given("MESA_GLSL_CACHE_DISABLE")) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);  // its older name
  }
  const char* shaders = std::getenv("X3DPREVIEW_SHADERS");
  const bool optimised = shaders && std::strcmp(shaders, "optimised") == 0;
  if (!optimised && !given("GALLIVM_PERF")) setenv("GALLIVM_PERF", "nopt", 1);
}

const char* glBackendName(GlBackend backend) {
  switch (backend) {
    case GlBackend::OSMesa: return "osmesa";
    case GlBackend::Egl: return "egl";
    case GlBackend::None: break;
  }
  return "none";
}

bool glBackendBuilt(GlBackend backend) {
  switch (backend) {
#ifdef X3DPREVIEW_WITH_OSMESA
    case GlBackend::OSMesa: return true;
#endif
#ifdef X3DPREVIEW_WITH_EGL
    case GlBackend::Egl: return true;
#endif
    default: return false;
  }
}

GlBackend chooseGlBackend(std::string& error) {
  const char* value = std::getenv("X3DPREVIEW_GL");
  if (!value || !*value) return glBackendBuilt(GlBackend::OSMesa) ? GlBackend::OSMesa : GlBackend::Egl;
  for (GlBackend backend : {GlBackend::OSMesa, GlBackend::Egl}) {
    if (std::strcmp(value, glBackendName(backend)) != 0) continue;
    if (glBackendBuilt(backend)) return backend;
    error = std::string("X3DPREVIEW_GL=") + value + ": this build has no " + value + " backend";
    return GlBackend::None;
  }
  error = std::string("X3DPREVIEW_GL=") + value + ": not a backend (osmesa or egl)";
  return GlBackend::None;
}

bool loadGlFunctions(GlLookup lookup, std::string& error) {
#define X3DPREVIEW_GL_LOAD(name)                                                   \
  gl.name = reinterpret_cast<decltype(gl.name)>(lookup("gl" #name));               \
  if (!gl.name) {                                                                  \
    error = "the GL implementation has no gl" #name;                               \
    return false;                                                                  \
  }
  X3DPREVIEW_GL_FUNCTIONS(X3DPREVIEW_GL_LOAD)
#undef X3DPREVIEW_GL_LOAD
  return true;
}

bool startGlBackend(GlBackend backend, unsigned char* bits, int size, std::string& error,
                    const std::function<void()>& beforeFrame) {
  if (started != GlBackend::None) {
    error = "a GL backend has already started";
    return false;
  }
  applyMesaDefaults();
  bool ok = false;
  switch (backend) {
#ifdef X3DPREVIEW_WITH_OSMESA
    case GlBackend::OSMesa: ok = startOSMesaContext(bits, size, error, beforeFrame); break;
#endif
#ifdef X3DPREVIEW_WITH_EGL
    case GlBackend::Egl: ok = startEglContext(bits, size, error, beforeFrame); break;
#endif
    default: error = std::string("no ") + glBackendName(backend) + " backend in this build"; break;
  }
  if (!ok) {
    gl = GlFunctions{};  // nothing may call into a half-made context
    return false;
  }
  started = backend;
  return true;
}

void finishFrame() {
  switch (started) {
#ifdef X3DPREVIEW_WITH_OSMESA
    case GlBackend::OSMesa: finishOSMesaFrame(); break;
#endif
#ifdef X3DPREVIEW_WITH_EGL
    case GlBackend::Egl: finishEglFrame(); break;
#endif
    default: break;
  }
}

bool finishFrameInto(unsigned char* into) {
  switch (started) {
#ifdef X3DPREVIEW_WITH_OSMESA
    case GlBackend::OSMesa: return finishOSMesaFrameInto(into);
#endif
#ifdef X3DPREVIEW_WITH_EGL
    case GlBackend::Egl: return finishEglFrameInto(into);
#endif
    default: return false;
  }
}

GlBackend currentGlBackend() { return started; }

}  // namespace platform
