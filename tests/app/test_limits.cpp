// The limits of the numeric keywords: every value of every numeric keyword
// has one, the values at and past the edges of what a number can be are
// refused or made what their state makes of them, the settings that once ran
// as success, hung or overflowed are refused with the setting left as it
// was, and the values outside a range that the state gives a meaning (a
// clamp, a floor, a fall-back, no change) run as that meaning with a warning.
#include "app_fixture.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_log.h"
#include "vok_test_states.h"
#include "vok_view.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

bool numeric(char kind) { return kind == 'i' || kind == 'd'; }

// The keyword's line with `value` for every number and a word for every
// text (the value itself when it is empty: nothing follows the keyword).
std::string line_of(const vok_keyword &row, const std::string &value) {
  std::string line = row.keyword;
  for (const char *k = row.kinds; *k; k++) {
    if (value.empty()) break;
    line += " " + (numeric(*k) ? value : std::string("x"));
  }
  return line;
}

struct limits_test : app_fixture {
  void sweep_edge_values();
  void TearDown() override {
    vok_close_cmd();
    vok_vm_debug(0);
    app_fixture::TearDown();
  }
};

}  // namespace

// A keyword without a row would take any number its kind parses, so each
// numeric value of each keyword, aliases included, has its limit.
TEST(limits_table, EveryNumericKeywordHasALimit) {
  for (int r = 0; r < vok_n_keywords; r++) {
    const vok_keyword &row = vok_keywords[r];
    for (int k = 0; row.kinds[k]; k++) {
      if (!numeric(row.kinds[k])) continue;
      const vok_limit *l = vok_keyword_limit(row.id, k);
      EXPECT_NE(l, nullptr) << row.keyword << " value " << k + 1;
      if (!l) continue;
      if (l->flags & VOK_LIMIT_IGNORED) continue;
      // A real value is bounded on both sides: 1e308 would overflow what
      // the state computes from it.
      if (row.kinds[k] == 'd') {
        EXPECT_TRUE(std::isfinite(l->low) && std::isfinite(vok_limit_high(*l))) << row.keyword;
      }
    }
  }
}

// Every numeric keyword with 0, -1, 2147483648, 1e308, nan and no value,
// with nothing open and with the pair open: each line is either refused
// (an error, nothing recorded) or runs with values its limit allows or
// makes of it (a warning then names the value). None crashes, hangs or
// trips the sanitizer.
TEST_F(limits_test, EdgeValuesAreRefusedOrWithinTheLimit) {
  for (bool open_pair : {false, true}) {
    SCOPED_TRACE(open_pair ? "the pair open" : "nothing open");
    if (open_pair) {
      app_fixture::open(0, "r_b-matched");
      app_fixture::open(1, "l_b-matched");
    }
    sweep_edge_values();
  }
}

void limits_test::sweep_edge_values() {
  const std::string values[] = {"0", "-1", "2147483648", "1e308", "nan", ""};
  for (int r = 0; r < vok_n_keywords; r++) {
    const vok_keyword &row = vok_keywords[r];
    if (!strchr(row.kinds, 'i') && !strchr(row.kinds, 'd')) continue;
    for (const std::string &v : values) {
      const std::string line = line_of(row, v);
      SCOPED_TRACE(line);
      int errors = vok_error_count();
      std::string said;
      std::string lesson = lesson_of(line, &said);
      // An error of the state after the line ran (SAVE_RANGE with no results
      // to save) is no refusal of its values: the line was recorded.
      bool refused = vok_error_count() > errors && lesson.empty();
      // A missing number is refused unless the state ignores it.
      bool in_limits = true, warned = false;
      for (int k = 0; row.kinds[k]; k++) {
        const vok_limit *l = vok_keyword_limit(row.id, k);
        if (!numeric(row.kinds[k]) || !l || (l->flags & VOK_LIMIT_IGNORED)) continue;
        if (v.empty()) {
          in_limits = false;
          continue;
        }
        char *end = nullptr;
        double x = strtod(v.c_str(), &end), used;
        bool whole = row.kinds[k] != 'i' || (x == std::floor(x) && std::fabs(x) <= INT_MAX);
        int outcome = whole && std::isfinite(x) ? vok_limit_take(*l, x, &used) : VOK_VALUE_REFUSED;
        in_limits = in_limits && outcome != VOK_VALUE_REFUSED;
        warned = warned || outcome == VOK_VALUE_BECOMES || outcome == VOK_VALUE_NO_CHANGE;
      }
      if (in_limits && warned) {
        EXPECT_FALSE(refused) << said;
        EXPECT_TRUE(has(said, "*Warning* ") && has(said, std::string(row.keyword) + " " + v + " "))
            << said;
      }
      if (!in_limits) {
        EXPECT_TRUE(refused) << said;
        EXPECT_TRUE(has(said, std::string(row.keyword) + " ")) << said;
        EXPECT_EQ(lesson, "") << "a refused line changes nothing, so records nothing";
      }
    }
  }
}

