// States of how molecules are drawn (atom and bond styles, classes shown,
// colours, the solid model, cartoons) and of the scene's look (fonts,
// colours, axes, lights).
//
// Most set one field in each slot that a scope of `app` selects, drop the
// display list that the field feeds (the renderer builds it again when it
// next draws the slot) and ask for a redraw. Fields are stored unchanged:
// what a number means is the drawing code's business. Style blocks belong to
// the slot, not to the file in it, so a closed slot takes the setting too
// and shows it once a molecule is opened into it; only the lists and the
// atoms' colours need an open molecule.
#include "vok_state_cases.h"

#include "vok_access.h"
#include "vok_colours.h"
#include "vok_display_hooks.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_scene.h"

#include <cstddef>
#include <cstdio>

static void no_drop(void) {}
static void no_light3(double, double, double) {}
static void no_light1(double) {}

void (*delete_primitives_hook)(void) = no_drop;
void (*delete_axes_hook)(void) = no_drop;
void (*light_position_hook)(double x, double y, double z) = no_light3;
void (*light_diffuse_hook)(double r, double g, double b) = no_light3;
void (*light_shininess_hook)(double exponent) = no_light1;
void (*light_specular_hook)(double level) = no_light1;

enum { SLOT_COMPLEX = 2, SLOT_CLONE = 3 };

// ---------------------------------------------------------------------------
// Scopes

// Which slots a row may reach: the pair (receptor and ligand; a negative
// scope both), all four (a negative scope all), or tiered (the pair for a
// negative scope, the complex and the clone only when the scope names them).
enum scope_rule { RULE_PAIR, RULE_FOUR, RULE_TIERED };

static bool selects(int scope, scope_rule rule, int slot) {
  if (!molecule) return false;
  switch (rule) {
    case RULE_PAIR: return slot < 2 && (scope < 0 || scope == slot);
    case RULE_FOUR: return scope < 0 || scope == slot;
    default: return scope < 0 ? slot < 2 : scope == slot;
  }
}

enum list_kind { LIST_ATOMS, LIST_CARTOON };

static void drop_list(molecule_slot *m, list_kind list) {
  if (list == LIST_CARTOON) delete_cartoon_dlist(m);
  else delete_atom_dlist(m);
}

static void drop_atom_lists(int last_slot) {
  if (!molecule) return;
  for (int s = 0; s <= last_slot; s++) delete_atom_dlist(&molecule[s]);
}

// ---------------------------------------------------------------------------
// One field per slot

// A state that stores its one value in a field of each selected slot and
// drops one list. keep_same: a slot whose field already holds the value is
// left alone, list and all (the cartoon style, whose list is costly).
struct slot_field_row {
  int id;
  size_t offset;  // of the field in molecule_slot
  char kind;      // 'i' int, 'd' double
  int *scope;
  scope_rule rule;
  list_kind list;
  bool keep_same;
};

#define STYLE_FIELD(f) offsetof(molecule_slot, style.f)
#define SOLID_FIELD(f) offsetof(molecule_slot, solid.f)
#define CARTOON_FIELD(f) offsetof(molecule_slot, cartoon.f)

