#pragma once
// The fixed view, the fixed light and the drawing of one frame.

#include "x3dtk/simple_x3d_gl_scene.h"

extern X3DTK::SimpleX3DGLScene theScene;

void setupView();
// Multiplies the current matrix by the fixed view's turn: 30 degrees about the
// line x = 50 along y, then tilted 30 degrees about x.
void turnToFixedView();
void setupLight();
// Loads the file into theScene, unless theScene already holds it and none of
// the files it read has changed (render/kept_scene.h).
void loadScene(const char* scenePath);
// Draws theScene over a cleared frame. The surface holds the frame once it is
// finished (platform::finishFrame), which reads the whole frame back:
// drawFrame finishes it, drawScene leaves that to the caller, once the
// caption is drawn over it.
void drawFrame();
void drawScene();
