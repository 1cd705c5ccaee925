// Drawing primitives: the unit sphere mesh.
#include "vok_prim.h"

#include "vok_gl_geom.h"
#include "vok_mesh.h"

#include <GL/gl.h>

static GLuint unit_mesh_list = 0;

static void unit_vertex(point3 p) {
  vector3 n = v_unit(v_pt(p));
  vok_glNormal(n);
  vok_glVertex(pt_ptv(pt_zero(), n));
}

int prim_make_unit_mesh(void) {
  prim_free_unit_mesh();
  if (vok_npoles() <= 0 || vok_nnodes() <= 0) return 0;
  GLuint list = glGenLists(1);
  if (!list) return 0;
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < vok_nnodes(); i++) {
    int a, b, c;
    vok_node_poles(i, &a, &b, &c);
    unit_vertex(vok_pole(a)), unit_vertex(vok_pole(b)), unit_vertex(vok_pole(c));
  }
  glEnd();
  glEndList();
  unit_mesh_list = list;
  return 1;
}

void prim_draw_unit_mesh(void) {
  if (unit_mesh_list) glCallList(unit_mesh_list);
}

void prim_free_unit_mesh(void) {
  if (unit_mesh_list) glDeleteLists(unit_mesh_list, 1);
  unit_mesh_list = 0;
}
