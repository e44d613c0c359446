// What writing the images costs: our resampler against the image library's
// call on one frame, in process, and the program's jobs of 256 and 2000
// pixels in whole runs, optionally beside an earlier build of the program
// (--baseline PATH), taken in turn so that other work on the machine falls
// on both alike.

#include <FreeImage.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/program_runs.h"
#include "bench/support/scene_generator.h"
#include "export/catmull_rom.h"
#include "render/offscreen.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A frame of noise under blocks of pure colour; neither filter's time depends
// on what the pixels hold.
FIBITMAP* makeFrame() {
  FIBITMAP* frame = FreeImage_Allocate(kRenderSize, kRenderSize, 32, 0, 0, 0);
  std::mt19937 random(7);
  for (int y = 0; y < kRenderSize; ++y) {
    BYTE* row = FreeImage_GetScanLine(frame, y);
    for (int x = 0; x < kRenderSize; ++x) {
      const uint32_t noise = ((x / 50 + y / 50) % 2) ? 0xFFFFFFFFu : uint32_t(random());
      std::memcpy(row + 4 * x, &noise, 4);
    }
  }
  return frame;
}

struct Resampling {
  double library = 0, ours = 0, oursOneThread = 0;
  bool identical = true;
};

Resampling measureResampling(FIBITMAP* frame, int edge, int repetitions) {
  std::vector<double> library, ours, single;
  Resampling result;
  for (int i = 0; i < repetitions; ++i) {
    Clock::time_point start = Clock::now();
    FIBITMAP* expected = FreeImage_Rescale(frame, edge, edge, FILTER_CATMULLROM);
    library.push_back(msSince(start));
    FIBITMAP* actual = FreeImage_Allocate(edge, edge, 32, 0, 0, 0);
    const PixelRows source{FreeImage_GetBits(frame), kRenderSize, kRenderSize, FreeImage_GetPitch(frame), 4};
    const PixelRows target{FreeImage_GetBits(actual), edge, edge, FreeImage_GetPitch(actual), 4};
    start = Clock::now();
    resampleCatmullRom(source, target, usableCpuCount());
    ours.push_back(msSince(start));
    start = Clock::now();
    resampleCatmullRom(source, target, 1);
    single.push_back(msSince(start));
    result.identical = result.identical && std::memcmp(FreeImage_GetBits(expected), FreeImage_GetBits(actual),
                                                       FreeImage_GetPitch(actual) * edge) == 0;
    FreeImage_Unload(expected);
    FreeImage_Unload(actual);
  }
  result.library = median(library);
  result.ours = median(ours);
  result.oursOneThread = median(single);
  return result;
}

std::string writeJobList(const std::string& folder, const std::string& name, const bench::GeneratedScene& scene,
                         int jobs, int edge) {
  const std::string images = folder + "/" + name;
  std::filesystem::create_directories(images);
  const std::string listPath = images + ".txt";
  std::ofstream list(listPath, std::ios::binary);
  // Two names of one scene in turn, so that no job keeps the scene before.
  for (int i = 0; i < jobs; ++i)
    list << (i % 2 ? scene.twinPath : scene.path) << ',' << images << "/job-" << i << ".png,Job " << i << ",0,"
         << edge << '\n';
  return listPath;
}

struct RunFigures {
  double msPerJob = 0, peakMiB = 0;
};

RunFigures runJobs(const std::string& program, const std::string& folder, const bench::GeneratedScene& scene,
                   int jobs, int edge, const std::vector<std::string>& environment) {
  const std::string name = "run-" + std::to_string(edge);
  const std::string list = writeJobList(folder, name, scene, jobs, edge);
  const bench::RunResult result = bench::runProgram(X3DPREVIEW_MEASURED_RUN, program, list, environment);
  std::filesystem::remove_all(folder + "/" + name);
  if (result.exitStatus != 0) return {};
  return {1000 * result.wallSeconds / jobs, result.peakRssMiB};
}

}  // namespace

