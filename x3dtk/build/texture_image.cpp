#include "x3dtk/build/texture_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/image_library.h"
#include "x3dtk/scene/diagnostics.h"
#include "x3dtk/scene/limits.h"

namespace X3DTK {
namespace {

// Bitmaps exist only once the library has loaded.
struct BitmapDeleter {
  void operator()(FIBITMAP* bitmap) const { platform::imageLibrary()->Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

uint32_t u8(std::string_view b, std::size_t at) { return uint8_t(b[at]); }
uint32_t u16le(std::string_view b, std::size_t at) { return u8(b, at) | u8(b, at + 1) << 8; }
uint32_t u32le(std::string_view b, std::size_t at) { return u16le(b, at) | u16le(b, at + 2) << 16; }
uint32_t u16be(std::string_view b, std::size_t at) { return u8(b, at) << 8 | u8(b, at + 1); }
uint32_t u32be(std::string_view b, std::size_t at) { return u16be(b, at) << 16 | u16be(b, at + 2); }

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

bool endsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
  if (text.size() < lowerSuffix.size()) return false;
  std::string_view tail = text.substr(text.size() - lowerSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (char(tail[i] | 0x20) != lowerSuffix[i]) return false;
  return true;
}

bool fail(std::string& problem, std::string message) {
  problem = std::move(message);
  return false;
}

// The size of a header's claim, 64-bit so that no product of two claimed
// values can wrap.
uint64_t claimed(uint64_t a, uint64_t b) { return a * b; }

bool readPngHeader(std::string_view b, ImageFileHeader& h, std::string& problem) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height, depth, colour type.
  if (b.size() < 33 || b.substr(12, 4) != "IHDR") return fail(problem, "PNG without an IHDR chunk");
  uint32_t width = u32be(b, 16), height = u32be(b, 20);
  uint32_t depth = u8(b, 24), colourType = u8(b, 25);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
    return fail(problem, "PNG of an impossible size");
  static const uint32_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};  // by colour type; 0: none such
  uint32_t channels = colourType < 7 ? kChannels[colourType] : 0;
  bool depthOk = depth == 8 || depth == 16 || ((colourType == 0 || colourType == 3) && (depth == 1 || depth == 2 || depth == 4));
  if (channels == 0 || !depthOk || (colourType == 3 && depth == 16))
    return fail(problem, "PNG of an impossible pixel format");
  // Deflate packs at most about 1032 bytes into one, so a file far smaller
  // than its rows need cannot hold them: refused before anything is allocated.
  uint64_t rowBytes = 1 + (uint64_t(width) * channels * depth + 7) / 8;
  if (claimed(rowBytes, height) / 1032 > b.size()) return fail(problem, "PNG too small for its claimed size");
  // The decoder allocates a chunk's claimed length before reading it, so a
  // chunk that claims more than the file holds is refused here. A cut-off
  // IDAT is the decoder's to judge: nothing of its length is allocated.
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const uint64_t length = u32be(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    if (length > 0x7fffffff) return fail(problem, "PNG with an impossible chunk length");
    if (at + 12 + length > b.size()) {
      if (type == "IDAT") break;
      return fail(problem, "PNG chunk longer than the file");
    }
    if (type == "IEND") break;
    at += std::size_t(12 + length);
  }
  h.width = int(width);
  h.height = int(height);
  h.grey = colourType == 0 || colourType == 4;
  return true;
}

bool readJpegHeader(std::string_view b, ImageFileHeader& h, std::string& problem) {
  // Markers follow the start of image until a start of frame names the size.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (u8(b, at) != 0xFF) return fail(problem, "JPEG with a broken marker sequence");
    uint32_t marker = u8(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers with no segment
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // image data before any frame header
    uint32_t length = u16be(b, at + 2);
    if (length < 2 || at + 2 + length > b.size()) break;
    bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (length < 8) break;
      uint32_t height = u16be(b, at + 5), width = u16be(b, at + 7), channels = u8(b, at + 9);
      if (width == 0 || height == 0) return fail(problem, "JPEG of an empty or deferred size");
      h.width = int(width);
      h.height = int(height);
      h.grey = channels == 1;
      return true;
    }
    at += 2 + length;
  }
  return fail(problem, "JPEG without a frame header");
}

bool readGifHeader(std::string_view b, ImageFileHeader& h, std::string& problem) {
  if (b.size() < 13) return fail(problem, "truncated GIF");
  uint32_t width = u16le(b, 6), height = u16le(b, 8), packed = u8(b, 10);
  std::size_t at = 13;
  if (packed & 0x80) at += 3u << ((packed & 7) + 1);  // global colour table
  // The first frame may be larger than the logical screen: both must fit.
  while (at < b.size()) {
    uint32_t block = u8(b, at);
    if (block == 0x2C) {
      if (at + 10 > b.size()) break;
      uint32_t frameWidth = u16le(b, at + 5), frameHeight = u16le(b, at + 7);
      width = std::max(width, frameWidth);
      height = std::max(height, frameHeight);
      if (width == 0 || height == 0) return fail(problem, "GIF of an empty size");
      h.width = int(width);
      h.height = int(height);
      return true;
    }
    if (block != 0x21 || at + 2 > b.size()) break;
    at += 2;  // extension introducer and label, then sub-blocks up to an empty one
    while (at < b.size() && u8(b, at) != 0) at += 1 + u8(b, at);
    ++at;
  }
  return fail(problem, "GIF without an image");
}

bool readBmpHeader(std::string_view b, ImageFileHeader& h, std::string& problem) {
  if (b.size() < 26) return fail(problem, "truncated BMP");
  uint32_t dataOffset = u32le(b, 10), infoSize = u32le(b, 14);
  int64_t width, height;
  uint32_t bitCount, compression = 0;
  if (infoSize == 12) {
    width = u16le(b, 18);
    height = u16le(b, 20);
    bitCount = u16le(b, 24);
  } else if (infoSize >= 40 && b.size() >= 34) {
    width = int32_t(u32le(b, 18));
    height = int32_t(u32le(b, 22));
    bitCount = u16le(b, 28);
    compression = u32le(b, 30);
  } else {
    return fail(problem, "BMP with an unknown header");
  }
  if (height < 0) height = -height;  // top-down rows
  if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff)
    return fail(problem, "BMP of an impossible size");
  static const uint32_t kBitCounts[] = {1, 4, 8, 16, 24, 32};
  if (std::find(std::begin(kBitCounts), std::end(kBitCounts), bitCount) == std::end(kBitCounts))
    return fail(problem, "BMP with an unknown pixel depth");
  if (compression > 3) return fail(problem, "BMP with an unsupported compression");
  if (compression == 0 || compression == 3) {  // uncompressed rows: the size is fixed
    uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
    if (uint64_t(dataOffset) + claimed(rowBytes, uint64_t(height)) > b.size())
      return fail(problem, "BMP shorter than its pixels");
  }
  h.width = int(width);
  h.height = int(height);
  return true;
}

