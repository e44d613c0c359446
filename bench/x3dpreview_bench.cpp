// The preview pipeline's benchmark: per-stage medians of one job on generated
// scenes and on the corpus, measured in-process, then whole runs of the built
// program with their wall time and peak memory. Prints tables; changes nothing
// outside its own temporary folder.

#include <FreeImage.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/program_runs.h"
#include "bench/support/scene_generator.h"
#include "bench/support/side_by_side.h"
#include "export/frame_export.h"
#include "platform/allocator_policy.h"
#include "platform/gl_backend.h"
#include "render/label_overlay.h"
#include "render/offscreen.h"
#include "render/scene_view.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Stage { kLoad, kDraw, kLabel, kCopy, kResample, kConvert, kSave, kStageCount };
const char* const kStageNames[kStageCount] = {"load", "draw", "label", "copy", "resample", "convert", "save"};

struct StageSample {
  double ms[kStageCount] = {};
  double job() const {
    double sum = 0;
    for (double v : ms) sum += v;
    return sum;
  }
};

struct Options {
  bool quick = false;
  bool stages = true;
  bool corpus = true;
  bool runs = true;
  bool keep = false;
  bool allocatorDefaults = false;
  std::string program = X3DPREVIEW_BINARY;
  std::string baseline;  // an earlier program, run beside this one
  std::string launcher = X3DPREVIEW_MEASURED_RUN;
  std::string corpusFolder = X3DPREVIEW_CORPUS;
};

constexpr int kImageSize = 256;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(std::ceil(fraction * values.size())) - 1)];
}

double elapsedMs(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
  mark = now;
  return ms;
}

// The canvas for the staged export: made as allocateCanvas makes it.
FIBITMAP* stagedCanvas = nullptr;

// One job with exportFrame's steps taken apart: the same calls, in
// the same order, each timed. The two releases count with the save.
StageSample runStagedJob(const std::string& scenePath, const std::string& label, const std::string& imagePath) {
  StageSample sample;
  Clock::time_point mark = Clock::now();
  loadScene(scenePath.c_str());
  sample.ms[kLoad] = elapsedMs(mark);
  drawFrame();
  sample.ms[kDraw] = elapsedMs(mark);
  drawLabel(label);
  sample.ms[kLabel] = elapsedMs(mark);
  std::memcpy(FreeImage_GetBits(stagedCanvas), theSurface.surfaceBits, kFrameBytes);
  sample.ms[kCopy] = elapsedMs(mark);
  FIBITMAP* resampled = FreeImage_Rescale(stagedCanvas, kImageSize, kImageSize, FILTER_CATMULLROM);
  sample.ms[kResample] = elapsedMs(mark);
  FIBITMAP* output = FreeImage_ConvertTo24Bits(resampled);
  sample.ms[kConvert] = elapsedMs(mark);
  savePng(output, imagePath);
  FreeImage_Unload(resampled);
  FreeImage_Unload(output);
  sample.ms[kSave] = elapsedMs(mark);
  return sample;
}

// The job as the run sequence does it, timed as a whole.
double runWholeJob(const std::string& scenePath, const std::string& label, const std::string& imagePath) {
  Clock::time_point mark = Clock::now();
  loadScene(scenePath.c_str());
  drawFrame();
  drawLabel(label);
  exportFrame(imagePath, kImageSize);
  return elapsedMs(mark);
}

struct Row {
  std::string name;
  uint64_t triangles = 0;
  double fileMB = 0;  // 10^6 bytes
  double ms[kStageCount] = {};
  double jobMs = 0;
  int samples = 0;
};

Row summarise(const std::string& name, uint64_t triangles, uint64_t bytes, const std::vector<StageSample>& samples) {
  Row row;
  row.name = name;
  row.triangles = triangles;
  row.fileMB = double(bytes) / 1e6;
  row.samples = int(samples.size());
  std::vector<double> jobs;
  for (const StageSample& s : samples) jobs.push_back(s.job());
  for (int stage = 0; stage < kStageCount; ++stage) {
    std::vector<double> values;
    for (const StageSample& s : samples) values.push_back(s.ms[stage]);
    row.ms[stage] = median(values);
  }
  row.jobMs = median(jobs);
  return row;
}

