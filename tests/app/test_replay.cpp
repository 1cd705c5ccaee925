// Lessons that replay: a line recorded while learning, run again through the
// interpreter from the start settings, leaves the setting it recorded. The
// docking and matching blocks, the slots' display settings and the colour
// ramps are compared field by field; every recording keyword is also run
// with ordinary values and its lesson replayed.
#include "vok_test_util.h"
#include "vok_test_states.h"
#include "app_fixture.h"
#include "vok_app_hooks.h"
#include "vok_cmd.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_mesh_ramps.h"
#include "vok_search_settings.h"
#include "vok_surface_ramps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The surface and atom display settings of the four slots, the harmonic
// shape's settings, the scene's surface settings and every colour ramp, as
// text.
std::string display_text() {
  std::ostringstream out;
  out.precision(17);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    const molecule_slot &m = molecule[s];
    const dots_block &d = m.dots;
    const poly_block &p = m.poly;
    const mesh_block &h = m.mesh;
    const style_block &y = m.style;
    out << "slot " << s << " dots " << d.dot_display << " " << d.dot_size << " " << d.dot_colour << " "
        << d.dot_style << " " << d.probe_radius << " " << d.dot_skin << " " << d.dot_grid << "\n";
    out << "slot " << s << " poly " << p.harmonic_display << " " << p.surface_style << " " << p.poly_colour << " "
        << p.surface_data << " " << p.vok_mesh << " " << p.surface_transparency << " " << p.surface_culling << " "
        << p.surface_alpha << "\n";
    out << "slot " << s << " mesh " << h.mesh_display << " " << h.mesh_type << " " << h.mesh_grid << " "
        << h.mesh_softness << " " << h.mesh_viewing_probe << " " << h.mesh_style << " " << h.mesh_draw << " "
        << h.mesh_colour << " " << h.mesh_culling << " " << h.mesh_transparency << " " << h.mesh_alpha << " "
        << m.sigma_tau_shift << "\n";
    out << "slot " << s << " atoms " << y.display_solvent << " " << y.solvent_colour_id << " " << m.enable_solvent
        << " " << y.ellipsoid_arcs << " " << y.ellipsoid_axes << " " << y.radial_cutoff << " " << y.radial_distance
        << " " << m.euler[0] << " " << m.euler[1] << " " << m.euler[2] << "\n";
  }
  out << "ys " << ys.harmonic_display << " " << ys.harmonic_order[0] << " " << ys.harmonic_order[1] << " "
      << ys.harmonic_property << " " << ys.harmonic_angle[0] << " " << ys.harmonic_angle[1] << " "
      << ys.harmonic_angle[2] << "\n";
  out << "scene surfaces " << app.surface_density << " " << app.motion_fill << "\n";
  auto ramp_text = [&](const char *kind, int k, const colour_ramp &r) {
    out << kind << " ramp " << k << " " << r.min << " " << r.band_low << " " << r.band_high << " " << r.max;
    for (const double *c : {r.min_colour, r.mid_colour, r.max_colour}) out << " " << c[0] << " " << c[1] << " " << c[2];
    out << "\n";
  };
  for (int k = 0; k < GS_N_MESH_RAMPS; k++) ramp_text("mesh", k, gs.mesh_ramps[k]);
  for (int k = 0; k < GS_N_SURFACE_RAMPS; k++) ramp_text("surface", k, gs.surface_ramps[k]);
  return out.str();
}

