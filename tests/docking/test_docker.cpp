// The docking driver and the model-pair driver end to end on two small
// molecules built in code: the merge cap by model pairs, the FFT grid's
// warnings and adjusted ranges, the 5D memory fallback, the refused and
// skipped runs, serial against forked runs, and no System V objects left
// behind after a normal run, an error and an abort. A re-docking of the bound
// 1PPE inhibitor, and each correlation type's energies summed term by term,
// close the file.
#include "../runtime/vok_capture.h"
#include "small_docking.h"
#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_complex.h"
#include "vok_dock_state.h"
#include "vok_docker.h"
#include "vok_jab.h"
#include "vok_lock.h"
#include "vok_model.h"
#include "vok_progress.h"
#include "vok_search_params.h"
#include "vok_surface_hooks.h"
#include "vok_solutions.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_threefold.h"
#include "vok_tm.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;


// Gives the slot n models of the same atoms (as a multi-model file does).
void set_models(molecule_slot *slot, int n) {
  int first = slot->models[1].first_atom, last = slot->models[1].last_atom;
  deallocate_molecule_model(slot);  // with the old count, before it changes
  slot->n_models = n;
  slot->model_kind = n > 1 ? 1 : 0;
  ASSERT_EQ(allocate_molecule_model(slot), 1);
  for (int k = 0; k <= n; k++) {
    model_record *m = &slot->models[k];
    m->id = k;
    m->enabled = 1;
    m->first_atom = first, m->last_atom = last;
  }
}

// One solution as the comparisons see it.
struct soln {
  unsigned id;
  int alpha, rm, lm;
  float e;
  bool operator<(const soln &o) const { return std::tie(rm, lm, id, alpha) < std::tie(o.rm, o.lm, o.id, o.alpha); }
};

int abort_on_search(int stage, float) { return stage == 3; }

std::vector<std::pair<int, float>> &progress_calls() {
  static std::vector<std::pair<int, float>> calls;
  return calls;
}
int record_progress(int stage, float percent) {
  progress_calls().push_back({stage, percent});
  return 0;
}

struct docker : ::testing::Test {
  search_params p;
  molecule_slot *rec = nullptr, *lig = nullptr;
  docking_results res{};
  std::string said;

  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    ASSERT_TRUE(vok_molecule_slots());
    static scratch_dir cache("vok_docker_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
  }
  void SetUp() override {
    small_docking_search(&p, 2);
    rec = &molecule[0];
    lig = &molecule[1];
    small_docking_pair(rec, lig);
    vok_correlation_reset();
  }
  void TearDown() override {
    vok_set_mb_memory(0);
    vok_progress_callback(nullptr);
    vok_correlation_reset();
    delete_docking_solutions(&res);
    close_molecule(rec);
    close_molecule(lig);
  }
  void run() {
    message_capture cap;
    vok_docker(&p, &res, rec, lig);
    said = cap.text();
  }
  bool says(const std::string &what) const { return said.find(what) != std::string::npos; }
  std::vector<soln> solutions() const {
    std::vector<soln> v;
    for (int i = 0; i < res.n_solutions; i++) {
      const docking_solution &s = res.solutions[i];
      v.push_back({s.id, s.alpha_index, s.receptor_model, s.ligand_model, s.e_total});
    }
    return v;
  }
};

// ---------------------------------------------------------------------------
// The merge

// The kept count grows as sqrt(pairs) x maximum; every pair is docked, and
// the kept list is ranked by Etotal.
TEST_F(docker, MergeKeepsSqrtPairsTimesMaximum) {
  struct {
    int nr, nl, cap;
  } cases[] = {{1, 1, 2000}, {2, 2, 4000}, {3, 3, 6000}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.nr) + "x" + std::to_string(c.nl));
    set_models(rec, c.nr);
    set_models(lig, c.nl);
    run();
    EXPECT_TRUE(says("Saving top " + std::to_string(c.cap) + " orientations.\n")) << said;
    EXPECT_EQ(dock.tops.count, 0) << "the run state is released";
    ASSERT_GT(res.n_solutions, 0);
    EXPECT_LE(res.n_solutions, c.cap);
    std::set<std::pair<int, int>> pairs;
    for (const soln &s : solutions()) pairs.insert({s.rm, s.lm});
    EXPECT_EQ((int)pairs.size(), c.nr * c.nl);
    for (int i = 1; i < res.n_solutions; i++)
      EXPECT_LE(res.solutions[i - 1].e_total, res.solutions[i].e_total) << i;
    EXPECT_EQ(occurrences(said, "Docking correlation summary"), (size_t)(c.nr * c.nl + (c.nr * c.nl > 1)));
  }
}