// The values that once docked on a grid of 1e300 A, made translation
// matrices for ever or of a size that overflows, grew atoms past any grid,
// or have no meaning (a negative cluster threshold or window size, more
// solutions than memory holds): each is refused with the error of the table
// and the setting keeps its value.
TEST_F(limits_test, SettingsOutOfRangeAreRefusedAndKept) {
  app_fixture::open(0, "r_b-matched");
  app_fixture::open(1, "l_b-matched");
  struct refused_case {
    const char *line;
    std::function<double()> setting;
    const char *must;
  };
  const refused_case cases[] = {
      {"DOCKING_GRID_SIZE 1e300", [] { return ds.grid_size; }, "lie within 0.1 to 10"},
      {"MAKE_TM 3 1e5", nullptr, "lie above 0, up to 64"},
      {"MAKE_TM 2147483647 1", nullptr, "lie within 1 to 33"},
      {"MAKE_TM 999 3.3", nullptr, "lie within 1 to 33"},
      {"MAKE_TM 25 1e300", nullptr, "lie above 0, up to 64"},
      {"DOT_GRID 1e308", [] { return molecule[0].dots.dot_grid; }, "lie within 0.1 to 10"},
      {"DOT_GRID 1e-9", [] { return molecule[0].dots.dot_grid; }, "lie within 0.1 to 10"},
      {"DOCKING_APOLAR_PROBE 1e300", [] { return molecule[0].mesh.apolar_probe; }, "lie within 0 to 20"},
      {"MAX_DOCKING_SOLUTIONS 1000001", [] { return ds.max_solutions; }, "lie within 1 to 1000000"},
      {"MAX_DOCKING_SOLUTIONS 2147483648", [] { return ds.max_solutions; }, "a whole number"},
      {"MAX_DOCKING_CLUSTERS 1000001", [] { return cs.max_clusters; }, "lie within 1 to 1000000"},
      {"DOCKING_CLUSTER_THRESHOLD -3", [] { return cs.cluster_threshold; }, "lie within 0 to 1000"},
      {"DOCKING_CLUSTER_THRESHOLD nan", [] { return cs.cluster_threshold; }, "a number, not \"nan\""},
      {"DOCKING_RECEPTOR_STEPSIZE nan", [] { return ds.receptor_stepsize; }, "a number, not \"nan\""},
      {"RESIZE_WINDOW -1 0", nullptr, "lie within 0 to 32768"},
      {"DISPLAY_LIGAND_MODEL 99999", [] { return molecule[1].display_model; }, "lie within 0 to 1"},
  };
  for (const refused_case &c : cases) {
    SCOPED_TRACE(c.line);
    double before = c.setting ? c.setting() : 0.0;
    int errors = vok_error_count();
    std::string said;
    EXPECT_EQ(lesson_of(c.line, &said), "");
    EXPECT_EQ(vok_error_count(), errors + 1) << said;
    EXPECT_TRUE(has(said, " is refused: the value must ") || has(said, " needs ")) << said;
    EXPECT_TRUE(has(said, c.must)) << said;
    EXPECT_TRUE(has(said, "The setting is unchanged.") || has(said, "the line is not run"))
        << said;
    EXPECT_FALSE(has(said, "Making all translation matrices")) << said;
    if (c.setting) {
      EXPECT_EQ(c.setting(), before);
    }
  }
  // The edges themselves are kept.
  for (const char *line : {"DOCK_LIGAND_MODEL 1", "MAX_DOCKING_SOLUTIONS 1",
                           "DOCKING_CLUSTER_WINDOW 1", "DOT_GRID 0.1", "DOCKING_CLUSTER_THRESHOLD 0"}) {
    int errors = vok_error_count();
    std::string said = run_line(line);
    EXPECT_EQ(vok_error_count(), errors) << line << "\n" << said;
  }
  EXPECT_EQ(molecule[1].dock_model, 1);
  EXPECT_EQ(ds.max_solutions, 1);
}

