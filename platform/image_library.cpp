#include "platform/image_library.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/shared_library.h"

namespace platform {
namespace {

struct LoadedLibrary {
  ImageFunctions functions;
  bool ready = false;
  std::string problem;
};

// Never destroyed: a load started in the background may still be running
// while the process exits.
LoadedLibrary& loaded() {
  static LoadedLibrary* const library = new LoadedLibrary;
  return *library;
}

std::once_flag loadOnce;
std::atomic<bool> loadingInBackground{false};

void load() {
  LoadedLibrary& state = loaded();
  std::string problem;
  void* library = openSharedLibrary(X3DPREVIEW_FREEIMAGE_SONAME, problem);
  ImageFunctions& f = state.functions;
  bool found = library != nullptr;
#define X3DPREVIEW_IMAGE_LOAD(name) \
  found = found && findSharedLibraryFunction(library, X3DPREVIEW_FREEIMAGE_SONAME, "FreeImage_" #name, f.name, problem);
  X3DPREVIEW_IMAGE_FUNCTIONS(X3DPREVIEW_IMAGE_LOAD)
#undef X3DPREVIEW_IMAGE_LOAD
  state.ready = found;
  if (!found) state.problem = "the image library cannot be loaded: " + problem;
}

}  // namespace

void loadImageLibraryInBackground() {
  loadingInBackground = true;
  try {
    std::thread([] {
      try {
        imageLibrary();
      } catch (...) {
        // Out of memory: the first use tries again.
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

void finishImageLibraryLoad() {
  if (loadingInBackground) imageLibrary();
}

const ImageFunctions* imageLibrary() {
  std::call_once(loadOnce, load);
  return loaded().ready ? &loaded().functions : nullptr;
}

const std::string& imageLibraryProblem() {
  imageLibrary();
  return loaded().problem;
}

}  // namespace platform
