#pragma once

#include <string>

// Draws the caption in red in the upper-left corner of the frame. A caption
// that is well-formed UTF-8 holding a multi-byte sequence is read as UTF-8,
// any other as code page 1252, and finishes the frame (platform::finishFrame).
void drawLabel(std::string label);
// Draws the caption alone: the frame is finished by the caller.
void drawCaption(const std::string& label);

// Draws a stand-in glyph in the caption's state, leaving the GL state as it
// was: the GL compiles its program for that state here, for instance before
// the frame is attached (initOffscreen), rather than at the first caption.
// Called in the state that drawLabel will meet.
void compileLabelDrawing();
