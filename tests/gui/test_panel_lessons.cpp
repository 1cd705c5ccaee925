// A lesson made with the workflow panels (orientation, clustering,
// restraints, models, sampling, animation, harmonic surfaces, saving a range) replays in a fresh batch run to the same
// settings: every field the panels set, read in this process after the
// posts and in the replaying run's dump of its fields (lesson_run, a program
// of tests/app that starts as a batch run does).
#include "panel_fixture.h"  // gtest before X11

#include "../runtime/vok_child.h"
#include "vok_animation_panel.h"
#include "vok_cluster_panel.h"
#include "vok_general_state.h"
#include "vok_harmonic_panel.h"
#include "vok_models_panel.h"
#include "vok_orient_panel.h"
#include "vok_range_panel.h"
#include "vok_docking_settings.h"
#include "vok_search_settings.h"
#include "vok_test_util.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

// Each field's name as the replaying run's dump writes it, keyed to its value widened to double,
// so integer and floating fields are compared alike with one tolerance.
typedef std::map<std::string, double> field_values;

// The fields the panels below set that no open molecule is needed for.
field_values panel_fields(void) {
  // The values are read when called. The test calls it once, after the posts, so the map holds
  // what the panels set. Every name here must also appear in the dump's end section, or the replay
  // test fails on that name.
  return {{"app.molecule_shift", app.molecule_shift},
          {"app.snap_origins", app.snap_origins},
          {"app.edit_model_scope", app.edit_model_scope},
          {"cs.sort_mode", cs.sort_mode},
          {"cs.cluster_mode", cs.cluster_mode},
          {"cs.max_clusters", cs.max_clusters},
          {"cs.cluster_window", cs.cluster_window},
          {"cs.cluster_bumps", cs.cluster_bumps},
          {"cs.cluster_threshold", cs.cluster_threshold},
          {"ds.restraint_energy", ds.restraint_energy},
          {"ds.restraint_distance", ds.restraint_distance},
          {"ms.macro_sphere_display", ms.macro_sphere_display},
          {"ms.macro_auto_coverage", ms.macro_auto_coverage},
          {"ms.macro_min_coverage", ms.macro_min_coverage},
          {"ms.macro_sphere_radius", ms.macro_sphere_radius},
          {"ms.macro_docking_separation", ms.macro_docking_separation},
          {"app.movie_type", app.movie_type},
          {"app.movie_cycle", app.movie_cycle},
          {"app.movie_rate", app.movie_rate},
          {"app.enable_spin", app.enable_spin},
          {"app.spin_angle", app.spin_angle},
          {"app.unify_models", app.unify_models},
          {"ys.harmonic_display", ys.harmonic_display},
          {"ys.harmonic_order[0]", ys.harmonic_order[0]},
          {"ys.harmonic_order[1]", ys.harmonic_order[1]},
          {"ys.harmonic_property", ys.harmonic_property},
          {"gs.surface_ramp_type", gs.surface_ramp_type},
          {"gs.poly_scope", gs.poly_scope}};
}

// The fields at the end of a lesson_run dump.
std::map<std::string, std::string> dump_end(const std::string &path) {
  // Only lines after the first "== end" line count. Each is split at its first space into a name
  // and its value text. A line with no space keeps its whole text as both, since find gives npos
  // and npos + 1 wraps to 0. A repeated name keeps its last value, and a missing file gives an
  // empty map.
  std::map<std::string, std::string> end;
  std::ifstream in(path);
  bool ended = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "== end") ended = true;
    else if (ended) end[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  }
  return end;
}

// Adds nothing to panel_test; it only gives this test its own suite name.
struct panel_lessons : panel_test {};

}  // namespace

