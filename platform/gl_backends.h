#pragma once
// What the backends share with gl_backend.cpp. Each backend's functions exist
// only in a build that found its library.

#include <functional>
#include <string>

namespace platform {

using GlProc = void (*)();
using GlLookup = GlProc (*)(const char* name);

// Fills the gl* table through the backend's lookup; false with `error` naming
// the first function it lacks.
bool loadGlFunctions(GlLookup lookup, std::string& error);

// Edge of the frame that a backend draws into before the real one, when asked.
constexpr int kFirstFrameSize = 16;

bool startOSMesaContext(unsigned char* bits, int size, std::string& error, const std::function<void()>& beforeFrame);
void finishOSMesaFrame();
bool finishOSMesaFrameInto(unsigned char* into);

bool startEglContext(unsigned char* bits, int size, std::string& error, const std::function<void()>& beforeFrame);
void finishEglFrame();
bool finishEglFrameInto(unsigned char* into);

}  // namespace platform