// Without a reference complex every solution's RMS is -1, and the angles
// lie where the sample sets and the twist circle put them.
TEST_F(docker, NoReferenceGivesRmsMinusOne) {
  vok_complex_close();
  run();
  ASSERT_GT(res.n_solutions, 0);
  for (int i = 0; i < res.n_solutions; i++) {
    const docking_solution &s = res.solutions[i];
    EXPECT_EQ(s.reference_rms, -1.0f) << i;
    EXPECT_EQ(s.bumps, -1) << i;
    EXPECT_EQ(s.future, 0.0f);
    EXPECT_GE(s.r12, 5.25f - 1e-4f);
    EXPECT_LE(s.r12, 6.75f + 1e-4f);
    double k = s.ligand_alpha / (2 * kPi / 64);
    EXPECT_NEAR(k, std::round(k), 1e-4) << "a twist sample";
  }
}

// ---------------------------------------------------------------------------
// The grid of a pair

TEST_F(docker, GridMessages) {
  // Sizes of the 12 receptor and 12 ligand samples asked for (the dual sets
  // only widen the flags): 3 distances, 64 twists, 24 x 48 ligand cells. The
  // first buffer holds at least max_search / 6 of the 432 items, max_search
  // being trunc(141 x 12 / 12) x trunc(141 x c / 12) rounded up to a
  // multiple of 1000 and at least 10000, for the c receptor samples whose
  // beta lies within the range: 12 gives 20000, the 6 within 90 degrees
  // (the pole and the upper ring of five) 10000.
  struct {
    const char *name;
    int fft, receptor_fft;
    double receptor_range;
    const char *line;
    int buffer;
  } cases[] = {
      {"size 33 reset", 1, 33, kPi, "*Warning* Resetting receptor FFT (beta,gamma) limits to 32x64.\n", 3333},
      {"half range in 3D", 3, 24, kPi / 2, "Adjusting receptor FFT range: 12 * 8.12 = 97.50.\n", 1666},
      {"3D total", 3, 24, kPi, "Total 6D space: Iterate[3,12,1] x FFT[64,24,48] = 2654208.\n", 3333},
      {"1D total", 1, 24, kPi, "Total 6D space: Iterate[3,12,1,12,1] x FFT[64] = 27648.\n", 3333},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    p.fft_type = c.fft;
    p.receptor_bandlimit = c.receptor_fft;
    p.receptor_range_angle = c.receptor_range;
    run();
    EXPECT_TRUE(says(c.line)) << said;
    EXPECT_TRUE(says("Working buffer for " + std::to_string(c.buffer) + " orientations")) << said;
    EXPECT_GT(res.n_solutions, 0);
    for (int i = 0; i < res.n_solutions; i++) {
      EXPECT_LT(vok_rid_vid(res.solutions[i].id), 12u) << "a receptor sample of the set asked for, " << i;
      if (c.fft == 1) {
        EXPECT_LT(vok_lid_vid(res.solutions[i].id), 12u) << "a ligand sample of the set asked for, " << i;
      }
    }
  }
}

// The defaults ask for 812 receptor and 812 ligand samples: that many are
// searched at every distance, on the 24 x 48 ligand grid of their 7.5 degree
// step, and the search keeps trunc(158 x 812 / 812) squared = 24964 rounded
// up to 25000 orientations (a 30000 cap would mean the dual sets had been
// counted). The run stops at its first transform, once the sizes are out.
TEST_F(docker, DefaultSampleSetsAreSearchedAsAsked) {
  search_params d;
  ASSERT_EQ(vok_search_defaults(&d, SEARCH_DOCKING), 0);
  ASSERT_EQ(d.receptor_samples, 812);
  ASSERT_EQ(d.ligand_samples, 812);
  ASSERT_EQ(d.ligand_bandlimit, 24);
  p.receptor_samples = d.receptor_samples, p.ligand_samples = d.ligand_samples;
  p.receptor_bandlimit = d.receptor_bandlimit, p.ligand_bandlimit = d.ligand_bandlimit;
  p.fft_type = 3;
  vok_progress_callback(abort_on_search);
  run();
  EXPECT_TRUE(says("Total 6D space: Iterate[3,812,1] x FFT[64,24,48] = 179601408.\n")) << said;
  EXPECT_TRUE(says("Working buffer for 25000 orientations")) << said;
  EXPECT_EQ(res.n_solutions, 0);
}

