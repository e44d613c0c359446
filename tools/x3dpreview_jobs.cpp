// x3dpreview-jobs: rewrites a job list as self-contained lines, whole or split
// into shards that separate x3dpreview processes can render side by side.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/job_lines.h"
#include "driver/job_list.h"
#include "x3dtk/simple_x3d_gl_scene.h"

namespace {

constexpr long kMaxShards = 4096;  // every shard file is open at once

const char kUsage[] =
    "usage: x3dpreview-jobs resolve LIST\n"
    "       x3dpreview-jobs split LIST N OUTPREFIX\n"
    "\n"
    "resolve  writes the jobs of LIST to standard output, one self-contained line\n"
    "         per job: every field spelled out, values carried over from earlier\n"
    "         lines filled in, lines that would not run dropped, both numbers in\n"
    "         decimal. A job too long for one line is written as several lines.\n"
    "split    writes the same lines into N shard files OUTPREFIX.0 .. OUTPREFIX.N-1,\n"
    "         in contiguous blocks of about equal size, so that consecutive jobs\n"
    "         on one scene stay together. Jobs that write the same image, and a\n"
    "         job whose scene reads an image of the list (as a texture, say) with\n"
    "         the jobs that write it, go to the same shard in list order; each\n"
    "         scene is read once to find the files it reads.\n"
    "\n"
    "Relative scene and image paths are relative to the directory x3dpreview runs\n"
    "in, not to the list: run every shard from the directory the list was meant to\n"
    "be run from (and run split there too, which compares image paths).\n";

int usageError() {
  std::fputs(kUsage, stderr);
  return 2;
}

void complain(const char* list, const std::string& what) {
  std::fprintf(stderr, "x3dpreview-jobs: %s: %s\n", list, what.c_str());
}

// Jobs that name one file under different spellings must share a shard too.
// Folders are resolved once each: lists name many images in few folders, and
// on a network file system every lookup is slow.
class ImageIdentities {
 public:
  std::string of(const std::string& imagePath) {
    std::filesystem::path path(imagePath);
    std::string folder = path.parent_path().string();
    auto known = folders_.find(folder);
    if (known == folders_.end()) known = folders_.emplace(folder, resolve(folder)).first;
    return known->second + "/" + path.filename().string();
  }

 private:
  static std::string resolve(const std::string& folder) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    if (!error) full = std::filesystem::weakly_canonical(full, error);
    return error ? folder : full.string();
  }

  std::unordered_map<std::string, std::string> folders_;
};

// Calls `take(lines, job)` for every job of the list that would run; returns
// the exit status.
template <typename Take>
int forEachJob(const char* list, Take take) {
  JobListReader reader;
  if (!reader.open(list)) {
    complain(list, "cannot open the job list");
    return 1;
  }
  while (!reader.atEnd()) {
    if (!reader.readJobLine()) continue;
    std::optional<std::string> lines = formatJobLines(reader.currentJob());
    if (!lines) {
      complain(list, "line " + std::to_string(reader.lineNumber()) +
                         ": the job cannot be written as self-contained lines");
      return 1;
    }
    if (!take(*lines, reader.currentJob())) return 1;
  }
  return 0;
}

bool writeAll(std::FILE* out, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

int resolve(const char* list) {
  int status = forEachJob(list, [&](const std::string& lines, const RenderJob&) {
    if (writeAll(stdout, lines)) return true;
    complain(list, std::string("cannot write the jobs: ") + std::strerror(errno));
    return false;
  });
  if (std::fflush(stdout) != 0 && status == 0) {
    complain(list, std::string("cannot write the jobs: ") + std::strerror(errno));
    status = 1;
  }
  return status;
}

bool parseShardCount(const char* text, long& count) {
  if (!*text) return false;
  count = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    count = count * 10 + (*p - '0');
    if (count > kMaxShards) return false;
  }
  return count >= 1;
}

