// The states of clustering and ordering the solutions, the restraints, the
// assembly normals and the models, driven by macro lines after a job: what
// each stores, whether the solutions are clustered and tabled again, what
// it says and the line a lesson records.
#include "app_fixture.h"
#include "vok_cache.h"
#include "vok_docking_settings.h"
#include "vok_jobs.h"
#include "vok_platonic.h"
#include "vok_reports.h"
#include "vok_scene.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// True when what occurs anywhere in text; the tests use it to look for a message or a table header
// in what a macro line printed.
bool has(const std::string &text, const std::string &what) {
  return text.find(what) != std::string::npos;
}

// The header line of a solution table; finding it in the printed text is how these tests tell that
// the solutions were clustered and tabled again.
const char kTableHead[] = "Clst Soln  Models  Etotal";

// The cluster numbers of the rows of the solution tables in a text, and
// their solution numbers.
struct table_rows {
  // Parallel lists: entry k of each comes from the same table row, so clusters[k] is the cluster
  // of solutions[k].
  std::vector<int> clusters, solutions;
};

// A header line opens a table, a line starting with "----" is skipped wherever it falls, and
// inside a table every line that starts with two integers adds a row; the first line that does not
// ends the table. Several tables in one text are all collected, so a row "   1    3 ..." under the
// header gives cluster 1, solution 3.
table_rows rows_of(const std::string &text) {
  table_rows rows;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (has(line, kTableHead)) inside = true;
    else if (line.rfind("----", 0) == 0) continue;
    else if (inside) {
      int c, s;
      // sscanf skips leading blanks and stops after the two numbers, so the rest of the row's
      // columns are ignored.
      if (sscanf(line.c_str(), "%d %d", &c, &s) == 2) {
        rows.clusters.push_back(c);
        rows.solutions.push_back(s);
      } else {
        inside = false;
      }
    }
  }
  return rows;
}

// The first n_solutions entries of docking.order, the order the solutions are listed in, copied so
// a case can compare them with a std::vector.
std::vector<int> display_order(void) {
  return std::vector<int>(docking.order, docking.order + docking.n_solutions);
}

// The last value passed to post_normal_auto; -1 means it has not been called since the last reset.
int auto_posted = -1;

// Three solutions of the bound pair, clustered as a job leaves them: the
// first and the third together (cluster 1), the second alone.
struct cluster_states : post_job {
  // The base setup leaves the job's three solutions; they are clustered quietly, then the
  // post_normal_auto hook is replaced by a lambda that only records its argument.
  void SetUp() override {
    post_job::SetUp();
    message_capture quiet;
    apply_clustering(1);
    auto_posted = -1;
    post_normal_auto = [](int on) { auto_posted = on; };
  }
  // The hook is cleared before anything else, so nothing run after this fixture calls the
  // recording lambda.
  void TearDown() override {
    post_normal_auto = nullptr;
    vok_close_cmd();
    post_job::TearDown();
  }
};

}  // namespace