bool readTargaHeader(std::string_view b, std::string_view fileName, ImageFileHeader& h, std::string& problem) {
  // TGA has no magic number: it is taken only under its own name or with the
  // TGA 2.0 footer, and only when every header field is one that TGA uses.
  constexpr std::string_view kFooter("TRUEVISION-XFILE.\0", 18);
  bool named = endsWithNoCase(fileName, ".tga");
  bool footed = b.size() >= 18 + 26 && b.substr(b.size() - 18) == kFooter;
  if (!named && !footed) return false;
  if (b.size() < 18) return fail(problem, "truncated TGA");
  uint32_t idLength = u8(b, 0), mapType = u8(b, 1), imageType = u8(b, 2);
  uint32_t mapLength = u16le(b, 5), mapEntryBits = u8(b, 7);
  uint32_t width = u16le(b, 12), height = u16le(b, 14), depth = u8(b, 16);
  uint32_t baseType = imageType & ~8u;  // 9..11 are the run-length coded 1..3
  bool typeOk = (imageType & 8 ? imageType <= 11 : true) && baseType >= 1 && baseType <= 3;
  bool mapOk = mapType == 0 || (mapType == 1 && (mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 ||
                                                 mapEntryBits == 32));
  bool depthOk = baseType == 2 ? (depth == 15 || depth == 16 || depth == 24 || depth == 32)
                               : (depth == 8 || depth == 16);
  if (!typeOk || !mapOk || !depthOk || (baseType == 1 && mapType != 1))
    return fail(problem, "not a TGA image");
  if (width == 0 || height == 0) return fail(problem, "TGA of an empty size");
  uint64_t headerBytes = 18 + idLength + (mapType ? uint64_t(mapLength) * ((mapEntryBits + 7) / 8) : 0);
  uint64_t pixelBytes = imageType & 8 ? 1 : claimed(uint64_t(width) * height, (depth + 7) / 8);
  if (headerBytes + pixelBytes > b.size()) return fail(problem, "TGA shorter than its pixels");
  h.width = int(width);
  h.height = int(height);
  return true;
}