// Each slot's display settings: its style, solid model and cartoon blocks,
// one field a line.
std::string slots_text() {
  std::ostringstream out;
  out.precision(17);
  for (int i = 0; molecule && i < MOL_N_SLOTS; i++) {
    const molecule_slot &m = molecule[i];
    const style_block &y = m.style;
    const solid_block &o = m.solid;
    const cartoon_block &c = m.cartoon;
    const int ints[] = {y.molecule_display, y.molecule_colour_id, y.symmetry_type,
                        y.display_hydrogen, y.display_sidechain, y.display_hetero,
                        y.molecule_bondwidth, y.molecule_atomfill, y.molecule_atomres,
                        y.molecular_origin, y.sidechain_choice, m.enable_hetero,
                        o.model_display, o.solid_style, o.solid_colour_scheme,
                        o.display_solid_aromatics, o.display_solid_peptides,
                        o.solid_aromatic_colour, o.solid_peptide_colour, o.solid_aromatic_facets,
                        c.display_cartoon, c.cartoon_style, c.cartoon_resolution,
                        c.cartoon_helix_colour_id, c.cartoon_sheet_colour_id,
                        c.cartoon_turn_colour_id, c.cartoon_310_colour_id,
                        c.cartoon_loop_colour_id, c.cartoon_helix_edge_colour_id,
                        c.cartoon_sheet_edge_colour_id, c.cartoon_turn_edge_colour_id,
                        c.cartoon_310_edge_colour_id, c.cartoon_colour_scheme};
    const double doubles[] = {o.solid_aromatic_thickness, o.solid_peptide_thickness,
                              o.solid_sphere_size, o.solid_cylinder_size, c.cartoon_radius,
                              c.cartoon_width};
    for (size_t k = 0; k < sizeof ints / sizeof ints[0]; k++)
      out << "slot " << i << " int " << k << " " << ints[k] << "\n";
    for (size_t k = 0; k < sizeof doubles / sizeof doubles[0]; k++)
      out << "slot " << i << " double " << k << " " << doubles[k] << "\n";
    out << "slot " << i << " colour file " << y.colour_file << "\n";
  }
  return out.str();
}

// The docking and matching blocks, then the application's and the scene's
// scalar settings, as text, one field a line, so that a difference shows
// where it is. Doubles are printed in full.
std::string blocks_text() {
  static const struct {
    const char *name;
    int search_params::*field;
  } kInts[] = {{"max_solutions", &search_params::max_solutions},
               {"problem_type", &search_params::problem_type},
               {"electrostatics", &search_params::electrostatics},
               {"threefold_hack", &search_params::threefold_hack},
               {"main_scan", &search_params::main_scan},
               {"main_search", &search_params::main_search},
               {"harmonic_order", &search_params::harmonic_order},
               {"fft_type", &search_params::fft_type},
               {"search_mode", &search_params::search_mode},
               {"refine", &search_params::refine},
               {"spare", &search_params::spare},
               {"receptor_samples", &search_params::receptor_samples},
               {"ligand_samples", &search_params::ligand_samples},
               {"alpha_samples", &search_params::alpha_samples},
               {"receptor_bandlimit", &search_params::receptor_bandlimit},
               {"ligand_bandlimit", &search_params::ligand_bandlimit},
               {"alpha_bandlimit", &search_params::alpha_bandlimit},
               {"r12_range", &search_params::r12_range},
               {"r12_substeps", &search_params::r12_substeps},
               {"restraint_enable", &search_params::restraint_enable}};
  static const struct {
    const char *name;
    double search_params::*field;
  } kDoubles[] = {{"receptor_stepsize", &search_params::receptor_stepsize},
                  {"ligand_stepsize", &search_params::ligand_stepsize},
                  {"alpha_stepsize", &search_params::alpha_stepsize},
                  {"restraint_energy", &search_params::restraint_energy},
                  {"restraint_distance", &search_params::restraint_distance},
                  {"r12_step", &search_params::r12_step},
                  {"separation", &search_params::separation},
                  {"grid_size", &search_params::grid_size},
                  {"potential_grid_size", &search_params::potential_grid_size},
                  {"grid_margin", &search_params::grid_margin},
                  {"receptor_range_angle", &search_params::receptor_range_angle},
                  {"ligand_range_angle", &search_params::ligand_range_angle},
                  {"twist_range_angle", &search_params::twist_range_angle}};
  std::ostringstream out;
  out.precision(17);
  const search_params *blocks[] = {&ds, &ss};
  const char *tag[] = {"ds.", "ss."};
  for (int b = 0; b < 2; b++) {
    for (const auto &f : kInts) out << tag[b] << f.name << " " << blocks[b]->*f.field << "\n";
    for (const auto &f : kDoubles) out << tag[b] << f.name << " " << blocks[b]->*f.field << "\n";
  }
  // The application's and the scene's scalar settings.
  const int *ints[] = {&app.auto_positioning, &app.moving_molecule, &app.pointer_mode,
                       &app.unify_models, &app.save_symmetry, &app.solid_resolution,
                       &app.keyboard_space, &app.projection_type, &app.movie_type,
                       &app.movie_cycle, &app.enable_spin, &app.activate_spin,
                       &app.full_screen, &app.toggle_fog, &app.enable_parallax, &app.vok_mesh,
                       &app.solid_order, &app.display_background, &app.display_axes,
                       &app.display_score, &app.moving_origin, &app.surface_display,
                       &app.surface_style, &app.molecular_axis, &app.solid_scope,
                       &app.molecule_scope, &app.solvent_scope, &app.dot_scope,
                       &app.keyboard_equal, &app.edit_model_scope, &app.cartoon_scope,
                       &app.snap_origins, &app.background_colour, &app.foreground_colour,
                       &gs.harmonic_order, &gs.harmonic_spare, &gs.mesh_scope,
                       &gs.mesh_ramp_type, &gs.surface_ramp_type, &gs.poly_scope};
  const double *doubles[] = {&app.molecule_shift, &app.colour_distance, &app.zoom_factor,
                             &app.movie_rate, &app.spin_angle, &app.spin_axis[0],
                             &app.spin_axis[1]};
  const float *floats[] = {&app.pixel_parallax, &gs.projection_scale};
  for (size_t k = 0; k < sizeof ints / sizeof ints[0]; k++) out << "int " << k << " " << *ints[k] << "\n";
  for (size_t k = 0; k < sizeof doubles / sizeof doubles[0]; k++)
    out << "double " << k << " " << *doubles[k] << "\n";
  for (size_t k = 0; k < sizeof floats / sizeof floats[0]; k++)
    out << "float " << k << " " << *floats[k] << "\n";
  out << "fonts " << app.font_name << " " << app.font_weight << " " << app.font_size << "\n";
  out << display_text();
  out << slots_text();
  return out.str();
}

