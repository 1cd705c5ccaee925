// The point expansions of a model: probe energies and charge density against
// direct sums made in tools/make_coeffs_oracles.py, the potential against the
// same script's Poisson solution and against Coulomb's law, the atoms and
// points each calculator takes, the probe densities' choice of atoms through
// the probe table, and the docking frame under a rotation.
#include "../numerics/oracle_rows.h"
#include "../runtime/vok_capture.h"
#include "coeffs_fixture.h"
#include "vok_electro.h"
#include "vok_jab.h"
#include "vok_model.h"
#include "vok_probe_coeffs.h"
#include "vok_rnl.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"
#include "vok_ylm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

struct coeffs_test : ::testing::Test {
  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    ASSERT_TRUE(vok_molecule_slots());
  }
  void TearDown() override {
    close_molecule(&molecule[0]);
    close_molecule(&molecule[1]);
  }
};

// The oracle vectors of one file: rows "<tag> [lead] n l m value" of the
// given tags, keyed by tag and lead, in anlm order.
std::map<std::string, std::vector<double>> oracle_vectors(const std::string &file, const std::string &tags,
                                                          int N, bool lead) {
  std::map<std::string, std::vector<double>> out;
  for_each_oracle_line(file, [&](const std::string &line) {
    std::vector<double> v = oracle_numbers(line.substr(1));
    if (tags.find(line[0]) == std::string::npos || v.size() != (lead ? 5u : 4u)) return;
    std::string key = line.substr(0, 1) + (lead ? std::to_string((int)v[0]) : "");
    if (lead) v.erase(v.begin());
    std::vector<double> &a = out[key];
    a.resize(anlm_size(N));
    a[anlm_index((int)v[0], (int)v[1], (int)v[2])] = v[3];
  });
  return out;
}

// Rows of one tag with their numbers.
std::vector<std::vector<double>> tagged(const std::string &file, char tag) {
  std::vector<std::vector<double>> rows;
  for_each_oracle_line(file, [&](const std::string &line) {
    if (line[0] == tag) rows.push_back(oracle_numbers(line.substr(1)));
  });
  return rows;
}

std::vector<fixture_atom> oracle_charges() {
  std::vector<fixture_atom> atoms;
  for (const auto &q : tagged("coeffs_charges.txt", 'q'))
    atoms.push_back({"ALA", "1", "CA", {q[0], q[1], q[2]}, (float)q[3], ' ', 1});
  return atoms;
}

// The plain sum of w h_nl(r) y_lm over points, one basis function at a time.
std::vector<double> slow_gto_sum(int N, const std::vector<std::pair<point3, double>> &points) {
  std::vector<double> a(anlm_size(N), 0.0);
  for (const auto &pw : points) {
    polar_point p = pp_pt(pw.first);
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++)
        for (int m = -l; m <= l; m++) a[anlm_index(n, l, m)] += pw.second * hnl(n, l, p.r) * ylm(l, m, p.theta, p.phi);
  }
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Probe energies

TEST_F(coeffs_test, ProbeEnergiesMatchTheDirectSum) {
  const int N = 6;
  std::vector<fixture_energy> points;
  for (const auto &p : tagged("coeffs_energy.txt", 'p')) points.push_back({{p[0], p[1], p[2]}, (int)p[3], (float)p[4]});
  ASSERT_EQ(points.size(), 7u);
  make_molecule(&molecule[0], 1, {{"ALA", "1", "CA", {5, 0, 0}, 0.0f, ' ', 1}}, points, {990, 993, 996});
  alloc_probe(&molecule[0], 1, N);
  message_capture m;
  vok_ge_calc3(&molecule[0], 1, N, 0.8, 5.0);
  // The point 0.5 A from the origin and the one beyond 2R are left out, but
  // the message counts every point of the molecule.
  EXPECT_NE(m.text().find("Calculating grid energies for molecule 1rec.\n"), std::string::npos) << m.text();
  EXPECT_NE(m.text().find("Grid energies to N = 6 (5/7 samples) done in "), std::string::npos) << m.text();
  auto want = oracle_vectors("coeffs_energy.txt", "v", N, true);
  const double *const *probe = molecule[0].models[1].coeffs.probe;
  for (int c = 0; c < 3; c++) EXPECT_LT(rel_diff(vec(probe[c], N), want["v" + std::to_string(c)]), 1e-13) << "slot " << c;
  for (int c = 3; c < 8; c++) EXPECT_EQ(vec(probe[c], N), std::vector<double>(anlm_size(N), 0.0)) << "vector " << c;

  // A point of a slot the calculator does not know counts but adds nothing.
  points.push_back({{0, 2, 0}, 3, 9.0f});
  make_molecule(&molecule[0], 1, {{"ALA", "1", "CA", {5, 0, 0}, 0.0f, ' ', 1}}, points, {990, 993, 996});
  alloc_probe(&molecule[0], 1, N);
  m.clear();
  vok_ge_calc3(&molecule[0], 1, N, 0.8, 5.0);
  EXPECT_NE(m.text().find("(6/8 samples)"), std::string::npos) << m.text();
  for (int c = 0; c < 3; c++)
    EXPECT_LT(rel_diff(vec(molecule[0].models[1].coeffs.probe[c], N), want["v" + std::to_string(c)]), 1e-13);
}