static const slot_field_row kSlotFields[] = {
    {28, SOLID_FIELD(solid_style), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {298, SOLID_FIELD(solid_style), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {36, SOLID_FIELD(model_display), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {45, STYLE_FIELD(molecule_atomfill), 'i', &app.molecule_scope, RULE_FOUR, LIST_ATOMS, false},
    {46, STYLE_FIELD(molecule_atomres), 'i', &app.molecule_scope, RULE_FOUR, LIST_ATOMS, false},
    {67, STYLE_FIELD(molecular_origin), 'i', &app.molecule_scope, RULE_FOUR, LIST_ATOMS, false},
    {43, STYLE_FIELD(molecule_bondwidth), 'i', &app.molecule_scope, RULE_TIERED, LIST_ATOMS, false},
    {156, STYLE_FIELD(display_hetero), 'i', &app.solvent_scope, RULE_FOUR, LIST_ATOMS, false},
    {134, STYLE_FIELD(molecule_display), 'i', &app.molecule_scope, RULE_FOUR, LIST_ATOMS, false},
    {348, STYLE_FIELD(molecule_display), 'i', &app.molecule_scope, RULE_FOUR, LIST_ATOMS, false},
    {233, SOLID_FIELD(display_solid_peptides), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {234, SOLID_FIELD(display_solid_aromatics), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {235, SOLID_FIELD(solid_peptide_colour), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {236, SOLID_FIELD(solid_aromatic_colour), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {237, SOLID_FIELD(solid_aromatic_facets), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {238, SOLID_FIELD(solid_aromatic_thickness), 'd', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {239, SOLID_FIELD(solid_peptide_thickness), 'd', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {240, SOLID_FIELD(solid_colour_scheme), 'i', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {242, SOLID_FIELD(solid_sphere_size), 'd', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {243, SOLID_FIELD(solid_cylinder_size), 'd', &app.solid_scope, RULE_PAIR, LIST_ATOMS, false},
    {295, CARTOON_FIELD(display_cartoon), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {297, CARTOON_FIELD(cartoon_style), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, true},
    {299, CARTOON_FIELD(cartoon_helix_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {300, CARTOON_FIELD(cartoon_sheet_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {301, CARTOON_FIELD(cartoon_turn_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {302, CARTOON_FIELD(cartoon_loop_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {303, CARTOON_FIELD(cartoon_310_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {304, CARTOON_FIELD(cartoon_helix_edge_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {305, CARTOON_FIELD(cartoon_sheet_edge_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {306, CARTOON_FIELD(cartoon_turn_edge_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {307, CARTOON_FIELD(cartoon_310_edge_colour_id), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {308, CARTOON_FIELD(cartoon_radius), 'd', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {309, CARTOON_FIELD(cartoon_width), 'd', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {310, CARTOON_FIELD(cartoon_resolution), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
    {311, CARTOON_FIELD(cartoon_colour_scheme), 'i', &app.cartoon_scope, RULE_PAIR, LIST_CARTOON, false},
};

static const slot_field_row *slot_field_of(int id) {
  for (const slot_field_row &r : kSlotFields)
    if (r.id == id) return &r;
  return nullptr;
}

// Stores the value; false when the field held it already and the row keeps
// such a slot as it is.
static bool store_field(molecule_slot *m, const slot_field_row &r, const state_args *a) {
  char *field = (char *)m + r.offset;
  if (r.kind == 'd') {
    if (r.keep_same && *(double *)field == a->d[0]) return false;
    *(double *)field = a->d[0];
  } else {
    if (r.keep_same && *(int *)field == a->i[0]) return false;
    *(int *)field = a->i[0];
  }
  return true;
}

static void slot_field_state(int id, const state_args *a, const vok_keyword *row) {
  const slot_field_row *r = slot_field_of(id);
  state_record(row, a);
  if (!r) return;
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(*r->scope, r->rule, s)) continue;
    if (store_field(&molecule[s], *r, a)) drop_list(&molecule[s], r->list);
  }
  state_redraw();
}

// DISPLAY_SIDECHAIN also notes that the side chains were chosen, so that
// later defaults leave them as the user set them.
static void display_sidechain_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.molecule_scope, RULE_FOUR, s)) continue;
    molecule[s].style.sidechain_choice = 1;
    molecule[s].style.display_sidechain = a->i[0];
    delete_atom_dlist(&molecule[s]);
  }
  state_redraw();
}

// Hydrogens change the atoms drawn and the atoms that the displayed and the
// harmonic surfaces are made of, so both surfaces go with their lists.
static void display_hydrogen_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.molecule_scope, RULE_FOUR, s)) continue;
    molecule_slot *m = &molecule[s];
    m->style.display_hydrogen = a->i[0];
    delete_atom_dlist(m);
    delete_mesh_dlist(m);
    delete_molecule_mesh(m);
    delete_gnome_dlist(m);
    delete_molecule_gsurface(m);
  }
  state_redraw();
}

// Labels on (or off) every residue's CA, or C1* of a nucleotide.
static void residue_id_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.molecule_scope, RULE_FOUR, s)) continue;
    molecule_slot *m = &molecule[s];
    // The labels are counted in the slot's own store.
    if (m->loaded) mol_select(m->store);
    post_molecule_residues(m, a->i[0]);
    delete_atom_dlist(m);
  }
  state_redraw();
}

// Hetero groups in or out of the surfaces and expansions: everything made
// from them goes.
static void enable_hetero_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.solvent_scope, RULE_FOUR, s)) continue;
    molecule[s].enable_hetero = a->i[0];
    vok_enable_hetero(&molecule[s], a->i[0]);
    remove_molecule_lists(s);
  }
  state_redraw();
}

// The symmetry copies drawn change each molecule's extent, so the pair is
// placed again and the view fitted.
static void symmetry_type_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.solvent_scope, RULE_FOUR, s)) continue;
    molecule[s].style.symmetry_type = a->i[0];
    delete_atom_dlist(&molecule[s]);
    delete_cartoon_dlist(&molecule[s]);
  }
  state_redraw();
  setup_molecules();
  setup_space();
}

// The file is only named here; it is read when the colours are next
// assigned, which reports a file that cannot be opened.
static void colour_file_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  const char *path = a->n > 0 && a->s[0] ? a->s[0] : "";
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.molecule_scope, RULE_TIERED, s)) continue;
    molecule[s].style.molecule_colour_id = -3;
    snprintf(molecule[s].style.colour_file, sizeof molecule[s].style.colour_file, "%s", path);
  }
}

// A new colour mode colours the atoms again. The complex is first put back
// to its own colours, then each selected slot is coloured by its new mode,
// from the complex where that is open (the ligand and the complex as they
// sit the separation along z). The clone keeps the colours of the model it
// stands for, and deviations of the complex from itself mean nothing.
// Without a complex the slot is still coloured by its mode, as opening it
// would, so that chain colours or a colour file show at once.
static void molecule_colour_state(int, const state_args *a, const vok_keyword *row) {
  int colour = a->i[0];
  state_record(row, a);
  if (!molecule) return;
  molecule_slot *complex = &molecule[SLOT_COMPLEX];
  if (complex->loaded) {
    delete_atom_dlist(complex);
    assign_complex_colours(complex);
    state_redraw();
  }
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (!selects(app.molecule_scope, RULE_TIERED, s)) continue;
    molecule_slot *m = &molecule[s];
    m->style.molecule_colour_id = colour;
    delete_atom_dlist(m);
    if (s == SLOT_CLONE || (s == SLOT_COMPLEX && colour == -5)) continue;
    rigid_transform T = s == 0 ? tf_identity() : tf_v(v_make(0.0, 0.0, app.molecule_separation));
    assign_molecule_colours(m, complex, T, app.colour_distance);
  }
  state_redraw();
}

// ---------------------------------------------------------------------------
// Scopes, resolution, fonts and the scene

static void scope_state(int id, const state_args *a, const vok_keyword *row) {
  int *scope = id == 232 ? &app.solid_scope : id == 95 ? &app.molecule_scope : &app.cartoon_scope;
  *scope = a->i[0];
  state_record(row, a);
}

// The spheres and cylinders of every solid model are built at this
// resolution, so the primitives go, and the lists of the pair that hold
// them.
static void solid_resolution_state(int, const state_args *a, const vok_keyword *row) {
  app.solid_resolution = a->i[0];
  state_record(row, a);
  delete_primitives_hook();
  drop_atom_lists(1);
  state_redraw();
}

// Labels are compiled into the atom lists, and the axes carry their own, so
// a new font drops them all. The line holds the text as kept (at most 39
// characters), so that it replays to the same font.
static void font_state(int id, const state_args *a, const vok_keyword *row) {
  char *font = id == 38 ? app.font_name : id == 39 ? app.font_weight : app.font_size;
  const char *text = a->n > 0 && a->s[0] ? a->s[0] : "";
  snprintf(font, sizeof app.font_name, "%s", text);
  state_args kept = *a;
  kept.n = 1, kept.kinds[0] = 's', kept.s[0] = font;
  state_record(row, &kept);
  app.font_changed = 1;
  drop_atom_lists(MOL_N_SLOTS - 1);
  if (id == 38) delete_axes_hook();
  state_redraw();
}

static void scene_int_state(int id, const state_args *a, const vok_keyword *row) {
  switch (id) {
    case 41: app.background_colour = a->i[0]; break;
    case 51: app.foreground_colour = a->i[0]; break;
    case 65: app.display_axes = a->i[0]; break;
    case 69: app.molecular_axis = a->i[0]; break;
    case 267: app.display_score = a->i[0]; break;
    default: app.display_background = a->i[0] != 0; break;
  }
  state_record(row, a);
  state_redraw();
}

static void light_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  switch (id) {
    case 244: light_position_hook(a->d[0], a->d[1], a->d[2]); break;
    case 245: light_diffuse_hook(a->d[0], a->d[1], a->d[2]); break;
    case 246: light_shininess_hook(a->d[0]); break;
    default: light_specular_hook(a->d[0]); break;
  }
  state_redraw();
}

const state_case vok_display_states[] = {
    {28, slot_field_state},   {298, slot_field_state},  {36, slot_field_state},
    {45, slot_field_state},   {46, slot_field_state},   {67, slot_field_state},
    {43, slot_field_state},   {156, slot_field_state},  {134, slot_field_state},
    {348, slot_field_state},  {233, slot_field_state},  {234, slot_field_state},
    {235, slot_field_state},  {236, slot_field_state},  {237, slot_field_state},
    {238, slot_field_state},  {239, slot_field_state},  {240, slot_field_state},
    {242, slot_field_state},  {243, slot_field_state},  {295, slot_field_state},
    {297, slot_field_state},  {299, slot_field_state},  {300, slot_field_state},
    {301, slot_field_state},  {302, slot_field_state},  {303, slot_field_state},
    {304, slot_field_state},  {305, slot_field_state},  {306, slot_field_state},
    {307, slot_field_state},  {308, slot_field_state},  {309, slot_field_state},
    {310, slot_field_state},  {311, slot_field_state},
    {42, display_sidechain_state},  {185, display_hydrogen_state},
    {44, residue_id_state},         {178, enable_hetero_state},
    {188, symmetry_type_state},     {56, colour_file_state},
    {100, molecule_colour_state},
    {232, scope_state},       {95, scope_state},        {296, scope_state},
    {241, solid_resolution_state},
    {38, font_state},         {39, font_state},         {40, font_state},
    {41, scene_int_state},    {51, scene_int_state},    {65, scene_int_state},
    {69, scene_int_state},    {267, scene_int_state},   {248, scene_int_state},
    {244, light_state},       {245, light_state},       {246, light_state},
    {257, light_state},
};
const int vok_n_display_states = (int)(sizeof vok_display_states / sizeof vok_display_states[0]);
