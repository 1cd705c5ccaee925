// States of the molecules' surfaces: dot surfaces, harmonic (polygon)
// surfaces, meshes, water and the atom display's ellipsoids and radial
// filter, the harmonic shape settings, the sphere mesh's density, and the
// colour ramps of meshes and surfaces.
//
// Most of them store one value into a display block of the slots that a
// scope selects and drop what was built from the old value; they are rows
// of one table. The style blocks outlive the molecules, so a value reaches
// an empty slot too and is there when a molecule opens into it.
#include "vok_state_surface.h"

#include "vok_access.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_mesh_ramps.h"
#include "vok_scene.h"
#include "vok_search_settings.h"
#include "vok_state_actions.h"
#include "vok_state_cases.h"
#include "vok_surface_ramps.h"
#include "vok_system.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Hooks

static void no_call(void) {}

void (*post_mramp_gui)(const colour_ramp *ramp) = nullptr;
void (*post_sramp_gui)(const colour_ramp *ramp) = nullptr;
void (*remove_test_lists)(void) = no_call;

static void drop_test_list(void) {
  if (remove_test_lists) remove_test_lists();
}

// ---------------------------------------------------------------------------
// Scopes and drops

enum scope_kind { SCOPE_NONE, SCOPE_DOT, SCOPE_POLY, SCOPE_MESH, SCOPE_SOLVENT, SCOPE_MOLECULE };

static int scope_of(int kind) {
  switch (kind) {
    case SCOPE_DOT: return app.dot_scope;
    case SCOPE_POLY: return gs.poly_scope;
    case SCOPE_MESH: return gs.mesh_scope;
    case SCOPE_SOLVENT: return app.solvent_scope;
    case SCOPE_MOLECULE: return app.molecule_scope;
    default: return -1;  // no scope: every slot of the range
  }
}

// A scope names one slot, or every slot when negative.
static bool selects(int scope, int slot) { return scope < 0 || scope == slot; }

// What a change makes stale in a slot; each is rebuilt when next drawn or
// used.
enum {
  DROP_DOTS = 1 << 0,          // the dot surface's list
  DROP_GNOME = 1 << 1,         // the harmonic surface's list
  DROP_MESH = 1 << 2,          // the mesh's list
  DROP_ATOMS = 1 << 3,         // the atom lists
  DROP_ALL = 1 << 4,           // every list of the slot
  DROP_VCOLOURS = 1 << 5,      // the meshes' vertex colours
  DROP_MESHES = 1 << 6,        // the mesh surfaces themselves
  DROP_EXPANSIONS = 1 << 7,    // shape and electrostatic expansions of all models
  DROP_SURFACE_DATA = 1 << 8,  // gnomonic and harmonic data, samples and normals
  DROP_NORMALS = 1 << 9,       // the assembly normals
};

static void drop(molecule_slot *m, int what) {
  if (what & DROP_DOTS) delete_dots_dlist(m);
  if (what & DROP_GNOME) delete_gnome_dlist(m);
  if (what & DROP_MESH) delete_mesh_dlist(m);
  if (what & DROP_ATOMS) delete_atom_dlist(m);
  if (what & DROP_ALL) remove_molecule_lists((int)(m - molecule));
  if (what & DROP_VCOLOURS) delete_molecule_vcolours(m);
  if (what & DROP_MESHES) delete_molecule_mesh(m);
  if (what & DROP_EXPANSIONS) {
    delete_molecule_gto(m, -1);
    delete_molecule_eto(m, -1);
  }
  if (what & DROP_SURFACE_DATA) {
    // The harmonic surface's vertices stand on the gnomonic radii, so they
    // go with them.
    delete_molecule_gnome(m, -1);
    delete_molecule_ylm(m, -1);
    delete_molecule_gsurface(m);
    delete_molecule_samples(m);
    delete_molecule_normals(m);
  }
  if (what & DROP_NORMALS) delete_molecule_normals(m);
}

// ---------------------------------------------------------------------------
// Scoped settings

// One value of a display block set in the slots a scope selects. Exactly one
// of the field functions is given; it names the field in a slot.
struct scoped_row {
  int id;
  int scope;      // scope_kind
  int last_slot;  // 1: receptor and ligand; 3: the complex and the clone too
  bool changed;   // only a different value is stored, and only then dropped
  int drops;
  int *(*ifield)(molecule_slot *);
  double *(*dfield)(molecule_slot *);
};