TEST_F(coeffs_test, MoleculeWithoutEnergyPointsSaysSo) {
  make_molecule(&molecule[0], 1, {{"ALA", "1", "CA", {5, 0, 0}, 0.0f, ' ', 1}});
  alloc_probe(&molecule[0], 1, 4);
  message_capture m;
  vok_ge_calc3(&molecule[0], 1, 4, 0.8, 35.0);
  EXPECT_EQ(m.text(), "No grid energies found for molecule 1rec.\n");
}

// ---------------------------------------------------------------------------
// Charge density and potential

TEST_F(coeffs_test, DensityAndPotentialMatchTheOracle) {
  const int N = 8;
  make_molecule(&molecule[0], 1, oracle_charges());
  alloc_elec(&molecule[0], 1, N);
  message_capture m;
  vok_es_calc(&molecule[0], 1, N, 10.0);
  EXPECT_NE(m.text().find("Charge density for molecule 1rec to N = 8:  5 atoms done in "), std::string::npos)
      << m.text();
  auto want = oracle_vectors("coeffs_charges.txt", "du", N, false);
  const model_coeffs &c = molecule[0].models[1].coeffs;
  EXPECT_LT(rel_diff(vec(c.elec[1], N), want["d"]), 1e-13) << "density";
  // The potential passes through eight small matrix inversions.
  EXPECT_LT(rel_diff(vec(c.elec[0], N), want["u"]), 1e-10) << "potential";
}

// The expansion's potential on the +z axis, evaluated in the ETO basis,
// against 14.3997... sum q / |P - z| (the charges lie within 2.2 A of the
// origin, net charge 0.3125 e). The potential is the Galerkin solution of
// Poisson's equation in the order-N basis, and point charges have no finite
// expansion there: their density coefficients do not decay with n, so the
// potential converges only slowly, and not monotonically, with N. Its reach
// grows with the order (the functions are exp(-r/2) times polynomials of
// degree up to N - 1), so the check runs out to z = N/2 A. Measured
// relative errors there: at most 9% (N = 16), 9% (N = 25) and 10% (N = 33),
// while order 8 is 24% off at 4 A; the bound of 15% leaves a margin
// and still catches any slip of units, sign or the 4 pi.
TEST_F(coeffs_test, PotentialFollowsCoulombOnTheAxis) {
  for (int N : {16, 25, 33}) {
    make_molecule(&molecule[0], 1, oracle_charges());
    alloc_elec(&molecule[0], 1, N);
    message_capture quiet;
    vok_es_calc(&molecule[0], 1, N, 10.0);
    int points = 0;
    for (const auto &z : tagged("coeffs_charges.txt", 'z')) {
      if (z[0] > N / 2.0) continue;
      double got = anlm_value_t(N, molecule[0].models[1].coeffs.elec[0], z[0], 0.0, 0.0);
      EXPECT_NEAR(got, z[1], 0.15 * z[1]) << "N = " << N << ", z = " << z[0];
      points++;
    }
    EXPECT_GE(points, 4) << N;
  }
}

