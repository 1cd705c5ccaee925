// One run of Vok for the lesson round trip (test_round_trip): the start-up
// of a batch run, then the posts of a script, then the run's end, in a
// process of its own so that each run starts from the defaults.
//
//   lesson_run SCRIPT DUMP
//
// A script line is one post, as the window, its keys and a typed line make
// them, outside any macro (so that learning records it):
//   KEYWORD args   a macro line, through the interpreter's keyword table;
//   @ID args       state ID with its arguments in its row's kinds: the
//                  states without a keyword (the learning states 153-155,
//                  drags of id 25, the keys P and B, RUN_MACRO 152).
// Empty lines and lines starting with "#" are passed over.
//
// The binary itself cannot make these posts: every line it reads runs inside
// a macro, which learning does not record, and ids 25 and 153-155 have no
// keyword. So this program does what the window would.
//
// DUMP receives, after each post, "= LINE" and a "+ NAME VALUE" line for
// each field that the post changed; at the end "== end" and every field.
// The fields are the settings that the states set: the application's record,
// the search, clustering, assembly and harmonic blocks, the general block,
// each slot's own and style fields, the correlation factors and term
// weights, the disc cache's mode, the browser commands, the results' sizes
// and the number of failures counted. The run then ends as a batch run does,
// with status 1 when a failure was counted.
#include "vok_browser.h"
#include "vok_cmd.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_log.h"
#include "vok_main.h"
#include "vok_molecule.h"
#include "vok_cache.h"
#include "vok_piper.h"
#include "vok_search_params.h"
#include "vok_search_settings.h"
#include "vok_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::map<std::string, std::string> field_map;

struct dump {
  field_map f;
  std::string at;  // name prefix
  void put(const std::string &name, double v) {
    char b[40];
    snprintf(b, sizeof b, "%.17g", v);
    f[at + name] = b;
  }
  void put(const std::string &name, int v) { f[at + name] = std::to_string(v); }
  void put(const std::string &name, float v) { put(name, (double)v); }
  void put(const std::string &name, const char *v) { f[at + name] = std::string("'") + v + "'"; }
  void put(const std::string &name, const point3 &p) {
    put(name + ".x", p.x), put(name + ".y", p.y), put(name + ".z", p.z);
  }
  void put(const std::string &name, const rigid_transform &t) {
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++) put(name + "[" + std::to_string(r) + std::to_string(c) + "]", t.m[r][c]);
  }
  template <class T, size_t N>
  void put(const std::string &name, const T (&v)[N]) {
    for (size_t k = 0; k < N; k++) put(name + "[" + std::to_string(k) + "]", v[k]);
  }
  template <size_t N>
  void put(const std::string &name, const char (&v)[N]) {
    put(name, (const char *)v);
  }
};

#define PUT(obj, field) d.put(#field, (obj).field)

void put_ramp(dump &d, const std::string &name, const colour_ramp &r) {
  d.put(name + ".min", r.min), d.put(name + ".max", r.max);
  d.put(name + ".band_low", r.band_low), d.put(name + ".band_high", r.band_high);
  d.put(name + ".min_colour", r.min_colour), d.put(name + ".mid_colour", r.mid_colour);
  d.put(name + ".max_colour", r.max_colour);
}