static const scoped_row kScoped[] = {
    {78, SCOPE_DOT, 1, false, 0, [](molecule_slot *m) { return &m->dots.dot_display; }, nullptr},
    {80, SCOPE_DOT, 1, true, DROP_DOTS, [](molecule_slot *m) { return &m->dots.dot_style; }, nullptr},
    {83, SCOPE_DOT, 1, false, DROP_DOTS, [](molecule_slot *m) { return &m->dots.dot_size; }, nullptr},
    {117, SCOPE_DOT, 1, false, DROP_DOTS, [](molecule_slot *m) { return &m->dots.dot_colour; }, nullptr},
    {82, SCOPE_DOT, 1, false, DROP_DOTS, [](molecule_slot *m) { return &m->dots.dot_colour; }, nullptr},
    {81, SCOPE_DOT, 1, true, DROP_DOTS | DROP_SURFACE_DATA | DROP_GNOME, nullptr,
     [](molecule_slot *m) { return &m->dots.probe_radius; }},
    {119, SCOPE_DOT, 1, true, DROP_DOTS | DROP_GNOME | DROP_NORMALS, nullptr,
     [](molecule_slot *m) { return &m->dots.dot_skin; }},
    {340, SCOPE_DOT, 1, true, DROP_DOTS | DROP_SURFACE_DATA | DROP_GNOME, nullptr,
     [](molecule_slot *m) { return &m->dots.dot_grid; }},
    {3, SCOPE_POLY, 1, true, DROP_GNOME, [](molecule_slot *m) { return &m->poly.harmonic_display; }, nullptr},
    {8, SCOPE_POLY, 1, true, DROP_GNOME, [](molecule_slot *m) { return &m->poly.surface_style; }, nullptr},
    {10, SCOPE_POLY, 1, true, DROP_GNOME, [](molecule_slot *m) { return &m->poly.vok_mesh; }, nullptr},
    {47, SCOPE_POLY, 1, true, DROP_GNOME, [](molecule_slot *m) { return &m->poly.surface_data; }, nullptr},
    {86, SCOPE_POLY, 1, true, DROP_GNOME, [](molecule_slot *m) { return &m->poly.poly_colour; }, nullptr},
    {118, SCOPE_POLY, 1, true, DROP_GNOME, [](molecule_slot *m) { return &m->poly.poly_colour; }, nullptr},
    // The culling of the harmonic surface follows the mesh scope: the solid
    // surface panel that sets it chooses its slots with MESH_SCOPE.
    {135, SCOPE_MESH, 1, false, DROP_GNOME, [](molecule_slot *m) { return &m->poly.surface_culling; }, nullptr},
    {333, SCOPE_NONE, 1, true, 0, [](molecule_slot *m) { return &m->poly.surface_transparency; }, nullptr},
    {334, SCOPE_NONE, 1, true, DROP_GNOME, nullptr, [](molecule_slot *m) { return &m->poly.surface_alpha; }},
    {251, SCOPE_MESH, 1, false, 0, [](molecule_slot *m) { return &m->mesh.mesh_display; }, nullptr},
    {253, SCOPE_MESH, 1, true, DROP_MESH, [](molecule_slot *m) { return &m->mesh.mesh_style; }, nullptr},
    {255, SCOPE_MESH, 1, true, DROP_MESH, [](molecule_slot *m) { return &m->mesh.mesh_draw; }, nullptr},
    {256, SCOPE_MESH, 1, true, DROP_MESH, [](molecule_slot *m) { return &m->mesh.mesh_culling; }, nullptr},
    {275, SCOPE_MESH, 1, true, DROP_MESH | DROP_VCOLOURS, [](molecule_slot *m) { return &m->mesh.mesh_colour; },
     nullptr},
    {276, SCOPE_MESH, 1, true, DROP_MESH | DROP_VCOLOURS, [](molecule_slot *m) { return &m->mesh.mesh_type; },
     nullptr},
    {252, SCOPE_MESH, 1, true, DROP_MESH | DROP_MESHES | DROP_EXPANSIONS, nullptr,
     [](molecule_slot *m) { return &m->mesh.mesh_grid; }},
    {258, SCOPE_MESH, 1, true, DROP_MESH | DROP_MESHES, nullptr,
     [](molecule_slot *m) { return &m->mesh.mesh_viewing_probe; }},
    {260, SCOPE_MESH, 1, true, DROP_MESH | DROP_MESHES | DROP_EXPANSIONS, nullptr,
     [](molecule_slot *m) { return &m->mesh.mesh_softness; }},
    {279, SCOPE_MESH, 1, true, DROP_MESH | DROP_MESHES, nullptr, [](molecule_slot *m) { return &m->sigma_tau_shift; }},
    {335, SCOPE_NONE, 1, true, 0, [](molecule_slot *m) { return &m->mesh.mesh_transparency; }, nullptr},
    {336, SCOPE_NONE, 1, true, DROP_MESH | DROP_VCOLOURS, nullptr,
     [](molecule_slot *m) { return &m->mesh.mesh_alpha; }},
    {76, SCOPE_SOLVENT, 3, false, DROP_ATOMS, [](molecule_slot *m) { return &m->style.display_solvent; }, nullptr},
    {121, SCOPE_SOLVENT, 3, false, DROP_ATOMS, [](molecule_slot *m) { return &m->style.solvent_colour_id; }, nullptr},
    {123, SCOPE_SOLVENT, 3, false, DROP_ALL, [](molecule_slot *m) { return &m->enable_solvent; }, nullptr},
    {58, SCOPE_MOLECULE, 1, false, DROP_ATOMS, [](molecule_slot *m) { return &m->style.ellipsoid_arcs; }, nullptr},
    {59, SCOPE_MOLECULE, 1, false, DROP_ATOMS, [](molecule_slot *m) { return &m->style.ellipsoid_axes; }, nullptr},
    {263, SCOPE_MOLECULE, 3, false, DROP_ATOMS, [](molecule_slot *m) { return &m->style.radial_cutoff; }, nullptr},
    {264, SCOPE_MOLECULE, 3, false, DROP_ATOMS, nullptr, [](molecule_slot *m) { return &m->style.radial_distance; }},
};

