#include "render/glyph_lists.h"

#include <bitset>
#include <future>
#include <system_error>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/font_outlines.h"
#include "platform/gl.h"
#include "x3dtk/simple_x3d_gl_scene.h"

unsigned int fontListBase = 0;

namespace {

// Bold Arial, or the face that fontconfig holds to be the same (on Debian
// Liberation Sans Bold, which has Arial's metrics).
constexpr const char* kFamily = "Arial";

// The faces are opened on first use and kept for the run, as the lists are.
struct Faces {
  bool searched = false;
  platform::OpenFace* glyphFace = nullptr;
  struct Fallback {
    platform::FaceFile file;
    platform::OpenFace* face;
  };
  std::vector<Fallback> fallbacks;
};
Faces faces;

std::bitset<kGlyphCount> byteListBuilt;
float byteAdvances[kGlyphCount] = {};
std::unordered_map<char32_t, unsigned> characterLists;  // characters outside code page 1252

struct FoundFace {
  platform::FaceFile file;
  platform::OpenFace* face = nullptr;
};

FoundFace findGlyphFace() {
  FoundFace found;
  found.file = platform::findBoldFace(kFamily);
  found.face = platform::openFace(found.file);
  return found;
}

// Looked for on a thread of its own once the lists are reserved: fontconfig's
// start and the search take a few milliseconds that the first frame's drawing
// hides.
std::future<FoundFace> faceBeingFound;

platform::OpenFace* glyphFace() {
  if (faces.searched) return faces.glyphFace;
  faces.searched = true;
  const FoundFace found = faceBeingFound.valid() ? faceBeingFound.get() : findGlyphFace();
  const platform::FaceFile& file = found.file;
  faces.glyphFace = found.face;
  if (!faces.glyphFace) {
    // Captions and scene text draw nothing; the frames still do.
    const std::string problem = file.path.empty() ? "no outline font face found for Arial bold; text is not drawn"
                                : "cannot read the font face " + file.path + "; text is not drawn";
    X3DTK::reportProblem(problem);
  }
  return faces.glyphFace;
}

platform::OpenFace* fallbackFace(char32_t character) {
  const platform::FaceFile file = platform::findFaceWithCharacter(kFamily, character);
  if (file.path.empty()) return nullptr;
  for (const Faces::Fallback& known : faces.fallbacks)
    if (known.file.path == file.path && known.file.index == file.index) return known.face;
  platform::OpenFace* face = platform::openFace(file);
  faces.fallbacks.push_back({file, face});
  return face;
}

platform::GlyphGeometry glyphOf(char32_t character) {
  platform::OpenFace* face = glyphFace();
  if (!face) return {};
  if (!platform::faceHasCharacter(*face, character)) face = fallbackFace(character);
  if (!face || !platform::faceHasCharacter(*face, character)) return {};
  return platform::loadGlyph(*face, character);
}

// Lists are made on the context's thread alone. A scene read on another
// thread measures only glyphs already made, and is told when it met others.
std::mutex glyphMutex;
std::thread::id contextThread;
thread_local bool missedOffContext = false;

void prepareBytes(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(glyphMutex);
  if (std::this_thread::get_id() != contextThread) {  // also before the context is made
    for (const char c : bytes)
      if (!byteListBuilt[static_cast<unsigned char>(c)]) missedOffContext = true;
    return;
  }
  if (fontListBase == 0) return;
  bool built = false;
  for (const char c : bytes) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (byteListBuilt[code]) continue;
    byteListBuilt[code] = true;
    built = true;
    // Control codes and the unassigned bytes get a list that draws nothing.
    const platform::GlyphGeometry glyph =
        X3DTK::cp1252Printable(code) ? glyphOf(X3DTK::cp1252ToUnicode(code)) : platform::GlyphGeometry{};
    platform::compileGlyphList(fontListBase + code, glyph, kGlyphExtrusion);
    byteAdvances[code] = glyph.advance;
  }
  if (!built) return;
  platform::OpenFace* face = glyphFace();
  X3DTK::GL::Text::setGlyphMetrics(byteAdvances, face ? platform::faceAscent(*face) : 0,
                                   face ? platform::faceDescent(*face) : 0);
}

}  // namespace

void buildGlyphLists() {
  if (fontListBase != 0) return;  // the lists built so far belong to this base
  contextThread = std::this_thread::get_id();
  fontListBase = glGenLists(kGlyphCount);
  try {
    faceBeingFound = std::async(std::launch::async, findGlyphFace);
  } catch (const std::system_error&) {
    // No thread to be had: the face is looked for when it is first needed.
  }
  X3DTK::GL::Text::setFontListBase(static_cast<int>(fontListBase));
  X3DTK::GL::Text::setGlyphPreparer(prepareBytes);
}

void prepareByteGlyphs(const std::string& bytes) { prepareBytes(bytes); }

bool glyphsMissedOffContext() {
  const bool missed = missedOffContext;
  missedOffContext = false;
  return missed;
}

bool byteGlyphsBuilt(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(glyphMutex);
  for (const char c : bytes)
    if (!byteListBuilt[static_cast<unsigned char>(c)]) return false;
  return true;
}

unsigned glyphListFor(char32_t character) {
  const int byte = X3DTK::unicodeToCp1252(character);
  if (byte >= 0) {
    prepareBytes(std::string(1, char(byte)));
    return fontListBase == 0 ? 0 : fontListBase + unsigned(byte);
  }
  const auto known = characterLists.find(character);
  if (known != characterLists.end()) return known->second;
  unsigned list = 0;
  const platform::GlyphGeometry glyph = glyphOf(character);
  if (glyph.advance != 0 || !glyph.triangles.empty()) {
    list = glGenLists(1);
    if (list != 0) platform::compileGlyphList(list, glyph, kGlyphExtrusion);
  }
  characterLists.emplace(character, list);
  return list;
}
