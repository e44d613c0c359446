#include "render/label_overlay.h"

#include <vector>

#include "platform/font_outlines.h"
#include "platform/gl.h"
#include "platform/gl_backend.h"
#include "render/glyph_lists.h"
#include "x3dtk/simple_x3d_gl_scene.h"

namespace {

// Well-formed UTF-8 with at least one multi-byte sequence is read as UTF-8:
// as code page 1252 it would show each sequence as two or three wrong
// characters. Anything else is read as code page 1252, one byte a glyph.
bool readAsUtf8(const std::string& label, std::u32string& characters) {
  return X3DTK::decodeUtf8(label, characters) && characters.size() < label.size();
}

// The caption's state, in a projection of its own over the upper-left corner.
// The glyphs are opaque, and a fragment of alpha 1 blends to its own colour:
// without blending the GL compiles a shorter fragment program, with the same
// pixels.
class CaptionState {
 public:
  CaptionState() : blending_(glIsEnabled(GL_BLEND)) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor3f(1.0f, 0.1f, 0.1f);
    glLoadIdentity();
    glOrtho(-100, 100, -100, 100, -100, 100);
    glScalef(10, 10, 10);
    glTranslatef(-9.5f, 9, 0);
  }
  ~CaptionState() {
    if (blending_) glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  CaptionState(const CaptionState&) = delete;
  CaptionState& operator=(const CaptionState&) = delete;

 private:
  const bool blending_;
};

}  // namespace

void drawLabel(std::string label) {
  drawCaption(label);
  platform::finishFrame();
}

void drawCaption(const std::string& label) {
  std::u32string characters;
  const bool utf8 = readAsUtf8(label, characters);
  std::vector<GLuint> lists;
  if (utf8) {
    for (const char32_t c : characters)
      if (const unsigned list = glyphListFor(c)) lists.push_back(list);
  } else {
    prepareByteGlyphs(label);
  }
  {
    const CaptionState caption;
    if (utf8) {
      glListBase(0);
      glCallLists(static_cast<GLsizei>(lists.size()), GL_UNSIGNED_INT, lists.data());
    }
    glListBase(fontListBase);
    if (!utf8) glCallLists(static_cast<GLsizei>(label.size()), GL_UNSIGNED_BYTE, label.data());
  }
}

void compileLabelDrawing() {
  // A glyph of one triangle and its rim, made as the font's glyphs are: the
  // same vertex layout in the same state is the same compiled program.
  platform::GlyphGeometry standIn;
  standIn.advance = 1;
  standIn.triangles = {0, 0, 1, 0, 0, 1};
  standIn.contours = {{0, 0, 1, 0, 0, 1}};
  const GLuint list = glGenLists(1);
  if (list == 0) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  platform::compileGlyphList(list, standIn, kGlyphExtrusion);
  {
    const CaptionState caption;
    glCallList(list);
  }
  glFinish();
  glPopAttrib();
  glDeleteLists(list, 1);
}