namespace {

struct atom_case {
  const char *name;
  fixture_atom atom;
  const char *count;    // the density message's count text
  const char *message;  // expected further text, or null
};

}  // namespace

// Which atoms take part: charged, switched on, first location, 1 A to 2R.
TEST_F(coeffs_test, DensityTakesTheAtomsItShould) {
  const double R = 4.0;
  const atom_case cases[] = {
      {"an atom at 2R", {"ALA", "1", "CA", {0, 0, 2 * R}, 0.5f, ' ', 1}, "1 atoms", nullptr},
      {"an atom just past 2R", {"ALA", "1", "CA", {0, 0, 2 * R + 0.001}, 0.5f, ' ', 1}, "0 atoms", nullptr},
      {"an atom at 0.999 A", {"ALA", "1", "CA", {0, 0.999, 0}, 0.5f, ' ', 1}, "0 atoms",
       "Small R= 9.990e-01 for atom 0 CA\n"},
      {"an uncharged atom", {"ALA", "1", "CA", {0, 2, 0}, 0.0f, ' ', 1}, "0 atoms", nullptr},
      {"a switched-off atom", {"ALA", "1", "CA", {0, 2, 0}, 0.5f, ' ', 0}, "0 atoms", nullptr},
      {"a second location", {"ALA", "1", "CA", {0, 2, 0}, 0.5f, 'B', 1}, "0 atoms", nullptr},
      {"a first location A", {"ALA", "1", "CA", {0, 2, 0}, 0.5f, 'A', 1}, "1 atoms", nullptr},
  };
  const int N = 5;
  for (const atom_case &c : cases) {
    make_molecule(&molecule[0], 1, {c.atom});
    alloc_elec(&molecule[0], 1, N);
    message_capture m;
    vok_es_calc(&molecule[0], 1, N, R);
    EXPECT_NE(m.text().find(std::string("to N = 5:  ") + c.count + " done"), std::string::npos) << c.name << "\n" << m.text();
    if (c.message) {
      EXPECT_NE(m.text().find(c.message), std::string::npos) << c.name << "\n" << m.text();
    }
    const model_coeffs &v = molecule[0].models[1].coeffs;
    bool zero = c.count[0] == '0';
    EXPECT_EQ(anlm_mag(N, v.elec[1]) == 0.0, zero) << c.name;
    EXPECT_EQ(anlm_mag(N, v.elec[0]) == 0.0, zero) << c.name;
  }
}

TEST_F(coeffs_test, UnloadedSlotAndMissingVectors) {
  message_capture m;
  vok_es_calc(&molecule[2], 1, 5, 35.0);
  vok_ge_calc3(&molecule[2], 1, 5, 0.8, 35.0);
  vok_gtau_calc3(&molecule[2], 1, &molecule[0], 5);
  EXPECT_EQ(m.text(), "");
  make_molecule(&molecule[0], 1, oracle_charges());
  vok_es_calc(&molecule[0], 1, 5, 35.0);
  EXPECT_NE(m.text().find("*Error* No electrostatic vectors allocated for model 1 of 1rec."), std::string::npos)
      << m.text();
}

// ---------------------------------------------------------------------------
// The direct checks

TEST_F(coeffs_test, ExactPotentialPrintsCoulombOnTheAxis) {
  make_molecule(&molecule[0], 1, oracle_charges());
  message_capture m;
  vok_es_exact_potential(&molecule[0]);
  EXPECT_EQ(m.text().rfind("Exact potentials along +z axis (Volts, Kr=1)...\n\n", 0), 0u);
  for (const auto &z : tagged("coeffs_charges.txt", 'z')) {
    char line[64];
    snprintf(line, sizeof line, "\n%6.2lf, %.4lf.\n", z[0], z[1]);
    EXPECT_NE(m.text().find(line), std::string::npos) << line;
  }
  EXPECT_NE(m.text().find("Calculated exact potentials over 5 atoms in "), std::string::npos);
  EXPECT_EQ(occurrences(m.text(), ".\n"), 81u + 2u);
  double *p;
  EXPECT_EQ(vok_get_mol_pts(&molecule[0], &p), 5);
  EXPECT_DOUBLE_EQ(p[3 * 4], -1.1);
  vok_vm_free(p);
}