void printStageHeader() {
  std::printf("%-26s %8s %7s", "scene", "tris", "MB");
  for (const char* name : kStageNames) std::printf(" %8s", name);
  std::printf(" %8s %7s %3s\n", "job", "x empty", "n");
}

void printStageRow(const Row& row, double emptyJobMs) {
  std::printf("%-26s %8llu %7.2f", row.name.c_str(), static_cast<unsigned long long>(row.triangles), row.fileMB);
  for (double ms : row.ms) std::printf(" %8.2f", ms);
  std::printf(" %8.2f %7.2f %3d\n", row.jobMs, emptyJobMs > 0 ? row.jobMs / emptyJobMs : 0.0, row.samples);
  std::fflush(stdout);
}

struct SceneSet {
  bench::GeneratedScene empty, grid1k, grid20k, grid100k, grid1M, primitives, text;
};

// Timed jobs on one scene, each load replacing an equal scene read from a
// file of another name, as consecutive jobs on different scenes do.
Row measureScene(const bench::GeneratedScene& scene, int repetitions, const std::string& folder) {
  std::vector<StageSample> samples;
  const std::string image = folder + "/staged.png";
  runStagedJob(scene.twinPath, "warm-up " + scene.name, image);
  for (int i = 0; i < repetitions; ++i) {
    const std::string& path = i % 2 ? scene.twinPath : scene.path;
    samples.push_back(runStagedJob(path, "Scene " + scene.name + " #" + std::to_string(i), image));
  }
  return summarise(scene.name, scene.triangles, scene.bytes, samples);
}

// The same for several scenes, their jobs taken in turn, so that whatever else
// the machine does falls on all of them alike: their ratios hold up under load.
std::vector<Row> measureInterleaved(const std::vector<const bench::GeneratedScene*>& scenes, int repetitions,
                                    const std::string& folder) {
  std::vector<std::vector<StageSample>> samples(scenes.size());
  const std::string image = folder + "/staged.png";
  for (const bench::GeneratedScene* scene : scenes) runStagedJob(scene->twinPath, "warm-up " + scene->name, image);
  for (int i = 0; i < repetitions; ++i)
    for (std::size_t k = 0; k < scenes.size(); ++k) {
      const std::string& path = i % 2 ? scenes[k]->twinPath : scenes[k]->path;
      samples[k].push_back(runStagedJob(path, "Scene " + scenes[k]->name + " #" + std::to_string(i), image));
    }
  std::vector<Row> rows;
  for (std::size_t k = 0; k < scenes.size(); ++k)
    rows.push_back(summarise(scenes[k]->name, scenes[k]->triangles, scenes[k]->bytes, samples[k]));
  return rows;
}

// Timed jobs that name the file of the job before them.
Row measureRepeatedScene(const bench::GeneratedScene& scene, int repetitions, const std::string& folder) {
  std::vector<StageSample> samples;
  const std::string image = folder + "/staged.png";
  runStagedJob(scene.path, "warm-up " + scene.name, image);
  for (int i = 0; i < repetitions; ++i)
    samples.push_back(runStagedJob(scene.path, "Scene " + scene.name + " #" + std::to_string(i), image));
  return summarise(scene.name + " (same file)", scene.triangles, scene.bytes, samples);
}

std::vector<std::string> readCorpusList(const std::string& folder) {
  std::vector<std::string> paths;
  std::ifstream list(folder + "/scenes.txt");
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') paths.push_back(folder + "/" + line);
  }
  return paths;
}

struct CorpusFigures {
  int files = 0;
  double medianJobMs = 0;
  double p90JobMs = 0;
};

