// Ahead of osmesa.h, which includes GL/gl.h.
#include "platform/gl.h"

#include <GL/osmesa.h>

#include "platform/gl_backends.h"

namespace platform {

namespace {

// OSMesa's default row order is bottom row first, which is the frame layout.
bool drawInto(OSMesaContext context, unsigned char* bits, int size) {
  return OSMesaMakeCurrent(context, bits, GL_UNSIGNED_BYTE, size, size);
}

struct OSMesaFrame {
  OSMesaContext context = nullptr;
  unsigned char* bits = nullptr;
  int size = 0;
} frame;

}  // namespace

bool startOSMesaContext(unsigned char* bits, int size, std::string& error, const std::function<void()>& beforeFrame) {
  // 24 depth bits; no stencil or accumulation buffer is used.
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  if (!context) {
    error = "osmesa: OSMesaCreateContextExt failed";
    return false;
  }
  // Mesa keeps the buffers of the last frame made current, so the first frame
  // lives as long as the context.
  static unsigned char firstFrame[kFirstFrameSize * kFirstFrameSize * 4];
  const bool first = bool(beforeFrame);
  if (!(first ? drawInto(context, firstFrame, kFirstFrameSize) : drawInto(context, bits, size))) {
    OSMesaDestroyContext(context);
    error = "osmesa: OSMesaMakeCurrent failed";
    return false;
  }
  if (!loadGlFunctions(&OSMesaGetProcAddress, error)) {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(context);
    error = "osmesa: " + error;
    return false;
  }
  if (first) {
    beforeFrame();
    if (!drawInto(context, bits, size)) {
      OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
      OSMesaDestroyContext(context);
      error = "osmesa: OSMesaMakeCurrent failed for the frame";
      return false;
    }
    // The first make-current set these to the first frame; later ones keep them.
    glViewport(0, 0, size, size);
    glScissor(0, 0, size, size);
  }
  frame = {context, bits, size};
  return true;
}

// OSMesa draws into the frame's own memory; a flush makes the frame whole there.
void finishOSMesaFrame() { glFlush(); }

// A make-current of the same context with memory of the same size and format
// keeps Mesa's colour and depth buffers and changes only where a flush copies
// the frame to.
bool finishOSMesaFrameInto(unsigned char* into) {
  if (!frame.context || !drawInto(frame.context, into, frame.size)) return false;
  glFlush();
  drawInto(frame.context, frame.bits, frame.size);
  return true;
}

}  // namespace platform