// One line each after the job: the lesson's line, what it says or must not
// say, whether the solutions are tabled again (a new clustering) and what
// it leaves behind.
TEST_F(cluster_states, LinesAfterAJob) {
  // before runs after the per-case reset and just before the line; recorded is the line the lesson
  // stores, empty when none; after checks the state the line leaves.
  struct line_case {
    const char *name;
    std::function<void()> before;
    const char *line;
    const char *recorded;
    const char *says;    // printed, or null
    const char *never;   // not printed, or null
    bool table;          // the solutions are clustered and tabled again
    std::function<bool()> after;
  };
  // The before step for cases that need nothing set beyond the reset.
  const auto nothing = [] {};
  // Every case starts from the same reset, so the cases about the same value rely on it:
  // DOCKING_CLUSTER_WINDOW 200 and DOCKING_CLUSTER_BUMPS 0 expect no new table, while
  // MAX_DOCKING_CLUSTERS 500 expects one all the same. Values out of range are clamped with a
  // warning and recorded clamped (0 becomes 1), while DISPLAY_RECEPTOR_MODEL 2 is refused with an
  // error and records nothing. Restraint values are stored quietly while restraints are off and
  // cluster again once they are on.
  const line_case cases[] = {
      {"a window below one is one", nothing, "DOCKING_CLUSTER_WINDOW 0", "docking_cluster_window  1\n",
       "*Warning* DOCKING_CLUSTER_WINDOW 0 becomes 1, since the value must lie within 1 to 1000000.",
       "slow", true, [] { return cs.cluster_window == 1; }},
      {"a wide window warns first", nothing, "DOCKING_CLUSTER_WINDOW 500",
       "docking_cluster_window 500\n",
       "*Warning* Clustering will be slow with a cluster window of: 500\n", nullptr, true,
       [] { return cs.cluster_window == 500; }},
      {"the same window changes nothing", nothing, "DOCKING_CLUSTER_WINDOW 200",
       "docking_cluster_window 200\n", nullptr, "slow", false, [] { return true; }},
      {"no clusters is one", nothing, "MAX_DOCKING_CLUSTERS 0", "max_docking_clusters 1\n",
       "*Warning* MAX_DOCKING_CLUSTERS 0 becomes 1, since the value must lie within 1 to 1000000.",
       nullptr, true, [] { return cs.max_clusters == 1; }},
      {"one cluster, always again", nothing, "MAX_DOCKING_CLUSTERS 1",
       "max_docking_clusters 1\n", nullptr, nullptr, true, [] { return cs.max_clusters == 1; }},
      {"the same cluster count clusters again", nothing, "MAX_DOCKING_CLUSTERS 500",
       "max_docking_clusters 500\n", nullptr, nullptr, true, [] { return true; }},
      {"search order", nothing, "DOCKING_SORT_MODE 0", "docking_sort_mode 0\n", nullptr, nullptr,
       false, [] { return display_order() == std::vector<int>{0, 1, 2} && cs.sort_mode == 0; }},
      {"the same sort mode leaves the order", [] { docking.order[0] = 2, docking.order[1] = 0, docking.order[2] = 1; },
       "DOCKING_SORT_MODE 1", "docking_sort_mode 1\n", nullptr, nullptr, false,
       [] { return display_order() == std::vector<int>{2, 0, 1}; }},
      {"one solution per line", nothing, "DOCKING_CLUSTER_MODE 0", "docking_cluster_mode 0\n",
       nullptr, nullptr, false,
       [] { return cs.cluster_mode == 0 && app.current_solution == 0 && solution_numbers() == 3; }},
      {"a wide threshold makes one cluster", nothing, "DOCKING_CLUSTER_THRESHOLD 100",
       "docking_cluster_threshold 100.00\n", nullptr, nullptr, true,
       [] { return docking.n_clusters == 1 && cs.cluster_threshold == 100.0; }},
      {"the same bump limit", nothing, "DOCKING_CLUSTER_BUMPS 0", "docking_cluster_bumps  0\n",
       nullptr, nullptr, false, [] { return true; }},
      {"a restraint stored while off", nothing, "RESTRAINT_DISTANCE 7.5",
       "restraint_distance 7.50\n", nullptr, nullptr, false,
       [] { return ds.restraint_distance == 7.5; }},
      {"a restraint while on clusters", [] { ds.restraint_enable = 1; }, "RESTRAINT_ENERGY 2",
       "restraint_energy 2.00\n", nullptr, nullptr, true,
       [] { return ds.restraint_energy == 2.0; }},
      {"restraints switched always cluster", nothing, "RESTRAINT_ENABLE 0", "restraint_enable 0\n",
       nullptr, nullptr, true, [] { return ds.restraint_enable == 0; }},
      {"a residue list that matches nothing", nothing, "RECEPTOR_ACTIVE_RESIDUES Q-9999",
       "receptor_active_residues Q-9999\n", "*Warning* Failed to match restraint residue: Q-9999\n",
       nullptr, false, [] { return molecule[0].n_active == 0; }},
      {"a residue list while on clusters", [] { ds.restraint_enable = 1; },
       "LIGAND_PASSIVE_RESIDUES B-1,B-3", "ligand_passive_residues B-1,B-3\n",
       "Passive ligand residues: B-1 B-3\n", nullptr, true,
       [] { return molecule[1].n_passive == 2 && molecule[1].n_active == 0; }},
      {"the current coverage is no change", nothing, "MACRO_MIN_COVERAGE 25", "", nullptr,
       nullptr, false, [] { return ms.macro_auto_coverage == 1 && auto_posted == -1; }},
      {"a coverage count ends the automatic one", nothing, "MACRO_MIN_COVERAGE 12",
       "macro_min_coverage 12\n", nullptr, nullptr, false,
       [] { return ms.macro_min_coverage == 12 && ms.macro_auto_coverage == 0 && auto_posted == 0; }},
      {"normal length", nothing, "MACRO_DOCKING_SEPARATION 30",
       "macro_docking_separation 30.000000\n", nullptr, nullptr, false,
       [] { return ms.macro_docking_separation == 30.0; }},
      {"chains to match", nothing, "MACRO_MATCH_CHAINS AB", "macro_match_chains AB\n", nullptr,
       nullptr, false, [] { return true; }},
      {"unify with any non-zero value", nothing, "UNIFY_MODELS 5", "unify_models 5\n", nullptr,
       nullptr, false, [] { return app.unify_models == 1; }},
      {"unify off", [] { app.unify_models = 1; }, "UNIFY_MODELS 0", "unify_models 0\n", nullptr,
       nullptr, false, [] { return app.unify_models == 0; }},
      {"edit model scope", nothing, "EDIT_MODEL_SCOPE 2", "edit_model_scope 2\n", nullptr, nullptr,
       false, [] { return app.edit_model_scope == 2; }},
      {"a model past the last is refused", nothing, "DISPLAY_RECEPTOR_MODEL 2", "",
       "*Error* DISPLAY_RECEPTOR_MODEL 2 is refused: the value must lie within 0 to 1.", nullptr,
       false,
       [] { return molecule[0].display_model != 2; }},
      {"the ligand's one model", nothing, "DISPLAY_LIGAND_MODEL 1", "display_ligand_model 1\n",
       nullptr, "*Warning*", false,
       [] { return molecule[1].display_model == 1; }},
      {"a docked model is kept for the job to check", nothing, "DOCK_LIGAND_MODEL 7",
       "dock_ligand_model 7\n", nullptr, "*Error*", false, [] { return molecule[1].dock_model == 7; }},
      {"every slot's hydrogen bonds", [] { app.molecule_scope = -1; }, "DISPLAY_HBONDS 1",
       "display_hbonds 1\n", nullptr, nullptr, false,
       [] {
         // With molecule_scope at -1 the line must reach every slot, so each one is checked.
         for (int s = 0; s < MOL_N_SLOTS; s++)
           if (molecule[s].style.display_hbonds != 1) return false;
         return true;
       }},
      {"one slot's hydrogen bonds", [] { app.molecule_scope = 1; }, "DISPLAY_HBONDS 1",
       "display_hbonds 1\n", nullptr, nullptr, false,
       [] { return molecule[1].style.display_hbonds == 1 && molecule[0].style.display_hbonds == 0; }},
      {"the receptor's arginines and lysines", [] { app.solvent_scope = 0; }, "ENABLE_ARGLYS 0",
       "enable_arglys 0\n", nullptr, nullptr, false,
       [] { return molecule[0].enable_arglys == 0 && molecule[1].enable_arglys == 1; }},
      {"no temporary models to delete", nothing, "DELETE_MODELS", "",
       "Only temporary models (e.g. Macro docking models) models may be deleted.\n", nullptr,
       false, [] { return docking.n_solutions == 3; }},
  };
  // The cases run in turn on one fixture; the block below undoes what any earlier case changed.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    {
      message_capture quiet;
      // Settings, restraints, scopes and each slot's hydrogen-bond and arginine-lysine switches go
      // back to fixed values, and the solutions are clustered again, all under a quiet capture so
      // the reset's own messages never reach said.
      vok_docking_settings_init();
      ds.restraint_enable = 0, ds.restraint_energy = 1.0, ds.restraint_distance = 0.0;
      app.unify_models = 0, app.molecule_scope = app.solvent_scope = -1;
      for (int s = 0; s < MOL_N_SLOTS; s++) {
        molecule[s].style.display_hbonds = 0;
        molecule[s].enable_arglys = 1;
      }
      apply_clustering(1);
      auto_posted = -1;
    }
    // Runs outside the capture and after the reset, so what it sets (restraints on, a shuffled
    // order, a scope) is what the line meets.
    c.before();
    std::string said;
    // lesson_of returns the recorded line and fills said with everything the line printed.
    EXPECT_EQ(lesson_of(c.line, &said), c.recorded);
    if (c.says) {
      EXPECT_TRUE(has(said, c.says)) << said;
    }
    if (c.never) {
      EXPECT_FALSE(has(said, c.never)) << said;
    }
    // A table must appear exactly when the case expects a new clustering, not merely be allowed.
    EXPECT_EQ(has(said, kTableHead), c.table) << said;
    // Where a line both warns and tables, the warning must come first, as with the window of 500.
    if (c.says && c.table) {
      EXPECT_LT(said.find(c.says), said.find(kTableHead)) << "said first";
    }
    // The after check runs last, once the line's output has been checked.
    EXPECT_TRUE(c.after()) << said;
  }
}