CorpusFigures measureCorpus(const std::string& corpusFolder, int rounds, const std::string& folder,
                            double emptyJobMs) {
  CorpusFigures figures;
  const std::vector<std::string> paths = readCorpusList(corpusFolder);
  if (paths.empty()) {
    std::printf("corpus: %s/scenes.txt not found, skipped\n", corpusFolder.c_str());
    return figures;
  }
  std::vector<std::vector<StageSample>> perFile(paths.size());
  const std::string image = folder + "/corpus.png";
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < paths.size(); ++i) perFile[i].push_back(runStagedJob(paths[i], "corpus", image));

  // Per file the median over the rounds; then medians and spread over the files.
  std::vector<Row> fileRows;
  uint64_t totalBytes = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(paths[i], error);
    totalBytes += error ? 0 : bytes;
    fileRows.push_back(summarise(paths[i].substr(corpusFolder.size() + 1), 0, error ? 0 : bytes, perFile[i]));
  }
  auto across = [&](const char* name, double fraction) {
    Row row;
    row.name = name;
    row.samples = int(fileRows.size());
    std::vector<double> jobs, bytes;
    for (const Row& r : fileRows) jobs.push_back(r.jobMs), bytes.push_back(r.fileMB);
    row.fileMB = fraction == 0.5 ? median(bytes) : percentile(bytes, fraction);
    for (int stage = 0; stage < kStageCount; ++stage) {
      std::vector<double> values;
      for (const Row& r : fileRows) values.push_back(r.ms[stage]);
      row.ms[stage] = fraction == 0.5 ? median(values) : percentile(values, fraction);
    }
    row.jobMs = fraction == 0.5 ? median(jobs) : percentile(jobs, fraction);
    return row;
  };
  const Row middle = across("corpus, median file", 0.5);
  const Row high = across("corpus, 90th pct file", 0.9);
  printStageRow(middle, emptyJobMs);
  printStageRow(high, emptyJobMs);
  std::sort(fileRows.begin(), fileRows.end(), [](const Row& a, const Row& b) { return a.jobMs > b.jobMs; });
  std::printf("  corpus: %zu files, %.1f MB, %d round(s); columns are medians / 90th percentiles over the files,\n"
              "  so they need not add up. Slowest files:\n",
              paths.size(), double(totalBytes) / 1e6, rounds);
  for (std::size_t i = 0; i < std::min<std::size_t>(5, fileRows.size()); ++i)
    std::printf("    %8.1f ms  (load %.1f, draw %.1f)  %.2f MB  %s\n", fileRows[i].jobMs, fileRows[i].ms[kLoad],
                fileRows[i].ms[kDraw], fileRows[i].fileMB, fileRows[i].name.c_str());
  figures.files = int(paths.size());
  figures.medianJobMs = middle.jobMs;
  figures.p90JobMs = high.jobMs;
  return figures;
}

// How much of the resampling is the fourth channel: the same frame rescaled
// from the 32-bit canvas and from a 24-bit copy, with the outputs compared.
void probeResampling(int repetitions) {
  FIBITMAP* frame24 = FreeImage_ConvertTo24Bits(stagedCanvas);
  std::vector<double> from32, from24;
  bool identical = true;
  for (int i = 0; i < repetitions; ++i) {
    Clock::time_point mark = Clock::now();
    FIBITMAP* a = FreeImage_Rescale(stagedCanvas, kImageSize, kImageSize, FILTER_CATMULLROM);
    from32.push_back(elapsedMs(mark));
    FIBITMAP* b = FreeImage_Rescale(frame24, kImageSize, kImageSize, FILTER_CATMULLROM);
    from24.push_back(elapsedMs(mark));
    FIBITMAP* a24 = FreeImage_ConvertTo24Bits(a);
    for (int row = 0; row < kImageSize && identical; ++row)
      identical = std::memcmp(FreeImage_GetScanLine(a24, row), FreeImage_GetScanLine(b, row), kImageSize * 3) == 0;
    FreeImage_Unload(a);
    FreeImage_Unload(b);
    FreeImage_Unload(a24);
  }
  FreeImage_Unload(frame24);
  std::printf("  resampling the last frame: from the 32-bit canvas %.2f ms, from a 24-bit copy %.2f ms; "
              "outputs %s\n",
              median(from32), median(from24), identical ? "identical" : "DIFFERENT");
}