TEST_F(panel_lessons, ReplayInAFreshBatchRunGivesTheSameSettings) {
  // Every panel is created before any of its widgets is looked up or set below.
  gui_create_orientation();
  gui_create_cluster();
  gui_create_restraint();
  gui_create_model();
  gui_create_macrosampling();
  gui_create_movie();
  gui_create_harmonics();
  gui_create_save();
  Fl_Window *sampling = gui_macrosampling_panel(), *movie = gui_animation_panel();
  Fl_Window *harmonic = gui_harmonic_panel(), *range = gui_range_panel();
  {
    // Captures the messages the posts print, for this block only.
    message_capture quiet;
    set_valuator(gui_orientation_widget("Shift"), -4.5);
    set_toggle(gui_orientation_widget("Snap Origin To Bond"), 1);
    set_choice(find_widget(gui_models_panel(), "Edit Mode (Exptl)"), 1);
    set_choice(gui_cluster_widget("Sort Solutions By"), 1);
    set_choice(gui_cluster_widget("Display Clusters"), 1);
    set_choice(gui_cluster_widget("Max Clusters"), 3);
    set_choice(gui_cluster_widget("Cluster Window"), 0);
    set_valuator(gui_cluster_widget("RMS Threshold"), 6.5);
    set_valuator(gui_cluster_widget("Bumps Threshold"), 4);
    set_valuator(gui_restraint_widget("Restraint Energy Boost"), 55);
    set_valuator(gui_restraint_widget("Restraint Distance Threshold"), 3.5);
    set_toggle(find_widget(sampling, "Show Spheres"), 1);
    set_valuator(find_widget(sampling, "Samples"), 33);
    set_valuator(find_widget(sampling, "Sphere Radius"), 12);
    set_valuator(find_widget(sampling, "Docking Distance"), 31);
    // Set after "Samples", because a count chosen by hand turns automatic coverage off. Set the
    // other way round, the replay would end with the toggle off.
    set_toggle(find_widget(sampling, "Auto Sampling"), 1);
    set_choice(find_widget(movie, "Movie Type"), 2);
    set_choice(find_widget(movie, "Cycle Movie"), 1);
    set_valuator(find_widget(movie, "Frame Rate"), 24);
    set_toggle(find_widget(movie, "Enable Spinning"), 1);
    set_valuator(find_widget(movie, "Spin Angle"), 7);
    set_toggle(find_widget(harmonic, "Enable Harmonic Surface"), 1);
    set_valuator(find_widget(harmonic, "Surface Order (L)"), 9);
    set_valuator(find_widget(harmonic, "Surface Degree (M)"), -3);
    set_valuator(find_widget(harmonic, "Property Order (J)"), 17);
    set_choice(find_widget(harmonic, "Surface Colour"), 5);
    set_choice(find_widget(harmonic, "Apply To"), 2);
    set_toggle(find_widget(range, " Unified Multi-Model File"), 1);
  }
  // Taken before the resets below, so `made` keeps the lesson's values.
  field_values made = panel_fields();
  // A null lesson text is written as an empty lesson file.
  std::string lesson = vok_lesson_text() ? vok_lesson_text() : "";
  // Put back what the window's later tests would otherwise inherit.
  set_toggle(gui_orientation_widget("Snap Origin To Bond"), 0);
  set_choice(find_widget(gui_models_panel(), "Edit Mode (Exptl)"), 0);
  set_toggle(find_widget(harmonic, "Enable Harmonic Surface"), 0);
  set_toggle(find_widget(range, " Unified Multi-Model File"), 0);

  // The lesson, the script, the startup file and the dump all live in this directory, which is
  // also the child's working directory.
  scratch_dir dir("vok_panel_lessons");
  std::string lesson_path = dir.path + "/lesson.mac", script = dir.path + "/replay.script";
  std::string dump = dir.path + "/replay.dump";
  std::ofstream(lesson_path) << lesson;
  // The replaying run reads this script, whose one line names the lesson file.
  std::ofstream(script) << "@152 " << lesson_path << "\n";
  // The child points VOK_STARTUP at this file, which holds only a comment line, so its start sets
  // nothing beyond what the lesson replays.
  std::ofstream(dir.path + "/startup.mac") << "# nothing\n";
  // In the child, a failed chdir exits 126 and a failed exec exits 127. Either way, the nonzero
  // exit code fails the check at 647.
  child_run c = child_start([&](child_ends) {
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    setenv("VOK_STARTUP", (dir.path + "/startup.mac").c_str(), 1);
    unsetenv("VOK_CPUS");
    execl(LESSON_RUN, LESSON_RUN, script.c_str(), dump.c_str(), (char *)nullptr);
    _exit(127);
  });
  // Waits up to 120 seconds; the child's output is shown if it fails.
  ASSERT_EQ(exit_code(child_finish(c, 120.0)), 0) << c.out;
  std::map<std::string, std::string> replayed = dump_end(dump);
  // Each field the panels set must be in the dump. Its text is read back with strtod and must
  // match within 1e-9. The lesson is printed with any mismatch, to show which lines were replayed.
  for (const auto &f : made) {
    ASSERT_TRUE(replayed.count(f.first)) << f.first;
    EXPECT_NEAR(strtod(replayed[f.first].c_str(), nullptr), f.second, 1e-9) << f.first << "\n" << lesson;
  }
}
