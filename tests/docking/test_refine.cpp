// The soft molecular-mechanics refinement: energies and bump counts of a small
// receptor and ligand against the values of tools/make_refine_oracle.py, what
// each level writes, the abort, codes past the tables' minimum sizes, and the
// forked path against the serial one at several task counts, with no IPC
// object left behind.
#include "../molecule/slot_fixture.h"
#include "../runtime/lock_fixture.h"
#include "../runtime/vok_capture.h"
#include "vok_chem.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_progress.h"
#include "vok_refine.h"
#include "vok_refine_mm.h"
#include "vok_solutions.h"
#include "vok_task.h"
#include "vok_test_ipc.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One atom as the fixture file lists it. The side field is 1 or 2 and picks the slot through
// sides[a.side - 1]. The class and alternate-location fields are single characters, each taken
// from a one-word column.
struct fx_atom {
  int side;
  std::string chain, number, residue, name;
  point3 p;
  float charge, radius;
  int opls, donor, acceptor;
  char cls, altloc;
  int access;
};

// One orientation row: five angles, the separation and the shape energy that go in, and the force
// energy and bump count that the oracle expects back.
struct fx_orient {
  float angles[5], r12, e_shape;
  double energy;
  int bumps;
};

struct fixture_file {
  std::vector<fx_atom> atoms;
  std::vector<fx_orient> orients;
};

// Reads the fixture line by line and dispatches on the first word. Lines that start with anything
// other than "atom" or "orient" are skipped. The columns must appear in exactly the order of the
// stream extractions below, or every later field shifts.
fixture_file read_fixture(void) {
  fixture_file f;
  std::istringstream in(slurp(VOK_TEST_DATA "/refine_fixture.txt"));
  std::string line, word;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    w >> word;
    if (word == "atom") {
      fx_atom a;
      std::string cls, alt;
      w >> a.side >> a.chain >> a.number >> a.residue >> a.name >> a.p.x >> a.p.y >> a.p.z >> a.charge >>
          a.radius >> a.opls >> a.donor >> a.acceptor >> cls >> alt >> a.access;
      a.cls = cls[0];
      // The file writes "_" for a blank alternate location, because a space cannot survive
      // word-by-word extraction.
      a.altloc = alt == "_" ? ' ' : alt[0];
      f.atoms.push_back(a);
    } else if (word == "orient") {
      fx_orient o;
      for (float &x : o.angles) w >> x;
      w >> o.r12 >> o.e_shape >> o.energy >> o.bumps;
      f.orients.push_back(o);
    }
  }
  return f;
}

// Binds the atoms of one side to a slot as opening a file would: one model,
// centre at the origin, every transform the identity, so the docking frame
// is the store's own.
void bind_side(molecule_slot *slot, int store, const std::vector<fx_atom> &atoms) {
  close_molecule(slot);
  mol_fixture f(store, store == 1 ? "1rec" : "1lig", 64);
  f.model(1, "1");
  std::string chain, residue;
  for (const fx_atom &a : atoms) {
    // A new residue record opens when the chain changes or when the number and residue name joined
    // together change, so the atoms of one residue must be consecutive in the input.
    if (a.chain != chain) f.chain(a.chain[0]);
    if (a.chain != chain || a.number + a.residue != residue) f.residue(a.residue.c_str(), a.number.c_str());
    chain = a.chain, residue = a.number + a.residue;
    int i = f.atom(a.name.c_str(), a.p, a.cls);
    // The force-field fields are written straight into the atom table at the index f.atom
    // returned, over whatever values the fixture set for the new atom.
    atom_table *t = f.s->atoms;
    t->charge[i] = a.charge;
    t->radius[i] = a.radius;
    t->opls[i] = (short)a.opls;
    t->donor[i] = (unsigned char)a.donor;
    t->acceptor[i] = (unsigned char)a.acceptor;
    t->altloc[i] = a.altloc;
    t->access[i] = (unsigned char)a.access;
  }
  f.finish();
  bind_one_model(slot, store, f.s->id_code);
}

