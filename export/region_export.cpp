#include "export/region_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "export/frame_export.h"
#include "platform/image_library.h"
#include "render/offscreen.h"

void regionImageSize(const FittedRegion& region, int longest, int& width, int& height) {
  const double longer = std::max(region.width, region.height);
  width = region.width >= region.height ? longest : std::max(1, int(std::lround(longest * region.width / longer)));
  height = region.height >= region.width ? longest : std::max(1, int(std::lround(longest * region.height / longer)));
}

namespace {

// Filtering premultiplied colour keeps transparent pixels from bleeding into
// the edges; PNG wants straight alpha. Catmull-Rom can ring past the alpha,
// so colour is held to it first.
void unpremultiply(const platform::ImageFunctions& fi, FIBITMAP* image) {
  const unsigned width = fi.GetWidth(image), height = fi.GetHeight(image);
  for (unsigned row = 0; row < height; ++row) {
    BYTE* pixel = fi.GetScanLine(image, int(row));
    for (unsigned column = 0; column < width; ++column, pixel += 4) {
      const unsigned alpha = pixel[FI_RGBA_ALPHA];
      for (int channel : {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE}) {
        const unsigned value = std::min<unsigned>(pixel[channel], alpha);
        pixel[channel] = alpha ? BYTE((value * 255 + alpha / 2) / alpha) : 0;
      }
    }
  }
}

}  // namespace

WriteResult saveRegionImage(const FittedRegion& region, int width, int height, const std::string& imagePath) {
  const int size = theSurface.size;
  if (!theSurface.surfaceBits || region.width < 1 || region.height < 1 || region.x < 0 || region.y < 0 ||
      region.x + region.width > size || region.y + region.height > size)
    return {false, "no such region of the frame"};
  if (width < 1 || height < 1 || width > kMaxRegionImageSide || height > kMaxRegionImageSide)
    return {false, "image size out of range"};
  if (isFifoWithoutReader(imagePath)) return {false, "a FIFO that no process reads"};
  const platform::ImageFunctions* library = platform::imageLibrary();
  if (!library) return {false, platform::imageLibraryProblem()};
  const platform::ImageFunctions& fi = *library;
  FIBITMAP* crop = fi.Allocate(region.width, region.height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!crop) return {false, "not enough memory to resample the frame"};
  // Surface and image both store the bottom row first, blue, green, red, alpha.
  for (int row = 0; row < region.height; ++row)
    std::memcpy(fi.GetScanLine(crop, row), theSurface.surfaceBits + (std::size_t(region.y + row) * size + region.x) * 4,
                std::size_t(region.width) * 4);
  FIBITMAP* resampled = fi.Rescale(crop, width, height, FILTER_CATMULLROM);
  fi.Unload(crop);
  if (!resampled) return {false, "not enough memory to resample the frame"};
  unpremultiply(fi, resampled);
  // Written whole or not at all, over the older file only when whole.
  const WriteResult saved = savePng(resampled, imagePath);
  fi.Unload(resampled);
  return saved;
}