static const scoped_row *scoped_row_of(int id) {
  for (const scoped_row &r : kScoped)
    if (r.id == id) return &r;
  return nullptr;
}

// Stores the value (iv for an int field, dv for a double one) in each slot
// the row's scope selects, drops what the row names and asks for a redraw;
// a row that wants a change passes over a slot that holds the value
// already. after_store, when given, runs on each slot that took the value.
static void scoped_set(int id, int iv, double dv, void (*after_store)(molecule_slot *, int) = nullptr) {
  const scoped_row *r = scoped_row_of(id);
  if (!r || !molecule) return;
  int scope = scope_of(r->scope);
  for (int s = 0; s <= r->last_slot; s++) {
    if (!selects(scope, s)) continue;
    molecule_slot *m = &molecule[s];
    if (r->ifield) {
      int *f = r->ifield(m);
      if (r->changed && *f == iv) continue;
      *f = iv;
    } else {
      double *f = r->dfield(m);
      if (r->changed && *f == dv) continue;
      *f = dv;
    }
    if (after_store) after_store(m, iv);
    drop(m, r->drops);
    state_redraw();
  }
}

// The plain rows: record, then the scoped set of the argument.
static void scoped_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  scoped_set(id, a->i[0], a->d[0]);
}

// DOT_COLOUR_NAME: "Atom Id" colours by atom. That name holds a blank,
// which a macro line splits, so its lesson line is the colour id itself.
static void dot_colour_name_state(int id, const state_args *a, const vok_keyword *row) {
  const char *name = a->s[0] ? a->s[0] : "";
  int colour = std::strcmp(name, "Atom Id") == 0 ? -1 : vok_rgb_s2n(name);
  if (colour == -1) state_record_int(vok_find_keyword("DOT_COLOUR_ID"), -1);
  else state_record(row, a);
  scoped_set(id, colour, 0.0);
}

static void poly_colour_name_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  scoped_set(id, vok_rgb_s2n(a->s[0] ? a->s[0] : ""), 0.0);
}

// ENABLE_SOLVENT: the water atoms join or leave the slot's surfaces and
// expansions as well as its drawing.
static void enable_solvent_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  scoped_set(id, a->i[0], 0.0, vok_enable_solvent);
}