void put_app(dump &d) {
  d.at = "app.";
  PUT(app, edit_rotation), PUT(app, edit_translation), PUT(app, edit_origin);
  PUT(app, edits_pending), PUT(app, auto_positioning), PUT(app, molecule_separation);
  PUT(app, start_separation), PUT(app, molecule_shift), PUT(app, reference_rms);
  PUT(app, job_kind), PUT(app, selected_solution), PUT(app, current_solution);
  PUT(app, no_logo), PUT(app, moving_molecule), PUT(app, pointer_mode), PUT(app, unify_models);
  PUT(app, save_symmetry), PUT(app, colour_distance), PUT(app, viewport_width);
  PUT(app, viewport_height), PUT(app, ortho_width), PUT(app, z_near_far);
  PUT(app, surface_density), PUT(app, scene_rotation), PUT(app, scene_translation);
  PUT(app, home_rotation), PUT(app, home_translation), PUT(app, zoom_factor);
  PUT(app, solid_resolution), PUT(app, keyboard_space), PUT(app, button_held);
  PUT(app, motion_fill), PUT(app, projection_type), PUT(app, movie_running);
  PUT(app, movie_type), PUT(app, movie_cycle), PUT(app, movie_rate), PUT(app, enable_spin);
  PUT(app, spin_running), PUT(app, activate_spin), PUT(app, spin_axis), PUT(app, spin_angle);
  PUT(app, pixel_parallax), PUT(app, full_screen), PUT(app, toggle_fog);
  PUT(app, enable_parallax), PUT(app, vok_mesh), PUT(app, solid_order);
  PUT(app, display_background), PUT(app, display_axes), PUT(app, display_score);
  PUT(app, moving_origin), PUT(app, pointer_edit), PUT(app, surface_display);
  PUT(app, surface_style), PUT(app, molecular_axis), PUT(app, solid_scope);
  PUT(app, molecule_scope), PUT(app, solvent_scope), PUT(app, dot_scope);
  PUT(app, keyboard_equal), PUT(app, edit_model_scope), PUT(app, cartoon_scope);
  PUT(app, snap_origins), PUT(app, font_name), PUT(app, font_weight), PUT(app, font_size);
  PUT(app, background_colour), PUT(app, foreground_colour);
}

void put_search(dump &d, const search_params &p, const char *tag) {
  d.at = tag;
  PUT(p, max_solutions), PUT(p, problem_type), PUT(p, electrostatics), PUT(p, threefold_hack);
  PUT(p, main_scan), PUT(p, main_search), PUT(p, harmonic_order), PUT(p, fft_type);
  PUT(p, search_mode), PUT(p, refine), PUT(p, spare), PUT(p, receptor_samples);
  PUT(p, ligand_samples), PUT(p, alpha_samples), PUT(p, receptor_bandlimit);
  PUT(p, ligand_bandlimit), PUT(p, alpha_bandlimit), PUT(p, r12_range), PUT(p, r12_substeps);
  PUT(p, restraint_enable), PUT(p, receptor_stepsize), PUT(p, ligand_stepsize);
  PUT(p, alpha_stepsize), PUT(p, restraint_energy), PUT(p, restraint_distance);
  PUT(p, r12_step), PUT(p, separation), PUT(p, grid_size), PUT(p, potential_grid_size);
  PUT(p, grid_margin), PUT(p, receptor_range_angle), PUT(p, ligand_range_angle);
  PUT(p, twist_range_angle);
}

void put_blocks(dump &d) {
  d.at = "cs.";
  PUT(cs, max_clusters), PUT(cs, cluster_window), PUT(cs, sort_mode), PUT(cs, cluster_mode);
  PUT(cs, cluster_bumps), PUT(cs, cluster_threshold);
  d.at = "ms.";
  PUT(ms, macro_normal_display), PUT(ms, macro_sphere_display), PUT(ms, macro_auto_coverage);
  PUT(ms, macro_min_coverage), PUT(ms, macro_sphere_radius), PUT(ms, macro_weighting);
  PUT(ms, macro_docking_separation);
  d.at = "ys.";
  PUT(ys, harmonic_display), PUT(ys, harmonic_order), PUT(ys, spare);
  PUT(ys, harmonic_property), PUT(ys, harmonic_angle);
  d.at = "gs.";
  PUT(gs, projection_scale), PUT(gs, harmonic_order), PUT(gs, harmonic_spare);
  PUT(gs, mesh_scope), PUT(gs, mesh_ramp_type), PUT(gs, surface_ramp_type), PUT(gs, poly_scope);
  for (int k = 0; k < GS_N_MESH_RAMPS; k++) put_ramp(d, "mesh_ramp" + std::to_string(k), gs.mesh_ramps[k]);
  for (int k = 0; k < GS_N_SURFACE_RAMPS; k++)
    put_ramp(d, "surface_ramp" + std::to_string(k), gs.surface_ramps[k]);
  d.at = "browser.";
  d.put("primary", primary_browser), d.put("unix1", unix_browser1);
  d.put("unix2", unix_browser2), d.put("windows1", win32_browser1);
  d.put("windows2", win32_browser2), d.put("darwin1", darwin_browser1);
  d.put("darwin2", darwin_browser2);
  d.at = "factor.";
  const correlation_factors *x = vok_correlation();
  d.put("t", x->t), d.put("z", x->z), d.put("f", x->f), d.put("e", x->e);
  d.put("g", x->g), d.put("q", x->q), d.put("p", x->p);
  for (int k = 0; k < 4; k++) d.put("piper" + std::to_string(k), vok_piper_weights()[k]);
  d.at = "";
  d.put("disc_cache", vok_cache_type());
  d.at = "docking.";
  PUT(docking, n_solutions), PUT(docking, n_clusters);
  d.at = "";
  d.put("failures", vok_failure_count());
}

