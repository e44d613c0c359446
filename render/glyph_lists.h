#pragma once
// Display lists that draw outline glyphs: one for every byte value, read as
// code page 1252, and one for each other character a caption needs. A list
// is built the first time a text needs it.

#include <string>

constexpr int kGlyphCount = 256;
constexpr float kGlyphExtrusion = 0.01f;

// Name of the list for byte value 0; list fontListBase + b draws byte b once
// prepareByteGlyphs has seen b.
extern unsigned int fontListBase;

// Reserves the byte lists and hands them to the scene toolkit, which prepares
// the bytes of its Text nodes through prepareByteGlyphs. The glyph face is
// looked for on a thread of its own meanwhile; no glyph is read yet.
void buildGlyphLists();

// Builds the lists of the bytes that have none yet. On another thread than
// the context's it builds nothing and notes that bytes were left without.
void prepareByteGlyphs(const std::string& bytes);
// Whether this thread asked for bytes without lists since it last asked: a
// scene it read measured text with glyphs that were not there yet.
bool glyphsMissedOffContext();
// Whether every byte of `bytes` has its list made.
bool byteGlyphsBuilt(const std::string& bytes);

// The list that draws the character: the byte list where code page 1252 has
// the character, otherwise one of its own; from the glyph face, or from a
// face fontconfig picks for the character when that one lacks it. 0 when no
// installed face has it.
unsigned glyphListFor(char32_t character);

