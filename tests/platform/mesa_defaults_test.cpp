#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gl_backend.h"

namespace {

const char* const kNames[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "GALLIVM_PERF",
                              "X3DPREVIEW_SHADERS"};

// Sets the four variables (nullptr: unset) and restores them afterwards.
class Environment {
 public:
  explicit Environment(const char* const (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
      const char* was = std::getenv(kNames[i]);
      saved_[i] = was ? was : "";
      had_[i] = was != nullptr;
      if (values[i]) setenv(kNames[i], values[i], 1);
      else unsetenv(kNames[i]);
    }
  }
  ~Environment() {
    for (int i = 0; i < 4; ++i) {
      if (had_[i]) setenv(kNames[i], saved_[i].c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

 private:
  std::string saved_[4];
  bool had_[4] = {};
};

std::string valueOf(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "(unset)";
}

TEST(MesaDefaults, ChosenOnlyWhereTheUserChoseNothing) {
  struct Case {
    const char* before[4];  // cache, older cache name, GALLIVM_PERF, X3DPREVIEW_SHADERS
    const char* cache;
    const char* perf;
  } cases[] = {
      {{nullptr, nullptr, nullptr, nullptr}, "true", "nopt"},
      {{"", "", "", ""}, "true", "nopt"},
      {{"false", nullptr, nullptr, nullptr}, "false", "nopt"},
      {{nullptr, "false", nullptr, nullptr}, "(unset)", "nopt"},
      {{nullptr, nullptr, "no_quad_lod", nullptr}, "true", "no_quad_lod"},
      {{nullptr, nullptr, nullptr, "optimised"}, "true", "(unset)"},
      {{nullptr, nullptr, "", "optimised"}, "true", ""},
      {{nullptr, nullptr, nullptr, "anything else"}, "true", "nopt"},
  };
  for (const Case& c : cases) {
    Environment environment(c.before);
    SCOPED_TRACE(std::string("X3DPREVIEW_SHADERS=") + (c.before[3] ? c.before[3] : "(unset)") +
                 " GALLIVM_PERF=" + (c.before[2] ? c.before[2] : "(unset)"));
    platform::applyMesaDefaults();
    EXPECT_EQ(valueOf("MESA_SHADER_CACHE_DISABLE"), c.cache);
    EXPECT_EQ(valueOf("GALLIVM_PERF"), c.perf);
  }
}

}  // namespace