// ---------------------------------------------------------------------------
// Whole runs of the program.

std::string writeJobList(const std::string& folder, const std::string& name, const std::vector<std::string>& scenes,
                         int jobs) {
  const std::string images = folder + "/" + name;
  std::filesystem::create_directories(images);
  const std::string listPath = folder + "/" + name + ".txt";
  std::ofstream list(listPath, std::ios::binary);
  for (int i = 0; i < jobs; ++i)
    list << scenes[std::size_t(i) % scenes.size()] << ',' << images << "/job-" << i << ".png,Job " << i << ",0,"
         << kImageSize << '\n';
  return listPath;
}

int countImages(const std::string& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".png") ++count;
  return count;
}

struct RunRow {
  std::string name;
  int jobs = 0;
  bench::RunResult result;
  int images = 0;
};

RunRow runJobs(const Options& options, const std::string& folder, const std::string& name,
               const std::vector<std::string>& scenes, int jobs, const std::vector<std::string>& environment = {}) {
  RunRow row;
  row.name = name;
  row.jobs = jobs;
  // Job fields are split at commas, so the folder's name must not hold one.
  std::string slug;
  for (char c : name) slug += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  const std::string list = writeJobList(folder, slug, scenes, jobs);
  row.result = bench::runProgram(options.launcher, options.program, list, environment);
  row.images = countImages(folder + "/" + slug);
  std::filesystem::remove_all(folder + "/" + slug);
  return row;
}

void printRunHeader() {
  std::printf("%-34s %6s %9s %10s %10s %10s %7s %5s\n", "run", "jobs", "wall s", "ms / job", "cpu s", "peak MiB",
              "images", "exit");
}

