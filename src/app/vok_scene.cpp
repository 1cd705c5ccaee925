// Opening molecules into the scene, the information report and shutdown.
#include "vok_scene.h"

#include "vok_access.h"
#include "vok_cmd.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_view.h"
#include "vok_vm.h"

#include <cstdio>

enum { RECEPTOR = 0, LIGAND = 1, COMPLEX = 2, CLONE = 3 };

static void no_view(void) {}
static void no_viewport(int, float, float) {}
static void no_centre(point3) {}

void (*gui_set_viewport)(int width, float z_near, float z_far) = no_viewport;
void (*vok_setup_logo)(void) = no_view;
void (*vok_set_user_centre)(point3 centre) = no_centre;
void (*close_clipping_planes)(void) = no_view;
void (*print_info_graphics)(void) = no_view;
void (*post_receptor_origin)(const char *) = nullptr, (*post_ligand_origin)(const char *) = nullptr,
    (*post_receptor_interface)(const char *) = nullptr, (*post_ligand_interface)(const char *) = nullptr,
    (*post_receptor_active)(const char *) = nullptr, (*post_ligand_active)(const char *) = nullptr,
    (*post_receptor_passive)(const char *) = nullptr, (*post_ligand_passive)(const char *) = nullptr;

static char program_name[81] = "";

// ---------------------------------------------------------------------------
// Opening

static void remove_lists(molecule_slot *m) {
  delete_atom_dlist(m);
  delete_cartoon_dlist(m);
  delete_mesh_dlist(m);
  delete_dots_dlist(m);
  delete_gnome_dlist(m);
}

// Water, hetero groups and Arg/Lys side chains as the slot wants them.
static void apply_switches(molecule_slot *m) {
  vok_enable_solvent(m, m->enable_solvent);
  vok_enable_hetero(m, m->enable_hetero);
  vok_enable_arglys(m, m->enable_arglys);
}

// What every new molecule resets, once its file has been read into slot.
static void reset_scene(int slot) {
  clear_mol_transformations(-1);
  if (slot != COMPLEX) remove_lists(&molecule[slot]);
  close_molecule(&molecule[CLONE]);
  if (app.moving_molecule == CLONE) update_moving_molecule(-1);
  change_pointer(-1);
  app.job_kind = 0;
  app.no_logo = 1;
  stop_animation();
  close_clipping_planes();
  setup_molecules();
  setup_space();
  select_solution(-1);
  // The partner's origin and interface atoms still name its atoms; the new
  // molecule has none.
  set_the_origin(RECEPTOR);
  set_the_interface(RECEPTOR);
  set_the_origin(LIGAND);
  set_the_interface(LIGAND);
}

// The panels' inputs that name atoms or residues of the molecule in slot.
static void clear_molecule_texts(int slot) {
  void (*receptor[])(const char *) = {post_receptor_origin, post_receptor_interface,
                                      post_receptor_active, post_receptor_passive};
  void (*ligand[])(const char *) = {post_ligand_origin, post_ligand_interface, post_ligand_active,
                                    post_ligand_passive};
  for (auto post : slot == RECEPTOR ? receptor : ligand)
    if (post) post("");
  if (vok_pointer_hooks()->interface_atom) vok_pointer_hooks()->interface_atom(slot, 0);
}

// The model panel's choices of the slot name the models of the molecule it
// replaces: they are built again from the new one.
static void show_new_models(int slot) {
  if (post_display_model) post_display_model(slot);
  if (post_docking_model) post_docking_model(slot);
}

// Slot 0 receptor, 1 ligand, 2 complex, in stores 1 to 3. The complex takes
// its own colours; a partner is coloured from the complex, the ligand as it
// sits the separation along z.
static int open_into(int slot, const char *path) {
  if (!vok_molecule_slots() || !open_molecule(&molecule[slot], slot, slot + 1, path)) return 0;
  // The complex is drawn where the pair it is compared with sits: a scene
  // moved away from the pair would put it elsewhere.
  if (slot == COMPLEX) app.scene_translation = tf_identity();
  reset_scene(slot);
  if (slot == COMPLEX) {
    assign_complex_colours(&molecule[COMPLEX]);
  } else {
    rigid_transform T = slot == LIGAND ? tf_v(v_make(0.0, 0.0, app.molecule_separation))
                                       : tf_identity();
    assign_molecule_colours(&molecule[slot], &molecule[COMPLEX], T, app.colour_distance);
    clear_molecule_texts(slot);
    show_new_models(slot);
  }
  apply_switches(&molecule[slot]);
  return 1;
}

