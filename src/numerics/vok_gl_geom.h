// OpenGL wrappers that take points, vectors and transforms.
//
// The companions of the runtime's call wrappers (vok_gl.h) for the calls
// whose arguments are geometry values: they live here, beside those types.
// None of them passes a print token: vertices, normals and matrices reach
// the feedback buffer as geometry anyway. A GL context must be current.
#pragma once

#include "vok_geom.h"
#include "vok_transform.h"

// glNormal3d / glVertex3d of the three coordinates.
void vok_glNormal(vector3 v);
void vok_glVertex(point3 p);
// glMultMatrixd of the transform's 4 x 4 column-major form (gl_tf).
void vok_gl_mult_tf(rigid_transform tf);
// GL_LINES: a z arm from (x, y, z + s) to (x, y, z - s), then y and x arms of
// half that length about p (the z arm is twice as long as the others).
void vok_draw_cross(point3 p, double s);
// GL_LINES from a to b.
void vok_draw_line(point3 a, point3 b);
