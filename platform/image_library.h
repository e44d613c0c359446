#pragma once
// FreeImage, loaded while the program runs rather than linked: with its own
// dependencies (codecs, OpenEXR, raw cameras...) it costs some 10 ms, which a
// load beside the first frame hides. The entry points the program calls are
// in one table, filled by dlopen and dlsym.

#include <FreeImage.h>

#include <string>

// The functions the program calls, without their FreeImage_ prefix.
#define X3DPREVIEW_IMAGE_FUNCTIONS(X) \
  X(Allocate)                         \
  X(CloseMemory)                      \
  X(ConvertFromRawBitsEx)             \
  X(ConvertTo24Bits)                  \
  X(ConvertTo32Bits)                  \
  X(ConvertToStandardType)            \
  X(GetBPP)                           \
  X(GetBits)                          \
  X(GetColorType)                     \
  X(GetHeight)                        \
  X(GetImageType)                     \
  X(GetPitch)                         \
  X(GetScanLine)                      \
  X(GetWidth)                         \
  X(HasPixels)                        \
  X(IsTransparent)                    \
  X(LoadFromMemory)                   \
  X(OpenMemory)                       \
  X(Rescale)                          \
  X(SaveToHandle)                     \
  X(Unload)

namespace platform {

// Called through pointers, the functions take every argument: the header's
// default arguments do not carry over.
struct ImageFunctions {
#define X3DPREVIEW_IMAGE_FIELD(name) decltype(&::FreeImage_##name) name = nullptr;
  X3DPREVIEW_IMAGE_FUNCTIONS(X3DPREVIEW_IMAGE_FIELD)
#undef X3DPREVIEW_IMAGE_FIELD
};

// Starts loading the library on a thread of its own and returns at once, so
// that it is ready by the first image. Call it once the GL context exists (no
// other thread may start before). Without a thread to be had, the first use
// loads it.
void loadImageLibraryInBackground();
// Waits for a load started in the background, if one was. The process must
// not end while the library's initialisers run: its exit would destroy what
// they are filling. Call before returning from main or calling exit.
void finishImageLibraryLoad();

// The library's functions: loaded now when no load has started, waited for
// when one is under way, at once after that. Safe on any thread. Null when
// the library or one of its functions is missing; imageLibraryProblem() then
// says which in one line. The library stays loaded until the process ends.
const ImageFunctions* imageLibrary();
const std::string& imageLibraryProblem();

}  // namespace platform