// The settings as start-up leaves them. The display settings live in the
// slots and the ramps in gs, made at start-up, so they are made again here.
void start_settings() {
  vok_init_state();
  vok_make_mramps();
  vok_make_sramps();
  for (int i = 0; i < MOL_N_SLOTS; i++) {
    vok_default_styles(&molecule[i]);
    molecule[i].enable_solvent = 1;
    molecule[i].enable_hetero = 1;
    molecule[i].sigma_tau_shift = 0.0;
    for (double &e : molecule[i].euler) e = 0.0;
  }
}

struct replay_test : app_fixture {};

// ---------------------------------------------------------------------------
// Lines that once did not replay

// The recorded line; replayed from the start settings, the blocks end as
// the line itself left them.
TEST_F(replay_test, MendedLinesRecordWhatReplays) {
  struct {
    const char *line;
    const char *recorded;
  } kCases[] = {
      // The icosahedron's 12 points are 63.43 degrees apart, 20 points
      // 41.81, 32 points 38.86: past the step clamp of 30, so the count is
      // recorded.
      {"DOCKING_RECEPTOR_SAMPLES 12", "docking_receptor_samples 12\n"},
      {"DOCKING_RECEPTOR_SAMPLES 20", "docking_receptor_samples 20\n"},
      {"DOCKING_RECEPTOR_SAMPLES 32", "docking_receptor_samples 32\n"},
      {"RECEPTOR_SAMPLES_D 32", "docking_receptor_samples 32\n"},
      {"DOCKING_LIGAND_SAMPLES 12", "docking_ligand_samples 12\n"},
      {"LIGAND_SAMPLES_D 32", "docking_ligand_samples 32\n"},
      // The finest set, 5.00 degrees, is below the clamp of 5.5; a larger
      // count is capped to it first.
      {"DOCKING_RECEPTOR_SAMPLES 1280", "docking_receptor_samples 1280\n"},
      {"DOCKING_LIGAND_SAMPLES 5000", "docking_ligand_samples 1280\n"},
      // A grid spacing of the matching block had no keyword to replay it.
      {"MATCHING_GRID_SIZE 1.3", "matching_grid_size 1.3000\n"},
      {"MATCHING_GRID_SIZE 0.75", "matching_grid_size 0.7500\n"},
      // The surface panel's type of surface recorded a line no keyword read.
      {"MESH_TYPE 2", "mesh_type 2\n"},
  };
  for (const auto &c : kCases) {
    start_settings();
    std::string lesson = lesson_of(c.line);
    EXPECT_EQ(lesson, c.recorded) << c.line;
    std::string want = blocks_text();
    start_settings();
    std::string said = run_line(lesson);
    EXPECT_EQ(said.find("unknown keyword"), std::string::npos) << c.line << "\n" << said;
    EXPECT_EQ(blocks_text(), want) << c.line;
  }
}

