#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gl.h"
#include "platform/gl_backends.h"

namespace platform {

namespace {

struct EglFrame {
  unsigned char* bits = nullptr;
  int size = 0;
} frame;

std::string eglErrorText() {
  switch (eglGetError()) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_DEVICE_EXT: return "EGL_BAD_DEVICE_EXT";
    default: break;
  }
  return "EGL error";
}

bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

// X3DPREVIEW_EGL_DEVICE names an EGL device by its index or by its DRM device
// or render node file (/dev/dri/renderD128); the device platform then draws
// on it. Without it the surfaceless platform chooses (Mesa: the first render
// node it may open, else llvmpipe), or the first device where there is none.
EGLDisplay openDisplay(const char* clientExtensions, std::string& error) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay || !hasExtension(clientExtensions, "EGL_EXT_platform_base")) {
    error = "no EGL platform extensions (is an EGL driver installed?)";
    return EGL_NO_DISPLAY;
  }
  const char* wanted = std::getenv("X3DPREVIEW_EGL_DEVICE");
  if ((!wanted || !*wanted) && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) error = "no surfaceless display (" + eglErrorText() + ")";
    return display;
  }
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto queryDeviceString =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (!queryDevices || !queryDeviceString || !hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    error = "neither the surfaceless nor the device platform is there";
    return EGL_NO_DISPLAY;
  }
  EGLint count = 0;
  if (!queryDevices(0, nullptr, &count) || count <= 0) {
    error = "no EGL device";
    return EGL_NO_DISPLAY;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!queryDevices(count, devices.data(), &count)) count = 0;
  devices.resize(static_cast<std::size_t>(count));
  EGLDeviceEXT chosen = EGL_NO_DEVICE_EXT;
  if (!wanted || !*wanted) {
    if (!devices.empty()) chosen = devices[0];
  } else {
    char* end = nullptr;
    const long index = std::strtol(wanted, &end, 10);
    if (*end == '\0') {
      if (index >= 0 && index < long(devices.size())) chosen = devices[std::size_t(index)];
    } else {
      for (EGLDeviceEXT device : devices) {
        const char* extensions = queryDeviceString(device, EGL_EXTENSIONS);
        const char* node = hasExtension(extensions, "EGL_EXT_device_drm_render_node")
                               ? queryDeviceString(device, EGL_DRM_RENDER_NODE_FILE_EXT)
                               : nullptr;
        const char* card =
            hasExtension(extensions, "EGL_EXT_device_drm") ? queryDeviceString(device, EGL_DRM_DEVICE_FILE_EXT) : nullptr;
        if ((node && std::strcmp(node, wanted) == 0) || (card && std::strcmp(card, wanted) == 0)) chosen = device;
      }
    }
    if (chosen == EGL_NO_DEVICE_EXT) {
      error = std::string("X3DPREVIEW_EGL_DEVICE=") + wanted + ": no such EGL device (" +
              std::to_string(devices.size()) + " found)";
      return EGL_NO_DISPLAY;
    }
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, chosen, nullptr);
  if (display == EGL_NO_DISPLAY) error = "no display on the EGL device (" + eglErrorText() + ")";
  return display;
}

EGLContext createContext(EGLDisplay display, std::string& error) {
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
    error = "the display cannot make a context current without a surface";
    return EGL_NO_CONTEXT;
  }
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
      error = "no EGL configuration for desktop OpenGL";
      return EGL_NO_CONTEXT;
    }
  }
  // Fixed-function GL 1.x needs the compatibility profile.
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) error = "no compatibility-profile OpenGL context (" + eglErrorText() + ")";
  return context;
}

GLuint renderbuffers[2] = {};

void sizeRenderbuffers(int size) {
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

bool framebufferComplete(int size, std::string& error) {
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
    char text[96];
    std::snprintf(text, sizeof text, "the %dx%d framebuffer object is incomplete (status 0x%x)", size, size,
                  unsigned(status));
    error = text;
    return false;
  }
  // Made current without a surface, the context has an empty viewport; a
  // window-system frame would have had one of the whole frame.
  glViewport(0, 0, size, size);
  return true;
}

// A framebuffer object stands in for the window the context does not have.
bool makeFramebuffer(int size, std::string& error) {
  glGenRenderbuffers(2, renderbuffers);
  sizeRenderbuffers(size);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
  // Mesa rasterizes window-system frames (OSMesa's too) upside down in memory
  // and framebuffer objects the right way up, so edge pixels fall to different
  // triangles under the fill rule. Flipped like a window, the frame comes out
  // byte for byte as OSMesa draws it; reading back is unchanged.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (hasExtension(extensions, "GL_MESA_framebuffer_flip_y"))
    glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
  return framebufferComplete(size, error);
}

// The first frame's buffers take the frame's size.
bool growFramebuffer(int size, std::string& error) {
  sizeRenderbuffers(size);
  return framebufferComplete(size, error);
}

}  // namespace

bool startEglContext(unsigned char* bits, int size, std::string& error, const std::function<void()>& beforeFrame) {
  // Mesa prints its own warnings on the way to a failure; the caller's one
  // line says what failed.
  const char* logLevel = std::getenv("EGL_LOG_LEVEL");
  if (!logLevel || !*logLevel) setenv("EGL_LOG_LEVEL", "fatal", 1);
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EGLDisplay display = openDisplay(clientExtensions, error);
  EGLint major = 0, minor = 0;
  if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) {
    error = "eglInitialize failed (" + eglErrorText() + ")";
    display = EGL_NO_DISPLAY;
  }
  if (display == EGL_NO_DISPLAY) {
    error = "egl: " + error;
    return false;
  }
  EGLContext context = EGL_NO_CONTEXT;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "desktop OpenGL is not available (" + eglErrorText() + ")";
  } else {
    context = createContext(display, error);
  }
  if (context != EGL_NO_CONTEXT && !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error = "eglMakeCurrent failed (" + eglErrorText() + ")";
    eglDestroyContext(display, context);
    context = EGL_NO_CONTEXT;
  }
  // With EGL_KHR_client_get_all_proc_addresses, core functions come from it too.
  const bool first = bool(beforeFrame);
  bool ready = context != EGL_NO_CONTEXT && loadGlFunctions(&eglGetProcAddress, error) &&
               makeFramebuffer(first ? kFirstFrameSize : size, error);
  if (ready && first) {
    beforeFrame();
    ready = growFramebuffer(size, error);
  }
  if (!ready) {
    if (context != EGL_NO_CONTEXT) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
    eglTerminate(display);
    error = "egl: " + error;
    return false;
  }
  frame.bits = bits;
  frame.size = size;
  return true;
}

// The read-back is the wait for the frame: it returns once the drawing is done.
void finishEglFrame() { finishEglFrameInto(frame.bits); }

bool finishEglFrameInto(unsigned char* into) {
  glReadPixels(0, 0, frame.size, frame.size, GL_BGRA, GL_UNSIGNED_BYTE, into);
  return true;
}

}  // namespace platform