// Jobs that must run in one process, in list order: those that write one image,
// and those that read or look for an image of the list with every job that
// writes it (a texture made by an earlier job, or overwritten by a later one).
class JobGroups {
 public:
  std::size_t add() {
    parent_.push_back(parent_.size());
    return parent_.size() - 1;
  }
  std::size_t find(std::size_t job) {
    while (parent_[job] != job) job = parent_[job] = parent_[parent_[job]];
    return job;
  }
  void join(std::size_t a, std::size_t b) {
    a = find(a), b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

struct ListedJob {
  std::string lines;
  std::string scenePath;
};

// Shard of every job: contiguous blocks of about equal size, so that a run of
// jobs on one scene keeps its scene from job to job; a block runs on past its
// quota rather than cut such a run, by up to half a block. A job goes to the
// shard of its group's first job.
std::vector<std::size_t> dealInBlocks(const std::vector<ListedJob>& jobs, JobGroups& groups, std::size_t shards) {
  std::vector<std::size_t> shardOf(jobs.size()), shardOfGroup(jobs.size(), shards);
  std::size_t shard = 0, inShard = 0, quota = (jobs.size() + shards - 1) / shards;
  for (std::size_t job = 0, placed = 0; job < jobs.size(); ++job) {
    std::size_t& groupShard = shardOfGroup[groups.find(job)];
    if (groupShard == shards) {
      const bool sameScene = job > 0 && jobs[job].scenePath == jobs[job - 1].scenePath;
      if (shard + 1 < shards && inShard >= quota && (!sameScene || inShard >= quota + quota / 2)) {
        ++shard;
        inShard = 0;
        quota = (jobs.size() - placed + (shards - shard) - 1) / (shards - shard);
      }
      groupShard = shard;
    }
    shardOf[job] = groupShard;
    if (groupShard == shard) ++inShard;
    ++placed;
  }
  return shardOf;
}

int split(const char* list, const char* countText, const std::string& prefix) {
  long count = 0;
  if (!parseShardCount(countText, count)) {
    std::fprintf(stderr, "x3dpreview-jobs: N must be a whole number from 1 to %ld\n", kMaxShards);
    return 2;
  }
  std::vector<std::FILE*> shards;
  int status = 0;
  for (long i = 0; i < count && status == 0; ++i) {
    std::string name = prefix + "." + std::to_string(i);
    std::FILE* shard = std::fopen(name.c_str(), "wb");
    if (!shard) {
      complain(name.c_str(), std::string("cannot create the shard: ") + std::strerror(errno));
      status = 1;
    }
    shards.push_back(shard);
  }

  ImageIdentities identities;
  JobGroups groups;
  std::vector<ListedJob> jobs;
  std::unordered_map<std::string, std::size_t> writerOfImage;  // identity to the first job that writes it
  if (status == 0) {
    status = forEachJob(list, [&](const std::string& lines, const RenderJob& job) {
      const std::size_t index = groups.add();
      auto placed = writerOfImage.emplace(identities.of(job.imagePath), index);
      if (!placed.second) groups.join(placed.first->second, index);
      jobs.push_back({lines, job.scenePath});
      return true;
    });
  }
  if (status == 0) {
    // Each scene is read once, without building or drawing it, for the files it reads.
    std::unordered_map<std::string, std::vector<std::size_t>> imagesOfScene;
    for (std::size_t job = 0; job < jobs.size(); ++job) {
      auto [entry, added] = imagesOfScene.try_emplace(jobs[job].scenePath);
      if (added)
        for (const std::string& file : X3DTK::Inspect::filesSceneRefersTo(jobs[job].scenePath.c_str())) {
          auto writer = writerOfImage.find(identities.of(file));
          if (writer != writerOfImage.end()) entry->second.push_back(writer->second);
        }
      for (std::size_t writer : entry->second) groups.join(writer, job);
    }
    const std::vector<std::size_t> shardOf = dealInBlocks(jobs, groups, shards.size());
    for (std::size_t job = 0; job < jobs.size() && status == 0; ++job) {
      if (!writeAll(shards[shardOf[job]], jobs[job].lines)) {
        complain(list, std::string("cannot write a shard: ") + std::strerror(errno));
        status = 1;
      }
    }
  }
  for (std::size_t i = 0; i < shards.size(); ++i) {
    if (shards[i] && std::fclose(shards[i]) != 0 && status == 0) {
      complain((prefix + "." + std::to_string(i)).c_str(), std::string("cannot write the shard: ") + std::strerror(errno));
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "resolve") == 0) return resolve(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "split") == 0) return split(argv[2], argv[3], argv[4]);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return usageError();
}