// Values outside a range that the design gives a meaning run as that
// meaning, each with a warning that names the value used, and the run's
// failures are not touched: a clamp (step sizes, the zoom, the movie rate,
// the docking's point sets, the sphere mesh), a floor of one (solution and
// cluster counts, the cluster window), a fall-back (a symmetry mode or a
// docking search mode that does not exist is 0), and no change (a ramp or
// a harmonic angle that does not exist). Each was once refused.
TEST_F(limits_test, OutOfRangeValuesBecomeWhatTheirStatesMakeOfThem) {
  struct taken_case {
    const char *line;
    std::function<void()> before;  // a value the line must change, or keep
    std::function<double()> setting;
    double want;
    const char *warning;  // after "*Warning* "
    const char *lesson;   // the line recorded
  };
  const auto none = [] {};
  const taken_case cases[] = {
      {"SAVE_SYMMETRY 7", [] { app.save_symmetry = 2; }, [] { return app.save_symmetry; }, 0,
       "SAVE_SYMMETRY 7 becomes 0, since the value must lie within 0 to 2.", "save_symmetry 0\n"},
      {"SYMMETRY_ELEMENT -1", [] { app.save_symmetry = 1; }, [] { return app.save_symmetry; }, 0,
       "SYMMETRY_ELEMENT -1 becomes 0", "symmetry_element 0\n"},
      {"DOCKING_SEARCH_MODE 7", [] { ds.search_mode = 1; }, [] { return ds.search_mode; }, 0,
       "DOCKING_SEARCH_MODE 7 becomes 0", "docking_search_mode 0\n"},
      {"HARMONIC_ANGLE 4 30", [] { ys.harmonic_angle[0] = ys.harmonic_angle[1] = ys.harmonic_angle[2] = 0.5; },
       [] { return ys.harmonic_angle[0] + ys.harmonic_angle[1] + ys.harmonic_angle[2]; }, 1.5,
       "HARMONIC_ANGLE 4 changes nothing, since the value must lie within 1 to 3.", "harmonic_angle 4 30\n"},
      {"MESH_RAMP_TYPE 6", [] { gs.mesh_ramp_type = 2; }, [] { return gs.mesh_ramp_type; }, 2,
       "MESH_RAMP_TYPE 6 changes nothing, since the value must lie within 0 to 5.", ""},
      {"SURFACE_RAMP_TYPE 5", [] { gs.surface_ramp_type = 3; }, [] { return gs.surface_ramp_type; }, 3,
       "SURFACE_RAMP_TYPE 5 changes nothing, since the value must lie within 0 to 4.", ""},
      {"MAX_DOCKING_SOLUTIONS 0", none, [] { return ds.max_solutions; }, 1,
       "MAX_DOCKING_SOLUTIONS 0 becomes 1, since the value must lie within 1 to 1000000.",
       "max_docking_solutions 1\n"},
      {"MAX_MATCHING_SOLUTIONS -5", none, [] { return ss.max_solutions; }, 1,
       "MAX_MATCHING_SOLUTIONS -5 becomes 1", "max_matching_solutions 1\n"},
      {"MAX_DOCKING_CLUSTERS 0", none, [] { return cs.max_clusters; }, 1, "MAX_DOCKING_CLUSTERS 0 becomes 1",
       "max_docking_clusters 1\n"},
      {"DOCKING_CLUSTER_WINDOW -1", none, [] { return cs.cluster_window; }, 1,
       "DOCKING_CLUSTER_WINDOW -1 becomes 1", "docking_cluster_window  1\n"},
      {"DOCKING_RECEPTOR_STEPSIZE 400", none, [] { return ds.receptor_stepsize; }, 30,
       "DOCKING_RECEPTOR_STEPSIZE 400 becomes 30, since the value must lie within 5.5 to 30.",
       "docking_receptor_stepsize 30.00\n"},
      {"DOCKING_LIGAND_STEPSIZE 0", none, [] { return ds.ligand_stepsize; }, 5.5,
       "DOCKING_LIGAND_STEPSIZE 0 becomes 5.5", "docking_ligand_stepsize 5.50\n"},
      {"MATCHING_ALPHA_STEPSIZE -10", none, [] { return ss.alpha_stepsize; }, 2,
       "MATCHING_ALPHA_STEPSIZE -10 becomes 2, since the value must lie within 2 to 30.",
       "matching_alpha_stepsize 2.00\n"},
      {"DOCKING_LIGAND_SAMPLES 5000", none, [] { return ds.ligand_samples; }, -1,
       "DOCKING_LIGAND_SAMPLES 5000 becomes 1280, since the value must be at most 1280.", nullptr},
      {"ZOOM_FACTOR 50", [] { app.no_logo = 1; }, [] { return app.zoom_factor; }, 12,
       "ZOOM_FACTOR 50 becomes 12, since the value must lie within 0.1 to 12.", "zoom_factor 12.0000\n"},
      {"MOVIE_RATE 0", none, [] { return app.movie_rate; }, 0.1, "MOVIE_RATE 0 becomes 0.1",
       "movie_rate 0.10\n"},
      {"SURFACE_DENSITY 80", none, [] { return app.surface_density; }, 50,
       "SURFACE_DENSITY 80 becomes 50, since the value must be at most 50.", "surface_density 50\n"},
  };
  // What the docking's largest point set gives, to compare the cap with.
  run_line("DOCKING_LIGAND_SAMPLES 1280");
  const int samples_of_1280 = ds.ligand_samples;
  for (const taken_case &c : cases) {
    SCOPED_TRACE(c.line);
    c.before();
    int failures = vok_counted_failures(), errors = vok_error_count();
    std::string said, lesson = lesson_of(c.line, &said);
    EXPECT_EQ(vok_counted_failures(), failures);
    EXPECT_EQ(vok_error_count(), errors) << said;
    EXPECT_TRUE(has(said, std::string("*Warning* ") + c.warning)) << said;
    EXPECT_EQ(c.setting(), c.want < 0 ? samples_of_1280 : c.want);
    if (c.lesson) {
      EXPECT_EQ(lesson, c.lesson);
    }
  }
}