// The caller's arrays, filled with sentinels that show what a call wrote.
struct orientations {
  // e_total and e_force start at SENTINEL and bumps at -1, so a test can tell which entries a call
  // wrote. e_shape, r12 and angles are inputs copied from the orientations.
  std::vector<float> e_total, e_shape, e_force, r12;
  std::vector<std::array<float, 5>> angles;
  std::vector<int16_t> bumps;
  const float SENTINEL = 777.0f;
  explicit orientations(const std::vector<fx_orient> &o) {
    for (const fx_orient &x : o) {
      e_total.push_back(SENTINEL);
      e_force.push_back(SENTINEL);
      e_shape.push_back(x.e_shape);
      r12.push_back(x.r12);
      angles.push_back({x.angles[0], x.angles[1], x.angles[2], x.angles[3], x.angles[4]});
      bumps.push_back(-1);
    }
  }
  int size() const { return (int)r12.size(); }
  // Refines slot 0 against slot 1, model 1 of each, over every orientation. It returns how many
  // orientations were handled, which the tests compare with size() or, after an abort, with 3.
  // When the caller passes no elapsed pointer, the time goes to a local.
  int refine(int level, double *elapsed = nullptr) {
    double t;
    return vok_refine(&molecule[0], &molecule[1], 1, 1, level, size(), e_total.data(), e_shape.data(),
                      e_force.data(), r12.data(), (float(*)[5])angles.data(), bumps.data(), elapsed ? elapsed : &t,
                      11.0, 1.0);
  }
};

// Orientations around the fixture's contact: random angles, R12 1..10 A.
std::vector<fx_orient> random_orientations(int n, unsigned seed) {
  // Turn angles are drawn from [0, 2pi), tilt angles from [0, pi) and separations from [1, 10).
  // Each shape energy is set to -k, so orientation 3 gets -3; expected energy and bumps stay zero
  // because only serial and forked results are compared.
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> turn(0.0f, 6.2831853f), tilt(0.0f, 3.1415926f), r(1.0f, 10.0f);
  std::vector<fx_orient> out;
  for (int k = 0; k < n; k++)
    out.push_back(fx_orient{{turn(g), tilt(g), turn(g), tilt(g), turn(g)}, r(g), -(float)k, 0.0, 0});
  return out;
}

// The whole suite shares one receptor, one ligand and one set of chemistry tables, loaded once.
// Each test starts serial because SetUp sets zero tasks.
struct Refine : ::testing::Test {
  static fixture_file fx;
  static void SetUpTestSuite() {
    ASSERT_TRUE(vok_molecule_slots());
    fx = read_fixture();
    // Exactly seven orientations are required; the level-one test looks for "top 7" in the output.
    ASSERT_EQ(fx.orients.size(), 7u);
    std::vector<fx_atom> sides[2];
    // Side 1 goes to slot 0 as store 1 (receptor); side 2 goes to slot 1 as store 2 (ligand).
    for (const fx_atom &a : fx.atoms) sides[a.side - 1].push_back(a);
    bind_side(&molecule[0], 1, sides[0]);
    bind_side(&molecule[1], 2, sides[1]);
    ASSERT_GT(vok_open_opls_data(VOK_TEST_DATA "/refine_opls.dat"), 0);
    ASSERT_GT(vok_open_hbond_data(VOK_TEST_DATA "/refine_hbond.dat"), 0);
  }
  static void TearDownTestSuite() {
    close_molecule(&molecule[0]);
    close_molecule(&molecule[1]);
    vok_close_chem_tables();
  }
  void SetUp() override { vok_setup_tasks(0, 0); }
};
fixture_file Refine::fx;

TEST_F(Refine, EnergiesAndBumpsMatchTheOracle) {
  message_capture quiet;
  orientations o(fx.orients);
  ASSERT_EQ(o.refine(REFINE_ENERGY), o.size());
  for (int s = 0; s < o.size(); s++) {
    SCOPED_TRACE("orientation " + std::to_string(s));
    const fx_orient &want = fx.orients[s];
    // The tolerance is relative plus absolute: an expected energy of -12.5 allows 2e-6 * 12.5 +
    // 1e-5 = 3.5e-5.
    EXPECT_NEAR(o.e_force[s], want.energy, 2e-6 * std::fabs(want.energy) + 1e-5);
    // The total must equal the float sum exactly. Separation and angles must come back untouched
    // at this level.
    EXPECT_EQ(o.e_total[s], o.e_force[s] + want.e_shape);
    EXPECT_EQ(o.bumps[s], want.bumps);
    EXPECT_EQ(o.r12[s], want.r12);
    for (int k = 0; k < 5; k++) EXPECT_EQ(o.angles[s][k], want.angles[k]);
  }
}

