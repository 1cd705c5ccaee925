// Harmonic surface display.
//
// The harmonic surface of a molecule is star-shaped about its centre: its
// radius in each direction comes from the model's gnomonic radii (one per
// mesh pole), from the harmonic expansion integrated from them (component 5
// of the model's shd_set), or from a surface expansion the structure file
// carried (component 0, with properties 1..4). It is laid on the current
// sphere mesh: a vertex at every pole and every node, pushed out along its
// direction to the surface radius there.
//
// The slot's gsurface_record holds vertices, unit normals and packed RGBA
// colours (red in the low byte) per pole and per node, and the values behind
// the colours when they came through a ramp; every array is owned by the
// record and freed by free_gsurface. The record's keys say what the last
// build was made from, so an unchanged request only recolours from the kept
// values through the current ramp.
//
// Drawing goes through the vok_gl wrappers, needs a current GL context and is
// meant for a display list. Lighting and culling are restored as found; in
// feedback (picture) mode back faces are culled, since a picture cannot hide
// them by depth. Angles are radians; alpha, beta, gamma are z-y-z euler
// angles turning the expansions.
#pragma once

#include "vok_molecule.h"
#include "vok_ramp.h"

// Rebuilds the record for the current mesh (n_poles, n_nodes): pole i at
// radius pole_radii[i] along its direction, node j at node_radii[j]; node
// normals from the plane of their three poles, pole normals the mean of the
// normals of their ring of nodes; default colours the classic colour of
// theta with phi (clamped to 0..1) as alpha. 0, or -1 when memory runs out
// (reported; the record is then empty).
int setup_gsurface(gsurface_record *surface, int n_poles, int n_nodes, const double *pole_radii,
                   const double *node_radii);

// Keeps copies of the values and colours every vertex through the ramp with
// opacity alpha. 0, or -1 when memory runs out (reported; colours stay).
int colour_gsurface(gsurface_record *surface, const colour_ramp *ramp, const double *pole_values,
                    const double *node_values, double alpha);

// Recolours every vertex from the kept values; nothing without them.
void recolour_gsurface(gsurface_record *surface, const colour_ramp *ramp, double alpha);

// Frees the eight owned arrays and clears the whole record, counts, ranges
// and keys included; a null record is allowed.
void free_gsurface(gsurface_record *surface);

// Issues the drawing. cells = 0: the triangles on the poles (one per node);
// otherwise the cells round the poles (a pentagon or hexagon per pole, its
// corners the nodes). mode 0 lines, 1 filled back to front, 2 filled and
// outlined, 3 points; other modes draw nothing. outline is the colour number
// of lines and points.
void draw_gsurface(const gsurface_record *surface, int cells, int mode, int outline);

// The slot-level entry: builds (or recolours) the slot's harmonic surface
// from its current model and harmonic-surface style and draws it. order < 0
// draws the gnomonic radii themselves; order >= 0 the shape expansion to
// that order, integrating it first when the stored one is shorter;
// colour_order is the order of a property expansion. n_poles and n_nodes are
// the current mesh's counts. Nothing is drawn for an empty slot or when the
// model has no gnomonic radii to be had.
void vok_draw_gsurface(molecule_slot *slot, int order, int colour_order, int n_poles, int n_nodes, double alpha,
                       double beta, double gamma);

// The source of a model's gnomonic radii: makes them when needed and returns
// 1 when they exist afterwards (or the slot is empty), 0 when there is no
// dot surface to take them from. The projection lives beside this module and
// installs itself; the default only reports whether the radii are there.
typedef int (*gnome_source)(molecule_slot *slot, int model);
// Installs the source; null restores the default.
void vok_gsurface_set_gnome(gnome_source source);
