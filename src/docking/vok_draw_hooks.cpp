// The graphics layer's drawers, reached from docking code through hooks.
#include "vok_draw_hooks.h"

static void no_unit_mesh(void) {}

static unit_mesh_hook unit_mesh = no_unit_mesh;

void vok_draw_unit_mesh(void) { unit_mesh(); }

void vok_set_unit_mesh_hook(unit_mesh_hook hook) { unit_mesh = hook ? hook : no_unit_mesh; }
unit_mesh_hook vok_unit_mesh_hook(void) { return unit_mesh; }