TEST_F(coeffs_test, ExactEnergyOverTurnsAndTheDistanceWindow) {
  // +1 and -1 on the axis: a turn about z changes nothing, and the pair
  // counts only 3 to 40 A apart; 173.67 / 10 = 17.37.
  make_molecule(&molecule[0], 1, {{"ALA", "1", "CA", {0, 0, 0}, 1.0f, ' ', 1}});
  make_molecule(&molecule[1], 2, {{"ALA", "1", "CA", {0, 0, 0}, -1.0f, ' ', 1}});
  struct {
    double d;
    const char *line;
  } cases[] = {{10.0, "-17.37\n"}, {2.0, "0.00\n"}, {40.5, "0.00\n"}};
  for (const auto &c : cases) {
    message_capture m;
    vok_es_exact_energy(&molecule[0], &molecule[1], c.d);
    EXPECT_EQ(occurrences(m.text(), "\n"), 360u);
    EXPECT_EQ(occurrences(m.text(), std::string("  ") + c.line), 360u) << c.d;
    EXPECT_EQ(m.text().rfind(std::string("-180  ") + c.line, 0), 0u) << m.text().substr(0, 40);
    EXPECT_NE(m.text().find(std::string("\n179  ") + c.line), std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// Probe densities

namespace {

// The model molecule: a donor (Lys NZ), acceptors (Asp OD1, the backbone
// O), apolar carbons (Lys CD, Asp CB, Leu CD1), backbone N (a donor) and
// atoms the table lists for no probe (Lys CA).
const std::vector<fixture_atom> model_atoms = {
    {"LYS", "1", "N", {1.5, 0.2, -0.4}, 0, ' ', 1},  {"LYS", "1", "CA", {2.1, 1.0, 0.3}, 0, ' ', 1},
    {"LYS", "1", "CD", {2.9, 2.2, 1.1}, 0, ' ', 1},  {"LYS", "1", "NZ", {3.8, 3.1, 2.0}, 0, ' ', 1},
    {"ASP", "2", "O", {-1.2, 1.7, 0.5}, 0, ' ', 1},  {"ASP", "2", "CB", {-2.0, 0.4, -1.1}, 0, ' ', 1},
    {"ASP", "2", "OD1", {-2.6, -0.9, -1.9}, 0, ' ', 1}, {"LEU", "3", "CD1", {0.4, -2.8, 1.6}, 0, ' ', 1},
    {"LEU", "3", "CD2", {0.9, -2.5, 2.6}, 0, 'B', 1},  // a second location: never taken
};

struct density_case {
  const char *name;
  std::vector<int> partner_probes;
  std::vector<std::vector<const char *>> atoms;  // per probe slot: the atoms taken
  int samples;
};

std::vector<double> slow_density(const std::vector<const char *> &names) {
  std::vector<std::pair<point3, double>> points;
  for (const char *name : names)
    for (const fixture_atom &a : model_atoms)
      if (!strcmp(a.name, name) && a.altloc == ' ') points.push_back({a.p, 1.0});
  return slow_gto_sum(6, points);
}

}  // namespace

// A partner's donor probe (N3+) marks where donors bind it: this model's
// donors, which the table lists under the acceptor probe O::, answer it; its
// acceptor probe (O::) takes this model's acceptors, listed under N3+; DRY
// takes the apolar atoms.
TEST_F(coeffs_test, ProbeDensitiesTakeTheOppositeProbesAtoms) {
  const density_case cases[] = {
      {"donor probe", {993}, {{"N", "NZ"}}, 2},
      {"acceptor probe", {996}, {{"O", "OD1"}}, 2},
      {"dry probe", {990}, {{"CD", "CB", "CD1"}}, 3},
      {"all three", {996, 990, 993}, {{"O", "OD1"}, {"CD", "CB", "CD1"}, {"N", "NZ"}}, 7},
      {"no probes", {}, {}, 0},
  };
  const int N = 6;
  for (const density_case &c : cases) {
    make_molecule(&molecule[0], 1, model_atoms);
    make_molecule(&molecule[1], 2, {{"GLY", "1", "CA", {0, 0, 9}, 0, ' ', 1}}, {}, c.partner_probes);
    alloc_probe(&molecule[0], 1, N);
    message_capture m;
    vok_gtau_calc3(&molecule[0], 1, &molecule[1], N);
    EXPECT_NE(m.text().find("Calculating probe-specific densities for molecule 1rec.\n"), std::string::npos);
    char done[80];
    snprintf(done, sizeof done, "Grid-specific densities to N = 6 (%d samples) done in ", c.samples);
    EXPECT_NE(m.text().find(done), std::string::npos) << c.name << "\n" << m.text();
    const double *const *probe = molecule[0].models[1].coeffs.probe;
    for (int i = 0; i < 3; i++) {
      std::vector<double> want = i < (int)c.atoms.size() ? slow_density(c.atoms[i]) : std::vector<double>(anlm_size(N));
      EXPECT_LT(rel_diff(vec(probe[4 + i], N), want), 1e-13) << c.name << ", density " << i + 1;
    }
    for (int i : {0, 1, 2, 3, 7}) EXPECT_EQ(anlm_mag(N, probe[i]), 0.0) << c.name << ", vector " << i;
  }
}

TEST_F(coeffs_test, GridDataTestPrintsTheMatches) {
  make_molecule(&molecule[0], 1, model_atoms);
  make_molecule(&molecule[1], 2, {{"GLY", "1", "CA", {0, 0, 9}, 0, ' ', 1}}, {}, {993, 990});
  message_capture m;
  vok_test_grid_data(&molecule[0], &molecule[1]);
  EXPECT_EQ(m.text(),
            "1 LYS N O:: (energy probe = N3+)\n"
            "1 LYS CD DRY (energy probe = DRY)\n"
            "1 LYS NZ O:: (energy probe = N3+)\n"
            "2 ASP CB DRY (energy probe = DRY)\n"
            "3 LEU CD1 DRY (energy probe = DRY)\n");
}

// ---------------------------------------------------------------------------
// The docking frame

// A molecule turned about its centre by R (through its docking transform, or
// through its placement) has the electrostatic expansions of the unturned one
// rotated by the same Euler angles.
TEST_F(coeffs_test, TurnedMoleculeGivesRotatedCoefficients) {
  const int N = 12;
  const double a = 0.7, b = 1.1, g = -0.4;
  enum { DOCKING, PLACEMENT };
  for (int how : {DOCKING, PLACEMENT}) {
    message_capture quiet;
    molecule_slot *s = &molecule[1];
    ASSERT_EQ(open_molecule(s, 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
    vok_model_setup_one(s);
    mol_select(s->store);
    const rigid_transform user = mol_get_transform();
    alloc_elec(s, 1, N);
    vok_es_calc(s, 1, N, 35.0);
    std::vector<double> pot = vec(s->models[1].coeffs.elec[0], N), rho = vec(s->models[1].coeffs.elec[1], N);
    ASSERT_GT(anlm_mag(N, rho.data()), 0.0);
    if (how == DOCKING)
      s->models[1].docking_tf = tf_euler(a, b, g);
    else
      s->models[0].model_tf = tf_tftf(s->models[0].model_tf, tf_euler(a, b, g));
    alloc_elec(s, 1, N);
    vok_es_calc(s, 1, N, 35.0);
    std::vector<double> want_pot(pot.size()), want_rho(rho.size());
    ASSERT_EQ(anlm_rotate(N, pot.data(), want_pot.data(), a, b, g), 0);
    ASSERT_EQ(anlm_rotate(N, rho.data(), want_rho.data(), a, b, g), 0);
    EXPECT_LT(rel_diff(vec(s->models[1].coeffs.elec[0], N), want_pot), 1e-10) << how;
    EXPECT_LT(rel_diff(vec(s->models[1].coeffs.elec[1], N), want_rho), 1e-10) << how;
    // The store's own transform is given back.
    mol_select(s->store);
    rigid_transform t = mol_get_transform();
    EXPECT_EQ(memcmp(&t, &user, sizeof t), 0);
  }
}
