#include "render/scene_view.h"

#include "platform/gl.h"
#include "platform/gl_backend.h"
#include "render/kept_scene.h"

X3DTK::SimpleX3DGLScene theScene;

void setupView() {
  glEnable(GL_LIGHTING);
  const GLfloat ambient[4] = {0.01f, 0.01f, 0.01f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-5, 105, -55, 55, -55, 100);
  turnToFixedView();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  setupLight();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
}

void turnToFixedView() {
  glRotatef(30, 1, 0, 0);
  glTranslatef(50, 0, 0);
  glRotatef(30, 0, 1, 0);
  glTranslatef(-50, 0, 0);
}

void setupLight() {
  glEnable(GL_LIGHTING);
  const GLfloat position[4] = {0, 0, 5, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  const GLfloat diffuse[4] = {0.75f, 0.75f, 0.75f, 0.0f};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glEnable(GL_LIGHT0);
}

void loadScene(const char* scenePath) {
  if (keptSceneStillHolds(scenePath)) return;
  forgetKeptScene();  // until the new load has been recorded in full
  theScene.load(scenePath, false);
  keepScene(scenePath, theScene);
}

void drawScene() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  theScene.draw();
  glPopMatrix();
}

void drawFrame() {
  drawScene();
  platform::finishFrame();
}
