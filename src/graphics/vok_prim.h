// Drawing primitives that the scene and the layers below share.
//
// The unit sphere mesh: a display list holding the current icosahedral
// sphere mesh (vok_mesh.h) scaled to radius 1, one triangle per mesh node
// (its three poles), each vertex with its own direction as normal. The list
// belongs to this module; it is built from whatever mesh is current and
// kept until it is freed or rebuilt. Needs a current GL context.
#pragma once

// Builds (or rebuilds) the unit sphere mesh's list from the current sphere
// mesh. Returns 1, or 0 when there is no current mesh or no list could be
// had (nothing is then kept).
int prim_make_unit_mesh(void);
// Calls the unit sphere mesh's list; nothing when it is not built.
void prim_draw_unit_mesh(void);
// Deletes the list.
void prim_free_unit_mesh(void);