// 5D on a machine too small for it searches in 3D and says why.
TEST_F(docker, FiveDFallsBackToThreeDWhenMemoryIsShort) {
  p.fft_type = 5;
  vok_set_mb_memory(1);
  run();
  for (const char *l : {"Estimating 5D FFT will require about ", "*Warning* The 5D FFT needs about ",
                        "*Warning* Insufficient system memory for 5D FFT. Using 3D instead.\n",
                        "Total 6D space: Iterate[3,12,1]"})
    EXPECT_TRUE(says(l)) << l << "\n" << said;
  EXPECT_FALSE(says("Starting 5D FFT")) << said;
  EXPECT_GT(res.n_solutions, 0);
}

// With the memory it needs, mode 5 runs the 5D engine. Its grid and the 3D
// engine's share the ligand axes and the receptor orientation (0, 0) (the
// pole sample, and grid cell p = q = 0), so every orientation both runs keep
// is decoded to the same angles and must score the same. The FFT sizes
// cover order 4 (|m| <= 3 on every gamma and twist axis), so neither engine
// drops a term; no refinement, so the energies are the engines' own.
TEST_F(docker, FiveDEngineAgreesWithThreeDWhereTheGridsMeet) {
  p.main_search = 4;
  p.receptor_bandlimit = p.ligand_bandlimit = p.alpha_bandlimit = 4;
  p.refine = 0;
  p.max_solutions = 100000;
  typedef std::tuple<float, float, float, float, float> key;  // R12, ligand beta, gamma, receptor beta, gamma
  std::map<key, std::pair<int, float>> by_mode[2];
  for (int m = 0; m < 2; m++) {
    p.fft_type = m ? 5 : 3;
    run();
    ASSERT_GT(res.n_solutions, 0) << said;
    EXPECT_EQ(says("Starting 5D FFT: N=4.\n"), m == 1) << said;
    if (m) {
      EXPECT_TRUE(says("Total 6D space: Iterate[3] x FFT[4,8,8,4,8] = ")) << said;
    }
    EXPECT_FALSE(says("Using 3D instead")) << said;
    for (int i = 0; i < res.n_solutions; i++) {
      const docking_solution &s = res.solutions[i];
      key k{s.r12, s.ligand_beta, s.ligand_gamma, s.receptor_beta, s.receptor_gamma};
      by_mode[m][k] = {s.alpha_index, s.e_total};
    }
    delete_docking_solutions(&res);
  }
  int shared = 0, pole = 0;
  for (const auto &e : by_mode[0]) {
    pole += std::get<3>(e.first) == 0.0f && std::get<4>(e.first) == 0.0f;
    auto f = by_mode[1].find(e.first);
    if (f == by_mode[1].end()) continue;
    shared++;
    EXPECT_EQ(f->second.first, e.second.first) << "twist of the minimum, cell " << shared;
    EXPECT_NEAR(f->second.second, e.second.second, 1e-4f * std::max(1.0f, std::fabs(e.second.second)))
        << "cell " << shared;
  }
  ASSERT_GT(pole, 0) << "the pole sample is docked in 3D";
  EXPECT_GE(shared, pole) << "the 5D run keeps every pole cell of the 3D run (nothing is culled here)";
}

// A 5D scan at a low order picks the nearest samples of its grid cells; the
// best of them are refined in one dimension at the final order, so the
// solutions lie on the sample sets and the twist circle, not on the grid.
TEST_F(docker, FiveDScanThenRefinement) {
  p.fft_type = 5;
  p.main_scan = 2;
  p.receptor_bandlimit = p.ligand_bandlimit = p.alpha_bandlimit = 4;
  run();
  ASSERT_GT(res.n_solutions, 0) << said;
  EXPECT_TRUE(says("Starting 5D FFT: N=2.\n")) << said;
  EXPECT_FALSE(says("Using 3D instead")) << said;
  EXPECT_EQ(occurrences(said, "Best start orientation") + occurrences(said, "Starting guess not found"), 2u);
  for (int i = 0; i < res.n_solutions; i++) {
    double k = res.solutions[i].ligand_alpha / (2 * kPi / 64);
    EXPECT_NEAR(k, std::round(k), 1e-4) << "a twist sample of the refinement, " << i;
  }
}