// ---------------------------------------------------------------------------
// Harmonic surfaces: settings of the scene as well as of the slots

// HARMONIC_DISPLAY and VOK_MESH: the scene's switch, the test shape drawn
// again, then the slots'.
static void harmonic_switch_state(int id, const state_args *a, const vok_keyword *row) {
  int v = a->i[0];
  if (id == 3) ys.harmonic_display = v;
  else app.vok_mesh = v;
  state_record(row, a);
  drop_test_list();
  scoped_set(id, v, 0.0);
}

static void surface_display_state(int, const state_args *a, const vok_keyword *row) {
  app.surface_display = a->i[0];
  state_record(row, a);
  drop_test_list();
  for (int s = 0; molecule && s <= 1; s++) {
    if (!selects(gs.poly_scope, s)) continue;
    delete_gnome_dlist(&molecule[s]);
    state_redraw();
  }
}

static void surface_style_state(int id, const state_args *a, const vok_keyword *row) {
  int v = a->i[0];
  state_record(row, a);
  if (v != app.surface_style) {
    drop_test_list();
    app.surface_style = v;
  }
  scoped_set(id, v, 0.0);
}

static void surface_culling_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  drop_test_list();
  scoped_set(id, a->i[0], 0.0);
}

// SOLID_ORDER: skin surfaces made at another order are made again.
static void solid_order_state(int, const state_args *a, const vok_keyword *row) {
  int order = a->i[0];
  app.solid_order = order;
  state_record(row, a);
  for (int s = 0; molecule && s <= 1; s++) {
    msurface_record *shown = &molecule[s].surfaces[SURFACE_SHOWN];
    if (!selects(gs.mesh_scope, s) || (shown->kind != 1 && shown->kind != 2) || shown->order == order) continue;
    delete_mesh_dlist(&molecule[s]);
    delete_msurf(shown);
    state_redraw();
  }
}

static void motion_fill_state(int, const state_args *a, const vok_keyword *row) {
  app.motion_fill = a->i[0];
  state_record(row, a);
  vok_msg(a->i[0] ? "Mouse moves surface shapes.\n" : "Mouse moves molecular skeleton.\n");
  state_redraw();
}

// The density the sphere mesh takes for a request of n: below -1 one less
// than the present density; then at most 50 and at least -1 (-1 is the
// truncated icosahedron, the coarsest mesh).
static int next_density(int n, int present) {
  int d = n < -1 ? present - 1 : n;
  if (d > 49) return 50;
  if (d < 0) return -1;
  return d;
}

// SURFACE_DENSITY: every harmonic surface stands on the sphere mesh, so
// the receptor's and ligand's go before the mesh is made again.
static void surface_density_state(int, const state_args *a, const vok_keyword *row) {
  int n = a->i[0];
  state_record(row, a);
  if (n == app.surface_density) return;
  for (int s = 0; molecule && s <= 1; s++) {
    molecule_slot *m = &molecule[s];
    delete_molecule_gnome(m, -1);
    delete_molecule_ylm(m, -1);
    delete_molecule_gsurface(m);
    remove_molecule_lists(s);
  }
  drop_test_list();
  app.surface_density = next_density(n, app.surface_density);
  int timer = note_time();
  setup_mesh(app.surface_density);
  vok_msg("Mesh calculated in %.2lf seconds.\n", delta_time(timer));
  state_redraw();
}

// HARMONIC_ORDER: the order of the harmonic shape and of the properties.
static void harmonic_order_state(int, const state_args *a, const vok_keyword *row) {
  ys.harmonic_order[0] = a->i[0];
  ys.harmonic_order[1] = a->i[1];
  ss.harmonic_order = gs.harmonic_order = a->i[0];
  state_record(row, a);
  if (molecule) delete_molecule_normals(&molecule[0]);
  drop_test_list();
  for (int s = 0; molecule && s <= 1; s++) {
    molecule_slot *m = &molecule[s];
    for (int k = 0; m->models && k <= m->n_models; k++) m->models[k].harmonic_surface = 0;
    delete_gnome_dlist(m);
    state_redraw();
  }
}

