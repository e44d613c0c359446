#include "x3dtk/scene/geo_system.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/geo_library.h"
#include "x3dtk/scene/diagnostics.h"

namespace X3DTK {
namespace {

struct NamedEllipsoid {
  std::string_view code;
  Ellipsoid ellipsoid;
};

// X3D's table of ellipsoids, by their two-letter codes.
constexpr NamedEllipsoid kEllipsoids[] = {
    {"AA", {6377563.396, 299.3249646}},    // Airy 1830
    {"AM", {6377340.189, 299.3249646}},    // Modified Airy
    {"AN", {6378160.0, 298.25}},           // Australian National
    {"BN", {6377483.865, 299.1528128}},    // Bessel 1841 (Namibia)
    {"BR", {6377397.155, 299.1528128}},    // Bessel 1841 (Ethiopia, Indonesia, Japan, Korea)
    {"CC", {6378206.4, 294.9786982}},      // Clarke 1866
    {"CD", {6378249.145, 293.465}},        // Clarke 1880
    {"EA", {6377276.345, 300.8017}},       // Everest (India 1830)
    {"EB", {6377298.556, 300.8017}},       // Everest (Sabah and Sarawak)
    {"EC", {6377301.243, 300.8017}},       // Everest (India 1956)
    {"ED", {6377295.664, 300.8017}},       // Everest (W. Malaysia 1969)
    {"EE", {6377304.063, 300.8017}},       // Everest (W. Malaysia and Singapore 1948)
    {"EF", {6377309.613, 300.8017}},       // Everest (Pakistan)
    {"FA", {6378155.0, 298.3}},            // Modified Fischer 1960
    {"HE", {6378200.0, 298.3}},            // Helmert 1906
    {"HO", {6378270.0, 297.0}},            // Hough 1960
    {"ID", {6378160.0, 298.247}},          // Indonesian 1974
    {"IN", {6378388.0, 297.0}},            // International 1924
    {"KA", {6378245.0, 298.3}},            // Krassovsky 1940
    {"RF", {6378137.0, 298.257222101}},    // GRS 80
    {"SA", {6378160.0, 298.25}},           // South American 1969
    {"WD", {6378135.0, 298.26}},           // WGS 72
    {"WE", {6378137.0, 298.257223563}},    // WGS 84
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180.0;

// PROJ objects are made once per thread and kept: a scene may hold thousands
// of geospatial nodes in one system. PROJ's own messages are silenced, as
// the program prints nothing unless asked. Without the library there is no
// context, and every conversion through it fails.
class ProjCache {
 public:
  ProjCache() : proj_(platform::geoLibrary()), context_(proj_ ? proj_->context_create() : nullptr) {
    if (!proj_) reportProblem(platform::geoLibraryProblem());
    if (context_) {
      proj_->log_level(context_, PJ_LOG_NONE);
      proj_->context_set_enable_network(context_, 0);
    }
  }
  ~ProjCache() {
    for (auto& entry : operations_)
      if (entry.second) proj_->destroy(entry.second);
    if (context_) proj_->context_destroy(context_);
  }
  ProjCache(const ProjCache&) = delete;
  ProjCache& operator=(const ProjCache&) = delete;

  PJ* operation(const std::string& definition) {
    if (!context_) return nullptr;
    auto [entry, added] = operations_.try_emplace(definition, nullptr);
    if (added) entry->second = proj_->create(context_, definition.c_str());
    return entry->second;
  }

 private:
  const platform::GeoFunctions* proj_;
  PJ_CONTEXT* context_;
  std::unordered_map<std::string, PJ*> operations_;
};

PJ* operation(const std::string& definition) {
  thread_local ProjCache cache;
  return cache.operation(definition);
}

std::string ellipsoidParameters(const Ellipsoid& e) {
  char text[96];
  std::snprintf(text, sizeof text, " +a=%.17g +rf=%.17g", e.semiMajorAxis, e.inverseFlattening);
  return text;
}

std::string utmParameters(const GeoSystem& s) {
  return "+proj=utm +zone=" + std::to_string(s.zone) + (s.south ? " +south" : "") + ellipsoidParameters(s.ellipsoid);
}

bool finite(double v) { return std::isfinite(v) && v != HUGE_VAL && v != -HUGE_VAL; }

// Runs the operation on every triple in place; false when PROJ has none or a point fails.
bool transformAll(PJ* op, PJ_DIRECTION direction, std::vector<double>& triples) {
  if (!op) return false;
  const std::size_t count = triples.size() / 3;
  if (count == 0) return true;
  constexpr std::size_t kStride = 3 * sizeof(double);
  const platform::GeoFunctions& proj = *platform::geoLibrary();  // there is an operation
  proj.errno_reset(op);
  proj.trans_generic(op, direction, &triples[0], kStride, count, &triples[1], kStride, count, &triples[2], kStride,
                     count, nullptr, 0, 0);
  for (double v : triples)
    if (!finite(v)) return false;
  return true;
}

// Geodetic longitude and latitude in radians, with height, per triple, in place.
bool toGeodeticRadians(const GeoSystem& s, std::vector<double>& triples) {
  switch (s.frame) {
    case GeoSystem::Frame::Geodetic:
      for (std::size_t i = 0; i + 2 < triples.size(); i += 3) {
        const double latitude = s.swapped ? triples[i + 1] : triples[i];
        const double longitude = s.swapped ? triples[i] : triples[i + 1];
        if (!finite(latitude) || std::fabs(latitude) > 90.0) return false;
        triples[i] = longitude * kRadians;
        triples[i + 1] = latitude * kRadians;
      }
      return true;
    case GeoSystem::Frame::Utm:
      if (!s.swapped)  // northing first by default; PROJ takes easting first
        for (std::size_t i = 0; i + 2 < triples.size(); i += 3) std::swap(triples[i], triples[i + 1]);
      return transformAll(operation(utmParameters(s)), PJ_INV, triples);
    case GeoSystem::Frame::Geocentric:
      return transformAll(operation("+proj=cart" + ellipsoidParameters(s.ellipsoid)), PJ_INV, triples);
  }
  return false;
}

}  // namespace

bool ellipsoidByCode(std::string_view code, Ellipsoid& out) {
  for (const NamedEllipsoid& e : kEllipsoids)
    if (e.code == code) {
      out = e.ellipsoid;
      return true;
    }
  return false;
}

bool parseGeoSystem(const std::vector<std::string>& strings, GeoSystem& out, std::string& problem) {
  out = GeoSystem();
  problem.clear();
  auto note = [&](const std::string& what) { problem += (problem.empty() ? "" : "; ") + what; };
  if (strings.empty()) return true;
  const std::string& frame = strings[0];
  if (frame == "GD" || frame == "GDC") {
    out.frame = GeoSystem::Frame::Geodetic;
  } else if (frame == "UTM") {
    out.frame = GeoSystem::Frame::Utm;
  } else if (frame == "GC" || frame == "GCC") {
    out.frame = GeoSystem::Frame::Geocentric;
  } else {
    note("unknown spatial reference frame \"" + frame + "\", read as GD");
  }
  for (std::size_t i = 1; i < strings.size(); ++i) {
    const std::string& s = strings[i];
    Ellipsoid e;
    if (ellipsoidByCode(s, e)) {
      out.ellipsoid = e;
    } else if (s == "WGS84") {  // the datum of the default ellipsoid
      out.ellipsoid = kWgs84;
    } else if (out.frame == GeoSystem::Frame::Utm && s.size() >= 2 && (s[0] == 'Z' || s[0] == 'z')) {
      char* end = nullptr;
      const long zone = std::strtol(s.c_str() + 1, &end, 10);
      if (*end == '\0' && zone >= 1 && zone <= 60) out.zone = int(zone);
    } else if (out.frame == GeoSystem::Frame::Utm && s == "S") {
      out.south = true;
    } else if ((out.frame == GeoSystem::Frame::Geodetic && s == "longitude_first") ||
               (out.frame == GeoSystem::Frame::Utm && s == "easting_first")) {
      out.swapped = true;
    } else if (s != "latitude_first" && s != "northing_first" && !s.empty()) {
      note("\"" + s + "\" not understood");
    }
  }
  if (out.frame == GeoSystem::Frame::Utm && out.zone == 0) {
    note("UTM without a zone Z1 to Z60");
    return false;
  }
  return true;
}

bool toGeocentric(const GeoSystem& system, std::vector<double>& triples) {
  triples.resize(triples.size() / 3 * 3);
  if (system.frame == GeoSystem::Frame::Geocentric) {
    for (double v : triples)
      if (!finite(v)) return false;
    return true;
  }
  if (!toGeodeticRadians(system, triples)) return false;
  return transformAll(operation("+proj=cart" + ellipsoidParameters(system.ellipsoid)), PJ_FWD, triples);
}

bool tangentFrame(const GeoSystem& system, const DVec3& coords, TangentFrame& out) {
  std::vector<double> geodetic(coords.begin(), coords.end());
  std::vector<double> geocentric = geodetic;
  if (!toGeodeticRadians(system, geodetic) || !toGeocentric(system, geocentric)) return false;
  const double longitude = geodetic[0], latitude = geodetic[1];
  const double cosLat = std::cos(latitude), sinLat = std::sin(latitude);
  const double cosLon = std::cos(longitude), sinLon = std::sin(longitude);
  out.origin = {geocentric[0], geocentric[1], geocentric[2]};
  out.east = {-sinLon, cosLon, 0};
  out.up = {cosLat * cosLon, cosLat * sinLon, sinLat};
  out.south = {sinLat * cosLon, sinLat * sinLon, -cosLat};  // east x up
  return true;
}

}  // namespace X3DTK