// A line that a state without a keyword records names a keyword, so that a
// lesson holding it replays.
TEST_F(replay_test, LinesOfUnnamedStatesNameKeywords) {
  for (int k = 0; k < vok_n_unnamed_states; k++) {
    const vok_keyword &row = vok_unnamed_states[k];
    if (!row.record) continue;
    std::string line = row.record;
    std::string word = line.substr(0, line.find(' '));
    EXPECT_NE(vok_find_keyword(word.c_str()), nullptr) << "state " << row.id << " records " << line;
  }
}

// A count whose step lies within the clamp still records the step, and the
// step replays to the same point set and FFT size.
TEST_F(replay_test, SampleCountsInsideTheClampRecordTheStep) {
  const char *kLines[] = {"DOCKING_RECEPTOR_SAMPLES 812", "DOCKING_LIGAND_SAMPLES 362"};
  for (const char *line : kLines) {
    vok_init_state();
    std::string lesson = lesson_of(line);
    EXPECT_EQ(lesson.find("docking_"), 0u) << lesson;
    EXPECT_NE(lesson.find("_stepsize "), std::string::npos) << lesson;
    search_params first = ds;
    vok_init_state();
    run_line(lesson);
    EXPECT_EQ(ds.receptor_samples, first.receptor_samples) << line;
    EXPECT_EQ(ds.ligand_samples, first.ligand_samples) << line;
    EXPECT_EQ(ds.receptor_bandlimit, first.receptor_bandlimit) << line;
    EXPECT_EQ(ds.ligand_bandlimit, first.ligand_bandlimit) << line;
    EXPECT_NEAR(ds.receptor_stepsize, first.receptor_stepsize, 0.005) << line;
    EXPECT_NEAR(ds.ligand_stepsize, first.ligand_stepsize, 0.005) << line;
  }
}

// Two posts of the window whose lines once did not replay: the B key's
// "display_background" went to a state that only recorded, and the surface
// type's "mesh_type" had no keyword.
TEST_F(replay_test, WindowPostsOfTheBackdropAndSurfaceTypeReplay) {
  vok_open_cmd();
  vok_update_state(state_id("KEY_B"));
  vok_update_state(state_id("MESH_TYPE"), 2);
  std::string lesson = vok_lesson_text();
  vok_close_cmd();
  EXPECT_EQ(lesson, "display_background 1\nmesh_type 2\n");
  vok_init_state();
  std::string said = run_line(lesson);
  EXPECT_EQ(said.find("unknown keyword"), std::string::npos) << said;
  EXPECT_EQ(app.display_background, 1);
  EXPECT_EQ(vok_find_keyword("MESH_TYPE")->id, 276);
}

// NORMALISE_MOLECULE records its own keyword with the slot, which the
// interpreter reads back as the same state.
TEST_F(replay_test, NormaliseMoleculeRecordsItsSlot) {
  EXPECT_EQ(lesson_of("NORMALISE_MOLECULE 1"), "normalise_molecule 1\n");
  const vok_keyword *row = vok_find_keyword("normalise_molecule");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->id, vok_find_keyword("NORMALISE_MOLECULE")->id);
}

// ---------------------------------------------------------------------------
// Long lines

