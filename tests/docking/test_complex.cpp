// The reference complex: matching atoms, superposing the complex on the
// receptor and the ligand on the complex, RMS scores of solutions, and the
// per-residue deviations with their colours. The structures are 1PPE's
// (trypsin with its squash inhibitor, chains A and B). Expected values come
// from hand geometry (displacements, screw motions) or from
// tools/make_complex_oracles.py (data/complex_oracles.txt), never from the
// code under test.
#include "../runtime/vok_capture.h"
#include "vok_colours.h"
#include "vok_complex.h"
#include "vok_docking_hooks.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_test_geom.h"
#include "vok_test_util.h"
#include "rms_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kExamples = VOK_SOURCE_DIR "/examples/1PPE/";
const std::string kData = VOK_TEST_DATA "/";

// ---------------------------------------------------------------------------
// Oracles and scratch files

struct deviation_row {
  double bb, sc, scfit;
};

struct rms_case {
  double lr[6], ll[6], R, beta_r, gamma_r, alpha, beta_l, gamma_l;
  int n;
  double rms;
};

struct oracles {
  std::map<std::string, deviation_row> deviations;  // by residue number
  int receptor_n = 0;
  double receptor_rms = 0.0;
  std::vector<rms_case> rms;
};

const oracles &oracle() {
  static oracles o;
  static bool read = false;
  if (read) return o;
  read = true;
  std::ifstream in(kData + "complex_oracles.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "deviations") {
      std::string chain, number, name;
      deviation_row r;
      s >> chain >> number >> name >> r.bb >> r.sc >> r.scfit;
      o.deviations[number] = r;
    } else if (kind == "receptor") {
      s >> o.receptor_n >> o.receptor_rms;
    } else if (kind == "rms") {
      rms_case c;
      for (double &v : c.lr) s >> v;
      for (double &v : c.ll) s >> v;
      s >> c.R >> c.beta_r >> c.gamma_r >> c.alpha >> c.beta_l >> c.gamma_l >> c.n >> c.rms;
      o.rms.push_back(c);
    }
  }
  return o;
}

// Euler angles, then a shift.
rigid_transform placed(const double p[6]) {
  return tf_tftf(tf_euler(p[0], p[1], p[2]), tf_v(v_make(p[3], p[4], p[5])));
}

// A turn by angle a about the axis through c parallel to z, then a shift h
// along that axis. The two commute, so the inverse is the screw (c, -a, -h).
struct screw {
  point3 c;
  double a, h;
};

rigid_transform screw_tf(screw s) {
  double co = std::cos(s.a), si = std::sin(s.a);
  return {{{co, -si, 0, s.c.x - co * s.c.x + si * s.c.y},
           {si, co, 0, s.c.y - si * s.c.x - co * s.c.y},
           {0, 0, 1, s.h}}};
}

// Squared distance an atom at p travels: the chord 2 r sin(a/2) of its circle
// of radius r about the axis, at right angles to the shift h.
double screw_travel2(screw s, point3 p) {
  double r2 = (p.x - s.c.x) * (p.x - s.c.x) + (p.y - s.c.y) * (p.y - s.c.y);
  double chord = 2.0 * std::sin(s.a / 2.0);
  return chord * chord * r2 + s.h * s.h;
}

// ---------------------------------------------------------------------------
// Fixture: slots 0 receptor, 1 ligand, 2 complex in store records 1, 2, 3.

struct reference_complex : ::testing::Test {
  molecule_slot receptor{}, ligand{}, complex{};

  void SetUp() override {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    vok_complex_close();
  }
  void TearDown() override {
    vok_complex_close();
    close_molecule(&receptor);
    close_molecule(&ligand);
    close_molecule(&complex);
    for (int store = 1; store <= 3; store++) mol_close(store);
  }