TEST_F(Refine, EachLevelWritesItsShare) {
  message_capture quiet;
  // At these levels the energies stay at the sentinel, yet the call still reports every
  // orientation as handled. Only the bumps level fills bumps.
  struct row {
    int level;
  } rows[] = {{REFINE_NONE}, {REFINE_BUMPS}, {-1}};
  for (const row &r : rows) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    orientations o(fx.orients);
    double elapsed = -1.0;
    ASSERT_EQ(o.refine(r.level, &elapsed), o.size());
    for (int s = 0; s < o.size(); s++) {
      EXPECT_EQ(o.e_total[s], o.SENTINEL);
      EXPECT_EQ(o.e_force[s], o.SENTINEL);
      EXPECT_EQ(o.bumps[s], r.level == REFINE_BUMPS ? fx.orients[s].bumps : -1);
    }
    // Elapsed time is checked only at levels of zero or below, where the call reports exactly
    // zero.
    if (r.level <= 0) {
      EXPECT_EQ(elapsed, 0.0);
    }
  }
}

TEST_F(Refine, LevelOneReportsBumpsWithoutEnergies) {
  message_capture cap;
  orientations o(fx.orients);
  o.refine(REFINE_BUMPS);
  int bumped = 0;
  // At least one orientation must bump, so the "Detected N" line is checked with a non-zero N.
  for (const fx_orient &x : fx.orients) bumped += x.bumps > 0;
  ASSERT_GT(bumped, 0);
  EXPECT_NE(cap.text().find("Checking top 7 orientations for main-chain bumps ...\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Detected " + std::to_string(bumped) + " orientations with main-chain bumps.\n"),
            std::string::npos)
      << cap.text();
  EXPECT_NE(cap.text().find("Molecular mechanics used 0 energy evaluations"), std::string::npos);
}

// Level 3 never ends above where it started, keeps the move within its
// bounds, and the orientation it writes back scores, at level 2, the energy it
// reported.
TEST_F(Refine, MinimisationWritesBackWhatItScored) {
  // start holds level-2 energies at the fixture orientations. moved is minimised, and again
  // rescores moved's separations and angles at level 2.
  message_capture quiet;
  orientations start(fx.orients), moved(fx.orients);
  start.refine(REFINE_ENERGY);
  ASSERT_EQ(moved.refine(REFINE_MINIMISE), moved.size());
  orientations again(fx.orients);
  for (int s = 0; s < moved.size(); s++) {
    again.r12[s] = moved.r12[s];
    again.angles[s] = moved.angles[s];
  }
  again.refine(REFINE_ENERGY);
  int lowered = 0;
  for (int s = 0; s < moved.size(); s++) {
    SCOPED_TRACE("orientation " + std::to_string(s));
    // A relative slack of 1e-4 covers float rounding: a start of -20 lets the minimised energy
    // reach at most -19.998.
    EXPECT_LE(moved.e_force[s], start.e_force[s] + 1e-4f * std::fabs(start.e_force[s]));
    // Counts only drops larger than 1e-3. The check below needs at least one such drop, so a
    // minimiser that never moves fails.
    lowered += moved.e_force[s] < start.e_force[s] - 1e-3f;
    EXPECT_EQ(moved.e_total[s], moved.e_force[s] + moved.e_shape[s]);
    EXPECT_NEAR(again.e_force[s], moved.e_force[s], 1e-3 * std::fabs(moved.e_force[s]) + 1e-3);
    EXPECT_EQ(again.bumps[s], moved.bumps[s]);
    // The ligand's centre moves at most by the translation bound plus the
    // turn of at most ~11 degrees about the ligand's own origin.
    EXPECT_LT(std::fabs(moved.r12[s] - start.r12[s]), 0.75 * std::sqrt(3.0) + 0.1);
  }
  EXPECT_GT(lowered, 0);
}

