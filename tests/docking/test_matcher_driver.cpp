// The matching driver. The size limits against hand arithmetic; the summary
// table's rows as written out by hand; then whole runs on a real structure:
// the squash inhibitor of 1PPE matched against a copy of itself turned by
// the inverse of one receptor sample, with the unturned molecule as the
// reference complex, so that the exact answer (that sample, ligand sample 0,
// twist 0, R12 0, score -1000, RMS 0) is on the search grid. Every saved
// score is checked against the explicit rotate, translate and dot product of
// the scaled expansions. Pair counts, multi-docking, empty charges, the
// separation window, the test kind and serial against forked runs follow.
#include "../runtime/vok_capture.h"
#include "ipc_fixture.h"
#include "rms_oracle.h"
#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_jab.h"
#include "vok_coeffs.h"
#include "vok_complex.h"
#include "vok_lock.h"
#include "vok_matcher.h"
#include "vok_matcher_driver.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_platonic.h"
#include "vok_solutions.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"
#include "vok_test_util.h"
#include "vok_tm.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;
const std::string kLigandFile = VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb";

// ---------------------------------------------------------------------------
// Sizes

// n samples of which the first k have beta 0 and the rest beta pi.
std::vector<float> samples_within(int n, int k) {
  std::vector<float> s(2 * (size_t)n, 0.0f);
  for (int i = k; i < n; i++) s[2 * i] = (float)kPi;
  return s;
}

TEST(MatcherSizes, RangeFactorsAndLimits) {
  struct row {
    const char *name;
    int nr, kr, nl, kl;
    int limit;  // trunc(f(nr) kr / nr) x trunc(f(nl) kl / nl), up to 1000s, >= 10000
  } rows[] = {
      {"the defaults' sizes, full ranges: 141 x 141", 92, 92, 162, 162, 20000},
      {"158 x 173", 500, 500, 700, 700, 28000},
      {"187 x 200", 800, 800, 1300, 1300, 38000},
      {"1002 samples take 187, not 141", 1002, 1002, 1212, 1212, 35000},
      {"1279 is the last of 187", 1279, 1279, 1280, 1280, 38000},
      {"a quarter in range: trunc(141 x 150 / 200) = 105", 200, 150, 92, 92, 15000},
      {"never below 10000", 100, 50, 92, 92, 10000},
      {"nothing in range", 92, 0, 92, 92, 10000},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> a = samples_within(r.nr, r.kr), b = samples_within(r.nl, r.kl);
    matcher.ar_samples = a.data();
    matcher.al_samples = b.data();
    EXPECT_EQ(vok_matcher_range(r.nr, r.nl, 3.0, 3.0), r.limit);
  }
  std::vector<float> a = samples_within(92, 92), b = samples_within(162, 162);
  matcher.ar_samples = a.data();
  matcher.al_samples = b.data();
  vok_matcher_limits(92, 162, kPi + 0.001, kPi + 0.001);
  EXPECT_EQ(matcher.max_search, 20000);
  EXPECT_EQ(matcher.min_search, 4000);
  EXPECT_EQ(matcher.max_refine, 1000);
  EXPECT_EQ(matcher.min_scan, 1600000);
  EXPECT_EQ(matcher.max_scan, 800000);
  message_capture cap;
  double total;
  int used;
  vok_matcher_count(92, 162, 64, 41, &total, &used, 3.0, 3.0, 0.005);
  EXPECT_EQ(total, 92.0 * 162 * 41);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(cap.text(), "\nNr, Nl, Na, Nd = 92 162 1 41\n");
  matcher.ar_samples = matcher.al_samples = nullptr;
}

// ---------------------------------------------------------------------------
// Summary table