int open_the_receptor(const char *path) { return open_into(RECEPTOR, path); }

int open_the_ligand(const char *path) { return open_into(LIGAND, path); }

int open_the_complex(const char *path) { return open_into(COMPLEX, path); }

int open_the_clone(int source, int a, int model) {
  if (!vok_molecule_slots() || source < 0 || source >= CLONE) return 0;
  molecule_slot *from = &molecule[source], *clone = &molecule[CLONE];
  vok_model_make_clone(from, a, model, clone, CLONE);
  if (!clone->loaded) return 0;
  if (model < 1) {
    clone->style.molecule_colour_id = vok_rgb_s2n("NavajoWhite");
  } else {
    if (model <= from->n_models) from->models[model].enabled = 0;
    assign_molecule_colours(clone, &molecule[COMPLEX], tf_identity(), 0.0);
  }
  return 1;
}

int get_num_models(int slot) {
  if (!molecule || slot < 0 || slot >= MOL_N_SLOTS) return 0;
  return vok_n_models(&molecule[slot]);
}

// ---------------------------------------------------------------------------
// The view

// The window's width over its height; a window not yet sized counts as
// square.
static double window_aspect(void) {
  if (app.viewport_width > 0 && app.viewport_height > 0)
    return (double)app.viewport_width / (double)app.viewport_height;
  return 1.0;
}

// Stores the box (x and y from minus to plus the halves) and the planes,
// and hands them to the window; the renderer then measures its scale again.
static void set_box(double x_lo, double x_hi, double y_lo, double y_hi, double z_near,
                    double z_far) {
  const double box[6] = {x_lo, x_hi, y_lo, y_hi, x_hi - x_lo, y_hi - y_lo};
  for (int i = 0; i < 6; i++) app.ortho_width[i] = (float)box[i];
  app.z_near_far[0] = (float)z_near;
  app.z_near_far[1] = (float)z_far;
  gui_set_viewport((int)app.ortho_width[4], app.z_near_far[0], app.z_near_far[1]);
  app.view_changed = 0;
}

void setup_world(void) {
  double diameter = 0.0;
  int n_open = 0;
  for (int i = 0; molecule && i < MOL_N_SLOTS; i++)
    if (molecule[i].loaded) {
      n_open++;
      if (2.0 * molecule[i].sym_radius > diameter) diameter = 2.0 * molecule[i].sym_radius;
    }
  if (n_open == 0) return;
  // A pair sits the separation apart across the screen.
  double depth = 0.75 * diameter + 2.0, height = depth;
  double width = depth + (n_open > 1 ? app.start_separation : 0.0);
  double a = window_aspect();
  if (width > height)
    height = width / a;
  else
    width = a * height;
  set_box(-0.5 * width, 0.5 * width, -0.5 * height, 0.5 * height, 2.0 * depth, 4.0 * depth);
}

void setup_logo(void) {
  int w = app.viewport_width, h = app.viewport_height;
  int m = w > h ? w : h;
  set_box(-(w / 2), w / 2, -(h / 2), h / 2, 2.0 * m, 4.0 * m);
  vok_setup_logo();
}

void setup_test(void) {
  vok_set_user_centre(pt_zero());
  double half = 0.75 * window_aspect();
  // The test object's list holds the object shown before (the cube or the
  // test shape), so it goes with the molecules' lists.
  remove_all_lists();
  set_box(-half, half, -0.75, 0.75, 12.0, 24.0);
}

void setup_space(void) {
  if (app.no_logo == 2)
    setup_logo();
  else if (app.no_logo == 1)
    setup_world();
  else
    setup_test();
}

