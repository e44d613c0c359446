#include "export/catmull_rom.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Every sum below must be the library's sum to the last bit: products and sums
// are rounded one at a time (this file is built without contraction into
// fused multiply-adds), and four channels side by side in one vector change
// nothing, since each lane is rounded as the scalar would be.

namespace {

typedef double Double4 __attribute__((vector_size(32)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint32_t UInt4 __attribute__((vector_size(16)));
typedef uint8_t Byte4 __attribute__((vector_size(4)));

template <class T>
std::unique_ptr<T[]> allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

double catmullRom(double x) {
  if (x < -2) return 0;
  if (x < -1) return (0.5 * (4 + x * (8 + x * (5 + x))));
  if (x < 0) return (0.5 * (2 + x * x * (-5 - 3 * x)));
  if (x < 1) return (0.5 * (2 + x * x * (-5 + 3 * x)));
  if (x < 2) return (0.5 * (4 + x * (-8 + x * (5 - x))));
  return 0;
}

// What each target pixel of one axis takes from the source axis. Besides the
// library's own window (`left`, `count`), every pixel also has `taps` weights
// from `start` on, the window padded with zero weights: adding a zero product
// leaves a sum as it is, and a fixed length lets several pixels be summed at once.
struct WeightTable {
  int taps = 0;
  std::vector<int> left, count, start;
  std::vector<double> weights;  // taps per target pixel, from `start`
  const double* of(int pixel) const { return &weights[std::size_t(pixel) * taps]; }
};

bool buildWeights(int targetSize, int sourceSize, WeightTable& table) {
  const double filterWidth = 2;
  const double scale = double(targetSize) / double(sourceSize);
  double width, filterScale;
  if (scale < 1.0) {
    width = filterWidth / scale;
    filterScale = scale;
  } else {
    width = filterWidth;
    filterScale = 1.0;
  }
  const double offset = 0.5 / scale;
  const int window = 2 * (int)std::ceil(width) + 1;
  try {
    table.left.assign(targetSize, 0);
    table.count.assign(targetSize, 0);
    table.start.assign(targetSize, 0);
    std::vector<double> exact(std::size_t(targetSize) * window, 0.0);
    int taps = 1;
    for (int u = 0; u < targetSize; ++u) {
      const double center = (double)u / scale + offset;
      const int left = std::max(0, (int)(center - width + 0.5));
      const int right = std::min((int)(center + width + 0.5), sourceSize);
      double* w = &exact[std::size_t(u) * window];
      double total = 0;
      for (int source = left; source < right; ++source) {
        const double weight = filterScale * catmullRom(filterScale * ((double)source + 0.5 - center));
        w[source - left] = weight;
        total += weight;
      }
      if (total > 0 && total != 1)
        for (int source = left; source < right; ++source) w[source - left] /= total;
      // Null weights at the right end are dropped, as the library drops them.
      int end = right;
      while (end > left && w[end - left - 1] == 0) --end;
      table.left[u] = left;
      table.count[u] = end - left;
      taps = std::max(taps, end - left);
    }
    table.taps = taps;
    table.weights.assign(std::size_t(targetSize) * taps, 0.0);
    for (int u = 0; u < targetSize; ++u) {
      const int start = std::min(table.left[u], sourceSize - taps);
      table.start[u] = start;
      std::memcpy(&table.weights[std::size_t(u) * taps + (table.left[u] - start)], &exact[std::size_t(u) * window],
                  sizeof(double) * table.count[u]);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Runs body(slice, first, end) over [0, rows) in up to `threads` slices at
// once; slice numbers are below `threads`, one per running body.
template <class Body>
void forRowSlices(int rows, int threads, const Body& body) {
  threads = std::max(1, std::min(threads, rows));
  std::vector<std::thread> helpers;
  int first = 0;
  for (int slice = 0; slice < threads; ++slice) {
    const int end = int((long long)rows * (slice + 1) / threads);
    if (slice + 1 < threads) {
      try {
        helpers.emplace_back([&body, slice, first, end] { body(slice, first, end); });
        first = end;
        continue;
      } catch (const std::system_error&) {
        // No more threads to be had: this thread does the rest.
      }
    }
    body(slice, first, rows);
    break;
  }
  for (std::thread& helper : helpers) helper.join();
}

// The helpers that take or give vectors are always inlined, and pass them by
// reference: called across the AVX2 and the plain clones, a 32-byte vector
// passed by value would go by two different conventions (clang refuses it).
#define X3DPREVIEW_VECTOR_HELPER inline __attribute__((always_inline))

// A pixel's four bytes as doubles (spelt with shifts, which vectorise, where a
// conversion from bytes would go lane by lane).
X3DPREVIEW_VECTOR_HELPER void widen(const uint8_t* pixel, Double4& lanesOut) {
  uint32_t word;
  std::memcpy(&word, pixel, sizeof word);
  const UInt4 shifts = {0, 8, 16, 24};
  const UInt4 lanes = (UInt4{word, word, word, word} >> shifts) & 0xFFu;
  lanesOut = __builtin_convertvector(__builtin_convertvector(lanes, Int4), Double4);
}

// The library's rounding of a sum to a byte, (int)(sum + 0.5) clamped to
// 0..255, in each lane.
X3DPREVIEW_VECTOR_HELPER void storePixel(const Double4& sum, uint8_t* target, int channels) {
  Int4 rounded = __builtin_convertvector(sum + 0.5, Int4);
  const Int4 zero = {0, 0, 0, 0}, top = {0xFF, 0xFF, 0xFF, 0xFF};
  rounded = rounded < zero ? zero : rounded;
  rounded = rounded > top ? top : rounded;
  const Byte4 bytes = __builtin_convertvector(rounded, Byte4);
  if (channels == 4) {
    std::memcpy(target, &bytes, 4);
    return;
  }
  target[0] = bytes[0], target[1] = bytes[1], target[2] = bytes[2];
}

// Target pixels [first, end) of one row along x: `pixels` holds the source
// row as doubles, 4 per pixel, at least over the windows of those pixels.
__attribute__((target_clones("avx2", "default"))) void filterRow(const WeightTable& table,
                                                                  const Double4* __restrict pixels,
                                                                  uint8_t* __restrict target, int first, int end,
                                                                  int channels) {
  const int taps = table.taps;
  int x = first;
  // Four pixels at a time: four independent sums keep the adder busy.
  for (; x + 4 <= end; x += 4) {
    const double* w0 = table.of(x);
    const double* w1 = w0 + taps;
    const double* w2 = w1 + taps;
    const double* w3 = w2 + taps;
    const Double4* p0 = pixels + table.start[x];
    const Double4* p1 = pixels + table.start[x + 1];
    const Double4* p2 = pixels + table.start[x + 2];
    const Double4* p3 = pixels + table.start[x + 3];
    Double4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    for (int k = 0; k < taps; ++k) {
      s0 += w0[k] * p0[k];
      s1 += w1[k] * p1[k];
      s2 += w2[k] * p2[k];
      s3 += w3[k] * p3[k];
    }
    storePixel(s0, target + (x + 0) * channels, channels);
    storePixel(s1, target + (x + 1) * channels, channels);
    storePixel(s2, target + (x + 2) * channels, channels);
    storePixel(s3, target + (x + 3) * channels, channels);
  }
  for (; x < end; ++x) {
    const double* w = table.of(x);
    const Double4* p = pixels + table.start[x];
    Double4 s = {0, 0, 0, 0};
    for (int k = 0; k < taps; ++k) s += w[k] * p[k];
    storePixel(s, target + x * channels, channels);
  }
}

__attribute__((target_clones("avx2", "default"))) void widenRow(const uint8_t* __restrict row, int first, int end,
                                                                 Double4* __restrict pixels) {
  for (int x = first; x < end; ++x) widen(row + 4 * x, pixels[x]);
}

// How many pixels the two rows share from the left, and from where on they
// are the same to the right end; `width` and `width` when they are equal.
void equalEnds(const uint8_t* a, const uint8_t* b, int width, int& prefix, int& suffixFrom) {
  const std::size_t bytes = std::size_t(width) * 4;
  prefix = suffixFrom = width;
  if (std::memcmp(a, b, bytes) == 0) return;
  auto same = [&](std::size_t at, std::size_t size) { return std::memcmp(a + at, b + at, size) == 0; };
  // Two pixels at a time, then the last one.
  std::size_t left = 0;
  while (left + 8 <= bytes && same(left, 8)) left += 8;
  while (same(left, 4)) left += 4;  // the rows differ, so this stops within them
  std::size_t right = bytes;
  while (right >= left + 8 && same(right - 8, 8)) right -= 8;
  while (right > left && same(right - 4, 4)) right -= 4;
  prefix = int(left / 4);
  suffixFrom = int(right / 4);
}

bool filterHorizontally(const PixelRows& source, const PixelRows& target, int threads) {
  WeightTable table;
  if (!buildWeights(target.width, source.width, table)) return false;
  const int slices = std::max(1, std::min(threads, source.height));
  auto rows = allocate<Double4>(std::size_t(source.width) * slices);
  if (!rows) return false;
  forRowSlices(source.height, slices, [&](int slice, int first, int end) {
    Double4* pixels = rows.get() + std::size_t(source.width) * slice;
    for (int y = first; y < end; ++y) {
      const uint8_t* row = source.bits + source.pitch * y;
      uint8_t* filtered = target.bits + target.pitch * y;
      // A target pixel whose window holds the same source pixels as in the
      // row above filters to the same bytes: a frame's background gives many
      // such rows, and on the others the runs left and right of the scene.
      int from = 0, to = target.width;
      if (y > first) {
        int prefix, suffixFrom;
        equalEnds(row, row - source.pitch, source.width, prefix, suffixFrom);
        // Windows start further right as x grows, and all have `taps` pixels.
        while (from < to && table.start[from] + table.taps <= prefix) ++from;
        while (to > from && table.start[to - 1] >= suffixFrom) --to;
        const uint8_t* above = filtered - target.pitch;
        const std::size_t pixelBytes = std::size_t(target.channels);
        std::memcpy(filtered, above, pixelBytes * from);
        std::memcpy(filtered + pixelBytes * to, above + pixelBytes * to, pixelBytes * (target.width - to));
        if (from == to) continue;
      }
      widenRow(row, table.start[from], table.start[to - 1] + table.taps, pixels);
      filterRow(table, pixels, filtered, from, to, target.channels);
    }
  });
  return true;
}

// One target row along y from the `count` source rows in `rows`, each
// pixel's sum running down the rows in order.
__attribute__((target_clones("avx2", "default"))) void filterColumns(const uint8_t* const* rows,
                                                                      const double* weights, int count, int width,
                                                                      uint8_t* __restrict target, int channels) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    Double4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    for (int k = 0; k < count; ++k) {
      const double w = weights[k];
      const uint8_t* row = rows[k] + 4 * x;
      Double4 p0, p1, p2, p3;
      widen(row, p0);
      widen(row + 4, p1);
      widen(row + 8, p2);
      widen(row + 12, p3);
      s0 += w * p0;
      s1 += w * p1;
      s2 += w * p2;
      s3 += w * p3;
    }
    storePixel(s0, target + (x + 0) * channels, channels);
    storePixel(s1, target + (x + 1) * channels, channels);
    storePixel(s2, target + (x + 2) * channels, channels);
    storePixel(s3, target + (x + 3) * channels, channels);
  }
  for (; x < width; ++x) {
    Double4 s = {0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
      Double4 p;
      widen(rows[k] + 4 * x, p);
      s += weights[k] * p;
    }
    storePixel(s, target + x * channels, channels);
  }
}

bool filterVertically(const PixelRows& source, const PixelRows& target, int threads) {
  WeightTable table;
  if (!buildWeights(target.height, source.height, table)) return false;
  const int slices = std::max(1, std::min(threads, target.height));
  auto rowTable = allocate<const uint8_t*>(std::size_t(table.taps) * slices);
  if (!rowTable) return false;
  forRowSlices(target.height, slices, [&](int slice, int first, int end) {
    const uint8_t** rows = rowTable.get() + std::size_t(table.taps) * slice;
    for (int y = first; y < end; ++y) {
      const int left = table.left[y], count = table.count[y];
      for (int k = 0; k < count; ++k) rows[k] = source.bits + source.pitch * (left + k);
      filterColumns(rows, table.of(y) + (left - table.start[y]), count, source.width,
                    target.bits + target.pitch * y, target.channels);
    }
  });
  return true;
}

void copyRows(const PixelRows& source, const PixelRows& target) {
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* from = source.bits + source.pitch * y;
    uint8_t* to = target.bits + target.pitch * y;
    if (target.channels == 4) {
      std::memcpy(to, from, std::size_t(source.width) * 4);
      continue;
    }
    for (int x = 0; x < source.width; ++x)
      for (int c = 0; c < 3; ++c) to[x * 3 + c] = from[x * 4 + c];
  }
}

bool validRows(const PixelRows& rows) {
  return rows.bits && rows.width > 0 && rows.height > 0 && (rows.channels == 3 || rows.channels == 4) &&
         rows.pitch >= std::size_t(rows.width) * rows.channels;
}

}  // namespace

std::size_t catmullRomScratchBytes(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  // The image between the passes, when there are two; the tables and row
  // buffers are small beside it.
  const std::size_t between = targetWidth <= sourceWidth ? std::size_t(targetWidth) * sourceHeight
                                                         : std::size_t(sourceWidth) * targetHeight;
  const bool twoPasses = sourceWidth != targetWidth && sourceHeight != targetHeight;
  const std::size_t tables = (std::size_t(targetWidth) + targetHeight) * 64 + std::size_t(std::max(sourceWidth, targetWidth)) * 256;
  return (twoPasses ? between * 4 : 0) + tables;
}

bool resampleCatmullRom(const PixelRows& source, const PixelRows& target, int threads) {
  if (!validRows(source) || !validRows(target) || source.channels != 4) return false;
  threads = std::max(1, threads);
  if (source.width == target.width && source.height == target.height) {
    copyRows(source, target);
    return true;
  }
  // The library's order: along x first unless that widens the image.
  const bool xFirst = target.width <= source.width;
  const bool bothPasses = source.width != target.width && source.height != target.height;
  std::unique_ptr<uint8_t[]> between;
  PixelRows middle;
  if (bothPasses) {
    middle.width = xFirst ? target.width : source.width;
    middle.height = xFirst ? source.height : target.height;
    middle.pitch = std::size_t(middle.width) * 4;
    between = allocate<uint8_t>(middle.pitch * middle.height);
    if (!between) return false;
    middle.bits = between.get();
  }
  if (xFirst) {
    if (source.width == target.width) return filterVertically(source, target, threads);
    if (!bothPasses) return filterHorizontally(source, target, threads);
    return filterHorizontally(source, middle, threads) && filterVertically(middle, target, threads);
  }
  if (source.height == target.height) return filterHorizontally(source, target, threads);
  if (!bothPasses) return filterVertically(source, target, threads);
  return filterVertically(source, middle, threads) && filterHorizontally(middle, target, threads);
}

int usableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}
