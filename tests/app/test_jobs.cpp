// The post-job step, the docking job start and saving a range of solutions.
#include "app_fixture.h"
#include "vok_test_states.h"
#include "vok_cache.h"
#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_mesh.h"
#include "vok_normals.h"
#include "vok_platonic.h"
#include "vok_reports.h"
#include "vok_state.h"
#include "vok_progress.h"
#include "vok_search_settings.h"
#include "vok_state_actions.h"
#include "vok_test_util.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

TEST_F(app_fixture, ApplyClusteringWithoutSolutionsDoesNothing) {
  app.current_solution = 7;
  app.selected_solution = 7;
  message_capture said;
  apply_clustering(1);
  EXPECT_EQ(said.text(), "");
  EXPECT_EQ(app.current_solution, 7);
  EXPECT_EQ(app.selected_solution, 7);
}

// Reclustering rescores (no restraints: Etotal = Eshape + Eforce), groups
// the first and third solutions, orders by cluster, selects the first and
// prints the table.
TEST_F(post_job, ReclusterGroupsOrdersAndSelectsTheFirst) {
  docking.solutions[1].e_force = -1.5f;
  message_capture said;
  apply_clustering(1);
  EXPECT_EQ(docking.n_clusters, 2);
  EXPECT_EQ(docking.cluster_of[0], 0);
  EXPECT_EQ(docking.cluster_of[1], 1);
  EXPECT_EQ(docking.cluster_of[2], 0);
  EXPECT_EQ(docking.order[0], 0);
  EXPECT_EQ(docking.order[1], 2);
  EXPECT_EQ(docking.order[2], 1);
  EXPECT_FLOAT_EQ(docking.solutions[1].e_total, -21.5f);
  EXPECT_EQ(app.current_solution, 0);
  EXPECT_EQ(app.selected_solution, 0);
  EXPECT_NEAR(app.molecule_separation, 21.0, 1e-6) << "a docking job shows the solution's R12";
  const std::string &t = said.text();
  EXPECT_NE(t.find("No AIRs enabled or defined. Skipping restraint checks.\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Clst Soln  Models  Etotal"), std::string::npos) << t;
  EXPECT_NE(t.find("   2    2 000:000   -21.5   -20.0    -1.5     0.0"), std::string::npos) << t;
}

