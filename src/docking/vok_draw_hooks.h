// What the docking layer draws through the graphics layer.
//
// The assembly-normal display draws the unit sphere mesh at each normal's
// base; the mesh's display list belongs to the graphics layer, which
// installs its drawer at start-up. Until then, and in batch runs, the call
// draws nothing.
#pragma once

typedef void (*unit_mesh_hook)(void);

// Draws the unit sphere mesh through the installed drawer.
void vok_draw_unit_mesh(void);
// Installs the drawer; null restores the do-nothing default.
void vok_set_unit_mesh_hook(unit_mesh_hook hook);
// The drawer in force (the default until one is installed).
unit_mesh_hook vok_unit_mesh_hook(void);