  void open(molecule_slot *slot, const std::string &path) {
    static const struct {
      molecule_slot reference_complex::*slot;
      int role, store;
    } roles[] = {{&reference_complex::receptor, 0, 1},
                 {&reference_complex::ligand, 1, 2},
                 {&reference_complex::complex, 2, 3}};
    message_capture quiet;
    for (const auto &r : roles) {
      if (&(this->*r.slot) != slot) continue;
      ASSERT_EQ(open_molecule(slot, r.role, r.store, path.c_str()), 1) << path;
    }
  }
  static void move(const molecule_slot &slot, rigid_transform tf) {
    mol_select(slot.store);
    mol_transform(tf);
  }
  static rigid_transform user_tf(const molecule_slot &slot) {
    mol_select(slot.store);
    return mol_get_transform();
  }
  static int atom_count(const molecule_slot &slot) {
    int atoms = 0;
    mol_select(slot.store);
    mol_structure(nullptr, nullptr, &atoms, nullptr);
    return atoms;
  }
  static std::vector<int> colours(const molecule_slot &slot) {
    std::vector<int> c(atom_count(slot));
    for (size_t i = 0; i < c.size(); i++) c[i] = mol_atom_colour((int)i);
    return c;
  }
};

// ---------------------------------------------------------------------------
// Reference points and solution scores

using reference_rms = reference_complex;

