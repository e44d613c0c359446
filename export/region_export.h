#pragma once
// Export of part of the surface as an RGBA PNG with straight alpha, for
// previews on a transparent background.

#include <string>

#include "export/safe_file.h"
#include "render/fitted_view.h"

// Largest side of an image that saveRegionImage writes.
constexpr int kMaxRegionImageSide = 16384;

// The output size for a region whose longer side becomes `longest` pixels,
// the aspect kept; the shorter side is at least 1.
void regionImageSize(const FittedRegion& region, int longest, int& width, int& height);

// Resamples `region` of the surface (premultiplied colour over transparent
// black, as the fitted view draws it) to width x height with the Catmull-Rom
// filter and saves it as a 32-bit PNG. Says whether the file was written and
// why not; a failed save leaves what stood at the path as it was (see
// writeFileSafely).
WriteResult saveRegionImage(const FittedRegion& region, int width, int height, const std::string& imagePath);