// Restraints prepared while off change nothing until they are switched on;
// then, with a distance no contact can miss, each of the two active
// residues adds minus the restraint energy to every solution.
TEST_F(cluster_states, RestraintsPreparedThenSwitchedOn) {
  // Four lines while restraints are off; none may table the solutions, and no solution may carry
  // restraint energy yet.
  std::string said = run_line("LIGAND_ACTIVE_RESIDUES B-1") + run_line("RESTRAINT_DISTANCE 1000") +
                     run_line("RESTRAINT_ENERGY 2.5") + run_line("RECEPTOR_ACTIVE_RESIDUES A-1");
  EXPECT_FALSE(has(said, kTableHead)) << said;
  for (int s = 0; s < docking.n_solutions; s++) EXPECT_EQ(docking.solutions[s].e_air, 0.0f);
  // Switching on clusters again and applies the stored restraints: two active residues, A-1 on the
  // receptor and B-1 on the ligand, each add -2.5, giving -5.0 on every solution; a distance of
  // 1000 keeps any contact from falling outside it.
  said = run_line("RESTRAINT_ENABLE 1");
  EXPECT_TRUE(has(said, kTableHead)) << said;
  for (int s = 0; s < docking.n_solutions; s++) EXPECT_EQ(docking.solutions[s].e_air, -5.0f) << s;
}