// The sort and cluster modes decide the order and what a number selects.
TEST_F(post_job, SortModesOrderAndSelect) {
  {
    message_capture quiet;
    apply_clustering(1);
  }
  const struct {
    const char *name;
    int sort_mode, cluster_mode;
    int order[3];
    int select_1;  // the solution that number 1 selects
  } cases[] = {
      {"cluster view: number 1 is the second cluster", 1, 1, {0, 2, 1}, 1},
      {"sorted by cluster, numbers are positions", 1, 0, {0, 2, 1}, 2},
      {"search order", 0, 1, {0, 1, 2}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    cs.sort_mode = c.sort_mode, cs.cluster_mode = c.cluster_mode;
    app.current_solution = 2;
    message_capture said;
    apply_clustering(0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(docking.order[i], c.order[i]) << i;
    EXPECT_EQ(app.current_solution, 0) << "the first is selected";
    EXPECT_EQ(said.text().find("Clst Soln"), std::string::npos) << "no table without reclustering";
    EXPECT_EQ(select_solution(1), c.select_1);
    EXPECT_EQ(select_solution(3), -1);
    EXPECT_EQ(app.selected_solution, -1);
    EXPECT_DOUBLE_EQ(app.molecule_separation, app.start_separation);
  }
}

// ---------------------------------------------------------------------------
// The docking job start

namespace {
struct job_case {
  const char *name;
  bool spawn;        // both slots hold spawned assembly orientations
  int problem_type;
  double separation;  // expected ds.separation; the start separation is 31.5
};
}  // namespace

TEST_F(app_fixture, DockingJobStartSetsProblemTypeAndSeparation) {
  const job_case cases[] = {
      {"single models: docking at the current separation", false, 2, 31.5},
      {"spawned models: assembly docking at the normals' length", true, 3, 25.0},
  };
  for (const job_case &c : cases) {
    SCOPED_TRACE(c.name);
    open(0, "r_u");
    open(1, "l_u");
    {
      message_capture quiet;
      setup_molecules();
      if (c.spawn) {
        ASSERT_EQ(vok_model_spawn(&molecule[0], &molecule[1], pt_make(0, 0, 0), pt_make(0, 0, 30)), 1);
      }
    }
    ASSERT_EQ(molecule[0].model_kind == 2 && molecule[1].model_kind == 2, c.spawn);
    // Starting the job shows no solution, which puts the start separation
    // back on show; that is the separation docked at.
    app.start_separation = 31.5;
    app.molecule_separation = 9.0;
    ds.problem_type = ds.separation = 0;
    // Pair potentials are refused by the driver before any search, so the
    // job starts and ends at once with nothing kept.
    ds.electrostatics = 4;
    message_capture said;
    int ran = activate_docking();
    EXPECT_EQ(ran, 0);
    EXPECT_NE(said.text().find("*Error* "), std::string::npos);
    EXPECT_EQ(ds.problem_type, c.problem_type);
    EXPECT_EQ(app.job_kind, c.problem_type);
    EXPECT_DOUBLE_EQ(ds.separation, c.separation);
    EXPECT_EQ(app.current_solution, -1);
  }
}

// A job with one molecule open starts nothing: each says which it needs,
// and neither its settings nor the job kind change.
TEST_F(app_fixture, JobsNeedBothMolecules) {
  struct job_case {
    const char *name;
    int open_slot;
    const char *file;
    int (*start)(void);
    const char *said;
  } cases[] = {
      {"docking with only the receptor", 0, "r_u", activate_docking,
       "*Error* Docking needs both a Receptor and a Ligand to be open.\n"},
      {"matching with only the ligand", 1, "l_u", activate_matching,
       "*Error* Matching needs both a Receptor and a Ligand to be open.\n"},
  };
  for (const job_case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < 2; s++) close_molecule(&molecule[s]);
    open(c.open_slot, c.file);
    ds.problem_type = 0;
    ss.separation = 5.0;
    message_capture said;
    EXPECT_EQ(c.start(), 0);
    EXPECT_EQ(said.text(), c.said);
    EXPECT_EQ(ds.problem_type, 0);
    EXPECT_EQ(ss.separation, 5.0);
    EXPECT_EQ(app.job_kind, 0);
  }
  vok_search_settings_init();
}

// ---------------------------------------------------------------------------
// The matching job

namespace {
// The inhibitor against itself at a small order and a few samples, so each
// kind's search takes a moment.
void small_matching(int kind) {
  vok_search_defaults(&ss, SEARCH_MATCHING);
  ss.search_mode = kind;
  ss.electrostatics = kind == 2 || kind == 3;
  ss.main_scan = 0;
  ss.main_search = 6;
  ss.receptor_samples = 12;
  ss.ligand_samples = 4;
  ss.r12_range = 0;
}
}  // namespace

// Job 2 runs the search of the matching kind: the matcher for shapes,
// charge densities and potentials, the docker for "Shape + Skin", the
// rotation fit for the test kind; each leaves solutions, which are then
// clustered and listed. A kind outside 0..4 runs no search, says so and
// leaves the results alone. The job starts from separation 0 whatever is
// on show, and its kind is the matching problem type.
TEST_F(app_fixture, MatchingJobDispatchesByKind) {
  scratch_dir cache("vok_jobs_match_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  open(0, "l_u");
  open(1, "l_u");
  {
    message_capture quiet;
    setup_molecules();
  }
  const struct {
    int kind, ran;
    const char *said, *not_said;
  } cases[] = {
      {0, 1, "Matching shapes: 6D rotation/translation (optimal).\n", "Docking receptor:"},
      {1, 1, "\nDocking receptor: 1PPE_l_u and ligand: 1PPE_l_u...\n", "Matching receptor:"},
      {2, 1, "Matching charge densites: 6D rotation/translation (optimal).\n", "Docking receptor:"},
      {3, 1, "Matching potentials: 6D rotation/translation (optimal).\n", "Docking receptor:"},
      {4, 1, "vok_matcher_test here.\n", "Matching receptor:"},
      {7, 0, "*Error* Matching kind 7 is not one of 0 to 4: no search run.\n", "Clst Soln"},
      {-1, 0, "*Error* Matching kind -1 is not one of 0 to 4: no search run.\n", "Clst Soln"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    small_matching(c.kind);
    app.molecule_separation = app.start_separation = 10.0;
    int before = docking.n_solutions;
    message_capture said;
    EXPECT_EQ(activate_matching(), c.ran);
    const std::string &t = said.text();
    EXPECT_NE(t.find(c.said), std::string::npos) << t;
    EXPECT_EQ(t.find(c.not_said), std::string::npos) << t;
    EXPECT_EQ(ss.separation, 0.0);
    EXPECT_EQ(app.job_kind, ss.problem_type);
    if (c.ran) {
      EXPECT_GT(docking.n_solutions, 0);
      EXPECT_NE(t.find("Clst Soln  Models  Etotal"), std::string::npos) << "clustered and listed";
      EXPECT_EQ(app.current_solution, docking.order[0]);
    } else {
      EXPECT_EQ(docking.n_solutions, before);
    }
  }
  unsetenv("VOK_CACHE");
  vok_search_settings_init();
}


namespace {
// What the window's events do during a search, reduced to the requests: a
// docking and a matching asked for from inside the running job's progress
// report, with what the job's settings were when they came.
struct inner_requests {
  int asked = 0;
  double ds_separation = -1, ss_separation = -1;
  int job_kind = -1;
};
inner_requests inner;

int request_jobs_during_search(int, float) {
  if (inner.asked++) return 0;
  vok_update_state(state_id("ACTIVATE_DOCKING"));
  vok_update_state(state_id("ACTIVATE_MATCHING"));
  inner.ds_separation = ds.separation;
  inner.ss_separation = ss.separation;
  inner.job_kind = app.job_kind;
  return 0;
}
}  // namespace

// A job asked for while one runs (a click let through by the search) is
// refused with a message, before it records its line or touches the
// settings and the shown solution the running search works from; the
// running job ends with its solutions.
TEST_F(app_fixture, AJobAskedForDuringAJobIsRefused) {
  scratch_dir cache("vok_jobs_reentry_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  open(0, "l_u");
  open(1, "l_u");
  {
    message_capture quiet;
    setup_molecules();
  }
  small_matching(0);
  ds.separation = 12.5;
  inner = inner_requests{};
  vok_progress_callback(request_jobs_during_search);
  message_capture said;
  int ran = activate_matching();
  vok_progress_callback(nullptr);
  const std::string &t = said.text();
  ASSERT_GT(inner.asked, 0) << "the search made no progress report";
  EXPECT_EQ(ran, 1) << t;
  EXPECT_NE(t.find("A job is running: Docking must wait until it has ended.\n"), std::string::npos) << t;
  EXPECT_NE(t.find("A job is running: Matching must wait until it has ended.\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("Docking receptor:"), std::string::npos) << t;
  EXPECT_EQ(inner.ds_separation, 12.5);
  EXPECT_EQ(inner.ss_separation, 0.0);
  EXPECT_EQ(inner.job_kind, ss.problem_type);
  EXPECT_GT(docking.n_solutions, 0);
  EXPECT_EQ(app.current_solution, docking.order[0]);
  EXPECT_EQ(vok_job_running(), 0);
  unsetenv("VOK_CACHE");
  vok_search_settings_init();
}

// ---------------------------------------------------------------------------
// Assembly docking runs end to end: spawned start orientations in both slots
// are docked pair by pair at the normals' length, and solutions come back.

namespace {
struct assembly_run : app_fixture {
  static void SetUpTestSuite() {
    static scratch_dir cache("vok_jobs_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
  }
  void SetUp() override {
    app_fixture::SetUp();
    place_bound_pair(false);
    // A tiny search: order 6 without a scan, 12-sample sets, a 2 A window
    // of separations about the start; coarse docking skins.
    ds.main_scan = 0, ds.main_search = 6, ds.grid_size = 1.2, ds.fft_type = 1;
    ds.receptor_samples = ds.ligand_samples = 12;
    ds.r12_range = 2, ds.r12_substeps = 0;
    for (int s = 0; s < 2; s++) molecule[s].mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
    app.start_separation = app.molecule_separation = 31.5;
  }
  void TearDown() override {
    vok_close_mesh();
    app_fixture::TearDown();
  }
  // Runs the docking job; its messages.
  std::string run(int *ran) {
    message_capture said;
    *ran = activate_docking();
    return said.text();
  }
  // Every solution docks one orientation against its partner (model k of the
  // receptor with model k of the ligand, k from 1, the placement before the
  // spawns, to the last spawned), at a separation inside the window about r12.
  static void expect_solutions(int last_model, double r12) {
    ASSERT_GT(docking.n_solutions, 0);
    for (int i = 0; i < docking.n_solutions; i++) {
      const docking_solution &d = docking.solutions[i];
      EXPECT_EQ(d.receptor_model, d.ligand_model) << i;
      EXPECT_GE(d.receptor_model, 1) << i;
      EXPECT_LE(d.receptor_model, last_model) << i;
      EXPECT_LE(std::fabs(d.r12 - r12), ds.r12_range) << i;
    }
  }
};
}  // namespace

TEST_F(assembly_run, SpawnedSlotsDockAsAssembliesAtR12Of25) {
  {
    message_capture quiet;
    ASSERT_EQ(vok_model_spawn(&molecule[0], &molecule[1], pt_make(0, 0, 0), pt_make(0, 0, 30)), 1);
  }
  int ran = 0;
  std::string said = run(&ran);
  EXPECT_EQ(ran, 1) << said;
  EXPECT_EQ(ds.problem_type, 3);
  EXPECT_DOUBLE_EQ(ds.separation, 25.0);
  EXPECT_NE(said.find("Docking 2 pairs of starting orientations...\n"), std::string::npos) << said;
  expect_solutions(2, 25.0);
}

// Activating the receptor's surface normals spawns the orientations; the
// normals need the dot surface and its gnomonic radii, which the activation
// makes itself on the open mesh.
TEST_F(assembly_run, ActivatedNormalsDockPairByPairAtTheNormalsLength) {
  setup_platonic();
  vok_open_mesh(3, 0.0, 1.0);
  ys.mesh_poles = vok_npoles();
  ys.mesh_nodes = vok_nnodes();
  for (int s = 0; s < 2; s++) molecule[s].dots.probe_radius = 1.4, molecule[s].dots.dot_grid = 1.0;
  ms.macro_auto_coverage = 0;
  ms.macro_min_coverage = 2;
  ms.macro_docking_separation = 22.0;  // not the start value, so its source shows
  {
    message_capture said;
    ASSERT_EQ(activate_macro_normals(), 2) << said.text();
    EXPECT_NE(said.text().find("Calculated 2 surface normals (docking orientations) in "), std::string::npos)
        << said.text();
  }
  for (int s = 0; s < 2; s++) {
    EXPECT_EQ(molecule[s].model_kind, 2) << s;
    EXPECT_EQ(molecule[s].n_models, 3) << s;
  }
  int ran = 0;
  std::string said = run(&ran);
  EXPECT_EQ(ran, 1) << said;
  EXPECT_EQ(ds.problem_type, 3);
  EXPECT_DOUBLE_EQ(ds.separation, 22.0);
  EXPECT_NE(said.find("Docking 3 pairs of starting orientations...\n"), std::string::npos) << said;
  expect_solutions(3, 22.0);
}

// ---------------------------------------------------------------------------
// Saving a range of solutions

namespace {
// Atom records, with the TER records that the store counts among its atoms.
int atom_records(const std::string &text) {
  return (int)(occurrences(text, "\nATOM ") + occurrences(text, "\nHETATM") +
               occurrences(text, "\nTER "));
}
}  // namespace

TEST_F(post_job, SaveRangeWritesOneNumberedFilePerSolution) {
  {
    message_capture quiet;
    apply_clustering(1);
  }
  const struct {
    const char *name;
    int cluster_mode;
    int files;  // written for orientations 1..5
  } cases[] = {{"one file per solution", 0, 3}, {"one per cluster in cluster view", 1, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    cs.cluster_mode = c.cluster_mode;
    scratch_dir dir("vok_dock_save");
    ASSERT_FALSE(dir.path.empty());
    message_capture said;
    EXPECT_EQ(save_range_multi(1, 5, (dir.path + "/").c_str(), "dock", "pdb"), c.files);
    for (int k = 1; k <= 5; k++) {
      char name[32];
      snprintf(name, sizeof name, "dock%04d.pdb", k);
      EXPECT_EQ(std::filesystem::exists(dir.file(name)), k <= c.files) << name;
    }
    std::string line = "Saving orientation 2 (solution 3) to " + dir.path + "/dock0002.pdb\n";
    if (c.cluster_mode) line = "Saving orientation 2 (solution 2) to " + dir.path + "/dock0002.pdb\n";
    EXPECT_NE(said.text().find(line), std::string::npos) << said.text();
    // Receptor and ligand in one file.
    std::string pdb = slurp(dir.file("dock0001.pdb"));
    int n_rec, n_lig, unused;
    mol_select(molecule[0].store);
    mol_structure(&unused, &unused, &n_rec, &unused);
    mol_select(molecule[1].store);
    mol_structure(&unused, &unused, &n_lig, &unused);
    EXPECT_EQ(atom_records(pdb), n_rec + n_lig);
  }
}

TEST_F(post_job, SaveRangeWithoutAJobSaysWhy) {
  app.job_kind = 0;
  scratch_dir dir("vok_dock_save");
  message_capture said;
  EXPECT_EQ(save_range_multi(1, 3, dir.path.c_str(), "dock", "pdb"), 0);
  EXPECT_EQ(said.text(), "*Error* There are no docking solutions to save.\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// With a complex open the table ends with how near each cluster's top
// solution comes to it. Counted by hand: order 1, 3, 2 in clusters 1, 1, 2
// with RMS 2, 4 and 8; the tops are solutions 1 (2.00) and 2 (8.00).
TEST_F(post_job, ClusterSummaryCountsTopsWithinEachThreshold) {
  {
    message_capture quiet;
    apply_clustering(1);
  }
  open(2, "target");
  const float rms[] = {2.0f, 8.0f, 4.0f};
  for (int i = 0; i < 3; i++) docking.solutions[i].reference_rms = rms[i];
  message_capture said;
  print_solutions();
  const std::string &t = said.text();
  for (const char *line : {
           "Cluster summary for the top solutions from each of 2 clusters...\n",
           "Cluster rank of 1st top within  3A = 1 (2.00). 1 tops (1 total) within  3A.\n",
           "Cluster rank of 1st top within  5A = 1 (2.00). 1 tops (2 total) within  5A.\n",
           "Cluster rank of 1st top within 10A = 1 (2.00). 2 tops (3 total) within 10A.\n"})
    EXPECT_NE(t.find(line), std::string::npos) << line << t;
}

// ---------------------------------------------------------------------------
// An aborted job, as the window's Abort leaves it: the progress callback asks
// to stop from a chosen report on, and goes on asking, as the panel's flag
// does until the next job. In each phase of the search or in the clustering
// after it, the job says it was aborted and nothing more of being done,
// keeps no solution (the previous job's went when the search began) and
// counts as a failure of the run.

namespace {
struct abort_from {
  int stage = 3;        // the first report of this stage asks to stop; 0: the
                        // first report after the search's last (clustering)
  bool asking = false, search_over = false;
  size_t said_at = 0;   // how much the job had said when the asking began
};
abort_from abort_at;

int abort_progress(int stage, float percent) {
  if (stage == -1) abort_at.asking = abort_at.search_over = false;
  if (!abort_at.asking && (abort_at.stage == 0 ? abort_at.search_over : stage == abort_at.stage)) {
    abort_at.asking = true;
    abort_at.said_at = captured_text().size();
  }
  if (stage == 1 && percent == 100.0f) abort_at.search_over = true;
  return abort_at.asking;
}

// What a pass, a model pair or the search prints as it completes, and what
// a pass prints to sum itself up.
const char *const kDoneLines[] = {"Coefficient rotations done", " pass done in", " search done in", " FFTs for ",
                                  "Matching correlations for", "Matched structures", "Docked structures",
                                  "in a total of", "Evaluated ", " pass found ", " search found ", " -> rank ",
                                  "Starting orientation [alpha=0]"};
}  // namespace

TEST_F(app_fixture, AnAbortedJobKeepsNoSolutionAndFails) {
  scratch_dir cache("vok_jobs_abort_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  open(0, "l_u");
  open(1, "l_u");
  {
    message_capture quiet;
    setup_molecules();
  }
  const struct {
    const char *name;
    int kind, scan, stage;
    const char *said;
  } cases[] = {
      {"matching coefficients", 0, 0, 5, "\nMatching aborted after "},
      {"matching scan", 0, 4, 4, "\nMatching aborted after "},
      {"matching search", 0, 0, 3, "\nMatching aborted after "},
      {"docking search (shape + skin)", 1, 0, 3, "\nDocking aborted after "},
      {"clustering", 0, 0, 0, "Job aborted while clustering: no solutions kept.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    small_matching(0);
    vok_progress_callback(nullptr);
    {
      message_capture quiet;
      ASSERT_EQ(activate_matching(), 1);
    }
    ASSERT_GT(docking.n_solutions, 0) << "the previous job's solutions";
    small_matching(c.kind);
    ss.main_scan = c.scan;
    app.batch_mode = 1;
    abort_at = abort_from{};
    abort_at.stage = c.stage;
    vok_progress_callback(abort_progress);
    int failures = vok_counted_failures();
    message_capture said;
    vok_update_state(172);  // ACTIVATE_MATCHING, as a macro line
    vok_progress_callback(nullptr);
    app.batch_mode = 0;
    const std::string &t = said.text();
    EXPECT_TRUE(abort_at.asking) << "the phase was never reached\n" << t;
    EXPECT_NE(t.find(c.said), std::string::npos) << t;
    const std::string after = t.substr(std::min(abort_at.said_at, t.size()));
    for (const char *done : kDoneLines) EXPECT_EQ(after.find(done), std::string::npos) << done << "\n" << t;
    EXPECT_EQ(t.find("Clst Soln"), std::string::npos) << "no list printed\n" << t;
    EXPECT_EQ(docking.n_solutions, 0);
    EXPECT_EQ(app.current_solution, -1);
    EXPECT_EQ(vok_counted_failures(), failures + 1) << "an aborted job fails the run";
    EXPECT_EQ(vok_job_running(), 0);
  }
  unsetenv("VOK_CACHE");
  vok_search_settings_init();
}