TEST(MatcherSummary, RowsByRms) {
  struct row {
    const char *name;
    int bumps;
    double e, rms;
    const char *text;
  } rows[] = {
      {"no reference", -1, -950.0, -1.0, ""},
      {"left column", -1, -950.0, 3.25, "     7  -9.50e+02 -9.50e+02      0.00   3.25          ?\n"},
      {"4.0 still left", 12, -950.0, 4.0, "     7  -9.50e+02 -9.50e+02      0.00   4.00         12\n"},
      {"right column", -1, -950.0, 4.5, "     7  -9.50e+02 -9.50e+02      0.00         4.50    ?\n"},
      {"6.0 still shown", -1, -950.0, 6.0, "     7  -9.50e+02 -9.50e+02      0.00         6.00    ?\n"},
      {"beyond 6.0", -1, -950.0, 6.01, ""},
      {"large energy: third number in exponent form", -1, -2.5e5, 1.0,
       "     7  -2.50e+05 -2.50e+05  0.00e+00   1.00          ?\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    message_capture cap;
    print_match_rms(7, r.bumps, r.e, r.e, 0.0, r.rms);
    EXPECT_EQ(cap.text(), r.text);
  }
  message_capture cap;
  print_match_header();
  EXPECT_EQ(cap.text(),
            "\nMatching correlation summary by RMS deviation and steric clashes\n"
            "---------------------------------------------------------------\n"
            "  Soln   Etotal    Eshape     Eforce       RMS      Bumps\n"
            "  ----  --------- --------- ---------   ----------  -----\n");
}

// ---------------------------------------------------------------------------
// Whole runs on the inhibitor

// A PDB file of `models` copies of the inhibitor as NMR models.
std::string nmr_file(const scratch_dir &dir, int models) {
  std::ifstream in(kLigandFile);
  std::string line, atoms;
  while (std::getline(in, line))
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) atoms += line + "\n";
  std::string path = dir.path + "/nmr" + std::to_string(models) + ".pdb";
  std::ofstream out(path);
  for (int k = 1; k <= models; k++) out << "MODEL     " << std::setw(4) << k << "\n" << atoms << "ENDMDL\n";
  out << "END\n";
  return path;
}

struct MatcherRun : ::testing::Test {
  molecule_slot receptor{}, ligand{}, complex{};
  docking_results results{};
  search_params p{};
  const int kSample = 5;  // the receptor sample that undoes the turn

  static void SetUpTestSuite() { vok_surface_install_hooks(); }
  void SetUp() override {
    static scratch_dir cache_probe("vok_matcher_cache");
    setenv("VOK_CACHE", cache_probe.path.c_str(), 1);
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    vok_cache_reset();
    vok_cache_mode(0);
    vok_complex_close();
    setup_platonic();
    ASSERT_EQ(vok_search_defaults(&p, SEARCH_MATCHING), 0);
    // Small enough for a test, with the answer on the grid.
    p.main_scan = 0;
    p.main_search = 6;
    p.receptor_samples = 12;
    p.ligand_samples = 4;
    p.r12_range = 0;
    p.separation = 0.0;
  }
  void TearDown() override {
    vok_complex_close();
    delete_docking_solutions(&results);
    close_molecule(&receptor);
    close_molecule(&ligand);
    close_molecule(&complex);
    for (int store = 1; store <= 3; store++) mol_close(store);
  }

  void open(molecule_slot *slot, int role, const std::string &path) {
    message_capture quiet;
    ASSERT_EQ(open_molecule(slot, role, role + 1, path.c_str()), 1) << path;
    vok_model_setup_one(slot);
    // The start-up surface settings and docking probes.
    slot->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  }
  // The turn that receptor sample kSample undoes: R = E(0, beta, gamma)^T
  // about the molecule's centre.
  rigid_transform turn(void) {
    float *s = nullptr;
    platonic_samples(p.receptor_samples, &s);
    rigid_transform R = tf_transpose(tf_euler(0.0, s[2 * kSample], s[2 * kSample + 1]));
    vok_vm_free(s);
    return R;
  }
  void turn_receptor(void) {
    point3 c = receptor.centre;
    rigid_transform U = tf_tftf(tf_tftf(tf_v(v_make(-c.x, -c.y, -c.z)), turn()), tf_v(v_make(c.x, c.y, c.z)));
    mol_select(receptor.store);
    mol_transform(U);
  }
  // The inhibitor against its turned copy, the unturned one as reference.
  void self_match_slots(bool reference = true) {
    open(&receptor, 0, kLigandFile);
    open(&ligand, 1, kLigandFile);
    turn_receptor();
    if (!reference) return;
    open(&complex, 2, kLigandFile);
    message_capture quiet;
    vok_complex_receptor(&complex, &receptor);
    ASSERT_GE(vok_complex_ligand(&complex, &ligand, 0.0), 0.0);
  }
  std::string run(void) {
    message_capture cap;
    vok_matcher(&p, &results, &receptor, &ligand);
    return cap.text();
  }