// Values once refused that have a meaning of their own run without a word:
// a window of 0 x 0 pixels is the screen's size; a model to dock may be set
// before its molecule is opened (the molecule keeps it, and the job checks
// it: one the molecule does not have fails the job, not the setting); a
// twist range past 359 degrees is the full turn; orientation numbers of a
// range past the results are skipped; a cluster threshold of 0 leaves each
// solution a cluster of its own.
TEST_F(limits_test, ValuesWithAMeaningRunWithoutAWord) {
  int resized[2] = {-1, -1};
  static int *seen;
  seen = resized;
  void (*before)(int, int) = post_resize_window;
  post_resize_window = [](int w, int h) { seen[0] = w, seen[1] = h; };
  for (const char *line : {"RESIZE_WINDOW 0 0", "DOCK_RECEPTOR_MODEL 1", "DOCK_LIGAND_MODEL 2",
                           "TWIST_RANGE_ANGLE 400", "DOCKING_CLUSTER_THRESHOLD 0", "DOCKING_LIGAND_SAMPLES 0"}) {
    int errors = vok_error_count();
    std::string said = run_line(line);
    EXPECT_EQ(vok_error_count(), errors) << line << "\n" << said;
    EXPECT_FALSE(has(said, "*Warning*")) << line << "\n" << said;
  }
  post_resize_window = before;
  EXPECT_EQ(resized[0], 0);
  EXPECT_EQ(resized[1], 0);
  EXPECT_NEAR(ds.twist_range_angle, 400 * M_PI / 180, 1e-12);
  // Opening the pair keeps the models to dock; the ligand has no model 2.
  std::string said = run_line("OPEN_RECEPTOR " + k1PPE + "r_b-matched.pdb\nOPEN_LIGAND " + k1PPE +
                              "l_b-matched.pdb");
  EXPECT_EQ(molecule[0].dock_model, 1);
  EXPECT_EQ(molecule[1].dock_model, 2);
  int errors = vok_error_count();
  said = run_line("ACTIVATE_DOCKING");
  EXPECT_EQ(vok_error_count(), errors + 1);
  EXPECT_TRUE(has(said, "*Error* The ligand has no model 2 to dock: it has 1. Docking is not run.\n")) << said;
  EXPECT_FALSE(has(said, "Clst Soln")) << said;
  EXPECT_EQ(app.job_kind, 0);
  // The window's model choice posts the state directly: it is stored too.
  vok_update_state(state_id("DOCK_LIGAND_MODEL"), 99999);
  EXPECT_EQ(molecule[1].dock_model, 99999);
  EXPECT_EQ(vok_error_count(), errors + 1);
}
