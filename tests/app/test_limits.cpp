// The limits of the numeric keywords: every value of every numeric keyword
// has one, the values at and past the edges of what a number can be are
// refused or kept within it, and the settings that once ran as success,
// hung, overflowed or were silently changed are refused with the setting
// left as it was.
#include "app_fixture.h"
#include "vok_docking_settings.h"
#include "vok_log.h"
#include "vok_test_states.h"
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
// (an error, nothing recorded) or runs with values its limit allows. None
// crashes, hangs or trips the sanitizer.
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
      bool refused = vok_error_count() > errors;
      // A missing number is refused unless the state ignores it.
      bool in_limits = true;
      for (int k = 0; row.kinds[k]; k++) {
        const vok_limit *l = vok_keyword_limit(row.id, k);
        if (!numeric(row.kinds[k]) || !l || (l->flags & VOK_LIMIT_IGNORED)) continue;
        if (v.empty()) {
          in_limits = false;
          continue;
        }
        char *end = nullptr;
        double x = strtod(v.c_str(), &end);
        bool whole = row.kinds[k] != 'i' || (x == std::floor(x) && std::fabs(x) <= INT_MAX);
        in_limits = in_limits && std::isfinite(x) && whole && vok_limit_allows(*l, x);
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
// or were quietly made into another value: each is refused with the error
// of the table and the setting keeps its value.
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
      {"MAX_DOCKING_SOLUTIONS 0", [] { return ds.max_solutions; }, "lie within 1 to 1000000"},
      {"MAX_DOCKING_SOLUTIONS -1", [] { return ds.max_solutions; }, "lie within 1 to 1000000"},
      {"MAX_DOCKING_SOLUTIONS 2147483648", [] { return ds.max_solutions; }, "a whole number"},
      {"MAX_DOCKING_CLUSTERS -5", [] { return cs.max_clusters; }, "lie within 1 to 1000000"},
      {"DOCKING_CLUSTER_WINDOW -1", [] { return cs.cluster_window; }, "lie within 1 to 1000000"},
      {"DOCKING_CLUSTER_THRESHOLD -3", [] { return cs.cluster_threshold; },
       "lie above 0, up to 1000"},
      {"DOCKING_RECEPTOR_STEPSIZE 0", [] { return ds.receptor_stepsize; }, "lie above 0"},
      {"DOCKING_RECEPTOR_STEPSIZE -1", [] { return ds.receptor_stepsize; }, "lie above 0"},
      {"DOCK_LIGAND_MODEL 99999", [] { return molecule[1].dock_model; }, "lie within 0 to 1"},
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
                           "DOCKING_CLUSTER_WINDOW 1", "DOT_GRID 0.1"}) {
    int errors = vok_error_count();
    std::string said = run_line(line);
    EXPECT_EQ(vok_error_count(), errors) << line << "\n" << said;
  }
  EXPECT_EQ(molecule[1].dock_model, 1);
  EXPECT_EQ(ds.max_solutions, 1);
}

// A limit that depends on what is open: a model number past the slot's
// last model is refused when the state is posted directly too, as an error.
TEST_F(limits_test, ModelPastTheLastIsAnErrorFromTheWindowToo) {
  app_fixture::open(1, "l_b-matched");
  int errors = vok_error_count();
  message_capture said;
  vok_update_state(state_id("DOCK_LIGAND_MODEL"), 99999);
  EXPECT_EQ(vok_error_count(), errors + 1);
  EXPECT_TRUE(has(said.text(), "*Error* The ligand has no model 99999.")) << said.text();
  EXPECT_NE(molecule[1].dock_model, 99999);
}