// A macro line holds at most 131 characters: a recorded line that is
// longer warns, naming its keyword; one that fits does not.
TEST_F(replay_test, LongRecordedLineWarns) {
  struct {
    const char *keyword;
    size_t line_length;  // of the recorded line
    bool warns;
  } kCases[] = {
      {"OPEN_RECEPTOR", 140, true},
      {"OPEN_RECEPTOR", 132, true},
      {"OPEN_RECEPTOR", 131, false},
      {"SAVE_SUMMARY", 200, true},
      {"SAVE_SUMMARY", 60, false},
  };
  for (const auto &c : kCases) {
    std::string word = c.keyword;
    std::string lower = word;
    for (char &ch : lower) ch = (char)tolower(ch);
    std::string path = "/" + std::string(c.line_length - lower.size() - 2, 'p');
    std::string said;
    std::string lesson = lesson_of(word + " " + path, &said);
    ASSERT_EQ(lesson, lower + " " + path + "\n") << c.keyword;
    ASSERT_EQ(lesson.size() - 1, c.line_length);
    size_t at = said.find("it will not replay");
    EXPECT_EQ(at != std::string::npos, c.warns) << c.line_length << "\n" << said;
    if (c.warns) {
      EXPECT_NE(said.find(word), std::string::npos) << said;
    }
  }
}