// HARMONIC_ANGLE which degrees: one of the three angles that turn the
// harmonic shape and both molecules' harmonic surfaces.
static void harmonic_angle_state(int, const state_args *a, const vok_keyword *row) {
  int which = a->i[0];
  state_record(row, a);
  if (which >= 1 && which <= 3) ys.harmonic_angle[which - 1] = a->i[1] * M_PI / 180.0;
  if (!molecule) return;
  for (int s = 0; s <= 1; s++) std::memcpy(molecule[s].euler, ys.harmonic_angle, sizeof ys.harmonic_angle);
  if (ys.harmonic_display) drop_test_list();
  if (!state_slot_open(0) && !state_slot_open(1)) return;
  for (int s = 0; s <= 1; s++) remove_molecule_lists(s);
  state_redraw();
}

static void harmonic_property_state(int, const state_args *a, const vok_keyword *row) {
  ys.harmonic_property = a->i[0];
  state_record(row, a);
  for (int s = 0; molecule && s <= 1; s++) {
    delete_gnome_dlist(&molecule[s]);
    delete_molecule_gnome(&molecule[s], -1);
  }
  state_redraw();
}

static void harmonic_integral_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_harmonic_integral();
}

static void harmonic_recursion_state(int, const state_args *, const vok_keyword *) {
  vok_msg("HARMONIC_RECURSION is obsolete.\n");
}

// The scopes themselves.
static void scope_state(int id, const state_args *a, const vok_keyword *row) {
  int *scope = id == 85 ? &app.dot_scope : id == 90 ? &gs.poly_scope : id == 122 ? &app.solvent_scope : &gs.mesh_scope;
  *scope = a->i[0];
  state_record(row, a);
}

// ---------------------------------------------------------------------------
// Colour ramps

// Ramp k of a table serves these colour sources: mesh ramp 0 the polar
// angle (mesh_colour 0), ramps 1..5 the properties (mesh_colour 3..7);
// surface ramp 0 the polar angle (surface_data 0 or 10), ramps 1..4 the
// file's properties (surface_data 11..14).
static bool mramp_serves(int k, int mesh_colour) { return k == 0 ? mesh_colour == 0 : mesh_colour == k + 2; }
static bool sramp_serves(int k, int surface_data) {
  return k == 0 ? surface_data == 0 || surface_data == 10 : surface_data == k + 10;
}

static void show_ramp(void (*post)(const colour_ramp *), colour_ramp *(*get)(colour_ramp *, int)) {
  colour_ramp copy;
  get(&copy, -1);
  if (post) post(&copy);
}

void update_mramp(void) {
  show_ramp(post_mramp_gui, vok_get_mramp);
  for (int s = 0; molecule && s <= 1; s++) {
    molecule_slot *m = &molecule[s];
    if (!selects(gs.mesh_scope, s) || !mramp_serves(gs.mesh_ramp_type, m->mesh.mesh_colour)) continue;
    delete_mesh_dlist(m);
    delete_molecule_vcolours(m);
    state_redraw();
  }
  drop_test_list();
}

void update_sramp(void) {
  show_ramp(post_sramp_gui, vok_get_sramp);
  for (int s = 0; molecule && s <= 1; s++) {
    molecule_slot *m = &molecule[s];
    if (!selects(gs.poly_scope, s) || !sramp_serves(gs.surface_ramp_type, m->poly.surface_data)) continue;
    delete_gnome_dlist(m);
    state_redraw();
  }
  drop_test_list();
}

// The two ramp tables as the ramp states see them.
struct ramp_table {
  colour_ramp *ramps;
  int n;
  int *current;
  void (*update)(void);
};

static ramp_table mesh_ramps(void) { return {gs.mesh_ramps, GS_N_MESH_RAMPS, &gs.mesh_ramp_type, update_mramp}; }
static ramp_table surface_ramps(void) {
  return {gs.surface_ramps, GS_N_SURFACE_RAMPS, &gs.surface_ramp_type, update_sramp};
}

// The current ramp of the table; null when the index is out of range.
static colour_ramp *current_ramp(const ramp_table &t) {
  return *t.current >= 0 && *t.current < t.n ? &t.ramps[*t.current] : nullptr;
}