int main(int argc, char** argv) {
  std::string baseline;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--baseline" && i + 1 < argc) baseline = argv[++i];
    else if (arg == "--quick") quick = true;
    else {
      std::fprintf(stderr, "usage: export_bench [--quick] [--baseline PROGRAM]\n");
      return 2;
    }
  }
  std::string folder = (std::filesystem::temp_directory_path() / "x3dpreview-export-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  std::printf("export benchmark: %d usable CPUs\n", usableCpuCount());

  const int repetitions = quick ? 5 : 15;
  FIBITMAP* frame = makeFrame();
  std::printf("\nResampling one 2000 x 2000 frame, ms (median of %d)\n", repetitions);
  std::printf("%8s %12s %12s %14s %10s\n", "edge", "library", "ours", "ours 1 thread", "bytes");
  double library256 = 0;
  for (int edge : {256, 1000, 4000}) {
    const Resampling r = measureResampling(frame, edge, edge > 2000 ? std::max(1, repetitions / 5) : repetitions);
    if (edge == 256) library256 = r.library;
    std::printf("%8d %12.2f %12.2f %14.2f %10s\n", edge, r.library, r.ours, r.oursOneThread,
                r.identical ? "same" : "DIFFERENT");
  }
  FreeImage_Unload(frame);

  const bench::GeneratedScene empty = bench::writeEmptyScene(folder);
  const int rounds = quick ? 3 : 5;
  struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> environment;
  };
  std::vector<Program> programs = {{"this build", X3DPREVIEW_BINARY, {}},
                                   {"this build, X3DPREVIEW_RESAMPLE=freeimage", X3DPREVIEW_BINARY,
                                    {"X3DPREVIEW_RESAMPLE=freeimage"}}};
  if (!baseline.empty()) programs.push_back({"baseline", baseline, {}});
  std::printf("\nJobs on the empty scene in whole runs, ms per job and peak MiB (median of %d rounds)\n", rounds);
  std::printf("%-44s %14s %10s %14s %10s\n", "program", "256 px", "peak MiB", "2000 px", "peak MiB");
  std::vector<std::vector<double>> smallMs(programs.size()), largeMs(programs.size());
  std::vector<RunFigures> small(programs.size()), large(programs.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const RunFigures s = runJobs(programs[p].path, folder, empty, quick ? 30 : 60, 256, programs[p].environment);
      const RunFigures l = runJobs(programs[p].path, folder, empty, quick ? 10 : 20, 2000, programs[p].environment);
      smallMs[p].push_back(s.msPerJob), largeMs[p].push_back(l.msPerJob);
      small[p].peakMiB = std::max(small[p].peakMiB, s.peakMiB);
      large[p].peakMiB = std::max(large[p].peakMiB, l.peakMiB);
    }
  for (std::size_t p = 0; p < programs.size(); ++p)
    small[p].msPerJob = median(smallMs[p]), large[p].msPerJob = median(largeMs[p]);
  for (std::size_t p = 0; p < programs.size(); ++p)
    std::printf("%-44s %14.2f %10.1f %14.2f %10.1f\n", programs[p].name, small[p].msPerJob, small[p].peakMiB,
                large[p].msPerJob, large[p].peakMiB);

  std::printf("\nTargets\n");
  std::printf("  256-pixel job in a run <= 0.5 x FreeImage_Rescale alone: %.2f / %.2f ms = %.2f  %s\n",
              small[0].msPerJob, library256, small[0].msPerJob / library256,
              small[0].msPerJob <= 0.5 * library256 ? "met" : "NOT met");
  if (!baseline.empty())
    std::printf("  2000-pixel job in a run <= 0.5 x the baseline's: %.2f / %.2f ms = %.2f  %s\n", large[0].msPerJob,
                large.back().msPerJob, large[0].msPerJob / large.back().msPerJob,
                large[0].msPerJob <= 0.5 * large.back().msPerJob ? "met" : "NOT met");
  std::filesystem::remove_all(folder);
  return 0;
}