// A path with blanks, posted as the window posts it, is recorded whole and
// replays as the same path: the reader once took the first word alone.
TEST_F(replay_test, PathWithBlanksReplaysAsTheSamePath) {
  const std::string dir = scratch_path("replay dir");
  std::filesystem::create_directories(dir);
  const std::string opened = dir + "/l u.pdb";
  const std::string saved = dir + "/saved r.pdb";
  std::filesystem::copy_file(k1PPE + "l_u.pdb", opened,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string lesson = dir + "/paths lesson.mac";
  {
    message_capture quiet;
    vok_open_cmd();
    vok_update_state(state_id("OPEN_RECEPTOR"), opened.c_str());
    vok_update_state(state_id("SAVE_RECEPTOR"), saved.c_str());
    ASSERT_STREQ(vok_lesson_text(), ("open_receptor " + opened + "\nsave_receptor " + saved + "\n").c_str());
    ASSERT_EQ(vok_save_cmd(lesson.c_str()), 1);
    vok_close_cmd();
    vok_update_state(state_id("CLOSE_ALL"));
  }
  ASSERT_TRUE(std::filesystem::remove(saved));
  ASSERT_EQ(molecule[0].loaded, 0);
  std::string out;
  {
    message_capture capture;
    vok_run_macro(lesson.c_str());
    out = capture.text();
  }
  EXPECT_EQ(molecule[0].loaded, 1) << out;
  EXPECT_TRUE(std::filesystem::exists(saved)) << out;
  EXPECT_EQ(out.find("*Error*"), std::string::npos) << out;
}

// A text that a macro line cannot hold as given warns while it is
// recorded, so that a lesson that will not replay says so when it is made.
TEST_F(replay_test, TextsThatWouldNotReplayWarn) {
  const struct {
    const char *name;
    const char *keyword;
    const char *text;
    const char *why;  // null: no warning
  } kCases[] = {
      {"a path with blanks", "OPEN_RECEPTOR", "/no/such dir/r.pdb", nullptr},
      {"a path with a hash", "OPEN_RECEPTOR", "/no/such/r#1.pdb", "a \"#\" starts a comment"},
      {"a path ending in a blank", "OPEN_RECEPTOR", "/no/such/r.pdb ", "drops the blanks at its ends"},
      {"a control character", "OPEN_RECEPTOR", "/no/such/r\x1b.pdb", "it holds a control character"},
      {"a one-word value with a blank", "FONT_NAME", "nimbus sans", "a blank ends the value"},
      {"a residue list", "RECEPTOR_ACTIVE_RESIDUES", "A-12 A-15", nullptr},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    message_capture out;
    vok_open_cmd();
    vok_update_state(state_id(c.keyword), c.text);
    std::string said = out.text();
    size_t at = said.find("will not replay the text");
    EXPECT_EQ(at != std::string::npos, c.why != nullptr) << said;
    if (c.why) {
      EXPECT_NE(said.find(c.why), std::string::npos) << said;
      std::string warning = said.substr(at, said.find('\n', at) - at);
      EXPECT_EQ(warning.find('\x1b'), std::string::npos) << "shown escaped";
    }
    vok_close_cmd();
  }
}

// ---------------------------------------------------------------------------
// Every recording keyword

// Arguments of the kinds of a row: ordinary values, then values past the
// usual ranges (which the states clamp or refuse).
std::string args_for(const char *kinds, int set, const std::string &path) {
  static const char *const kInt[] = {"1", "12"};
  static const char *const kReal[] = {"0.5", "45"};
  std::string out;
  for (const char *k = kinds; *k; k++) {
    out += " ";
    out += *k == 'i' ? kInt[set] : *k == 'd' ? kReal[set] : path.c_str();
  }
  return out;
}

// Each keyword's recorded lesson, replayed from the start settings, leaves
// the settings as the keyword did and records the same lesson again; its
// lines name keywords that the interpreter knows. The keywords run with
// nothing open; those that then record nothing run again with the bound
// pair placed and shown, since a state may act (and record) only on open
// molecules or off the logo.
// The jobs are left to their own tests. Returns the keywords (rows of
// vok_keywords) that recorded nothing.
std::vector<int> sweep_keywords(const std::vector<int> &rows, bool with_pair) {
  // EXIT ends the program; it is checked on its own. The activations start
  // jobs; PIPE_BOTH writes to a command; DUMP_TEMPLATE and SESSION_LOG
  // write files of fixed names in the working directory.
  static const char *const kSkip[] = {"EXIT",      "ACTIVATE_DOCKING", "ACTIVATE_MATCHING",
                                      "PIPE_BOTH", "DUMP_TEMPLATE",    "SESSION_LOG"};
  std::string path = scratch_path("replayed");
  auto fresh = [&] {
    start_settings();
    if (!with_pair) return;
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    place_bound_pair(false);
    app.no_logo = 1;  // the molecules shown, as NO_LOGO leaves them
  };
  std::vector<int> silent;
  for (int k : rows) {
    const vok_keyword &row = vok_keywords[k];
    bool skip = !row.record;
    for (const char *name : kSkip) skip = skip || row.id == state_id(name);
    if (skip) continue;
    for (int set = 0; set < 2; set++) {
      // A matching count of 1 is no point-set size: it keeps step 0 with
      // the finest set, and the count recorded (the finest set's) replays
      // with that set's own step. The sampling is the same; 12 is checked.
      if (set == 0 && (row.id == state_id("MATCHING_LIGAND_SAMPLES") ||
                       row.id == state_id("MATCHING_RECEPTOR_SAMPLES")))
        continue;
      std::string line = row.keyword + args_for(row.kinds, set, path);
      fresh();
      std::string lesson = lesson_of(line);
      if (lesson.empty()) {
        if (set == 0) silent.push_back(k);
        continue;
      }
      std::string want = blocks_text();
      std::istringstream lines(lesson);
      for (std::string l; std::getline(lines, l);) {
        if (l[0] == '#') continue;  // a comment the interpreter skips
        std::string word = l.substr(0, l.find(' '));
        EXPECT_NE(vok_find_keyword(word.c_str()), nullptr) << line << " records " << l;
      }
      fresh();
      std::string again = lesson_of(lesson);
      EXPECT_EQ(again, lesson) << line;
      EXPECT_EQ(blocks_text(), want) << line;
    }
  }
  return silent;
}

TEST_F(replay_test, EveryRecordingKeywordReplays) {
  std::vector<int> all(vok_n_keywords);
  for (int k = 0; k < vok_n_keywords; k++) all[k] = k;
  std::vector<int> silent = sweep_keywords(all, false);
  // The zoom records nothing under the logo; with the pair shown it does.
  EXPECT_TRUE(sweep_keywords(silent, true).empty());
}

}  // namespace
