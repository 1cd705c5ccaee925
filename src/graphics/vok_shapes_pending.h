// Stand-in declarations of the shapes and test objects until their module
// (vok_shapes.h) joins this branch; removed with vok_shapes_pending.cpp.
#pragma once

void draw_molecular_origin(int slot);
void draw_molecular_ellipsoid(int slot);
void draw_cube_shape(int style);
void draw_harmonic_cube(int style);
void draw_harmonic_shape(int style);
void draw_polar_mesh(int style);