void printRunRow(const RunRow& row) {
  std::printf("%-34s %6d %9.2f %10.2f %10.2f %10.1f %7d %5d\n", row.name.c_str(), row.jobs, row.result.wallSeconds,
              1000.0 * row.result.wallSeconds / std::max(1, row.jobs), row.result.cpuSeconds, row.result.peakRssMiB,
              row.images, row.result.exitStatus);
  if (row.result.exitStatus != 0 && !row.result.standardError.empty())
    std::printf("  stderr: %s\n", row.result.standardError.substr(0, 300).c_str());
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

// The CPUs this process may run on, which taskset or a container may make
// fewer than the machine has.
long usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return sysconf(_SC_NPROCESSORS_ONLN);
  return CPU_COUNT(&set);
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

const char* envOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

void usage() {
  std::puts(
      "usage: x3dpreview_bench [--quick] [--no-stages] [--no-corpus] [--no-runs] [--keep] [--allocator-defaults]\n"
      "                        [--program PATH] [--baseline PATH] [--corpus FOLDER]\n"
      "  --quick      fewer repetitions, 100 jobs for the longest run\n"
      "  --keep       leave the generated scenes in the temporary folder\n"
      "  --allocator-defaults  stage figures without the program's allocator settings\n"
      "  --baseline   also run an earlier program beside this one, in turn, and compare");
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") options.quick = true;
    else if (arg == "--no-stages") options.stages = false;
    else if (arg == "--no-corpus") options.corpus = false;
    else if (arg == "--no-runs") options.runs = false;
    else if (arg == "--keep") options.keep = true;
    else if (arg == "--allocator-defaults") options.allocatorDefaults = true;
    else if (arg == "--program" && i + 1 < argc) options.program = argv[++i];
    else if (arg == "--baseline" && i + 1 < argc) options.baseline = argv[++i];
    else if (arg == "--corpus" && i + 1 < argc) options.corpusFolder = argv[++i];
    else return false;
  }
  return true;
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    usage();
    return 2;
  }

  // The stages run as in the program, which sets the allocator up first.
  if (!options.allocatorDefaults) platform::keepFreedMemoryForReuse();

  std::string folder = (std::filesystem::temp_directory_path() / "x3dpreview-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }

  std::printf("x3dpreview benchmark\n");
  std::printf("  nproc %ld (of %ld online), %s\n", usableCores(), sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str());
  std::printf("  load average %s (other work on the machine skews the figures)\n", loadAverage().c_str());
  std::printf("  build %s, LP_NUM_THREADS=%s, allocator %s, image %d x %d, scenes in %s\n", X3DPREVIEW_BUILD_TYPE,
              envOr("LP_NUM_THREADS", "(unset)"), options.allocatorDefaults ? "defaults" : "as in the program",
              kImageSize, kImageSize, folder.c_str());

  const Clock::time_point start = Clock::now();
  SceneSet scenes;
  scenes.empty = bench::writeEmptyScene(folder);
  scenes.grid1k = bench::writeTriangleGridScene(folder, "grid-1k", 1000);
  scenes.grid20k = bench::writeTriangleGridScene(folder, "grid-20k", 20000);
  scenes.grid100k = bench::writeTriangleGridScene(folder, "grid-100k", 100000);
  scenes.grid1M = bench::writeTriangleGridScene(folder, "grid-1M", 1000000);
  scenes.primitives = bench::writePrimitivesScene(folder, 1000);
  scenes.text = bench::writeTextScene(folder, 500);
  std::printf("  scenes written in %.1f s\n\n", std::chrono::duration<double>(Clock::now() - start).count());

  double emptyJobMs = 0, grid1kRatio = 0, grid20kRatio = 0, grid1MJobMs = 0, grid1MLoadMs = 0;
  if (options.stages) {
    if (!initOffscreen(kRenderSize)) {
      std::fputs("cannot create the offscreen rendering context\n", stderr);
      return 1;
    }
    std::printf("  GL backend %s, renderer %s\n\n", theSurface.backend, theSurface.renderer.c_str());
    stagedCanvas = FreeImage_Allocate(kRenderSize, kRenderSize, 32, 0, 0, 0);
    allocateCanvas();

    // The first jobs of a process pay for shader compiles and first touches of memory.
    for (int i = 0; i < 3; ++i) runStagedJob(scenes.primitives.twinPath, "warm-up", folder + "/warm-up.png");

    const int many = options.quick ? 5 : 21, some = options.quick ? 3 : 9, few = options.quick ? 2 : 5;
    std::printf("Per-stage medians of one job, ms (job = median of the per-job sums)\n");
    printStageHeader();
    const std::vector<Row> floorRows = measureInterleaved({&scenes.empty, &scenes.grid1k, &scenes.grid20k}, many, folder);
    const Row &empty = floorRows[0], &grid1k = floorRows[1], &grid20k = floorRows[2];
    emptyJobMs = empty.jobMs;
    for (const Row& row : floorRows) printStageRow(row, emptyJobMs);
    printStageRow(measureScene(scenes.grid100k, some, folder), emptyJobMs);
    const Row grid1M = measureScene(scenes.grid1M, few, folder);
    printStageRow(grid1M, emptyJobMs);
    printStageRow(measureScene(scenes.primitives, some, folder), emptyJobMs);
    printStageRow(measureScene(scenes.text, some, folder), emptyJobMs);
    printStageRow(measureRepeatedScene(scenes.grid20k, some, folder), emptyJobMs);
    printStageRow(measureRepeatedScene(scenes.grid1M, few, folder), emptyJobMs);
    grid1kRatio = grid1k.jobMs / emptyJobMs;
    grid20kRatio = grid20k.jobMs / emptyJobMs;
    grid1MJobMs = grid1M.jobMs;
    grid1MLoadMs = grid1M.ms[kLoad];

    // The staged export must cost what exportFrame itself costs.
    std::vector<double> whole;
    for (int i = 0; i < many; ++i)
      whole.push_back(runWholeJob(i % 2 ? scenes.empty.twinPath : scenes.empty.path, "Scene empty",
                                  folder + "/whole.png"));
    std::printf("  empty scene through exportFrame itself: job %.2f ms (staged: %.2f ms)\n", median(whole),
                emptyJobMs);
    runStagedJob(scenes.primitives.path, "Resampling probe", folder + "/probe.png");
    probeResampling(few);

    if (options.corpus) {
      std::printf("\n");
      printStageHeader();
      measureCorpus(options.corpusFolder, options.quick ? 1 : 3, folder, emptyJobMs);
    }
    releaseCanvas();
    FreeImage_Unload(stagedCanvas);
  }

  double rss10 = 0, rss1000 = 0, grid1MRunJobMs = 0;
  double runJobMs[3] = {0, 0, 0};  // empty, grid-1k, grid-20k
  if (options.runs) {
    if (access(options.program.c_str(), X_OK) != 0) {
      std::printf("\nprogram %s not found; whole runs skipped\n", options.program.c_str());
    } else {
      // Ten jobs that never name the scene of the job before them.
      const std::vector<std::string> mix = {
          scenes.empty.path,      scenes.grid1k.path,     scenes.grid20k.path,    scenes.grid100k.path,
          scenes.primitives.path, scenes.text.path,       scenes.empty.twinPath,  scenes.grid1k.twinPath,
          scenes.grid20k.twinPath, scenes.primitives.twinPath};
      // What a job costs in a run, where its image is written while the next
      // job draws: runs of one scene (two file names taken in turn, so that no
      // job keeps the scene of the one before), in turn, medians over rounds,
      // for each GL backend of the build (the default first).
      {
        const bench::GeneratedScene* floorScenes[] = {&scenes.empty, &scenes.grid1k, &scenes.grid20k};
        std::vector<std::string> backends;
        for (platform::GlBackend b : {platform::GlBackend::OSMesa, platform::GlBackend::Egl})
          if (platform::glBackendBuilt(b)) backends.push_back(platform::glBackendName(b));
        const int jobs = options.quick ? 30 : 60, rounds = options.quick ? 3 : 5;
        std::vector<std::vector<double>> perJob(3 * backends.size());
        for (int round = 0; round < rounds; ++round)
          for (std::size_t b = 0; b < backends.size(); ++b)
            for (int k = 0; k < 3; ++k) {
              const RunRow row = runJobs(options, folder, "floor-" + floorScenes[k]->name,
                                         {floorScenes[k]->path, floorScenes[k]->twinPath}, jobs,
                                         {"X3DPREVIEW_GL=" + backends[b]});
              perJob[3 * b + k].push_back(row.result.exitStatus == 0 ? 1000.0 * row.result.wallSeconds / jobs : 0.0);
            }
        std::printf("\nJobs in a run of %d on one scene, ms per job (median of %d rounds; whole process)\n", jobs,
                    rounds);
        std::printf("  %-12s", "scene");
        for (const std::string& backend : backends) std::printf(" %8s %7s", backend.c_str(), "x empty");
        std::printf("\n");
        for (int k = 0; k < 3; ++k) {
          std::printf("  %-12s", floorScenes[k]->name.c_str());
          for (std::size_t b = 0; b < backends.size(); ++b) {
            const double ms = median(perJob[3 * b + k]), empty = median(perJob[3 * b]);
            std::printf(" %8.2f %7.2f", ms, empty > 0 ? ms / empty : 0.0);
          }
          std::printf("\n");
          runJobMs[k] = median(perJob[k]);
        }
      }

      const int longRun = options.quick ? 100 : 1000;
      std::printf("\nWhole runs of %s (mix of 10 generated scenes, %d px)\n", options.program.c_str(), kImageSize);
      printRunHeader();
      RunRow ten, longest;
      std::vector<int> counts = {1, 10, 100};
      if (longRun > 100) counts.push_back(longRun);
      for (int jobs : counts) {
        RunRow row = runJobs(options, folder, "mix-" + std::to_string(jobs), mix, jobs);
        printRunRow(row);
        if (jobs == 10) ten = row;
        longest = row;
      }
      std::printf("  steady cost per job (%d minus 10 jobs): %.2f ms\n", longest.jobs,
                  1000.0 * (longest.result.wallSeconds - ten.result.wallSeconds) / (longest.jobs - ten.jobs));
      rss10 = ten.result.peakRssMiB;
      rss1000 = longest.result.peakRssMiB;

      std::printf("\nConsecutive jobs on one scene\n");
      printRunHeader();
      const int bigJobs = options.quick ? 4 : 10;
      printRunRow(runJobs(options, folder, "grid-1M, same file", {scenes.grid1M.path}, bigJobs));
      printRunRow(runJobs(options, folder, "grid-1M, alternating twin files",
                          {scenes.grid1M.path, scenes.grid1M.twinPath}, bigJobs));
      // Each one read in full: while one draws, the next is read beside it.
      std::vector<std::string> tenGrids;
      for (int i = 0; i < 10; ++i) {
        tenGrids.push_back(folder + "/grid-1M-" + std::to_string(i) + ".x3d");
        std::filesystem::copy_file(scenes.grid1M.path, tenGrids.back(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
      const RunRow ten1M = runJobs(options, folder, "grid-1M, ten different files", tenGrids, 10);
      printRunRow(ten1M);
      grid1MRunJobMs = 1000.0 * ten1M.result.wallSeconds / 10;
      for (const std::string& grid : tenGrids) std::filesystem::remove(grid);
      printRunRow(runJobs(options, folder, "grid-20k, same file", {scenes.grid20k.path}, 100));

      // llvmpipe bins a frame into scenes that its threads rasterize; scenes
      // made while others are in flight stay in its pool, so memory follows
      // the busiest frame met so far. Without the threads it draws in the
      // program's thread and keeps one.
      const long cores = usableCores();
      const int memoryRun = options.quick ? 100 : 300;
      std::printf("\nllvmpipe threads (mix)\n");
      printRunHeader();
      for (const char* setting : {"LP_NUM_THREADS", "LP_NUM_THREADS=0"}) {
        const std::string label = std::strchr(setting, '=') ? setting : "LP_NUM_THREADS unset";
        for (int jobs : {10, memoryRun})
          printRunRow(runJobs(options, folder, label + ", " + std::to_string(jobs), mix, jobs, {setting}));
      }
      std::vector<std::string> sweep = {"LP_NUM_THREADS=1", "LP_NUM_THREADS=2"};
      if (cores > 2) sweep.push_back("LP_NUM_THREADS=" + std::to_string(cores));
      for (const std::string& setting : sweep) printRunRow(runJobs(options, folder, setting + ", 50", mix, 50, {setting}));

      // As render-parallel.sh runs a list: one process per core at once.
      const int perProcess = options.quick ? 10 : 30;
      std::printf("\n%ld processes at once, %d jobs each (mix)\n", cores, perProcess);
      std::printf("%-34s %9s %14s %14s %14s\n", "run", "wall s", "ms / job", "cpu ms / job", "peak MiB each");
      for (const char* setting : {"LP_NUM_THREADS", "LP_NUM_THREADS=0"}) {
        std::vector<std::string> lists;
        for (long p = 0; p < cores; ++p)
          lists.push_back(writeJobList(folder, "parallel-" + std::to_string(p), mix, perProcess));
        const Clock::time_point begin = Clock::now();
        std::vector<bench::StartedRun> started;
        for (const std::string& list : lists)
          started.push_back(bench::startProgram(options.launcher, options.program, list, {setting}));
        double cpu = 0, peak = 0;
        bool allOk = true;
        for (bench::StartedRun& run : started) {
          const bench::RunResult result = bench::finishProgram(run);
          cpu += result.cpuSeconds;
          peak = std::max(peak, result.peakRssMiB);
          allOk = allOk && result.exitStatus == 0;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        const double jobs = double(cores) * perProcess;
        std::printf("%-34s %9.2f %14.2f %14.2f %14.1f%s\n",
                    std::strchr(setting, '=') ? setting : "LP_NUM_THREADS unset", wall, 1000 * wall / jobs,
                    1000 * cpu / jobs, peak, allOk ? "" : "  (a process failed)");
        for (long p = 0; p < cores; ++p) std::filesystem::remove_all(folder + "/parallel-" + std::to_string(p));
      }
    }
  }

  if (!options.baseline.empty()) {
    if (access(options.baseline.c_str(), X_OK) != 0) {
      std::printf("\nbaseline %s not found; side by side skipped\n", options.baseline.c_str());
    } else {
      bench::SideBySideScenes sideScenes{scenes.empty, scenes.grid1k, scenes.grid20k, scenes.grid1M, {}, {}};
      sideScenes.mix = {scenes.empty.path,      scenes.grid1k.path,      scenes.grid20k.path,
                        scenes.grid100k.path,   scenes.primitives.path,  scenes.text.path,
                        scenes.empty.twinPath,  scenes.grid1k.twinPath,  scenes.grid20k.twinPath,
                        scenes.primitives.twinPath};
      sideScenes.typicalScene = scenes.grid1k.path;
      bench::compareWithBaseline(sideScenes,
                                 {options.launcher, options.program, options.baseline, folder, options.quick});
    }
  }

  std::printf("\nTargets\n");
  if (options.stages) {
    std::printf("  stages one after the other: grid-1k %.2f x, grid-20k %.2f x the empty job\n", grid1kRatio,
                grid20kRatio);
  }
  if (runJobMs[0] > 0 && runJobMs[1] > 0 && runJobMs[2] > 0) {
    const double ratio1k = runJobMs[1] / runJobMs[0], ratio20k = runJobMs[2] / runJobMs[0];
    std::printf("  job on grid-1k  <= 1.25 x empty job, in a run: %.2f x  %s\n", ratio1k, verdict(ratio1k <= 1.25));
    std::printf("  job on grid-20k <= 1.25 x empty job, in a run: %.2f x  %s\n", ratio20k, verdict(ratio20k <= 1.25));
  }
  if (options.stages) {
    std::printf("  job on grid-1M  < 1.5 s: %.3f s  %s\n", grid1MJobMs / 1000, verdict(grid1MJobMs < 1500));
    const double rate = double(scenes.grid1M.bytes) / 1e6 / (grid1MLoadMs / 1000);
    std::printf("  reading grid-1M (%.1f MB) >= 100 MB/s: %.0f MB/s  %s\n", double(scenes.grid1M.bytes) / 1e6, rate,
                verdict(rate >= 100));
  }
  if (grid1MRunJobMs > 0)
    std::printf("  ten different grid-1M scenes in a run: %.0f ms a job, %.2f jobs/s\n", grid1MRunJobMs,
                1000 / grid1MRunJobMs);
  if (rss10 > 0 && rss1000 > 0)
    std::printf("  peak memory of %d jobs <= 1.10 x 10 jobs: %.1f / %.1f MiB = %.3f  %s\n", options.quick ? 100 : 1000,
                rss1000, rss10, rss1000 / rss10, verdict(rss1000 <= 1.10 * rss10));
  std::printf("  load average at the end %s\n", loadAverage().c_str());
  std::printf("  total benchmark time %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());

  if (!options.keep) std::filesystem::remove_all(folder);
  return 0;
}
