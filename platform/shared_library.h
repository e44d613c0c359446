#pragma once
// Shared libraries opened by their soname while the program runs, for those
// it loads on first use (image_library.h, geo_library.h) instead of at start.

#include <string>

namespace platform {

// Opens the library for the rest of the process (it is never closed: its
// functions may be in use on any thread until the end). Null, with the
// loader's one-line reason in `problem`, when it cannot be loaded.
void* openSharedLibrary(const char* soname, std::string& problem);

// The library's function `name`; null, with `problem` naming it, when it has none.
void* sharedLibrarySymbol(void* library, const char* soname, const char* name, std::string& problem);

template <typename Function>
bool findSharedLibraryFunction(void* library, const char* soname, const char* name, Function& entry,
                               std::string& problem) {
  entry = reinterpret_cast<Function>(sharedLibrarySymbol(library, soname, name, problem));
  return entry != nullptr;
}

}  // namespace platform
