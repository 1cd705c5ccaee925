// Empty shapes and test objects until their module joins this branch.
#include "vok_shapes_pending.h"

void draw_molecular_origin(int) {}
void draw_molecular_ellipsoid(int) {}
void draw_cube_shape(int) {}
void draw_harmonic_cube(int) {}
void draw_harmonic_shape(int) {}
void draw_polar_mesh(int) {}
