// Picking in the main view.
#include "vok_render_pick.h"

#include "vok_chem.h"
#include "vok_clipping.h"
#include "vok_edits.h"
#include "vok_gl.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_render.h"
#include "vok_scene.h"
#include "vok_scene_view.h"
#include "vok_state.h"
#include "vok_vm.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>

enum { SLOT_COMPLEX = 2, SLOT_CLONE = 3, ATOM_NAMES = 5 };

static int no_stereo(void) { return 0; }
int (*vok_window_stereo)(void) = no_stereo;

// 512 words, the size a pick once had, hold about 64 atom hits: a click on
// a zoomed-out molecule of a few thousand bonds gives thousands. The first
// try is 4096 words; each overflow tries eight times as many.
static int first_words = 4096, max_words = 1 << 22;

int vok_using_stereo(void) {
  return vok_window_stereo() && app.enable_parallax && app.pixel_parallax != 0.0f;
}

void vok_pick_buffer_limits(int first, int max) {
  first_words = first < 64 ? 64 : first;
  max_words = max < first_words ? first_words : max;
}

// ---------------------------------------------------------------------------
// Choosing a record

const unsigned *find_top_selection(int hits, const unsigned *buffer) {
  if (hits <= 0 || !buffer) return nullptr;
  const unsigned *best = buffer, *rec = buffer;
  unsigned zb = buffer[1];
  int kb = buffer[0] == ATOM_NAMES ? (int)buffer[3] : -1;
  for (int h = 1; h < hits; h++) {
    rec += 3 + rec[0];
    unsigned z = rec[1];
    bool take;
    if (rec[0] != ATOM_NAMES) {
      take = kb != -1 && z < zb;
    } else {
      int k = (int)rec[3];
      take = kb == -1 || k < kb || (k == kb && z < zb);
      if (take) kb = k;
    }
    if (take) best = rec, zb = z;
  }
  return best;
}

void print_gl_picks(int hits, const unsigned *buffer) {
  vok_msg("Hits = %d\n", hits);
  const unsigned *rec = buffer;
  for (int h = 0; h < hits && rec; h++) {
    vok_msg("No. names = %d, z1 = %u, z2 = %u  ", (int)rec[0], rec[1], rec[2]);
    for (unsigned j = 0; j < rec[0]; j++) vok_msg("%u ", rec[3 + j]);
    vok_msg("\n");
    rec += 3 + rec[0];
  }
}

// ---------------------------------------------------------------------------
// Acting on a pick

static int clipping_mode(void) { return app.pointer_mode == 2 || app.keyboard_space == 2; }

// A plane made current takes its place in the scene: the surfaces that it
// may cut are built again.
static void activate_plane(unsigned plane) {
  for (int s = 0; s < 2; s++) {
    delete_mesh_dlist(&molecule[s]);
    delete_gnome_dlist(&molecule[s]);
  }
  double scale = app.zoom_factor != 0.0 ? 1.0 / app.zoom_factor : 1.0;
  activate_clipping_plane(app.scene_rotation, (int)plane, scale);
}

static int pick_empty_space(void) {
  if (app.pointer_mode == 1) {
    if (app.moving_molecule >= 0) update_moving_molecule(-1);
    else if (app.moving_origin >= 0) update_moving_origin(-1);
    else return 0;
    return 1;
  }
  if (clipping_mode()) clear_current_plane();
  else if (app.pointer_mode == 4) update_moving_molecule(-1);
  else if (app.pointer_mode == 5) update_moving_origin(-1);
  else return 0;
  return 1;
}

// What an atom's pick says: "[model]" for a model index above 0, the chain
// id and "-" unless blank, then "number:residue-atom".
static void atom_label(char *out, size_t size, const molecule_slot *m, int model, const char *chain,
                       const char *residue, const char *number, const char *atom) {
  char prefix[24] = "";
  if (model > 0) std::snprintf(prefix, sizeof prefix, "[%d]", vok_model_id(m, model));
  char chain_part[4] = "";
  if (chain[0] && chain[0] != ' ') std::snprintf(chain_part, sizeof chain_part, "%c-", chain[0]);
  std::snprintf(out, size, "%s%s%s:%s-%s", prefix, chain_part, number, residue, atom);
}

// Prints the picked atom; 0 when the slot has no such atom.
static int report_atom(int slot, const unsigned *names) {
  static const char *const kPrefix[MOL_N_SLOTS] = {"Receptor:", "Ligand:  ", "Complex: ", "Clone:   "};
  molecule_slot *m = &molecule[slot];
  char chain[2], residue[5], number[6], atom_name[5];
  int atom = (int)names[4];
  if (lookup_molecule_id(m, (int)names[2], (int)names[3], atom, chain, residue, number, atom_name) < 0) return 0;
  if (!mol_atom_name(atom)) return 0;  // an index past the store
  double sigma = 0.0, epsilon = 0.0;
  vok_opls_data(mol_atom_opls(atom), &sigma, &epsilon);
  point3 x = mol_atom_pt(atom);
  char label[64];
  atom_label(label, sizeof label, m, (int)names[1], chain, residue, number, atom_name);
  vok_msg("%s", kPrefix[slot]);
  vok_msg(" %-18s Q=%.3f LJ=[%.3f,%.3f] X=[%.2f,%.2f,%.2f]\n", label, mol_atom_charge(atom), sigma, epsilon, x.x,
          x.y, x.z);
  return 1;
}

