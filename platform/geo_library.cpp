#include "platform/geo_library.h"

#include <mutex>

#include "platform/shared_library.h"

namespace platform {
namespace {

struct LoadedLibrary {
  GeoFunctions functions;
  bool ready = false;
  std::string problem;
};

// Never destroyed: PROJ objects that threads keep are destroyed through it as
// the threads end, the last ones while the process exits.
LoadedLibrary& loaded() {
  static LoadedLibrary* const library = new LoadedLibrary;
  return *library;
}

std::once_flag loadOnce;

void load() {
  LoadedLibrary& state = loaded();
  std::string problem;
  void* library = openSharedLibrary(X3DPREVIEW_PROJ_SONAME, problem);
  GeoFunctions& f = state.functions;
  bool found = library != nullptr;
#define X3DPREVIEW_GEO_LOAD(name) \
  found = found && findSharedLibraryFunction(library, X3DPREVIEW_PROJ_SONAME, "proj_" #name, f.name, problem);
  X3DPREVIEW_GEO_FUNCTIONS(X3DPREVIEW_GEO_LOAD)
#undef X3DPREVIEW_GEO_LOAD
  state.ready = found;
  if (!found) state.problem = "the geospatial library cannot be loaded: " + problem;
}

}  // namespace

const GeoFunctions* geoLibrary() {
  std::call_once(loadOnce, load);
  return loaded().ready ? &loaded().functions : nullptr;
}

const std::string& geoLibraryProblem() {
  geoLibrary();
  return loaded().problem;
}

}  // namespace platform