// MESH_RAMP_TYPE, SURFACE_RAMP_TYPE: a ramp that does not exist is no
// change, and leaves no line.
static void ramp_type_state(int id, const state_args *a, const vok_keyword *row) {
  ramp_table t = id == 278 ? mesh_ramps() : surface_ramps();
  int k = a->i[0];
  if (k < 0 || k >= t.n) return;
  *t.current = k;
  state_record(row, a);
  t.update();
}

// MESH_RAMP_VALUES, SURFACE_RAMP_VALUES: minimum, band low, band high,
// maximum, kept as given. The colour look-up stays sound for ends that are
// equal or out of order (it divides only across a band edge that lies
// strictly beyond the value), and the next refit puts the ends in order.
static void ramp_values_state(int id, const state_args *a, const vok_keyword *row) {
  ramp_table t = id == 277 ? mesh_ramps() : surface_ramps();
  state_record(row, a);
  colour_ramp *r = current_ramp(t);
  if (r) {
    r->min = a->d[0];
    r->band_low = a->d[1];
    r->band_high = a->d[2];
    r->max = a->d[3];
  }
  t.update();
}

// The ramp colour states: which table and which of its three colours.
static void ramp_colour_state(int id, const state_args *a, const vok_keyword *row) {
  bool mesh = id >= 292 && id <= 294;
  ramp_table t = mesh ? mesh_ramps() : surface_ramps();
  int which = mesh ? id - 292 : id - 330;  // 0 minimum, 1 middle, 2 maximum
  state_record(row, a);
  colour_ramp *r = current_ramp(t);
  if (r) {
    double *colour = which == 0 ? r->min_colour : which == 1 ? r->mid_colour : r->max_colour;
    float rgb[3];
    vok_rgb_n2f(a->i[0], rgb);
    for (int c = 0; c < 3; c++) colour[c] = rgb[c];
  }
  t.update();
}

// A refit of the current ramp while drawing is shown on its panel.
static void mramp_refitted(const colour_ramp *ramp) {
  if (post_mramp_gui) post_mramp_gui(ramp);
}
static void sramp_refitted(const colour_ramp *ramp) {
  if (post_sramp_gui) post_sramp_gui(ramp);
}

void vok_install_ramp_hooks(void) {
  vok_set_mramp_hook(mramp_refitted);
  vok_set_sramp_hook(sramp_refitted);
}

// ---------------------------------------------------------------------------
// The table

const state_case vok_surface_states[] = {
    {85, scope_state},
    {90, scope_state},
    {122, scope_state},
    {254, scope_state},
    {78, scoped_state},
    {80, scoped_state},
    {83, scoped_state},
    {117, scoped_state},
    {82, dot_colour_name_state},
    {81, scoped_state},
    {119, scoped_state},
    {340, scoped_state},
    {3, harmonic_switch_state},
    {7, surface_display_state},
    {8, surface_style_state},
    {10, harmonic_switch_state},
    {47, scoped_state},
    {86, poly_colour_name_state},
    {118, scoped_state},
    {135, surface_culling_state},
    {333, scoped_state},
    {334, scoped_state},
    {136, surface_density_state},
    {9, motion_fill_state},
    {52, solid_order_state},
    {251, scoped_state},
    {253, scoped_state},
    {255, scoped_state},
    {256, scoped_state},
    {275, scoped_state},
    {276, scoped_state},
    {252, scoped_state},
    {258, scoped_state},
    {260, scoped_state},
    {279, scoped_state},
    {335, scoped_state},
    {336, scoped_state},
    {76, scoped_state},
    {121, scoped_state},
    {123, enable_solvent_state},
    {58, scoped_state},
    {59, scoped_state},
    {263, scoped_state},
    {264, scoped_state},
    {1, harmonic_order_state},
    {2, harmonic_angle_state},
    {337, harmonic_property_state},
    {32, harmonic_integral_state},
    {33, harmonic_recursion_state},
    {278, ramp_type_state},
    {329, ramp_type_state},
    {277, ramp_values_state},
    {328, ramp_values_state},
    {292, ramp_colour_state},
    {293, ramp_colour_state},
    {294, ramp_colour_state},
    {330, ramp_colour_state},
    {331, ramp_colour_state},
    {332, ramp_colour_state},
};
const int vok_n_surface_states = (int)(sizeof vok_surface_states / sizeof vok_surface_states[0]);