// Every engine with and without a coarse scan, the ligand-axis search modes
// and post-processing: each run keeps solutions; in the ligand-axis modes
// the ligand shares the receptor's beta; bumps are counted from level 1.
TEST_F(docker, EnginesScansModesAndLevels) {
  struct {
    const char *name;
    int fft, scan, mode, refine;
  } cases[] = {
      {"1D scan", 1, 4, 0, 0},         {"3D scan", 3, 4, 0, 0},      {"3D search", 3, 0, 0, 0},
      {"translation", 1, 0, 1, 0},     {"orbit", 1, 0, 2, 0},        {"bumps", 1, 0, 0, 1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    p.fft_type = c.fft, p.main_scan = c.scan, p.search_mode = c.mode, p.refine = c.refine;
    run();
    ASSERT_GT(res.n_solutions, 0) << said;
    EXPECT_EQ(occurrences(said, "Best start orientation") + occurrences(said, "Starting guess not found"),
              c.scan > 0 ? 2u : 1u);
    for (int i = 0; i < res.n_solutions; i++) {
      const docking_solution &s = res.solutions[i];
      if (c.mode) {
        EXPECT_EQ(s.ligand_beta, s.receptor_beta) << i;
      }
      EXPECT_EQ(s.bumps >= 0, c.refine > 0) << i;
    }
  }
}

// With the three-fold filter on, every kept solution passes it.
TEST_F(docker, ThreefoldFilterDropsFailures) {
  p.threefold_hack = 1;
  run();
  EXPECT_TRUE(says("\nThreefold symmetry checks: pass = ")) << said;
  for (int i = 0; i < res.n_solutions; i++) {
    const docking_solution &s = res.solutions[i];
    EXPECT_EQ(vok_check_threefold(s.r12, s.receptor_beta, s.receptor_gamma, s.ligand_alpha, s.ligand_beta,
                                  s.ligand_gamma),
              1)
        << i;
  }
}

// ---------------------------------------------------------------------------
// Faults

// Q = 0 would make the matching combination -Q/Q a NaN; the factor is -1.
TEST_F(docker, MatchingWithQZeroStaysFinite) {
  p.problem_type = 1;
  anlm_cross_q(0.0);
  run();
  ASSERT_GT(res.n_solutions, 0);
  for (int i = 0; i < res.n_solutions; i++) EXPECT_TRUE(std::isfinite(res.solutions[i].e_total)) << i;
}

// A skin expansion of zero length cannot be normalised: the pair is skipped.
TEST_F(docker, ZeroSkinSkipsThePair) {
  p.problem_type = 1;
  {
    message_capture quiet;
    ASSERT_EQ(vok_coeffs(&p, rec, lig), 0);
  }
  // The gate keeps vectors of the search's order, so the emptied skin stays.
  double *sigma = lig->models[1].coeffs.shape[COEFF_EXTERIOR];
  std::fill(sigma, sigma + anlm_size(p.main_search), 0.0);
  run();
  EXPECT_TRUE(says("is empty (zero length): pair skipped.\n")) << said;
  EXPECT_EQ(res.n_solutions, 0);
}

// Runs that end with no solutions, each with its reason.
TEST_F(docker, RefusedRunsEndWithNoSolutions) {
  struct {
    const char *name;
    void (*set)(search_params &, molecule_slot *, molecule_slot *);
    const char *line;
  } cases[] = {
      {"pair potentials", [](search_params &q, molecule_slot *, molecule_slot *) { q.electrostatics = 4; },
       "*Error* Correlation type 4 (pair potentials) has no expansion coefficients"},
      {"no sample set", [](search_params &q, molecule_slot *, molecule_slot *) { q.receptor_samples = 13; },
       "*Error* No rotational samples for 13 receptor and 12 ligand samples"},
      {"order past 33",
       [](search_params &q, molecule_slot *, molecule_slot *) { q.main_search = 34; },
       "*Error* Docking orders must lie within 1..33"},
      {"coefficients failed",
       [](search_params &, molecule_slot *r, molecule_slot *) { r->mesh.mesh_grid = 0.0; },
       "*Error* Expansion coefficients could not be made: nothing docked.\n"},
      {"multi-docking of unequal counts",
       [](search_params &q, molecule_slot *r, molecule_slot *l) {
         q.problem_type = 3;
         set_models(r, 2);
         set_models(l, 3);
       },
       "*Warning* Multi-docking pairs equal numbers of start orientations, not 2 with 3: nothing docked.\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.set(p, rec, lig);
    progress_calls().clear();
    vok_progress_callback(record_progress);
    run();
    vok_progress_callback(nullptr);
    EXPECT_TRUE(says(c.line)) << said;
    ASSERT_FALSE(progress_calls().empty());
    EXPECT_EQ(progress_calls().back(), std::make_pair(0, 100.0f)) << "progress end reported";
    EXPECT_EQ(res.n_solutions, 0);
    EXPECT_EQ(dock.ar_samples, nullptr) << "the run state is released";
  }
}

// samples x samples x distances passes 2^31 here; formed in 32 bits it
// would wrap and the buffer would drop to its floor. An abort in the first
// stage then ends the run with no solutions.
TEST_F(docker, HugeItemCountIsCappedNotWrapped) {
  p.receptor_samples = p.ligand_samples = 1692;
  p.r12_range = 63;
  p.r12_step = 0.05;
  p.separation = 32.0;
  vok_progress_callback(abort_on_search);
  run();
  EXPECT_TRUE(says("Working buffer for 30000 orientations")) << said.substr(0, 3000);
  EXPECT_EQ(res.n_solutions, 0);
}

// ---------------------------------------------------------------------------
// Worker tasks and System V objects

// With the program's locks and shared blocks: serial and forked runs at 0
// and 2 tasks keep the same solutions, where nothing is culled.
TEST_F(docker, ForkedEqualsSerial) {
  vok_alloc_locks();
  vok_alloc_shared_mem();
  p.max_solutions = 100000;
  std::vector<std::vector<soln>> got;
  for (int ntask : {0, 2}) {
    vok_setup_tasks(ntask, 0);
    run();
    // The serial engine reports its rate in orientations, the forked one not.
    EXPECT_EQ(says("orientations/s."), ntask == 0) << said;
    std::vector<soln> s = solutions();
    std::sort(s.begin(), s.end());
    got.push_back(s);
  }
  vok_setup_tasks(0, 0);
  vok_free_shared_mem();
  vok_free_locks();
  ASSERT_EQ(got[0].size(), got[1].size());
  ASSERT_GT(got[0].size(), 1u);
  for (size_t i = 0; i < got[0].size(); i++) {
    EXPECT_EQ(got[0][i].id, got[1][i].id) << i;
    EXPECT_EQ(got[0][i].alpha, got[1][i].alpha) << i;
    EXPECT_FLOAT_EQ(got[0][i].e, got[1][i].e) << i;
  }
}

// The segments a process made that are still there.
int segments_of(pid_t pid) {
  std::ifstream f("/proc/sysvipc/shm");
  std::string line;
  std::getline(f, line);
  int n = 0;
  while (std::getline(f, line)) {
    std::istringstream w(line);
    long key, id, perms, size, cpid;
    if (w >> key >> id >> perms >> size >> cpid && cpid == pid) n++;
  }
  return n;
}

// A child sets up as the program does (2 tasks, locks, shared blocks, their
// removal at exit), docks and exits; it hands its semaphore set's id back
// through a pipe. Nothing of it may stay. The normal run must also have
// returned its solutions with every stage complete: blocks made again after
// an earlier test freed its own are the ones the tasks write to.
TEST_F(docker, NoSystemVObjectsLeftBehind) {
  enum { NORMAL, ERROR, ABORT };
  for (int kind : {NORMAL, ERROR, ABORT}) {
    SCOPED_TRACE(kind);
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fd[0]);
      vok_setup_tasks(2, 0);
      vok_alloc_locks();
      // Segments of the blocks' sizes hold the places an earlier test's
      // freed blocks had, so the blocks are made again elsewhere and those
      // places are unmapped when the run starts.
      void *held[] = {vok_sm_get(12), vok_sm_get(sizeof(scan_block)), vok_sm_get(sizeof(search_block))};
      vok_alloc_shared_mem();
      for (void *h : held) vok_sm_free(h);
      atexit(vok_sm_exit);
      atexit(vok_free_locks);
      int sem = vok_lock_id();
      if (write(fd[1], &sem, sizeof sem) != (ssize_t)sizeof sem) _exit(3);
      close(fd[1]);
      if (kind == ERROR) p.electrostatics = 4;
      if (kind == ABORT) vok_progress_callback(abort_on_search);
      std::string text;
      {
        message_capture quiet;
        vok_docker(&p, &res, rec, lig);
        text = quiet.text();
      }
      if (kind == ABORT) exit(res.n_solutions == 0 ? 0 : 2);
      if (kind == NORMAL && (res.n_solutions < 2 || text.find("Stage stopped") != std::string::npos)) exit(4);
      exit(0);
    }
    close(fd[1]);
    int sem = -1;
    ASSERT_EQ(read(fd[0], &sem, sizeof sem), (ssize_t)sizeof sem);
    close(fd[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << (WIFEXITED(status) && WEXITSTATUS(status) == 4 ? ": the run lost a stage" : "");
    EXPECT_EQ(segments_of(child), 0);
    EXPECT_EQ(semctl(sem, 0, GETVAL), -1) << "semaphore set removed";
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Re-docking

// The bound inhibitor of 1PPE, turned about its centre (by its user
// transform and by its record 0) and started 6 A further out than its true
// separation, docked back onto its bound trypsin with the complex as
// reference: the search over separations finds the true one, and a pose
// within 5 A of the complex at it ranks in the top 10, at a small setting
// (order 16, 162 receptor samples, separations 1.5 A apart over 7.5 A either
// side of the start), in a few seconds.
TEST(redocking, BoundInhibitorFindsItsSite) {
  const std::string dir = VOK_SOURCE_DIR "/examples/1PPE/";
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  vok_surface_install_hooks();
  ASSERT_TRUE(vok_molecule_slots());
  static scratch_dir cache("vok_redock_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  vok_cache_reset();
  molecule_slot *rec = &molecule[0], *lig = &molecule[1], *cpx = &molecule[2];
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(rec, 0, 1, (dir + "1PPE_r_b-matched.pdb").c_str()), 1);
    ASSERT_EQ(open_molecule(lig, 1, 2, (dir + "1PPE_l_b-matched.pdb").c_str()), 1);
    ASSERT_EQ(open_molecule(cpx, 2, 3, (dir + "1PPE_target.pdb").c_str()), 1);
    // As committing the scene does: the receptor-to-ligand direction onto
    // +z, both centres at their origins.
    vok_model_setup_two(rec, lig, 0);
    for (molecule_slot *s : {rec, lig}) s->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
    mol_select(lig->store);
    mol_transform(tf_tftf(mol_get_transform(), tf_euler(0.7, 1.1, -2.3)));
    // A turn of the whole ligand through its record 0 as well: its docking
    // frame and the reference points both carry it, and the solutions'
    // RMS must not count it again.
    vok_transform_model(lig, 0, tf_euler(-0.4, 0.9, 1.3));
    vok_complex_receptor(cpx, rec);
    ASSERT_GE(vok_complex_ligand(cpx, lig, 0.0), 0.0);
  }
  double R = lig->origin.z - rec->origin.z;
  search_params p;
  ASSERT_EQ(vok_search_defaults(&p, SEARCH_DOCKING), 0);
  p.problem_type = 2;
  p.main_scan = 0;
  p.main_search = 16;
  p.fft_type = 3;
  p.receptor_samples = 162;
  p.r12_range = 16;
  p.r12_step = 1.5;
  p.r12_substeps = 0;
  p.separation = R + 6.0;
  p.max_solutions = 200;
  docking_results res{};
  auto t0 = std::chrono::steady_clock::now();
  std::string said;
  {
    message_capture cap;
    vok_docker(&p, &res, rec, lig);
    said = cap.text();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_GT(res.n_solutions, 10) << said;
  EXPECT_NE(said.find("Setting distance range = 16.50 to 31.50, with steps of 1.50\n"), std::string::npos)
      << said.substr(0, 2000);
  float best = 1e30f, r12 = 0.0f;
  int rank = 0;
  for (int i = 0; i < 10; i++)
    if (res.solutions[i].reference_rms >= 0.0f && res.solutions[i].reference_rms < best)
      best = res.solutions[i].reference_rms, rank = i + 1, r12 = res.solutions[i].r12;
  std::printf("Re-docking 1PPE from %.2f A: R12 %.2f, best top-10 RMS %.2f A at rank %d and R12 %.2f, %.1f s\n",
              p.separation, R, best, rank, r12, seconds);
  EXPECT_LT(best, 5.0f);
  EXPECT_LE(std::fabs(r12 - R), 0.75 + 1e-3) << "the grid separation nearest the true one";
  delete_docking_solutions(&res);
  vok_complex_close();
  for (molecule_slot *s : {rec, lig, cpx}) close_molecule(s);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Energies by their terms

// A docked solution's energies, term by term, from the models' coefficient
// vectors: each term is one vector of the receptor, turned by (0, receptor
// beta, receptor gamma) and moved by -R12 along z, dotted with one vector of
// the ligand turned by (alpha, ligand beta, ligand gamma). With the factors
// G 700, Q 11, T 1, E 0.2, P and F (set here) and the scales they give:
//   Eshape = -0.7 [sigma_r.(tau_l - P sigma_l) + tau_r.(sigma_l - Q tau_l)]
//   Eforce, charges: 6.0302926809374995 T [phi_r.rho_l + rho_r.phi_l]
//     (exponential-Laguerre basis, potentials phi, charge densities rho);
//   old probes: E sum_k [e_r,k.tau_l + tau_r.e_l,k], k = 1..3, E = 0.2;
//   new probes: F/2 sum_k [e_r,k.d_l,k + d_r,k.e_l,k], k = 1..3 (F set
//     here), e the probe energies and d the probe densities;
// and Etotal = Eshape + Eforce.
struct energy_terms {
  int N;
  const model_coeffs &r, &l;
  const docking_solution &s;
  // One receptor vector against one ligand vector (basis 1 GTO, 0 ETO).
  double term(int basis, const double *a, const double *b) const {
    size_t n = anlm_size(N);
    std::vector<double> ar(n), am(n), bl(n);
    EXPECT_EQ(anlm_rotate(N, a, ar.data(), 0.0, s.receptor_beta, s.receptor_gamma), 0);
    translation_handle h;
    tm_init(&h);
    EXPECT_EQ(tm_get(N, basis, &h, -(double)s.r12), 1);
    tm_mult(N, basis, &h, ar.data(), am.data());
    tm_free(&h);
    EXPECT_EQ(anlm_rotate(N, b, bl.data(), s.ligand_alpha, s.ligand_beta, s.ligand_gamma), 0);
    double sum = 0.0;
    for (size_t i = 0; i < n; i++) sum += am[i] * bl[i];
    return sum;
  }
  double shape(double P) const {
    const double *sr = r.shape[COEFF_EXTERIOR], *tr = r.shape[COEFF_INTERIOR];
    const double *sl = l.shape[COEFF_EXTERIOR], *tl = l.shape[COEFF_INTERIOR];
    return -0.7 * (term(1, sr, tl) - P * term(1, sr, sl) + term(1, tr, sl) - 11.0 * term(1, tr, tl));
  }
  double force(int type, double F) const {
    double e = 0.0;
    if (type == 1)
      return 6.0302926809374995 * (term(0, r.elec[COEFF_POTENTIAL], l.elec[COEFF_CHARGE]) +
                                   term(0, r.elec[COEFF_CHARGE], l.elec[COEFF_POTENTIAL]));
    for (int k = 0; k < 3 && type == 2; k++)
      e += 0.2 * (term(1, r.probe[COEFF_PROBE_ENERGY + k], l.shape[COEFF_INTERIOR]) +
                  term(1, r.shape[COEFF_INTERIOR], l.probe[COEFF_PROBE_ENERGY + k]));
    for (int k = 0; k < 3 && type == 3; k++)
      e += F / 2 * (term(1, r.probe[COEFF_PROBE_ENERGY + k], l.probe[COEFF_PROBE_DENSITY + k]) +
                    term(1, r.probe[COEFF_PROBE_DENSITY + k], l.probe[COEFF_PROBE_ENERGY + k]));
    return e;
  }
};

// GRID points of three probes around each molecule (a few Angstrom out, on
// both sides) and their codes: O:: (996), DRY (990) and N3+ (993), which the
// partner's acceptors, apolar carbons and donors answer.
const std::vector<int> kProbeCodes = {996, 990, 993};
// Each point stands for the many of a real map (a few hundred kJ/mol), so
// that the probe terms weigh as much as the shape's.
const std::vector<fixture_energy> kReceptorPoints = {
    {{3.5, 0.5, 0.0}, 0, -250}, {{-3.0, 1.0, 1.5}, 0, 100}, {{0.5, 4.0, -1.0}, 1, -150},
    {{1.0, -3.5, 2.5}, 1, -75}, {{2.5, 2.0, 3.0}, 2, -300}, {{-2.0, -2.0, -3.0}, 2, 50},
};
const std::vector<fixture_energy> kLigandPoints = {
    {{2.5, 1.0, 0.5}, 0, -100}, {{-1.5, 3.0, -2.0}, 1, -200}, {{0.5, -2.5, 2.5}, 2, -125},
    {{-3.0, -1.0, -1.5}, 2, 75},
};

// The lysine tip with its amine further out and a second charge: charges
// within 1 A of the expansion centre add nothing to the charge density.
const std::vector<fixture_atom> kChargedLigand = {
    {"LYS", "7", "CE", {0.0, 0.0, -0.8}, 0.0f, ' ', 1},
    {"LYS", "7", "NZ", {0.6, 0.4, 1.3}, 1.0f, ' ', 1},
    {"LYS", "7", "CD", {-0.9, 1.0, -1.4}, -0.25f, ' ', 1},
};

// Docking with each correlation type through the 1D and the 3D engine: the
// energies of the best solutions are the terms above. P is set off zero so
// that its term counts, and F to 6 so that the new probe terms weigh (the
// densities are of a few atoms). The 1D engine sums each set's twist series
// apart and hands over the shape and force terms as they are. The 3D engine
// correlates the total in one transform and hands it over as its shape
// energy with a force term of 0; it correlates the electrostatic pair
// besides the first shape set, but no probe sets, so the probe terms do not
// enter its total, and it warns that they do not. The FFT sizes cover order 6, so the 3D engine scores its
// grid exactly; no refinement, so the energies are the engines' own.
TEST_F(docker, EnergiesAreTheCorrelationTerms) {
  const struct {
    const char *name;
    int type, fft;
  } cases[] = {
      {"shape, 1D", 0, 1},   {"charges, 1D", 1, 1},    {"old probes, 1D", 2, 1}, {"new probes, 1D", 3, 1},
      {"charges, 3D", 1, 3}, {"old probes, 3D", 2, 3}, {"new probes, 3D", 3, 3},
  };
  const double P = 0.25, F = 6.0;
  const std::vector<fixture_energy> none;
  const std::vector<int> no_codes;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    bool probes = c.type >= 2;
    make_molecule(rec, 1, kReceptor, probes ? kReceptorPoints : none, probes ? kProbeCodes : no_codes);
    make_molecule(lig, 2, kChargedLigand, probes ? kLigandPoints : none, probes ? kProbeCodes : no_codes);
    for (molecule_slot *s : {rec, lig}) s->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
    {
      message_capture quiet;
      anlm_cross_p(P);
      anlm_cross_f(F);
    }
    p.electrostatics = c.type;
    p.fft_type = c.fft;
    p.refine = 0;
    p.max_solutions = 100;
    run();
    ASSERT_EQ(res.n_solutions, 100) << said;
    EXPECT_EQ(said.find("FFT search scores shape only") != std::string::npos, c.fft == 3 && c.type >= 2)
        << "a search that leaves the probe energies out says so";
    double biggest_force = 0.0;
    for (int i = 0; i < res.n_solutions; i++) {
      const docking_solution &s = res.solutions[i];
      SCOPED_TRACE(i);
      const model_coeffs &rc = rec->models[s.receptor_model].coeffs, &lc = lig->models[s.ligand_model].coeffs;
      energy_terms t{p.main_search, rc, lc, s};
      double shape = t.shape(P), force = t.force(c.type, F);
      double total = shape + (c.fft == 1 || c.type == 1 ? force : 0.0);
      double tol = 2e-5 * std::max(1.0, std::fabs(shape) + std::fabs(force));
      EXPECT_NEAR(s.e_total, total, tol);
      EXPECT_NEAR(s.e_shape, c.fft == 1 ? shape : total, tol);
      EXPECT_NEAR(s.e_force, c.fft == 1 ? force : 0.0, tol);
      biggest_force = std::max(biggest_force, std::fabs(force));
    }
    EXPECT_EQ(biggest_force > 1.0, c.type > 0) << "the force term weighs, or is absent, as the type says";
  }
}

}  // namespace