TEST_F(Refine, AnAbortAfterTheThirdOrientationReturnsThree) {
  message_capture cap;
  // Static, so the lambda can count without a capture; a capturing lambda would not convert to the
  // plain callback pointer.
  static int calls;
  calls = 0;
  // The hook answers 1 on the third stage-2 call, and the third orientation is still written, so 3
  // come back.
  vok_progress_callback([](int stage, float) { return stage == 2 && ++calls == 3 ? 1 : 0; });
  orientations o(fx.orients);
  int n = o.refine(REFINE_ENERGY);
  // The hook is removed before any check can fail, so later tests are not aborted.
  vok_progress_callback(nullptr);
  EXPECT_EQ(n, 3);
  int bumped = 0;
  for (int s = 0; s < o.size(); s++) {
    if (s < 3) {
      bumped += fx.orients[s].bumps > 0;
      EXPECT_EQ(o.bumps[s], fx.orients[s].bumps);
      EXPECT_NE(o.e_force[s], o.SENTINEL);
    } else {
      EXPECT_EQ(o.bumps[s], -1);
      EXPECT_EQ(o.e_force[s], o.SENTINEL);
    }
  }
  EXPECT_NE(cap.text().find("Detected " + std::to_string(bumped) + " orientations with main-chain bumps.\n"),
            std::string::npos);
  EXPECT_NE(cap.text().find("Molecular mechanics used 3 energy evaluations"), std::string::npos);
}

// Fault: the tables were fixed at OPLS types 0..99 and H-bond codes 0..9, so an
// atom's donor or acceptor type 10 (which the H-bond table does list) read as
// "no parameters", and a type of 100 or more read past the Lennard-Jones flags.
TEST_F(Refine, CodesAboveTheTablesMinimumSizeReadTheTables) {
  message_capture quiet;
  // The donor hydrogen sits at the origin with H-bond code 10, and the acceptor oxygen sits 2 A
  // below it with acceptor code 10. The ligand carbon, 4 A below, and the oxygen carry OPLS type
  // 150.
  fx_atom donor = {1, "A", "1", "THR", "HG1", {0, 0, 0}, 0.0f, 1.0f, 4, 10, 0, 's', ' ', 1};
  fx_atom acceptor = {2, "C", "1", "SER", "OG", {0, 0, -2.0}, 0.0f, 0.0f, 150, 0, 10, 's', ' ', 1};
  fx_atom big_type = {2, "C", "1", "SER", "CB", {0, 0, -4.0}, 0.0f, 1.87f, 150, 0, 0, 's', ' ', 1};
  bind_side(&molecule[0], 1, {donor});
  bind_side(&molecule[1], 2, {acceptor, big_type});
  // Zero angles and zero separation leave both sides where bind_side placed them, so the distances
  // are the ones written above.
  orientations o({fx_orient{{0, 0, 0, 0, 0}, 0.0f, 0.0f, 0.0, 0}});
  o.refine(REFINE_ENERGY);
  EXPECT_LT(o.e_force[0], -1.0f) << "the code-10 hydrogen bond reads as no parameters";
  // Both slots were replaced above, so the suite's receptor, ligand and tables are bound again.
  SetUpTestSuite();  // the shared fixture back for the other tests
}

TEST(RefineKernel, FnGtoTwinTakesItsWidthFromTheRecord) {
  // The record holds the width first and then the same three coefficients, so both forms must
  // agree at each separation.
  const double c[3] = {1.5, -0.25, 0.75}, record[4] = {1.8, 1.5, -0.25, 0.75};
  for (double r : {0.0, 0.35, 1.8, 4.2}) EXPECT_DOUBLE_EQ(fn_gto2(record, r), fn_gto(c, r, 1.8));
  // g_0 = exp(-x^2/2), x = r / width.
  const double c0[3] = {1.0, 0.0, 0.0};
  // With r = 0.9 and width 1.8, x = 0.5 and x^2/2 = 0.125.
  EXPECT_NEAR(fn_gto(c0, 0.9, 1.8), std::exp(-0.125), 1e-15);
}