bool readDdsHeader(std::string_view b, ImageFileHeader& h, std::string& problem) {
  // "DDS ", then a 124-byte header whose pixel format starts at byte 76.
  if (b.size() < 128 || u32le(b, 4) != 124) return fail(problem, "DDS with a broken header");
  uint32_t height = u32le(b, 12), width = u32le(b, 16);
  uint32_t formatFlags = u32le(b, 80), bitCount = u32le(b, 88);
  std::string_view fourCC = b.substr(84, 4);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
    return fail(problem, "DDS of an impossible size");
  constexpr uint32_t kFourCC = 0x4, kRgb = 0x40;
  uint64_t dataBytes;
  if (formatFlags & kFourCC) {
    // The image library decodes these three block formats only.
    uint64_t blocks = claimed((width + 3) / 4, (height + 3) / 4);
    if (fourCC == "DXT1")
      dataBytes = blocks * 8;
    else if (fourCC == "DXT3" || fourCC == "DXT5")
      dataBytes = blocks * 16;
    else
      return fail(problem, "DDS of an unsupported compression");
  } else if ((formatFlags & kRgb) && (bitCount == 24 || bitCount == 32)) {
    // The decoder ignores the channel masks and assumes blue in the low byte.
    constexpr uint32_t kAlphaPixels = 0x1;
    uint32_t red = u32le(b, 92), green = u32le(b, 96), blue = u32le(b, 100), alpha = u32le(b, 104);
    if (green != 0xFF00 || !((red == 0xFF0000 && blue == 0xFF) || (red == 0xFF && blue == 0xFF0000)))
      return fail(problem, "DDS of an unsupported channel layout");
    h.redFirst = red == 0xFF;
    h.alphaUnused = bitCount == 24 || !(formatFlags & kAlphaPixels) || alpha != 0xFF000000;
    dataBytes = claimed(uint64_t(width) * height, bitCount / 8);
  } else {
    return fail(problem, "DDS of an unsupported pixel format");
  }
  if (128 + dataBytes > b.size()) return fail(problem, "DDS shorter than its pixels");
  h.width = int(width);
  h.height = int(height);
  return true;
}

bool isRestartMarker(uint32_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Where the scan after the first kMaxJpegScans starts, or npos when there is
// none. Markers are found as the decoder finds them: bytes before a 0xFF are
// passed over, 0xFF runs are fill, and a scan's entropy-coded data runs up to
// the first 0xFF followed by neither 0 (a stuffed byte) nor a restart marker.
std::size_t jpegScanCut(std::string_view b) {
  std::size_t scans = 0;
  std::size_t at = 2;  // past the start of image
  while (at + 1 < b.size()) {
    if (u8(b, at) != 0xFF || u8(b, at + 1) == 0xFF || u8(b, at + 1) == 0) {
      ++at;
      continue;
    }
    const uint32_t marker = u8(b, at + 1);
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x01 || marker == 0xD8 || isRestartMarker(marker)) {  // markers with no segment
      at += 2;
      continue;
    }
    if (marker == 0xDA && ++scans > kMaxJpegScans) return at;
    if (at + 4 > b.size()) break;
    at += 2 + u16be(b, at + 2);
    if (marker != 0xDA) continue;
    while (at + 1 < b.size() &&
           !(u8(b, at) == 0xFF && u8(b, at + 1) != 0 && !isRestartMarker(u8(b, at + 1))))
      ++at;
  }
  return std::string_view::npos;
}

