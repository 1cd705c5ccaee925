// OpenGL wrappers that take points, vectors and transforms.
#include "vok_gl_geom.h"

#include <GL/gl.h>

void vok_glNormal(vector3 v) { glNormal3d(v.x, v.y, v.z); }

void vok_glVertex(point3 p) { glVertex3d(p.x, p.y, p.z); }

void vok_gl_mult_tf(rigid_transform tf) {
  double gl[16];
  // gl_tf fills the 16-element local array, which glMultMatrixd then multiplies onto the current
  // matrix.
  gl_tf(tf, gl);
  glMultMatrixd(gl);
}

void vok_draw_cross(point3 p, double s) {
  // With s = 2, h = 1, so the z arm spans z - 2 to z + 2 and the y and x arms span one unit either
  // side.
  double h = 0.5 * s;
  glBegin(GL_LINES);
  // Under GL_LINES each consecutive vertex pair is one segment, so six vertices give three arms.
  glVertex3d(p.x, p.y, p.z + s);
  glVertex3d(p.x, p.y, p.z - s);
  glVertex3d(p.x, p.y + h, p.z);
  glVertex3d(p.x, p.y - h, p.z);
  glVertex3d(p.x + h, p.y, p.z);
  glVertex3d(p.x - h, p.y, p.z);
  glEnd();
}

void vok_draw_line(point3 a, point3 b) {
  glBegin(GL_LINES);
  vok_glVertex(a);
  vok_glVertex(b);
  glEnd();
}