  // The explicit score of a solution: the scaled receptor vector turned by
  // (0, beta_r, gamma_r) and moved by -R, dotted with the ligand vector
  // turned by (alpha, beta_l, gamma_l).
  double explicit_score(const docking_solution &s, int kind) {
    int N = p.main_search;
    auto pick = [kind](const model_record &m) {
      return kind == 2 ? m.coeffs.elec[COEFF_CHARGE] : kind == 3 ? m.coeffs.elec[COEFF_POTENTIAL]
                                                                 : m.coeffs.shape[COEFF_INTERIOR];
    };
    const double *a = pick(receptor.models[s.receptor_model]), *b = pick(ligand.models[s.ligand_model]);
    size_t nc = anlm_size(N);
    std::vector<double> ar(nc), am(nc), bl(nc);
    double scale = -1000.0 / (anlm_mag(N, a) * anlm_mag(N, b));
    EXPECT_EQ(anlm_rotate(N, a, ar.data(), 0.0, s.receptor_beta, s.receptor_gamma), 0);
    translation_handle h;
    tm_init(&h);
    int basis = kind == 2 || kind == 3 ? 0 : 1;
    EXPECT_EQ(tm_get(N, basis, &h, -(double)s.r12), 1);
    tm_mult(N, basis, &h, ar.data(), am.data());
    tm_free(&h);
    EXPECT_EQ(anlm_rotate(N, b, bl.data(), s.ligand_alpha, s.ligand_beta, s.ligand_gamma), 0);
    double sum = 0;
    for (size_t i = 0; i < nc; i++) sum += scale * am[i] * bl[i];
    return sum;
  }
};