void setup_mesh(int order) {
  // ys holds no counts before the run's first mesh (the settings start
  // again at zero while the mesh module may still hold one).
  int first = ys.mesh_poles == 0;
  if (vok_mesh_order() == order && !first) return;
  vok_open_mesh(order, 0.0, 1.0);
  ys.mesh_poles = vok_npoles();
  ys.mesh_nodes = vok_nnodes();
  ys.mesh_edges = vok_nedges();
  if (first) return;
  double pole = 0.0, node = 0.0;
  vok_mesh_angles(&pole, &node);
  vok_msg("New mesh: %d Poles, %d Nodes.\n", ys.mesh_poles, ys.mesh_nodes);
  vok_msg("Mesh pole angle = %5.2lf, node angle = %5.2lf.\n", rad2deg(pole), rad2deg(node));
}

void set_scene_colours(void) {
  app.background_colour = vok_rgb_s2n("black");
  app.foreground_colour = vok_rgb_s2n("white");
  int *const marks[5] = {&app.scene_colour_1, &app.scene_colour_2, &app.scene_colour_3,
                         &app.scene_colour_4, &app.scene_colour_5};
  static const char *const kMarks[5] = {"grey88", "orange", "green4", "yellow3", "cyan"};
  for (int i = 0; i < 5; i++) *marks[i] = vok_rgb_s2n(kMarks[i]);
}

// ---------------------------------------------------------------------------
// The report and the end

void vok_set_program_name(const char *prog) {
  snprintf(program_name, sizeof program_name, "%s", prog ? prog : "");
}

static void print_environment(void) {
  static const char *const names[][2] = {
      {"VOK_ROOT:        %s\n", "VOK_ROOT"},       {"VOK_STRIDE:      %s\n", "VOK_STRIDE"},
      {"VOK_PDB:         %s\n", "VOK_PDB"},        {"VOK_DATA:        %s\n", "VOK_DATA"},
      {"VOK_MACROS:      %s\n", "VOK_MACROS"},     {"VOK_COLOURS:     %s\n", "VOK_COLOURS"},
      {"VOK_STARTUP:     %s\n", "VOK_STARTUP"},    {"VOK_PIPE:        %s\n", "VOK_PIPES"},
      {"VOK_CACHE:       %s\n", "VOK_CACHE"},      {"VOK_LOG:         %s\n", "VOK_LOG"},
  };
  for (const auto &row : names) vok_msg(row[0], vok_null_env(row[1]));
  vok_msg("\n");
}

void print_info_general(void) {
  vok_msg("\n");
  vok_msg("Hostname:        %s\n", vok_hostname());
  vok_msg("Main memory:     %d %s\n", vok_mb_memory(), "Mb");
  vok_msg("CPUs online:     %d\n", vok_cpus_online());
  vok_msg("CPUs configured: %d\n", vok_cpus_configured());
  vok_msg("Vok subtasks:    %d\n", vok_get_ntask());
  vok_msg("Default path:    %s\n", vok_defpath());
  vok_msg("\n");
  vok_msg("PATH:            %s\n", vok_getenv("PATH"));
  vok_msg("\n");
  vok_msg("Vok program:     %s\n", program_name);
  print_environment();
  if (!app.batch_mode) print_info_graphics();
  static const char *const labels[MOL_N_SLOTS] = {"Receptor:", "Ligand:  ", "Complex: ",
                                                  "Clone:   "};
  for (int i = 0; molecule && i < MOL_N_SLOTS; i++)
    if (molecule[i].loaded)
      vok_msg("%s        Code: %s, File: %s\n", labels[i], molecule[i].code,
              molecule[i].file_name);
  vok_msg("\n");
}

void shutdown_main_scene(void) {
  vok_msg("\nMax application memory used: %.2lf MB virtual + %.2lf KB shared.\n",
          (double)vok_vm_max() / 1024.0, (double)vok_sm_max());
  if (app.batch_mode) vok_msg("\nVok stopping: %s\n", vok_datetime());
  vok_close_cmd();
}