TEST_F(reference_rms, NoReferenceScoresMinusOne) {
  EXPECT_EQ(vok_complex_rms(tf_identity(), tf_identity(), 1, 20.0, 0, 0, 0, 0, 0), -1.0);
  EXPECT_EQ(vok_complex_ligand(&complex, &ligand, 0.0), -1.0) << "empty slots";

  open(&complex, kExamples + "1PPE_target.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  message_capture said;
  ASSERT_GT(vok_complex_ligand(&complex, &ligand, 0.0), 0.0);
  ASSERT_GT(vok_complex_rms(tf_identity(), tf_identity(), 1, 0, 0, 0, 0, 0, 0), 0.0);
  vok_complex_close();
  EXPECT_EQ(vok_complex_rms(tf_identity(), tf_identity(), 1, 0, 0, 0, 0, 0, 0), -1.0) << "after close";
}

// The receptor alone has chain A only, the inhibitor chain B: nothing
// matches, and the scores stay off.
TEST_F(reference_rms, ComplexWithOtherChainIdsMatchesNothing) {
  open(&complex, kExamples + "1PPE_r_u.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  message_capture said;
  EXPECT_EQ(vok_complex_ligand(&complex, &ligand, 10.0), -1.0);
  EXPECT_EQ(said.text(), "*Warning* No Ligand atoms matched Complex => No docking RMS scores.\n");
  EXPECT_EQ(vok_complex_rms(tf_identity(), tf_identity(), 1, 10.0, 0, 0, 0, 0, 0), -1.0);
}

// The bound inhibitor against itself, moved by v, with the complex shifted by
// -R along z: every point lies |v + R z| away, whatever the docking frames
// (both slots are set up, so the frames are the same centring).
TEST_F(reference_rms, KnownDisplacementScoresItsLength) {
  const struct {
    vector3 v;
    double R, rms;
  } cases[] = {{{0, 0, 0}, 0.0, 0.0}, {{3, 4, 0}, 12.0, 13.0}, {{0, 0, -5}, 5.0, 0.0}, {{1, 2, 2}, 0.0, 3.0}};
  open(&complex, kExamples + "1PPE_l_b-matched.pdb");
  open(&ligand, kExamples + "1PPE_l_b-matched.pdb");
  vok_model_setup_one(&complex);
  vok_model_setup_one(&ligand);
  for (const auto &c : cases) {
    move(ligand, tf_v(c.v));
    message_capture said;
    EXPECT_NEAR(vok_complex_ligand(&complex, &ligand, c.R), c.rms, 1e-5);
    char line[96];
    snprintf(line, sizeof line, "\nLigand model-1 backbone reference RMS = %.2f (28 atoms).\n", c.rms);
    EXPECT_EQ(said.text(), line);
    expect_tf(user_tf(ligand), tf_v(c.v), 0.0, "ligand's user transform given back");
    expect_tf(user_tf(complex), tf_identity(), 0.0, "complex's user transform given back");
    // The solution that leaves both in place scores the same.
    EXPECT_NEAR(vok_complex_rms(tf_identity(), tf_identity(), 1, c.R, 0, 0, 0, 0, 0), c.rms, 1e-5);
  }
}

// Every factor of a solution's placement against the oracle: the bound
// inhibitor of the complex scored against the unbound one.
TEST_F(reference_rms, SolutionPlacementsMatchOracle) {
  ASSERT_FALSE(oracle().rms.empty());
  open(&complex, kExamples + "1PPE_target.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  message_capture said;
  ASSERT_NEAR(vok_complex_ligand(&complex, &ligand, 0.0), oracle().rms[0].rms, 1e-6);
  for (const rms_case &c : oracle().rms) {
    double got = vok_complex_rms(placed(c.lr), placed(c.ll), 1, c.R, c.beta_r, c.gamma_r, c.alpha, c.beta_l,
                                 c.gamma_l);
    EXPECT_NEAR(got, c.rms, 1e-5 * (1.0 + c.rms)) << "R " << c.R << " alpha " << c.alpha;
    EXPECT_EQ(got, (double)(float)got) << "single precision";
  }
}

// Models past the reference sets fall back on model 1's points.
TEST_F(reference_rms, ModelOutsideTheSetsUsesModelOne) {
  open(&complex, kExamples + "1PPE_target.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  message_capture said;
  vok_complex_ligand(&complex, &ligand, 0.0);
  double one = vok_complex_rms(tf_identity(), tf_identity(), 1, 4.0, 0, 0, 0, 0, 0);
  for (int k : {0, 2, -3})
    EXPECT_EQ(vok_complex_rms(tf_identity(), tf_identity(), k, 4.0, 0, 0, 0, 0, 0), one) << "model " << k;
}

// A turn and a shift for the edits below.
rigid_transform turn() { return tf_tftf(tf_euler(0.4, 1.2, -0.7), tf_v(v_make(1.5, -2.0, 0.5))); }

// The bound pair set up for docking with the complex as reference, each
// model's placement edited as a user can, and the complex superposed and
// the reference collected again (as committing the edits does). Whatever the
// edit, a docked orientation of the edited models scores what the docking
// frames say: the native one (all angles 0 at the set-up separation) and
// two others. The edits that the record transforms carry (record 0 turns
// the whole molecule; record 1 places a model; a spawned orientation has a
// docking transform of its own) must neither be applied twice nor missed.
TEST_F(reference_rms, OrientationRmsFollowsTheDockingFrames) {
  struct row {
    const char *name;
    void (*edit)(molecule_slot &receptor, molecule_slot &ligand);
    int rm, lm;
  };
  const row rows[] = {
      {"as set up", [](molecule_slot &, molecule_slot &) {}, 1, 1},
      {"receptor record 0 turned", [](molecule_slot &r, molecule_slot &) { vok_transform_model(&r, 0, turn()); }, 1,
       1},
      {"ligand record 0 turned", [](molecule_slot &, molecule_slot &l) { vok_transform_model(&l, 0, turn()); }, 1, 1},
      {"receptor record 1 placed", [](molecule_slot &r, molecule_slot &) { r.models[1].model_tf = turn(); }, 1, 1},
      {"ligand record 1 placed", [](molecule_slot &, molecule_slot &l) { l.models[1].model_tf = turn(); }, 1, 1},
      {"ligand moved by its user transform", [](molecule_slot &, molecule_slot &l) { move(l, turn()); }, 1, 1},
      {"spawned orientations",
       [](molecule_slot &r, molecule_slot &l) {
         ASSERT_EQ(vok_model_spawn(&r, &l, pt_make(2.0, -3.0, 1.0), pt_make(5.0, 4.0, 20.0)), 1);
       },
       2, 2},
  };
  for (const row &c : rows) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    open(&receptor, kExamples + "1PPE_r_b-matched.pdb");
    open(&ligand, kExamples + "1PPE_l_b-matched.pdb");
    open(&complex, kExamples + "1PPE_target.pdb");
    vok_model_setup_two(&receptor, &ligand, 0);
    double s = ligand.origin.z - receptor.origin.z;
    c.edit(receptor, ligand);
    message_capture quiet;
    vok_complex_receptor(&complex, &receptor);
    ASSERT_GE(vok_complex_ligand(&complex, &ligand, s), 0.0);
    const struct {
      float angles[5];
      double R;
    } poses[] = {{{0, 0, 0, 0, 0}, s},
                 {{0.3f, 1.1f, -2.0f, 0.7f, 2.5f}, s + 3.0},
                 {{1.9f, 2.4f, 0.4f, 0.2f, -1.3f}, s - 2.0}};
    for (const auto &q : poses) {
      int atoms = 0;
      double want = rms_by_hand(receptor, ligand, c.rm, c.lm, q.R, q.angles, &atoms);
      EXPECT_EQ(atoms, 28) << "the inhibitor's CA atoms";
      if (&c == rows && &q == poses) {
        EXPECT_NEAR(want, 0.0, 1e-3) << "unedited, the native orientation lies on the complex";
      }
      double got = vok_complex_orientation_rms(&receptor, &ligand, c.rm, c.lm, q.R, q.angles);
      EXPECT_NEAR(got, want, 1e-4 * (1.0 + want)) << "angles " << q.angles[0] << ", R " << q.R;
    }
  }
}

// ---------------------------------------------------------------------------
// Fitting the ligand onto the complex

using ligand_fit = reference_complex;

// The bound inhibitor, turned and shifted by a screw, is fitted back onto
// its place in the complex. The fit is taken in the ligand's docking frame
// D (after its user transform U), so the new user transform is U D F D^-1;
// with it the reference RMS at the same separation is 0.
TEST_F(ligand_fit, TurnedBoundLigandFitsBack) {
  open(&complex, kExamples + "1PPE_target.pdb");
  open(&ligand, kExamples + "1PPE_l_b-matched.pdb");
  vok_model_setup_one(&complex);
  vok_model_setup_one(&ligand);
  for (double shift : {0.0, 15.0}) {
    rigid_transform U = screw_tf({pt_make(3.0, -2.0, 7.0), 0.9, 2.5});
    move(ligand, U);
    message_capture said;
    rigid_transform F, out = tf_fit_ligand_complex(&F, &complex, &ligand, shift);
    expect_tf(out, F, 0.0, "returned and written");
    EXPECT_EQ(said.text(), "");
    expect_tf(user_tf(ligand), U, 0.0, "user transform given back");
    EXPECT_GT(std::fabs(F.m[0][1]), 0.5) << "the fit turns";

    rigid_transform D;
    vok_model_to_origin(&D, &ligand, 1);
    move(ligand, tf_tftf(tf_tftf(tf_tftf(U, D), F), tf_inverse(D)));
    EXPECT_NEAR(vok_complex_ligand(&complex, &ligand, shift), 0.0, 1e-4) << "shift " << shift;
    EXPECT_NE(said.text().find("RMS = 0.00 (28 atoms)"), std::string::npos) << said.text();
  }
}

TEST_F(ligand_fit, NothingMatchedGivesIdentity) {
  rigid_transform F = tf_fit_ligand_complex(nullptr, &complex, &ligand, 0.0);
  expect_tf(F, tf_identity(), 0.0, "empty slots");
  open(&complex, kExamples + "1PPE_r_u.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  message_capture said;
  F = tf_fit_ligand_complex(&F, &complex, &ligand, 5.0);
  expect_tf(F, tf_identity(), 0.0, "no pairs");
  EXPECT_EQ(said.text(), "*Warning* No Ligand atoms matched Complex. Couldn't superpose...\n");
}

// ---------------------------------------------------------------------------
// Superposing the complex on the receptor

using complex_receptor = reference_complex;

// The receptor turned by a screw: the complex follows it exactly, and
// takes the receptor's centre, origin and model-1 placement.
TEST_F(complex_receptor, ComplexFollowsTheTurnedReceptor) {
  open(&receptor, kExamples + "1PPE_r_b-matched.pdb");
  open(&complex, kExamples + "1PPE_target.pdb");
  receptor.centre = pt_make(1, 2, 3);
  receptor.origin = pt_make(0, 0, -9);
  receptor.models[1].model_tf = tf_rotx(0.4);
  rigid_transform Q = screw_tf({pt_make(10.0, 5.0, 0.0), -1.1, 4.0});
  move(receptor, Q);
  message_capture said;
  vok_complex_receptor(&complex, &receptor);
  char line[96];
  snprintf(line, sizeof line, "Complex fitted to Receptor model-1 with RMS = 0.00 (%d atoms).\n",
           oracle().receptor_n);
  EXPECT_EQ(said.text(), line);
  expect_tf(user_tf(complex), Q, 1e-9, "the fit is the receptor's turn");
  expect_pt(complex.centre, receptor.centre, 0.0);
  expect_pt(complex.origin, receptor.origin, 0.0);
  rigid_transform r1;
  vok_model_transform(&r1, &receptor, 1);
  expect_tf(complex.models[0].model_tf, r1, 0.0, "whole complex placed as receptor model 1");
  expect_tf(complex.models[1].model_tf, tf_identity(), 0.0, "model 1 of the complex");
}

TEST_F(complex_receptor, UnboundReceptorFitMatchesOracle) {
  open(&receptor, kExamples + "1PPE_r_u.pdb");
  open(&complex, kExamples + "1PPE_target.pdb");
  message_capture said;
  vok_complex_receptor(&complex, &receptor);
  char line[96];
  snprintf(line, sizeof line, "Complex fitted to Receptor model-1 with RMS = %.2f (%d atoms).\n",
           oracle().receptor_rms, oracle().receptor_n);
  EXPECT_EQ(said.text(), line);
}

// Nothing shared: the complex keeps its transforms and centre, and the old
// reference points are dropped all the same.
TEST_F(complex_receptor, NoMatchLeavesTheComplexAsItWas) {
  open(&receptor, kExamples + "1PPE_r_u.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  open(&complex, kExamples + "1PPE_l_b-matched.pdb");
  {
    message_capture quiet;
    ASSERT_GT(vok_complex_ligand(&complex, &ligand, 0.0), 0.0);
  }
  rigid_transform user = tf_rotz(0.3), whole = tf_v(v_make(1, 1, 1)), one = tf_roty(0.2);
  move(complex, user);
  complex.models[0].model_tf = whole;
  complex.models[1].model_tf = one;
  complex.centre = pt_make(4, 5, 6);
  complex.origin = pt_make(0, 0, 7);
  message_capture said;
  vok_complex_receptor(&complex, &receptor);
  EXPECT_EQ(said.text(), "*Warning* No Receptor atoms matched Complex. Couldn't superpose...\n");
  expect_tf(user_tf(complex), user, 0.0, "user");
  expect_tf(complex.models[0].model_tf, whole, 0.0, "whole molecule");
  expect_tf(complex.models[1].model_tf, one, 0.0, "model 1");
  expect_pt(complex.centre, pt_make(4, 5, 6), 0.0);
  expect_pt(complex.origin, pt_make(0, 0, 7), 0.0);
  EXPECT_EQ(vok_complex_rms(tf_identity(), tf_identity(), 1, 0, 0, 0, 0, 0, 0), -1.0);
}

// ---------------------------------------------------------------------------
// Hetero residues

// An N-methyl cap (NME: N, H and CH3, all main-chain atoms) behind a
// cysteine, numbered 300 in the complex and `number` in the ligand, whose
// copy sits 1 A higher.
std::string capped(const char *number, double dz, bool twice) {
  char text[1024];
  int n = snprintf(text, sizeof text,
                   "ATOM      1  N   CYS A  10      10.000  10.000  10.000  1.00  0.00           N\n"
                   "ATOM      2  CA  CYS A  10      11.450  10.000  10.000  1.00  0.00           C\n"
                   "HETATM    3  N   NME A%4s       0.000   0.000 %7.3f  1.00  0.00           N\n"
                   "HETATM    4  H   NME A%4s      -0.500   0.800 %7.3f  1.00  0.00           H\n"
                   "HETATM    5  CH3 NME A%4s       1.450   0.000 %7.3f  1.00  0.00           C\n",
                   number, dz, number, dz, number, dz);
  if (twice)
    n += snprintf(text + n, sizeof text - n,
                  "HETATM    6  N   NME A 400       5.000   0.000   0.000  1.00  0.00           N\n"
                  "HETATM    7  CH3 NME A 400       6.450   0.000   0.000  1.00  0.00           C\n");
  snprintf(text + n, sizeof text - n, "END\n");
  return text;
}

using hetero_match = reference_complex;

// The cap's N and CH3 pair (its H never does) with the CA: three pairs, two
// 1 A apart, so the RMS is sqrt(2/3).
TEST_F(hetero_match, RenumberedCapMatchedByItsName) {
  const struct {
    const char *name, *number;
    bool twice;
    int zero_access;  // complex atom switched off, -1 none
    const char *fitted;
    double rms;
  } cases[] = {
      {"same number", "300", false, -1,
       "Fitting ligand atom: 300:NME(N) to 300:NME(N) \nFitting ligand atom: 300:NME(CH3) to 300:NME(CH3) \n",
       std::sqrt(2.0 / 3.0)},
      {"unique name", "1", false, -1,
       "Fitting ligand atom: 1:NME(N) to 300:NME(N) \nFitting ligand atom: 1:NME(CH3) to 300:NME(CH3) \n",
       std::sqrt(2.0 / 3.0)},
      {"name twice", "1", true, -1, "", 0.0},
      {"CH3 switched off", "1", false, 4, "Fitting ligand atom: 1:NME(N) to 300:NME(N) \n", std::sqrt(1.0 / 2.0)},
  };
  for (const auto &c : cases) {
    open(&complex, scratch_file("complex.pdb", capped("300", 0.0, c.twice)));
    open(&ligand, scratch_file("ligand.pdb", capped(c.number, 1.0, false)));
    if (c.zero_access >= 0) {
      mol_select(complex.store);
      ASSERT_STREQ(mol_atom_iname(c.zero_access), "CH3");
      mol_atom_set_access(c.zero_access, 0);
    }
    message_capture said;
    double rms = vok_complex_ligand(&complex, &ligand, 0.0);
    EXPECT_EQ(said.text().substr(0, said.text().find("\nLigand model-1")), c.fitted) << c.name;
    EXPECT_NEAR(rms, c.rms, 1e-6) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Deviations

using deviations = reference_complex;

// A report row's residue number and its three numbers.
std::map<std::string, deviation_row> report_rows(const std::string &text) {
  std::map<std::string, deviation_row> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    char chain, number[8], name[8];
    deviation_row r;
    if (sscanf(line.c_str(), "%c %7[^:]:%7s %lf %lf %lf", &chain, number, name, &r.bb, &r.sc, &r.scfit) == 6)
      rows[number] = r;
  }
  return rows;
}

// The unbound inhibitor against the bound one (both with polar hydrogens):
// every residue's three columns, the side chains after a backbone fit
// included, agree with the oracle to the printed precision.
TEST_F(deviations, UnboundAgainstBoundMatchesOracle) {
  ASSERT_FALSE(oracle().deviations.empty());
  open(&complex, kData + "1PPE_l_b_polar_h.pdb");
  open(&ligand, kData + "1PPE_l_u_polar_h.pdb");
  message_capture said;
  vok_deviations(&complex, &ligand, tf_identity(), 0.0);
  std::map<std::string, deviation_row> rows = report_rows(said.text());
  ASSERT_EQ(rows.size(), oracle().deviations.size()) << said.text();
  int side_chains_moved = 0;
  for (const auto &[number, want] : oracle().deviations) {
    const deviation_row &got = rows[number];
    EXPECT_NEAR(got.bb, want.bb, 0.0051) << number;
    EXPECT_NEAR(got.sc, want.sc, 0.0051) << number;
    EXPECT_NEAR(got.scfit, want.scfit, 0.0051) << number;
    side_chains_moved += got.scfit > 1.0;
  }
  EXPECT_GT(side_chains_moved, 5);
}

// Over a threshold of 0.6 A only the residues the oracle puts over it are
// listed; those whose side chain moved against its own backbone have it
// coloured "white" in the molecule and "pink1" in the complex, and every
// other atom keeps its colour.
TEST_F(deviations, MovedSideChainsAreColoured) {
  const double threshold = 0.6;
  open(&complex, kData + "1PPE_l_b_polar_h.pdb");
  open(&ligand, kData + "1PPE_l_u_polar_h.pdb");
  int white = vok_rgb_s2n("white"), pink = vok_rgb_s2n("pink1"), grey = vok_rgb_s2n("grey43");
  set_molecule_colour(&complex, grey);
  set_molecule_colour(&ligand, grey);
  message_capture said;
  vok_deviations(&complex, &ligand, tf_identity(), threshold);
  std::map<std::string, deviation_row> rows = report_rows(said.text());
  for (const auto &[number, want] : oracle().deviations) {
    bool over = want.bb > threshold || want.sc > threshold || want.scfit > threshold;
    EXPECT_EQ(rows.count(number), over ? 1u : 0u) << number;
  }
  for (const molecule_slot *slot : {&ligand, &complex}) {
    std::vector<int> c = colours(*slot);
    int painted = 0;
    for (size_t i = 0; i < c.size(); i++) {
      char chain[2], number[6], name[5];
      mol_atom_id((int)i, chain, number, name);
      auto o = oracle().deviations.find(number);
      bool moved = o != oracle().deviations.end() && o->second.scfit > threshold && mol_atom_class((int)i) == 's';
      EXPECT_EQ(c[i], moved ? (slot == &ligand ? white : pink) : grey) << number << ":" << name;
      painted += moved;
    }
    EXPECT_GT(painted, 20);
  }
}

// A residue with only two backbone atoms (N and CA) cannot be fitted: its
// side chain, 1 A away, keeps SCfit 0 and stays uncoloured.
TEST_F(deviations, TwoBackbonePairsGiveNoSideChainFit) {
  auto cys = [](double dz) {
    char text[512];
    snprintf(text, sizeof text,
             "ATOM      1  N   CYS A  10      10.000  10.000  10.000  1.00  0.00           N\n"
             "ATOM      2  CA  CYS A  10      11.450  10.000  10.000  1.00  0.00           C\n"
             "ATOM      3  CB  CYS A  10      11.950  11.400 %7.3f  1.00  0.00           C\n"
             "ATOM      4  SG  CYS A  10      13.700  11.400 %7.3f  1.00  0.00           S\n"
             "END\n",
             10.0 + dz, 10.0 + dz);
    return std::string(text);
  };
  open(&complex, scratch_file("cys_complex.pdb", cys(0.0)));
  open(&ligand, scratch_file("cys_ligand.pdb", cys(1.0)));
  std::vector<int> before = colours(ligand);
  message_capture said;
  vok_deviations(&complex, &ligand, tf_identity(), 0.5);
  EXPECT_EQ(said.text(),
            "Backbone & Sidechain RMS deviations wrt complex (threshold=0.50).\n"
            "              BB    SC    SC(backbone fit)\n"
            "A    10:CYS   0.00  1.00  0.00\n");
  EXPECT_EQ(colours(ligand), before);
}

// A residue's RMS travel under the screw, by class, over the complex's
// atoms; the side chain after a backbone fit has not moved at all.
struct expected_residue {
  std::string line;
  bool over;
};

expected_residue expect_residue(screw s, int r, double threshold) {
  char name[5], number[6];
  int first, last;
  mol_residue_name(r, name, number);
  mol_residue_atoms(r, &first, &last);
  double sum[2] = {0, 0};
  int n[2] = {0, 0};
  for (int i = first; i <= last; i++) {
    char cls = mol_atom_class(i);
    if (cls != 'b' && cls != 's') continue;
    sum[cls == 's'] += screw_travel2(s, mol_atom_basept(i));
    n[cls == 's']++;
  }
  double bb = n[0] ? std::sqrt(sum[0] / n[0]) : 0.0, sc = n[1] ? std::sqrt(sum[1] / n[1]) : 0.0;
  char line[64];
  snprintf(line, sizeof line, "%c %5s:%-4s %5.2lf %5.2lf %5.2lf\n", mol_chain_id(mol_residue_chain(r)), number,
           name, bb, sc, 0.0);
  return {line, bb > threshold || sc > threshold};
}

// The screw moves atoms far from its axis more than 2.5 A and those near it
// less, so some residues are listed and some not; being rigid, it moves no
// side chain against its backbone, so nothing is coloured. The report runs
// through colour mode -5 of the molecule layer.
TEST_F(deviations, ScrewedLigandListsTheResiduesThatTravelFarthest) {
  const double threshold = 2.5;
  open(&complex, kExamples + "1PPE_l_u.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  mol_select(complex.store);
  screw s = {mol_centroid(), 20.0 * M_PI / 180.0, 0.3};
  int residues = 0;
  mol_structure(nullptr, &residues, nullptr, nullptr);
  char head[96];
  snprintf(head, sizeof head, "Backbone & Sidechain RMS deviations wrt complex (threshold=%4.2lf).\n", threshold);
  std::string report = std::string(head) + "              BB    SC    SC(backbone fit)\n";
  int listed = 0;
  for (int r = 0; r < residues; r++) {
    char name[5], number[6];
    mol_residue_name(r, name, number);
    if (strcmp(name, "GLY") == 0) continue;
    expected_residue e = expect_residue(s, r, threshold);
    if (e.over) report += e.line, listed++;
  }
  ASSERT_GT(listed, 2);
  ASSERT_LT(listed, residues - 2);

  move(ligand, screw_tf(s));
  std::vector<int> before = colours(ligand), before_complex = colours(complex);
  vok_docking_install_hooks();
  ligand.style.molecule_colour_id = -5;
  message_capture said;
  assign_molecule_colours(&ligand, &complex, tf_identity(), threshold);
  EXPECT_EQ(said.text(), report);
  EXPECT_EQ(colours(ligand), before);
  EXPECT_EQ(colours(complex), before_complex);
}

// Moving the ligand and passing the inverse motion puts every atom back but
// one residue's side chain, displaced 1.5 A along the axis (which the screw
// keeps): that residue alone is listed, with the same 1.5 A after the
// backbone fit, and its side chain alone is coloured.
TEST_F(deviations, InverseMotionLeavesOnlyTheDisplacedSideChain) {
  open(&complex, kExamples + "1PPE_l_u.pdb");
  open(&ligand, kExamples + "1PPE_l_u.pdb");
  mol_select(complex.store);
  screw s = {mol_centroid(), -35.0 * M_PI / 180.0, 4.0};
  mol_select(ligand.store);
  int first, last;
  char name[5], number[6];
  mol_residue_atoms(0, &first, &last);
  mol_residue_name(0, name, number);
  ASSERT_STREQ(name, "ARG");
  for (int i = first; i <= last; i++) {
    if (mol_atom_class(i) != 's') continue;
    point3 p = mol_atom_basept(i);
    p.z += 1.5;
    mol_atom_set_basept(i, p);
  }
  move(ligand, screw_tf(s));
  int white = vok_rgb_s2n("white"), pink = vok_rgb_s2n("pink1"), grey = vok_rgb_s2n("grey43");
  set_molecule_colour(&ligand, grey);
  set_molecule_colour(&complex, grey);

  message_capture said;
  vok_deviations(&complex, &ligand, screw_tf({s.c, -s.a, -s.h}), 0.5);
  EXPECT_EQ(said.text(),
            "Backbone & Sidechain RMS deviations wrt complex (threshold=0.50).\n"
            "              BB    SC    SC(backbone fit)\n"
            "B     1:ARG   0.00  1.50  1.50\n");
  for (const molecule_slot *slot : {&ligand, &complex}) {
    std::vector<int> c = colours(*slot);
    for (int i = 0; i < (int)c.size(); i++) {
      bool side_chain = i >= first && i <= last && mol_atom_class(i) == 's';
      EXPECT_EQ(c[i], side_chain ? (slot == &ligand ? white : pink) : grey) << "atom " << i;
    }
  }
}

}  // namespace
