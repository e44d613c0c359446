#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

void* openSharedLibrary(const char* soname, std::string& problem) {
  // Every symbol is bound now, on the thread that loads, rather than on its
  // first call.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    problem = why ? why : std::string(soname) + " cannot be opened";
  }
  return library;
}

void* sharedLibrarySymbol(void* library, const char* soname, const char* name, std::string& problem) {
  void* symbol = dlsym(library, name);
  if (!symbol) problem = std::string(soname) + " has no " + name;
  return symbol;
}

}  // namespace platform