// --- Forked against serial ------------------------------------------------------

struct shared_blocks {
  search_block search;
};
shared_blocks *the_shared = nullptr;
// Answers ids 4 and 2 with the search block inside the shared segment, and every other id with
// null. Before the segment exists it answers null.
void *lookup(int i) {
  if (!the_shared) return nullptr;
  return i == 4 || i == 2 ? (void *)&the_shared->search : nullptr;
}

struct run_result {
  orientations o;
  int n;
  std::string said;
};

// Runs one refinement on a fresh copy of the orientations at the given task count and hook. It
// captures what was printed, removes the hook and returns to serial, so a following call starts
// from the same state.
run_result run_at(const std::vector<fx_orient> &orients, int level, int ntask, progress_callback hook) {
  vok_setup_tasks(ntask, 0);
  message_capture cap;
  vok_progress_callback(hook);
  run_result r = {orientations(orients), 0, ""};
  r.n = r.o.refine(level);
  vok_progress_callback(nullptr);
  r.said = cap.text();
  vok_setup_tasks(0, 0);
  return r;
}

std::string evaluations_line(const std::string &said) {
  size_t at = said.find("Molecular mechanics used");
  // Keeps the text from "Molecular mechanics used" up to, but not including, the next '(' so the
  // comparison stops before it. When no '(' follows, substr takes the rest of the text.
  return at == std::string::npos ? "" : said.substr(at, said.find('(', at) - at);
}

TEST_F(Refine, ForkedTasksGiveTheSerialResult) {
  // Twenty-three orientations from seed 5, more than either task count, so each task has several.
  std::vector<fx_orient> orients = random_orientations(23, 5u);
  vok_alloc_locks();
  the_shared = (shared_blocks *)vok_sm_get(sizeof(shared_blocks));
  ASSERT_NE(the_shared, nullptr);
  // The ids are kept so that, after everything is freed, the system listing can be searched for
  // them.
  int sem = vok_lock_id(), shm = vok_sm_id(the_shared);
  vok_hit_block_lookup(lookup);
  auto stop_at_once = [](int, float) { return 1; };
  for (int level : {REFINE_BUMPS, REFINE_ENERGY, REFINE_MINIMISE}) {
    run_result serial = run_at(orients, level, 0, nullptr);
    ASSERT_EQ(serial.n, (int)orients.size());
    // The serial run must print no task line.
    EXPECT_EQ(serial.said.find("tasks for molecular mechanics"), std::string::npos);
    for (int ntask : {2, 4}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", tasks " + std::to_string(ntask));
      // The forked path runs to the end whatever the progress hook says.
      run_result forked = run_at(orients, level, ntask, level == REFINE_ENERGY ? +stop_at_once : nullptr);
      EXPECT_EQ(forked.n, serial.n);
      EXPECT_NE(forked.said.find("Using " + std::to_string(ntask) + " tasks for molecular mechanics...\n"),
                std::string::npos);
      EXPECT_EQ(evaluations_line(forked.said), evaluations_line(serial.said));
      EXPECT_EQ(forked.o.bumps, serial.o.bumps);
      EXPECT_EQ(forked.o.e_force, serial.o.e_force);
      EXPECT_EQ(forked.o.e_total, serial.o.e_total);
      EXPECT_EQ(forked.o.r12, serial.o.r12);
      EXPECT_EQ(forked.o.angles, serial.o.angles);
    }
  }
  vok_hit_block_lookup(nullptr);
  vok_wait_tasks();
  vok_free_locks();
  vok_sm_free(VOK_SM_ALL);
  the_shared = nullptr;
  // The shared segments and semaphore sets are listed only after the lookup is removed, the tasks
  // are waited for and the locks and segments are freed.
  std::set<int> shms = ipcs_ids("-m"), sems = ipcs_ids("-s");
  EXPECT_FALSE(shms.count(shm)) << "segment left behind";
  EXPECT_FALSE(sems.count(sem)) << "semaphore set left behind";
}

}  // namespace