// Mode 4 with a model scope: model m of the slot is edited through the clone.
static int edit_through_clone(int slot, int m) {
  int clone_open = molecule[SLOT_CLONE].loaded;
  if (clone_open && slot == SLOT_CLONE && m == 1) {
    update_moving_molecule(SLOT_CLONE);
    return 1;
  }
  if (clone_open) {
    clear_mol_transformations(SLOT_CLONE);
  } else {
    app.edit_rotation[SLOT_CLONE] = app.edit_rotation[slot];
    app.edit_translation[SLOT_CLONE] = app.edit_translation[slot];
    app.edit_origin[SLOT_CLONE] = app.edit_origin[slot];
  }
  if (app.edit_model_scope == 1 && m == 1) {
    vok_wrn("Please select \"Edit Ensemble\" to edit the first (base) model.\n");
    return 0;
  }
  open_the_clone(slot, m, app.edit_model_scope == 1 ? m : 0);
  update_moving_molecule(SLOT_CLONE);
  return 1;
}

static int edit_orientation(int slot, int model) {
  if (slot == SLOT_COMPLEX) return 1;
  // Spawned orientations are the start positions of a macro docking: each
  // is placed by its normal, not by hand.
  if (molecule[slot].model_kind == 2) {
    vok_wrn("Editing is not allowed in macro-docking mode.\n");
    return 1;
  }
  if (app.edit_model_scope <= 0) {
    update_moving_molecule(slot);
    return 1;
  }
  return edit_through_clone(slot, model > 0 ? model : 1);
}

// The atom's position with the slot's model 1 placed as drawn (T then the
// origin frame O) becomes the slot's origin edit.
static int edit_origin(int slot, int atom) {
  if (slot != 0 && slot != 1) return 0;
  molecule_slot *m = &molecule[slot];
  mol_select(m->store);
  rigid_transform T = mol_get_transform(), O;
  vok_mol_to_origin(&O, m, 1);
  mol_transform(tf_tftf(T, O));
  point3 p = mol_atom_pt(atom);
  mol_transform(T);
  app.edit_origin[slot].m[0][3] = p.x;
  app.edit_origin[slot].m[1][3] = p.y;
  app.edit_origin[slot].m[2][3] = p.z;
  update_moving_origin(slot);
  app.edits_pending = 1;
  return 1;
}

// The atom, placed by its slot's current model and moved to the slot's
// origin in the scene, becomes the user centre.
static int centre_on_atom(int slot, int atom) {
  molecule_slot *m = &molecule[slot];
  mol_select(m->store);
  rigid_transform O;
  vok_mol_to_origin(&O, m, m->current_model);
  point3 p = pt_tfpt(O, mol_atom_pt(atom));
  vok_scene_set_user_centre(pt_make(p.x + m->origin.x, p.y + m->origin.y, p.z + m->origin.z));
  for (int s = 0; s < MOL_N_SLOTS; s++)
    if (molecule[s].style.radial_cutoff) delete_atom_dlist(&molecule[s]);
  return 1;
}

static int pick_atom(const unsigned *names) {
  int slot = (int)names[0];
  if (slot < 0 || slot >= MOL_N_SLOTS || !molecule || !molecule[slot].loaded) return 0;
  if (!report_atom(slot, names)) return 0;
  int atom = (int)names[4];
  molecule_slot *m = &molecule[slot];
  switch (app.pointer_mode) {
  case 3:
    post_molecule_label(m, atom, 1 - molecule_atom_label(m, atom));
    delete_atom_dlist(m);
    return 1;
  case 4: return edit_orientation(slot, (int)names[1]);
  case 5: return edit_origin(slot, atom);
  case 6: return centre_on_atom(slot, atom);
  default: return 0;
  }
}

static int pick_button_1(int count, const unsigned *names) {
  if (count == 0) return pick_empty_space();
  if (count == 1) {
    if (!clipping_mode()) return 0;
    vok_clip_commit();
    activate_plane(names[0]);
    return 1;
  }
  return count == ATOM_NAMES ? pick_atom(names) : 0;
}

int process_main_pick(int button, int count, const unsigned *names) {
  if (button == 1) return pick_button_1(count, names);
  if (!clipping_mode()) return 0;
  if (button == 2) {
    if (count > 1) return 0;
    if (count == 1) activate_plane(names[0]);
    toggle_current_plane();
    return 1;
  }
  if (button == 3) {
    if (count == 0) toggle_unmarked_planes();
    if (count == 1) toggle_plane_marking((int)names[0]);
    return count == 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The selection pass

// Draws the scene through the pick window into buffer; the hit count, or -1
// when the records did not fit.
static int select_pass(unsigned *buffer, int words, double x, double y) {
  setup_main_scene();
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  glSelectBuffer(words, buffer);
  vok_gl_set_mode(GL_SELECT);
  glInitNames();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix(x, v[3] - y, 6.0, 6.0, v);
  int eye = vok_using_stereo() ? 1 : 0;
  setup_main_projection(eye);
  render_main_scene(eye);
  return vok_gl_set_mode(GL_RENDER);
}

int vok_render_selection(int button, double x, double y) {
  for (int words = first_words;; words = words > max_words / 8 ? max_words : words * 8) {
    unsigned *buffer = (unsigned *)vok_vm_get(sizeof(unsigned) * (size_t)words);
    if (!buffer) return 0;
    int hits = select_pass(buffer, words, x, y);
    int changed = 0;
    if (hits >= 0) {
      const unsigned *top = find_top_selection(hits, buffer);
      changed = top ? process_main_pick(button, (int)top[0], top + 3) : process_main_pick(button, 0, buffer);
    }
    vok_vm_free(buffer);
    if (hits >= 0) return changed;
    if (words >= max_words) {
      vok_wrn("Too many objects under the pointer (more than %d words of hits): nothing picked.\n", words);
      return 0;
    }
  }
}
