#pragma once
// PROJ, loaded on the first geospatial conversion rather than linked: it and
// its dependencies (network, TLS, SQLite, TIFF...) cost every process start,
// and few scenes are geospatial. The entry points the program calls are in
// one table, filled by dlopen and dlsym.

#include <proj.h>

#include <string>

// The functions the program calls, without their proj_ prefix.
#define X3DPREVIEW_GEO_FUNCTIONS(X) \
  X(context_create)                 \
  X(context_destroy)                \
  X(context_set_enable_network)     \
  X(create)                         \
  X(destroy)                        \
  X(errno_reset)                    \
  X(log_level)                      \
  X(trans_generic)

namespace platform {

struct GeoFunctions {
#define X3DPREVIEW_GEO_FIELD(name) decltype(&::proj_##name) name = nullptr;
  X3DPREVIEW_GEO_FUNCTIONS(X3DPREVIEW_GEO_FIELD)
#undef X3DPREVIEW_GEO_FIELD
};

// The library's functions, loaded on the first call; safe on any thread.
// Null when the library or one of its functions is missing; geoLibraryProblem()
// then says which in one line. The library stays loaded until the process ends.
const GeoFunctions* geoLibrary();
const std::string& geoLibraryProblem();

}  // namespace platform