// Half the size by averaging 2 x 2 blocks (an odd last row or column is
// dropped): a fraction of the cost of the library's filters on large images.
Bitmap halved(const platform::ImageFunctions& fi, FIBITMAP* source) {
  int width = int(fi.GetWidth(source)) / 2, height = int(fi.GetHeight(source)) / 2;
  Bitmap result(fi.Allocate(width, height, 32, 0, 0, 0));
  if (!result) return result;
  for (int row = 0; row < height; ++row) {
    const BYTE* below = fi.GetScanLine(source, 2 * row);
    const BYTE* above = fi.GetScanLine(source, 2 * row + 1);
    BYTE* out = fi.GetScanLine(result.get(), row);
    for (int i = 0; i < width * 4; ++i) {
      int column = i / 4 * 8 + i % 4;
      out[i] = BYTE((below[column] + below[column + 4] + above[column] + above[column + 4] + 2) / 4);
    }
  }
  return result;
}

// The texels of a 32-bit bitmap, scaled down to fit maxEdge.
bool finishImage(const platform::ImageFunctions& fi, Bitmap bitmap, int maxEdge, bool grey, bool formatAlpha,
                 bool zeroAlphaIsOpaque, TextureImage& image, std::string& problem) {
  int width = int(fi.GetWidth(bitmap.get())), height = int(fi.GetHeight(bitmap.get()));
  while (std::max(width, height) >= 2 * maxEdge && std::min(width, height) >= 2) {
    bitmap = halved(fi, bitmap.get());
    if (!bitmap) return fail(problem, "out of memory");
    width /= 2;
    height /= 2;
  }
  if (width > maxEdge || height > maxEdge) {
    double scale = double(maxEdge) / std::max(width, height);
    int scaledWidth = std::clamp(int(std::lround(width * scale)), 1, maxEdge);
    int scaledHeight = std::clamp(int(std::lround(height * scale)), 1, maxEdge);
    // A filter scaled to the reduction averages every source pixel in.
    bitmap.reset(fi.Rescale(bitmap.get(), scaledWidth, scaledHeight, FILTER_BILINEAR));
    if (!bitmap) return fail(problem, "image could not be scaled down");
    width = scaledWidth;
    height = scaledHeight;
  }

  image.width = width;
  image.height = height;
  image.bgra.resize(std::size_t(width) * height * 4);
  std::size_t rowBytes = std::size_t(width) * 4;
  for (int row = 0; row < height; ++row)  // scan line 0 is the bottom row, as OpenGL wants it
    std::memcpy(&image.bgra[row * rowBytes], fi.GetScanLine(bitmap.get(), row), rowBytes);

  bool anyTranslucent = false, allZero = true;
  for (std::size_t i = 3; i < image.bgra.size(); i += 4) {
    anyTranslucent |= image.bgra[i] != 255;
    allZero &= image.bgra[i] == 0;
  }
  if (zeroAlphaIsOpaque && allZero) {
    for (std::size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 255;
    anyTranslucent = false;
    formatAlpha = false;
  }
  image.hasAlpha = anyTranslucent;
  image.components = (grey ? 1 : 3) + (formatAlpha || anyTranslucent ? 1 : 0);
  return true;
}

}  // namespace

