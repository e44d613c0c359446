#include "bench/support/side_by_side.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/support/program_runs.h"

namespace bench {
namespace {

constexpr int kImageSize = 256;

// An earlier build may have left Mesa's shader cache on: it would then start
// from compiled shaders that this build compiles afresh (and write the cache),
// so it runs with the cache off, as this build does unless asked.
const std::vector<std::string> kBaselineEnvironment = {"MESA_SHADER_CACHE_DISABLE=true"};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Figures {
  double msPerJob = 0, peakMiB = 0;
  bool ok = false;
};

// `jobs` jobs over `scenes` in turn, run by `program` through the launcher.
Figures run(const SideBySideOptions& options, const std::string& program, const std::vector<std::string>& scenes,
            int jobs, const std::vector<std::string>& environment) {
  const std::string images = options.folder + "/side-by-side";
  std::filesystem::create_directories(images);
  const std::string list = images + ".txt";
  {
    std::ofstream out(list, std::ios::binary);
    for (int i = 0; i < jobs; ++i)
      out << scenes[std::size_t(i) % scenes.size()] << ',' << images << "/job-" << i << ".png,Job " << i << ",0,"
          << kImageSize << '\n';
  }
  const RunResult result = runProgram(options.launcher, program, list, environment);
  std::filesystem::remove_all(images);
  Figures figures;
  figures.ok = result.exitStatus == 0;
  figures.msPerJob = 1000 * result.wallSeconds / jobs;
  figures.peakMiB = result.peakRssMiB;
  return figures;
}

// One row: the same runs of both programs, `rounds` times in turn.
struct Row {
  const char* name;
  std::vector<std::string> scenes;
  int jobs;
  double ms[2] = {}, peak[2] = {};
  bool ok = true;
};

void measure(const SideBySideOptions& options, std::vector<Row>& rows, int rounds) {
  std::vector<std::vector<double>> ms(rows.size() * 2);
  for (int round = 0; round < rounds; ++round)
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (int p = 0; p < 2; ++p) {
        const Figures f = p == 0 ? run(options, options.program, rows[r].scenes, rows[r].jobs, {})
                                 : run(options, options.baseline, rows[r].scenes, rows[r].jobs, kBaselineEnvironment);
        rows[r].ok = rows[r].ok && f.ok;
        ms[2 * r + std::size_t(p)].push_back(f.msPerJob);
        rows[r].peak[p] = std::max(rows[r].peak[p], f.peakMiB);
      }
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int p = 0; p < 2; ++p) rows[r].ms[p] = median(ms[2 * r + std::size_t(p)]);
}

void print(const std::vector<Row>& rows) {
  std::printf("%-34s %6s %10s %10s %8s %10s %10s\n", "run", "jobs", "ms / job", "baseline", "speed-up", "peak MiB",
              "baseline");
  for (const Row& row : rows)
    std::printf("%-34s %6d %10.2f %10.2f %8.2f %10.1f %10.1f%s\n", row.name, row.jobs, row.ms[0], row.ms[1],
                row.ms[0] > 0 ? row.ms[1] / row.ms[0] : 0.0, row.peak[0], row.peak[1],
                row.ok ? "" : "  (a run failed)");
  std::fflush(stdout);
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

void compareWithBaseline(const SideBySideScenes& scenes, const SideBySideOptions& options) {
  std::printf("\nSide by side with %s (runs taken in turn; medians; peaks are maxima;\n"
              "the baseline with MESA_SHADER_CACHE_DISABLE=true)\n",
              options.baseline.c_str());

  // Whole processes of one job: start-up and the first job's warm-up.
  std::vector<Row> oneJob = {{"one job, empty scene", {scenes.empty.path}, 1},
                             {"one job, grid-1k", {scenes.typicalScene}, 1}};
  measure(options, oneJob, options.quick ? 9 : 21);
  print(oneJob);

  // What a job costs in a run, on two file names of one scene in turn.
  std::vector<Row> floor = {{"empty, in a run", {scenes.empty.path, scenes.empty.twinPath}, 60},
                            {"grid-1k, in a run", {scenes.grid1k.path, scenes.grid1k.twinPath}, 60},
                            {"grid-20k, in a run", {scenes.grid20k.path, scenes.grid20k.twinPath}, 60}};
  measure(options, floor, options.quick ? 3 : 5);
  print(floor);

  std::vector<std::string> tenGrids;
  for (int i = 0; i < 10; ++i) {
    tenGrids.push_back(options.folder + "/side-grid-1M-" + std::to_string(i) + ".x3d");
    std::filesystem::copy_file(scenes.grid1M.path, tenGrids.back(), std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<Row> heavy = {{"grid-1M, ten different files", tenGrids, 10}};
  measure(options, heavy, options.quick ? 1 : 3);
  print(heavy);
  for (const std::string& grid : tenGrids) std::filesystem::remove(grid);

  const int longRun = options.quick ? 100 : 1000;
  std::vector<Row> mix = {{"mix of ten scenes, 10 jobs", scenes.mix, 10}, {"mix of ten scenes, long", scenes.mix, longRun}};
  measure(options, mix, 1);
  print(mix);

  std::printf("Targets, side by side\n");
  const double startUp = oneJob[0].ms[1] / oneJob[0].ms[0], typical = oneJob[1].ms[1] / oneJob[1].ms[0];
  std::printf("  one-job process >= 2 x faster: empty scene %.2f x, grid-1k %.2f x  %s\n", startUp, typical,
              verdict(startUp >= 2));
  for (int p = 0; p < 2; ++p) {
    const double ratio = floor[2].ms[p] / floor[0].ms[p];
    std::printf("  %s: job on grid-20k <= 1.25 x empty job, in a run: %.2f x  %s\n", p ? "baseline" : "this build",
                ratio, verdict(ratio <= 1.25));
  }
  const double throughput = heavy[0].ms[1] / heavy[0].ms[0];
  std::printf("  ten different grid-1M scenes >= 1.4 x the throughput: %.2f x  %s\n", throughput,
              verdict(throughput >= 1.4));
  for (int p = 0; p < 2; ++p) {
    const double ratio = mix[1].peak[p] / mix[0].peak[p];
    std::printf("  %s: peak memory of %d jobs <= 1.10 x 10 jobs: %.1f / %.1f MiB = %.3f  %s\n",
                p ? "baseline" : "this build", longRun, mix[1].peak[p], mix[0].peak[p], ratio, verdict(ratio <= 1.10));
  }
  std::fflush(stdout);
}

}  // namespace bench