void put_slot(dump &d, int i) {
  const molecule_slot &s = molecule[i];
  d.at = "slot" + std::to_string(i) + ".";
  PUT(s, loaded), PUT(s, file_name), PUT(s, centre), PUT(s, origin), PUT(s, origin_atom);
  PUT(s, interface_atom);
  PUT(s, interface_radius), PUT(s, enable_solvent), PUT(s, enable_hetero);
  PUT(s, enable_arglys), PUT(s, euler), PUT(s, n_picks), PUT(s, solvent_culled);
  PUT(s, model_kind), PUT(s, n_models), PUT(s, dock_model), PUT(s, display_model);
  PUT(s, current_model), PUT(s, n_active), PUT(s, n_passive), PUT(s, sigma_tau_shift);
  PUT(s, n_normals);
  const style_block &y = s.style;
  PUT(y, molecule_display), PUT(y, molecule_colour_id), PUT(y, colour_file);
  PUT(y, symmetry_type), PUT(y, display_hydrogen), PUT(y, display_hbonds);
  PUT(y, solvent_colour_id), PUT(y, disabled_colour_id), PUT(y, display_backbone);
  PUT(y, display_sidechain), PUT(y, display_solvent), PUT(y, display_hetero);
  PUT(y, molecule_bondwidth), PUT(y, radial_cutoff), PUT(y, radial_distance);
  PUT(y, ellipsoid_arcs), PUT(y, ellipsoid_axes), PUT(y, molecule_atomfill), PUT(y, molecule_atomres);
  PUT(y, molecular_origin), PUT(y, sidechain_choice);
  const dots_block &o = s.dots;
  PUT(o, dot_display), PUT(o, dot_size), PUT(o, dot_colour), PUT(o, dot_style);
  PUT(o, probe_radius), PUT(o, dot_skin), PUT(o, dot_grid);
  const poly_block &p = s.poly;
  PUT(p, harmonic_display), PUT(p, surface_style), PUT(p, poly_colour), PUT(p, surface_data);
  PUT(p, vok_mesh), PUT(p, surface_transparency), PUT(p, surface_culling);
  PUT(p, surface_alpha);
  const solid_block &l = s.solid;
  PUT(l, model_display), PUT(l, solid_style), PUT(l, solid_aromatic_thickness);
  PUT(l, solid_peptide_thickness), PUT(l, solid_sphere_size), PUT(l, solid_cylinder_size);
  PUT(l, solid_colour_scheme), PUT(l, display_solid_aromatics);
  PUT(l, display_solid_peptides), PUT(l, solid_aromatic_colour);
  PUT(l, solid_peptide_colour), PUT(l, solid_aromatic_facets);
  const cartoon_block &c = s.cartoon;
  PUT(c, display_cartoon), PUT(c, cartoon_style), PUT(c, cartoon_resolution);
  PUT(c, cartoon_helix_colour_id), PUT(c, cartoon_sheet_colour_id);
  PUT(c, cartoon_turn_colour_id), PUT(c, cartoon_310_colour_id), PUT(c, cartoon_loop_colour_id);
  PUT(c, cartoon_helix_edge_colour_id), PUT(c, cartoon_sheet_edge_colour_id);
  PUT(c, cartoon_turn_edge_colour_id), PUT(c, cartoon_310_edge_colour_id);
  PUT(c, cartoon_radius), PUT(c, cartoon_width), PUT(c, cartoon_colour_scheme);
  const mesh_block &m = s.mesh;
  PUT(m, mesh_display), PUT(m, mesh_type), PUT(m, mesh_hydrogens), PUT(m, mesh_grid);
  PUT(m, mesh_softness), PUT(m, mesh_viewing_probe), PUT(m, apolar_probe);
  PUT(m, polar_probe), PUT(m, mesh_style), PUT(m, mesh_draw), PUT(m, mesh_colour);
  PUT(m, mesh_culling), PUT(m, mesh_transparency), PUT(m, mesh_alpha);
}