bool readImageFileHeader(std::string_view bytes, std::string_view fileName, ImageFileHeader& header,
                         std::string& problem) {
  header = ImageFileHeader();
  problem.clear();
  bool ok;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) {
    header.format = ImageFormat::Png;
    ok = readPngHeader(bytes, header, problem);
  } else if (startsWith(bytes, "\xFF\xD8\xFF")) {
    header.format = ImageFormat::Jpeg;
    ok = readJpegHeader(bytes, header, problem);
  } else if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
    header.format = ImageFormat::Gif;
    ok = readGifHeader(bytes, header, problem);
  } else if (startsWith(bytes, "BM")) {
    header.format = ImageFormat::Bmp;
    ok = readBmpHeader(bytes, header, problem);
  } else if (startsWith(bytes, "DDS ")) {
    header.format = ImageFormat::Dds;
    ok = readDdsHeader(bytes, header, problem);
  } else if (readTargaHeader(bytes, fileName, header, problem)) {
    header.format = ImageFormat::Targa;
    ok = true;
  } else {
    if (problem.empty()) problem = "not an image of an accepted format (PNG, JPEG, GIF, BMP, TGA, DDS)";
    ok = false;
  }
  if (ok && claimed(uint64_t(header.width), uint64_t(header.height)) > kMaxTextureSourcePixels) {
    ok = fail(problem, "image of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                           " pixels is larger than accepted");
  }
  if (!ok) header = ImageFileHeader();
  return ok;
}

bool decodeImageFile(std::string_view bytes, std::string_view fileName, int maxEdge, TextureImage& image,
                     std::string& problem) {
  image = TextureImage();
  ImageFileHeader header;
  if (!readImageFileHeader(bytes, fileName, header, problem)) return false;
  if (maxEdge < 1) return fail(problem, "no texture size to fit");
  if (bytes.size() > kMaxTextureFileBytes) return fail(problem, "image file is larger than accepted");
  const platform::ImageFunctions* library = platform::imageLibrary();
  if (!library) return fail(problem, platform::imageLibraryProblem());
  const platform::ImageFunctions& fi = *library;

  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  int flags = 0;
  std::string cutJpeg;
  switch (header.format) {
    case ImageFormat::Png:
      format = FIF_PNG;
      flags = PNG_IGNOREGAMMA;  // the stored values, as other viewers show them
      break;
    case ImageFormat::Jpeg:
      format = FIF_JPEG;
      // Each scan of a progressive JPEG is a pass over every block of the
      // image, however few bytes it takes: the scans past the limit are cut
      // off, and the image is what the scans before them make of it.
      if (std::size_t cut = jpegScanCut(bytes); cut != std::string_view::npos) {
        reportProblem(std::string(fileName) + ": JPEG of more than " + std::to_string(kMaxJpegScans) +
                      " scans; the rest are passed over");
        cutJpeg.assign(bytes.substr(0, cut));
        cutJpeg += "\xFF\xD9";  // end of image
        bytes = cutJpeg;
      }
      // A large JPEG is decoded at a reduced scale straight away (at least maxEdge on its long side).
      if (header.width > maxEdge || header.height > maxEdge) flags = maxEdge << 16;
      break;
    case ImageFormat::Gif: format = FIF_GIF; break;
    case ImageFormat::Bmp: format = FIF_BMP; break;
    case ImageFormat::Targa: format = FIF_TARGA; break;
    case ImageFormat::Dds: format = FIF_DDS; break;
    case ImageFormat::Unknown: return fail(problem, "unknown image format");
  }

  // The library only reads from the memory it is given.
  FIMEMORY* memory = fi.OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), DWORD(bytes.size()));
  if (!memory) return fail(problem, "out of memory");
  Bitmap decoded(fi.LoadFromMemory(format, memory, flags));
  fi.CloseMemory(memory);
  if (!decoded || !fi.HasPixels(decoded.get())) return fail(problem, "image could not be decoded");
  uint64_t width = fi.GetWidth(decoded.get()), height = fi.GetHeight(decoded.get());
  if (width == 0 || height == 0 || claimed(width, height) > kMaxTextureSourcePixels)
    return fail(problem, "image decoded to an unexpected size");

  FREE_IMAGE_TYPE type = fi.GetImageType(decoded.get());
  FREE_IMAGE_COLOR_TYPE colourType = fi.GetColorType(decoded.get());
  bool grey = header.grey || type == FIT_UINT16 ||
              (type == FIT_BITMAP && (colourType == FIC_MINISBLACK || colourType == FIC_MINISWHITE));
  bool formatAlpha = fi.IsTransparent(decoded.get()) || type == FIT_RGBA16 || type == FIT_RGBAF ||
                     (type == FIT_BITMAP && fi.GetBPP(decoded.get()) == 32);

  Bitmap standard;
  if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16) {
    standard.reset(fi.ConvertToStandardType(decoded.get(), TRUE));
    if (!standard) return fail(problem, "image of an unsupported pixel type");
  }
  Bitmap texels(fi.ConvertTo32Bits(standard ? standard.get() : decoded.get()));
  standard.reset();
  decoded.reset();
  if (!texels) return fail(problem, "image could not be converted to 32 bits");
  if (header.redFirst || header.alphaUnused) {
    for (unsigned row = 0; row < height; ++row) {
      BYTE* pixel = fi.GetScanLine(texels.get(), row);
      for (unsigned column = 0; column < width; ++column, pixel += 4) {
        if (header.redFirst) std::swap(pixel[0], pixel[2]);
        if (header.alphaUnused) pixel[3] = 255;
      }
    }
    if (header.alphaUnused) formatAlpha = false;
  }
  bool zeroAlphaIsOpaque = header.format == ImageFormat::Bmp || header.format == ImageFormat::Targa;
  return finishImage(fi, std::move(texels), maxEdge, grey, formatAlpha, zeroAlphaIsOpaque, image, problem);
}