// Spawned assembly models pair up: the model one slot shows or docks is the
// other's too, and deleting them collapses both slots and the results.
TEST_F(cluster_states, AssemblyModelsPairUp) {
  {
    message_capture quiet;
    // Spawning from two centres 30 apart on z leaves the receptor with two models, which the next
    // line requires.
    ASSERT_EQ(vok_model_spawn(&molecule[0], &molecule[1], pt_make(0, 0, 0), pt_make(0, 0, 30)), 1);
  }
  ASSERT_EQ(molecule[0].n_models, 2);
  // The steps run in turn without a reset, so each expects the state the last one left; a dock
  // entry of 0 means the dock model is unchanged.
  const struct {
    const char *line;
    int display[2], dock[2];
  } steps[] = {
      {"DISPLAY_LIGAND_MODEL 2", {2, 2}, {0, 0}},
      {"DOCK_RECEPTOR_MODEL 1", {2, 2}, {1, 1}},
      {"DISPLAY_RECEPTOR_MODEL 3", {2, 2}, {1, 1}},  // refused: two models
  };
  // Taken before the first step, so a 0 in the table can be checked against the dock models as
  // they were.
  int dock0 = molecule[0].dock_model, dock1 = molecule[1].dock_model;
  for (const auto &s : steps) {
    SCOPED_TRACE(s.line);
    // A display or dock line for one slot moves both: DISPLAY_LIGAND_MODEL 2 shows model 2 in
    // both, DOCK_RECEPTOR_MODEL 1 docks model 1 in both, and model 3 of two is refused and changes
    // neither.
    run_line(s.line);
    EXPECT_EQ(molecule[0].display_model, s.display[0]);
    EXPECT_EQ(molecule[1].display_model, s.display[1]);
    EXPECT_EQ(molecule[0].dock_model, s.dock[0] ? s.dock[0] : dock0);
    EXPECT_EQ(molecule[1].dock_model, s.dock[1] ? s.dock[1] : dock1);
  }
  std::string said;
  // Records nothing and must not print the refusal that non-temporary models get; both slots drop
  // back to one model and the results are emptied.
  EXPECT_EQ(lesson_of("DELETE_MODELS", &said), "");
  EXPECT_FALSE(has(said, "Only temporary models")) << said;
  EXPECT_EQ(molecule[0].n_models, 1);
  EXPECT_EQ(molecule[1].n_models, 1);
  EXPECT_EQ(docking.n_solutions, 0);
  EXPECT_EQ(app.current_solution, -1);
}

