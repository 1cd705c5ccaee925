// Drawing primitives: the shapes the molecule styles are built from.
//
// Three unit shapes live in display lists owned by this module: a filled
// unit sphere, a wire unit sphere (the "unit mesh") and an open unit
// cylinder. Each is built the first time it is asked for and kept until
// vok_delete_primitives drops all three; a create call for a list that
// exists does nothing, so a new resolution level takes effect only after the
// lists were deleted. The spheres are the icosahedral meshes of vok_mesh.h
// at radius 1 about the origin; the cylinder has radius 1 about the z axis
// from z = 0 to z = 1. Callers scale and place them with the modelview.
//
// Cross-sections, for the cartoons' ribbons and tubes: an n-point section is
// two caller-owned arrays of n + 1 entries, points (point3) and normals
// (vector3). Entries 0..n-1 are the outline in the section's own x-y plane
// and its outward normals; entry n is the centre and the cap normal
// (0, 0, 1). A rectangle is n = 4. The caller moves copies into place before
// drawing walls or caps between them.
//
// Every routine emits GL calls into the current context (immediate mode or a
// list being compiled) and allocates nothing; a GL context must be current.
// Colours go through the print-token wrappers, always outside glBegin/glEnd.
#pragma once

#include "vok_geom.h"

// Builds whichever unit list is missing, for a solid resolution level:
// level 0 mesh order -1 and 6 cylinder sides; 1 order 2, 8 sides; 2 order 4,
// 12 sides; 3 order 6, 18 sides; any other level as 1. Mesh, then sphere,
// then cylinder.
void vok_create_primitives(int level);
// Deletes the sphere, cylinder and mesh lists that are built and forgets
// them; nothing when none is built.
void vok_delete_primitives(void);

// Each builds its list when it is not built: the wire or filled unit sphere
// of the mesh order, the unit cylinder of that many sides (which also sets
// the side count prim_draw_cylinder uses; an existing list keeps both).
void prim_create_unit_mesh(int order);
void prim_create_unit_sphere(int order);
void prim_create_unit_cylinder(int sides);
// Calls the list; nothing when it is not built.
void prim_draw_unit_mesh(void);
void prim_draw_unit_sphere(void);
void prim_draw_unit_cylinder(void);
// An open cylinder of that radius about the z axis from z = 0 to
// z = length, drawn directly with the unit cylinder's side count.
void prim_draw_cylinder(double radius, double length);
// The triangles of the sphere mesh of that order on the unit sphere, filled
// (polygon mode GL_FILL) or as lines (GL_LINE); the mesh module's current
// mesh is the same afterwards.
void make_platonic_mesh(int order, int filled);

// The rectangle of half-sizes a (x) and b (y): corners (a, -b), (a, b),
// (-a, b), (-a, -b); normal i faces out of the side from corner i to i + 1
// (+x, +y, -x, -y for positive a and b). Arrays of 5.
void prim_make_xy_rect(point3 *points, vector3 *normals, double a, double b);
// The regular n-gon of radius r, corner i at angle 2 pi i / n. Arrays of
// n + 1.
void prim_make_xy_circle(int n, point3 *points, vector3 *normals, double r);
// End cap of an n-point section, one triangle fan of n + 2 vertices about
// the centre: side non-zero faces along the cap normal, side 0 against it
// (reversed winding, negated normal).
void prim_draw_xy_circle(int n, int side, const point3 *points, const vector3 *normals);
void prim_draw_xy_rect(int side, const point3 *points, const vector3 *normals);
// The wall between two placed n-point sections: one quad strip of 2n + 2
// vertices, closed by repeating corner 0.
void prim_draw_xy_cylinder(int n, const point3 *points1, const vector3 *normals1, const point3 *points2,
                           const vector3 *normals2);
// The four walls between two placed rectangles, each its own quad: the
// broad sides 0-1 and 2-3 in face_colour, then the edges 1-2 and 3-0 in
// edge_colour (red, green, blue in 0..1).
void prim_draw_xy_strip(const point3 *points1, const vector3 *normals1, const point3 *points2,
                        const vector3 *normals2, const float face_colour[3], const float edge_colour[3]);