#undef PUT

field_map fields() {
  dump d;
  put_app(d);
  put_search(d, ds, "ds.");
  put_search(d, ss, "ss.");
  put_blocks(d);
  for (int i = 0; i < MOL_N_SLOTS; i++) put_slot(d, i);
  return d.f;
}

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// "@ID args": the state posted with its row's kinds, as the window posts it.
void post_state(const std::vector<std::string> &w) {
  int id = atoi(w[0].c_str() + 1);
  const vok_keyword *row = vok_state_row(id);
  state_args a = {};
  const char *kinds = row ? row->kinds : "";
  for (int k = 0; kinds[k] && k < VOK_MAX_ARGS; k++) {
    const char *t = (size_t)k + 1 < w.size() ? w[(size_t)k + 1].c_str() : "";
    a.kinds[k] = vok_arg_kind(kinds[k]);
    if (kinds[k] == 'i') a.i[k] = atoi(t);
    else if (kinds[k] == 'd') a.d[k] = strtod(t, nullptr);
    else a.s[k] = t;
    a.n = k + 1;
  }
  vok_update_state_args(id, &a);
}

// A typed line: the keyword and up to five tokens, outside any macro.
void post_line(const std::vector<std::string> &w) {
  const char *t[VOK_MAX_ARGS + 1] = {};
  for (size_t k = 0; k < w.size() && k <= VOK_MAX_ARGS; k++) t[k] = w[k].c_str();
  vok_run_cmd(t[0], t[1], t[2], t[3], t[4], t[5]);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: lesson_run SCRIPT DUMP\n");
    return 2;
  }
  std::ifstream script(argv[1]);
  FILE *out = fopen(argv[2], "w");
  if (!script || !out) {
    fprintf(stderr, "lesson_run: cannot open %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  // The batch road's start-up, with no macro to read: the posts take the
  // place of standard input.
  char *vok_argv[] = {(char *)"vok", (char *)"-noexec", (char *)"-batch", nullptr};
  start_request req;
  vok_read_command_line(&req, 3, vok_argv);
  vok_logger_state(0);
  vok_task_startup(req.ntask_requested, req.ncpus_requested);
  if (!vok_final_setup(1, vok_argv[0])) return 1;
  gui_final_setup(&req);

  field_map before = fields();
  for (std::string line; std::getline(script, line);) {
    std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0][0] == '@') post_state(w);
    else post_line(w);
    field_map after = fields();
    fprintf(out, "= %s\n", line.c_str());
    for (const auto &f : after)
      if (before[f.first] != f.second) fprintf(out, "+ %s %s\n", f.first.c_str(), f.second.c_str());
    before.swap(after);
  }
  fprintf(out, "== end\n");
  for (const auto &f : before) fprintf(out, "%s %s\n", f.first.c_str(), f.second.c_str());
  fclose(out);
  gui_exit();
  return 0;
}