// After a real job from a macro: a wide window warns and tables again, one
// cluster leaves only its rows, search order lists no table and the summary
// file follows it, and a unified range is one file of models.
namespace {
// SetUpTestSuite runs once for the suite; the static directory lasts until the program ends, and
// VOK_CACHE is set to it before vok_cache_reset is called.
struct cluster_job : app_fixture {
  void TearDown() override {
    vok_close_cmd();
    app_fixture::TearDown();
  }
  static void SetUpTestSuite() {
    static scratch_dir cache("vok_cluster_job_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
  }
};
}  // namespace

// The macro runs a real docking job quietly; at least three clusters are required so that one
// cluster at most visibly drops rows.
TEST_F(cluster_job, ClusteringAfterADockingJob) {
  scratch_dir dir("vok_cluster_job");
  std::string path = dir.path + "/dock.mac";
  std::ofstream(path) << tiny_docking_lines();
  tiny_docking_settings();
  {
    message_capture quiet;
    vok_run_macro(path.c_str());
  }
  ASSERT_GE(docking.n_clusters, 3);

  // A window of 500 must both warn and print a table with rows.
  std::string said = run_line("DOCKING_CLUSTER_WINDOW 500");
  EXPECT_TRUE(has(said, "Clustering will be slow with a cluster window of: 500\n")) << said;
  EXPECT_FALSE(rows_of(said).clusters.empty()) << said;

  // Each row printed after limiting the clusters to one must belong to cluster 1.
  said = run_line("MAX_DOCKING_CLUSTERS 1");
  table_rows one = rows_of(said);
  ASSERT_FALSE(one.clusters.empty()) << said;
  for (int c : one.clusters) EXPECT_EQ(c, 1) << said;

  // The limit goes back up first, so the summary below lists every solution.
  run_line("MAX_DOCKING_CLUSTERS 500");
  // Search order prints no table, yet the saved summary must list solutions 1 to n in that order.
  said = run_line("DOCKING_SORT_MODE 0");
  EXPECT_FALSE(has(said, kTableHead)) << said;
  std::string sum = dir.path + "/a.sum";
  run_line("SAVE_SUMMARY " + sum);
  std::ifstream in(sum);
  std::stringstream text;
  text << in.rdbuf();
  table_rows listed = rows_of(text.str());
  ASSERT_EQ((int)listed.solutions.size(), docking.n_solutions) << text.str();
  for (size_t k = 0; k < listed.solutions.size(); k++) EXPECT_EQ(listed.solutions[k], (int)k + 1);
  // Repeating the same mode still records the line but prints nothing at all.
  EXPECT_EQ(lesson_of("DOCKING_SORT_MODE 0", &said), "docking_sort_mode 0\n");
  EXPECT_EQ(said, "");

  // With models unified, SAVE_RANGE 1 3 writes all three solutions as models 1 to 3 of the single
  // file range.pdb and no numbered file per solution.
  run_line("UNIFY_MODELS 1");
  std::string one_file = dir.path + "/range.pdb";
  said = run_line("SAVE_RANGE 1 3 " + dir.path + " range pdb");
  for (int k = 1; k <= 3; k++)
    EXPECT_TRUE(has(said, " to " + one_file + " model " + std::to_string(k) + "\n")) << said;
  std::ifstream pdb(one_file);
  int models = 0;
  // Counts the lines that begin with MODEL, one for each model written.
  for (std::string line; std::getline(pdb, line);) models += line.rfind("MODEL", 0) == 0;
  EXPECT_EQ(models, 3);
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/range0001.pdb"));
}

// Spawning assembly orientations starts from one model a slot: earlier
// spawned models go, and the results of a job on them with them.
TEST_F(cluster_states, AssemblyModelsSpawnAfresh) {
  {
    // The platonic setup and the mesh are prepared before two models are spawned by hand.
    message_capture quiet;
    setup_platonic();
    setup_mesh(app.surface_density);
    ASSERT_EQ(vok_model_spawn(&molecule[0], &molecule[1], pt_make(0, 0, 0), pt_make(0, 0, 30)), 1);
  }
  std::string said;
  // Activating the macro model spawns the models afresh: the hand-spawned ones and the results go,
  // both slots get the same number of models (more than two), and the normals are used up.
  EXPECT_EQ(lesson_of("ACTIVATE_MACRO_MODEL", &said), "activate_macro_model\n");
  EXPECT_EQ(docking.n_solutions, 0) << said;
  EXPECT_GT(molecule[0].n_models, 2) << said;
  EXPECT_EQ(molecule[0].n_models, molecule[1].n_models);
  EXPECT_EQ(molecule[0].n_normals, 0) << "the normals became models";
}