bool decodePixelImage(const std::vector<int32_t>& values, int maxEdge, TextureImage& image, std::string& problem) {
  image = TextureImage();
  problem.clear();
  if (values.size() < 3) return fail(problem, values.empty() ? "" : "PixelTexture image without a size");
  int32_t width = values[0], height = values[1], components = values[2];
  if (width == 0 || height == 0) return false;  // the empty image: no texture
  if (width < 0 || height < 0 || components < 1 || components > 4)
    return fail(problem, "PixelTexture image of an impossible size or component count");
  uint64_t pixels = claimed(uint64_t(width), uint64_t(height));
  if (pixels > kMaxTextureSourcePixels) return fail(problem, "PixelTexture image is larger than accepted");
  if (maxEdge < 1) return fail(problem, "no texture size to fit");
  if (values.size() - 3 < pixels)
    return fail(problem, "PixelTexture image has " + std::to_string(values.size() - 3) + " pixel values for " +
                             std::to_string(pixels) + " pixels");

  const platform::ImageFunctions* library = platform::imageLibrary();
  if (!library) return fail(problem, platform::imageLibraryProblem());
  const platform::ImageFunctions& fi = *library;
  Bitmap bitmap(fi.Allocate(width, height, 32, 0, 0, 0));
  if (!bitmap) return fail(problem, "out of memory");
  const int32_t* pixel = values.data() + 3;
  for (int row = 0; row < height; ++row) {
    BYTE* out = fi.GetScanLine(bitmap.get(), row);
    for (int column = 0; column < width; ++column, ++pixel, out += 4) {
      uint32_t p = uint32_t(*pixel);
      uint32_t r, g, b, a = 255;
      switch (components) {
        case 1: r = g = b = p & 0xFF; break;
        case 2: r = g = b = (p >> 8) & 0xFF; a = p & 0xFF; break;
        case 3: r = (p >> 16) & 0xFF; g = (p >> 8) & 0xFF; b = p & 0xFF; break;
        default: r = p >> 24; g = (p >> 16) & 0xFF; b = (p >> 8) & 0xFF; a = p & 0xFF; break;
      }
      out[FI_RGBA_RED] = BYTE(r);
      out[FI_RGBA_GREEN] = BYTE(g);
      out[FI_RGBA_BLUE] = BYTE(b);
      out[FI_RGBA_ALPHA] = BYTE(a);
    }
  }
  if (!finishImage(fi, std::move(bitmap), maxEdge, components <= 2, components % 2 == 0, false, image, problem))
    return false;
  image.components = components;  // as declared, whatever the values turned out to be
  return true;
}

}  // namespace X3DTK
