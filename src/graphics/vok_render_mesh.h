// The scene renderer's part for a slot's displayed molecular surface.
//
// The surface is drawn through a display list per slot (slot->mesh_list),
// compiled on first need around vok_draw_msurface and replayed on every
// later frame. Settings that change the surface or its look drop the list
// (delete_mesh_dlist), so the next frame compiles it afresh; the depth order
// of its transparent triangles is the one of the view at compile time.
// Needs a current GL context; the caller has placed the molecule.
#pragma once

#include "vok_molecule.h"

// Draws the slot's surface when its mesh display switch is on: back faces
// culled when the mesh culling switch is on and no clipping plane is active,
// blending on for the mesh transparency switch (both restored afterwards),
// then the slot's list, compiled (and executed) first when missing at the
// scene's line width.
void render_slot_mesh(molecule_slot *slot, int clipping);

// Compiles and executes the slot's mesh list when it is missing, else calls
// it; no display switch or GL state is looked at.
void render_mesh_list(molecule_slot *slot);
