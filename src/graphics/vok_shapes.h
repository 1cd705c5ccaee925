// Shapes and test objects of the scene.
//
// Small drawings the renderer adds: a molecule's origin cross and its
// principal-axes ellipsoid, and the test objects shown instead of molecules,
// which show the spherical-harmonic and sphere-mesh machinery on shapes whose
// answer is known: a harmonic shape (one real harmonic y_lm), a cube, the
// cube's truncated harmonic expansion, and the latitude-longitude grid of the
// sphere mesh.
//
// Everything draws into whatever display list is open, under the current
// model-view matrix, through the vok_gl wrappers so that colours and widths
// reach a vector picture. The test objects need the current sphere mesh (its
// counts in ys); without one they draw nothing. Each builds its surface in a
// local record and frees it before returning. The harmonic settings (order,
// angles in radians) come from ys; colours and widths from app and gs.
#pragma once

// The slot's origin cross of size 1.0 in the foreground colour; nothing in
// selection mode.
void draw_molecular_origin(int slot);
// The slot's canonical ellipsoid (its current model at the shape order of
// ys): three semi-axes as lines in scene colours 1, 2 and 5 when the slot's
// ellipsoid-axes flag is set, else its outline arcs when the arcs flag is.
// Nothing in selection mode or when the canonical frame cannot be had.
void draw_molecular_ellipsoid(int slot);
// The surface of the unit-edge cube laid on the mesh: each pole at the
// cube's radius in its direction, each node at the mean of its three poles.
// style is the surface draw mode (0 lines, 1 filled, 2 both, 3 points).
void draw_cube_shape(int style);
// The same cube after expansion to the harmonic order of ys, turned by the
// harmonic angles: the truncation rounds its corners.
void draw_harmonic_cube(int style);
// The rotated real harmonic y_lm of the degree and order of ys as a
// radial surface, coloured through the current surface ramp by its value;
// nothing for a degree outside 0..32 or an order beyond the degree.
void draw_harmonic_shape(int style);
// The mesh's polar grid on a sphere of radius 0.75: one circle of latitude
// per band and the meridian segment bounding each cell (the polar caps have
// none).
void draw_polar_mesh(int style);
// One filled quad per grid cell on the sphere of radius 0.75, coloured by
// the cell's polar angle. A diagnostic: nothing in the program calls it.
void draw_polar_polygons(void);
