#pragma once
// The build and an earlier program on the same jobs, their runs taken in turn
// so that other work on the machine falls on both alike: the figures that
// compare a change with what came before it.

#include <string>
#include <vector>

#include "bench/support/scene_generator.h"

namespace bench {

struct SideBySideScenes {
  GeneratedScene empty, grid1k, grid20k, grid1M;
  std::vector<std::string> mix;  // ten jobs that never name the scene of the job before
  std::string typicalScene;      // a one-job list's scene besides the empty one
};

struct SideBySideOptions {
  std::string launcher, program, baseline, folder;
  bool quick = false;
};

// Prints the tables and the targets that compare the two programs.
void compareWithBaseline(const SideBySideScenes& scenes, const SideBySideOptions& options);

}  // namespace bench