// The best solution is the turn undone, for each kind; every saved score is
// the explicit correlation. Tolerances: the turned copy's skins and charges
// are sampled on a grid of its own, so the best score comes within 4.5 of
// -1000 for shapes (measured -996.14 at order 6) and to rounding for the
// charges, which sit on the atoms; the RMS of the best pose within 0.01 A.
TEST_F(MatcherRun, SelfMatchFindsTheTurn) {
  self_match_slots();
  struct row {
    int kind;
    const char *mode_line;
  } rows[] = {
      {0, "Matching shapes: 6D rotation/translation (optimal).\n"},
      {2, "Matching charge densites: 6D rotation/translation (optimal).\n"},
      {3, "Matching potentials: 6D rotation/translation (optimal).\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.kind);
    p.search_mode = r.kind;
    p.electrostatics = r.kind == 0 ? 0 : 1;
    std::string text = run();
    EXPECT_NE(text.find(r.mode_line), std::string::npos) << text;
    ASSERT_EQ(results.n_solutions, p.max_solutions);
    const docking_solution &best = results.solutions[0];
    EXPECT_EQ(vok_rid_vid(best.id), (unsigned)kSample);
    EXPECT_NEAR(best.ligand_beta, 0.0, 1e-6) << "ligand sample 0 or its twin at beta 0";
    EXPECT_EQ(best.alpha_index, 0);
    EXPECT_EQ(best.r12, 0.0f);
    // A perfect match scores -1000; the shape skins of the turned copy are
    // marked as grid-aligned cubes that do not turn with it, which costs
    // 3.86 (charge density and potential, taken from points, match).
    EXPECT_NEAR(best.e_total, -1000.0, r.kind == 0 ? 4.5 : 0.01);
    EXPECT_NEAR(best.reference_rms, 0.0, 0.01);
    message_capture quiet;
    for (int i = 0; i < results.n_solutions; i++) {
      const docking_solution &s = results.solutions[i];
      SCOPED_TRACE(i);
      if (i > 0) {
        EXPECT_LE(results.solutions[i - 1].e_total, s.e_total);
      }
      EXPECT_NEAR(s.e_total, explicit_score(s, r.kind), 0.01);
      EXPECT_EQ(s.e_shape, s.e_total);
      EXPECT_EQ(s.bumps, -1);
      EXPECT_EQ(s.receptor_model, 1);
      EXPECT_EQ(s.ligand_model, 1);
      EXPECT_EQ(s.ligand_alpha, (float)(s.alpha_index * 2 * kPi / p.alpha_samples));
      const float angles[5] = {s.ligand_alpha, s.ligand_beta, s.ligand_gamma, s.receptor_beta, s.receptor_gamma};
      double want = rms_by_hand(receptor, ligand, s.receptor_model, s.ligand_model, s.r12, angles);
      EXPECT_NEAR(s.reference_rms, want, 1e-4 * (1.0 + want));
    }
    EXPECT_EQ(text.find("Matching correlation summary"), std::string::npos) << "one model each: no table";
  }
}

// With a scan first the picker revisits its best and still finds the turn.
TEST_F(MatcherRun, ScanThenPicker) {
  self_match_slots();
  p.main_scan = 4;
  p.r12_range = 1;
  std::string text = run();
  EXPECT_NE(text.find("Total no. orientations to scan = "), std::string::npos);
  EXPECT_NE(text.find("working buffer size = 800000.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Main pass found "), std::string::npos);
  EXPECT_NE(text.find("Evaluated "), std::string::npos);
  ASSERT_GT(results.n_solutions, 0);
  EXPECT_EQ(vok_rid_vid(results.solutions[0].id), (unsigned)kSample);
  EXPECT_NEAR(results.solutions[0].reference_rms, 0.0, 0.05);
}

TEST_F(MatcherRun, WithoutReferenceEveryRmsIsMinusOne) {
  self_match_slots(false);
  std::string text = run();
  ASSERT_GT(results.n_solutions, 0);
  for (int i = 0; i < results.n_solutions; i++) EXPECT_EQ(results.solutions[i].reference_rms, -1.0f);
}

// A negative R12 rounds to 0 and the window starts there: R12 -3 with a
// range of 2 A in steps of 0.5 gives nd0 = 5 distances centred on 0, ends
// -1.25 -> 0 and 1.25, whose indices trunc((end + 0.25) / 0.5) are 0 and 3.
TEST_F(MatcherRun, NegativeSeparationStartsTheWindowAtZero) {
  self_match_slots(false);
  p.separation = -3.0;
  p.r12_range = 2;
  p.r12_step = 0.5;
  std::string text = run();
  EXPECT_NE(text.find("\nUsing intermolecular distance R12 = -3.00, rounded to 0.00\n"), std::string::npos) << text;
  // The 12 and 4 samples asked for; distances 0, 0.5, 1.0, 1.5.
  EXPECT_NE(text.find("\nNr, Nl, Na, Nd = 12 4 64 4\n"), std::string::npos) << text;
  ASSERT_GT(results.n_solutions, 0);
  for (int i = 0; i < results.n_solutions; i++) {
    EXPECT_GE(results.solutions[i].r12, 0.0f);
    EXPECT_LE(results.solutions[i].r12, 1.5f);
  }
}

// The default sets, 92 receptor and 162 ligand samples, are searched as
// asked (their duals only widen the flags), and every solution's samples lie
// in them. The turn is found: receptor sample kSample with ligand sample 0
// scores the best (tied with an equivalent pair of samples, RMS 0 as well).
TEST_F(MatcherRun, DefaultSampleSetsAreSearchedAsAsked) {
  search_params d;
  ASSERT_EQ(vok_search_defaults(&d, SEARCH_MATCHING), 0);
  p.receptor_samples = d.receptor_samples;
  p.ligand_samples = d.ligand_samples;
  ASSERT_EQ(p.receptor_samples, 92);
  ASSERT_EQ(p.ligand_samples, 162);
  self_match_slots();
  std::string text = run();
  // Separations 0 and 0.25: the window of range 0 ends at 0.125.
  EXPECT_NE(text.find("\nNr, Nl, Na, Nd = 92 162 64 2\n"), std::string::npos) << text;
  ASSERT_GT(results.n_solutions, 0);
  EXPECT_NEAR(results.solutions[0].reference_rms, 0.0, 0.01);
  bool turn_is_best = false;
  for (int i = 0; i < results.n_solutions; i++) {
    const docking_solution &s = results.solutions[i];
    EXPECT_LT(vok_rid_vid(s.id), 92u) << i;
    EXPECT_LT(vok_lid_vid(s.id), 162u) << i;
    turn_is_best |= vok_rid_vid(s.id) == (unsigned)kSample && vok_lid_vid(s.id) == 0 && s.alpha_index == 0 &&
                    s.r12 == 0.0f && s.e_total == results.solutions[0].e_total;
  }
  EXPECT_TRUE(turn_is_best);
}

// One pair saves max solutions; four pairs trunc(sqrt(4) x 50) = 100, and
// list by RMS only the rows up to 6.0.
TEST_F(MatcherRun, SavedCountsAndSummaryRows) {
  scratch_dir dir("vok_matcher_nmr");
  open(&receptor, 0, nmr_file(dir, 2));
  open(&ligand, 1, nmr_file(dir, 2));
  open(&complex, 2, kLigandFile);
  {
    message_capture quiet;
    vok_complex_receptor(&complex, &receptor);
    ASSERT_GE(vok_complex_ligand(&complex, &ligand, 0.0), 0.0);
  }
  p.ligand_samples = 12;
  std::string text = run();
  EXPECT_NE(text.find("Matching 4 pairs of models...\n"), std::string::npos) << text;
  EXPECT_EQ(results.n_solutions, 100);
  size_t at = text.find("  ----  --------- --------- ---------   ----------  -----\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(text.substr(at));
  std::string line;
  std::getline(rows, line);
  int n_rows = 0;
  while (std::getline(rows, line) && line.size() > 40 && line.find('?') != std::string::npos) {
    n_rows++;
    double rms = atof(line.substr(38, 14).c_str());
    EXPECT_LE(rms, 6.0) << line;
  }
  int near = 0;
  for (int i = 0; i < results.n_solutions; i++) near += results.solutions[i].reference_rms <= 6.0f;
  EXPECT_GE(n_rows, near);
  for (int i = 0; i < results.n_solutions; i++) {
    EXPECT_GE(results.solutions[i].receptor_model, 1);
    EXPECT_LE(results.solutions[i].receptor_model, 2);
  }
}

// Spawned start orientations match one to one; the second pair is matched
// in the receptor's new docking frame, and every solution's RMS is scored
// in the frames the pair was matched in, as worked out by hand.
TEST_F(MatcherRun, SpawnedOrientationsScoreInTheirDockingFrames) {
  self_match_slots(false);
  open(&complex, 2, kLigandFile);
  ASSERT_EQ(vok_model_spawn(&receptor, &ligand, pt_make(2.0, -3.0, 1.0), pt_make(5.0, 4.0, 20.0)), 1);
  {
    message_capture quiet;
    vok_complex_receptor(&complex, &receptor);
    ASSERT_GE(vok_complex_ligand(&complex, &ligand, 0.0), 0.0);
  }
  p.problem_type = 3;
  std::string text = run();
  EXPECT_NE(text.find("Matching 2 pairs of starting orientations...\n"), std::string::npos) << text;
  ASSERT_GT(results.n_solutions, 0);
  int second = 0;
  for (int i = 0; i < results.n_solutions; i++) {
    const docking_solution &s = results.solutions[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(s.receptor_model, s.ligand_model);
    second += s.receptor_model == 2;
    const float angles[5] = {s.ligand_alpha, s.ligand_beta, s.ligand_gamma, s.receptor_beta, s.receptor_gamma};
    double want = rms_by_hand(receptor, ligand, s.receptor_model, s.ligand_model, s.r12, angles);
    EXPECT_NEAR(s.reference_rms, want, 1e-4 * (1.0 + want));
  }
  EXPECT_GT(second, 0) << "the spawned pair has solutions";
}

TEST_F(MatcherRun, MultiDockingWithUnequalModelCountsWarns) {
  scratch_dir dir("vok_matcher_nmr");
  open(&receptor, 0, nmr_file(dir, 2));
  open(&ligand, 1, nmr_file(dir, 3));
  p.problem_type = 3;
  std::string text = run();
  EXPECT_NE(text.find("*Warning* Multi-docking needs equal model counts (receptor 2, ligand 3): nothing matched.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(results.n_solutions, 0);
}

// A molecule whose charge-density expansion is zero cannot be scaled: the
// pair is skipped with a warning, not divided by zero.
TEST_F(MatcherRun, ZeroChargeSkipsThePair) {
  self_match_slots(false);
  p.search_mode = 2;
  p.electrostatics = 1;
  {
    message_capture quiet;
    ASSERT_EQ(vok_coeffs(&p, &receptor, &ligand), 0);
  }
  double *rho = ligand.models[1].coeffs.elec[COEFF_CHARGE];
  memset(rho, 0, sizeof(double) * anlm_size(p.main_search));
  std::string text = run();
  EXPECT_NE(text.find("*Warning* Receptor model 1 or ligand model 1 has a zero expansion"), std::string::npos)
      << text;
  EXPECT_EQ(results.n_solutions, 0);
}

// A run that cannot start ends with no solutions and says why.
TEST_F(MatcherRun, RunsThatCannotStartSaveNothing) {
  struct row {
    const char *name;
    void (*spoil)(search_params *, molecule_slot *);
    const char *said;
  } rows[] = {
      // First, while no skins are held to be reused.
      {"no skins without surface settings", [](search_params *, molecule_slot *r) { r->mesh = {}; },
       "Surface grid spacing 0.000 is not positive"},
      {"no sample set of 7", [](search_params *q, molecule_slot *) { q->receptor_samples = 7; }, "nothing matched"},
      {"R12 step 0", [](search_params *q, molecule_slot *) { q->r12_step = 0.0; }, "The R12 step must be positive"},
  };
  self_match_slots(false);
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    search_params saved = p;
    mesh_block mesh = receptor.mesh;
    r.spoil(&p, &receptor);
    std::string text = run();
    EXPECT_EQ(results.n_solutions, 0);
    EXPECT_NE(text.find(r.said), std::string::npos) << text;
    p = saved;
    receptor.mesh = mesh;
  }
  // Any kind but 2 and 3 matches shapes.
  p.search_mode = 5;
  EXPECT_NE(run().find("Matching shapes: 6D rotation/translation (optimal).\n"), std::string::npos);
  EXPECT_EQ(results.n_solutions, p.max_solutions);
}

// The test kind stores its fitted turn in the first record, the one its
// count announces.
TEST_F(MatcherRun, TestKindWritesTheFirstRecord) {
  self_match_slots(false);
  message_capture cap;
  vok_matcher_test(&p, &results, &receptor, &ligand);
  ASSERT_EQ(results.n_solutions, 1);
  const docking_solution &s = results.solutions[0];
  EXPECT_EQ(s.id, 1u);
  EXPECT_EQ(s.receptor_model, 1);
  EXPECT_EQ(s.ligand_model, 1);
  char line[120];
  snprintf(line, sizeof line, "Rot = [%.2lf, %.2lf, %.2lf]\n", s.ligand_alpha * 180 / kPi,
           s.ligand_beta * 180 / kPi, s.ligand_gamma * 180 / kPi);
  EXPECT_NE(cap.text().find(line), std::string::npos) << cap.text();
  EXPECT_GT(std::fabs(s.ligand_beta), 0.01f) << "a turned copy gives a turn";
  EXPECT_EQ(results.solutions[1].id, 0u) << "the second record stays empty";
}

// ---------------------------------------------------------------------------
// Serial and forked

// No search pass culls here (the buffer holds every hit), so the solutions
// agree one for one.
TEST_F(MatcherRun, ForkedRunsEqualTheSerialOne) {
  self_match_slots();
  p.r12_range = 1;
  std::vector<docking_solution> serial;
  for (int ntask : {0, 2, 4}) {
    SCOPED_TRACE(ntask);
    vok_alloc_locks();
    int sem = vok_lock_id();
    vok_alloc_shared_mem();
    vok_hit_block_lookup(nullptr);
    vok_setup_tasks(ntask, 0);
    ASSERT_EQ(vok_matcher_forks(), ntask > 0);
    run();
    vok_setup_tasks(0, 0);
    vok_free_shared_mem();
    vok_hit_block_lookup(nullptr);
    vok_free_locks();
    expect_ipc_released(sem);
    std::vector<docking_solution> got(results.solutions, results.solutions + results.n_solutions);
    if (ntask == 0) {
      serial = got;
      continue;
    }
    ASSERT_EQ(got.size(), serial.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].id, serial[i].id) << i;
      EXPECT_EQ(got[i].alpha_index, serial[i].alpha_index) << i;
      EXPECT_FLOAT_EQ(got[i].e_total, serial[i].e_total) << i;
      EXPECT_EQ(got[i].reference_rms, serial[i].reference_rms) << i;
    }
  }
}

}  // namespace
