// The docking score of whole poses against the same poses scored in real
// space. For the bound 2SNI and 7CEI pairs, the native pose and decoys of
// tests/docking/data/realspace_scores.txt (written once by
// tools/make_realspace_oracle.py from the PDB files and data/ tables) carry
// the shape score from the skin cells overlapped directly on the grid and the
// Coulomb energy of the point charges. Here the same poses are scored as the
// search scores them: the models' skin and electrostatic expansions, the
// pair's correlation vectors as the pair driver builds them (es_scale, Q, P,
// ee_scale), the receptor's sets turned and moved and the ligand's turned,
// then sigma_r . bnlm_tau + tau_r . bnlm_sig and phi_r . rho_l + rho_r .
// phi_l. From order 16 to the search order 25 the shape score closes on real
// space, and at order 25 the native pose still beats every decoy. The skins
// are made once at the highest order and read by prefix; the electrostatics
// are solved at each order, as a search of that order gets them.
//
// Each molecule is placed as the oracle placed it: its frame is the file's
// coordinates less the centroid the fixture gives. Reading a file adds the
// polar hydrogens; the oracle unites their charges with their heavy atoms, so
// here each hydrogen's charge goes to the atom it is bonded to and the
// hydrogen is switched off (left out of skins, surface and charges alike).
#include "../runtime/vok_capture.h"
#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_dock_pair.h"
#include "vok_dock_state.h"
#include "vok_docking_frame.h"
#include "vok_jab.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_search_params.h"
#include "vok_tm.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct molecule_row {
  std::string file;
  int atoms;
  double sum_q, sum_r;
  point3 centre;
  int exterior, interior;
};

struct pose_row {
  std::string pair, name;
  double alpha, beta, gamma, rbeta, rgamma, R;
  double v_ei, v_ie, v_ii, v_ee, shape, coulomb;
};

struct oracle {
  std::vector<molecule_row> molecules;
  std::vector<pose_row> poses;
};

const oracle &fixture() {
  static oracle o;
  if (!o.molecules.empty()) return o;
  std::ifstream in(VOK_SOURCE_DIR "/tests/docking/data/realspace_scores.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "molecule") {
      molecule_row m;
      s >> m.file >> m.atoms >> m.sum_q >> m.sum_r >> m.centre.x >> m.centre.y >> m.centre.z >> m.exterior >>
          m.interior;
      o.molecules.push_back(m);
    } else if (kind == "pose") {
      pose_row p;
      s >> p.pair >> p.name >> p.alpha >> p.beta >> p.gamma >> p.rbeta >> p.rgamma >> p.R >> p.v_ei >> p.v_ie >>
          p.v_ii >> p.v_ee >> p.shape >> p.coulomb;
      o.poses.push_back(p);
    }
  }
  return o;
}

const molecule_row *molecule_of(const std::string &file) {
  for (const molecule_row &m : fixture().molecules)
    if (m.file == file) return &m;
  return nullptr;
}

// The heavy atom nearest to hydrogen i within its residue's neighbourhood:
// its bond partner when the bond list has it.
int owner_of(int i, int n_atoms) {
  const int *list = nullptr;
  int n = mol_atom_atoms(i, &list);
  for (int k = 0; k < n; k++)
    if (!mol_is_h(list[k])) return list[k];
  int best = -1;
  double d_best = 1.6;
  point3 p = mol_atom_pt(i);
  for (int j = std::max(0, i - 40); j < std::min(n_atoms, i + 40); j++) {
    if (j == i || mol_is_h(j)) continue;
    double d = d_ptpt(p, mol_atom_pt(j));
    if (d < d_best) d_best = d, best = j;
  }
  return best;
}

// Opens the file into the slot as the oracle sees it; returns the atoms,
// the charge and the radius sum of the atoms left switched on.
void load(molecule_slot *slot, int role, int store, const std::string &dir, const molecule_row &m) {
  message_capture quiet;
  ASSERT_EQ(open_molecule(slot, role, store, (dir + m.file).c_str()), 1);
  vok_model_setup_one(slot);
  mol_select(slot->store);
  mol_transform(tf_identity());
  slot->centre = m.centre;
  slot->origin = pt_zero();
  slot->mesh = {0, 0, 0, 0.5, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  mol_store *s = mol_current();
  int n_atoms = s->atoms->count, on = 0;
  double q = 0.0, r = 0.0;
  for (int i = 0; i < n_atoms; i++) {
    if (!mol_is_h(i)) continue;
    int j = owner_of(i, n_atoms);
    ASSERT_GE(j, 0) << "hydrogen " << i << " of " << m.file << " has no heavy atom";
    s->atoms->charge[j] += s->atoms->charge[i];
    s->atoms->charge[i] = 0.0f;
    s->atoms->access[i] = 0;
  }
  for (int i = 0; i < n_atoms; i++)
    if (s->atoms->access[i]) on++, q += s->atoms->charge[i], r += s->atoms->radius[i];
  EXPECT_EQ(on, m.atoms) << m.file;
  EXPECT_NEAR(q, m.sum_q, 0.01) << m.file;
  EXPECT_NEAR(r, m.sum_r, 0.01) << m.file;
  // The docking frame is the file's frame less the centroid.
  rigid_transform saved = vok_docking_frame_set(slot, 1);
  point3 p = mol_atom_pt(0);
  vok_docking_frame_restore(slot, saved);
  EXPECT_NEAR(p.x, s->atoms->base_pt[0].x - m.centre.x, 1e-9);
  EXPECT_NEAR(p.z, s->atoms->base_pt[0].z - m.centre.z, 1e-9);
}

struct score {
  double shape, force;
};

// The translations of one separation to order N, made once for all poses
// (every pose of a pair sits at the native separation).
// Without the shape's move (with_shape false) the shape score is of no use.
struct moves {
  translation_handle gto, eto;
  moves(int N, double R, bool with_shape = true) {
    tm_init(&gto);
    tm_init(&eto);
    ok = (!with_shape || tm_get_gto(N, &gto, -R) == 1) && tm_get_eto(N, &eto, -R) == 1;
  }
  ~moves() {
    tm_free(&gto);
    tm_free(&eto);
  }
  bool ok;
};

// The pose scored from the correlation vectors at order N as the search
// correlates them: the receptor's sets turned by (0, rbeta, rgamma) and
// moved by -R along z, the ligand's turned by (alpha, beta, gamma); shape
// sigma_r . bnlm_tau + tau_r . bnlm_sig, force phi_r . rho_l + rho_r . phi_l.
score expansion_score(const pose_row &p, int N, const moves &m) {
  int nv = anlm_size(N);
  std::vector<double> w(8 * (size_t)nv), t(nv);
  double *rs = &w[0], *rt = rs + nv, *rp = rt + nv, *rr = rp + nv;
  double *ls = rr + nv, *lt = ls + nv, *lp = lt + nv, *lr = lp + nv;
  const double *rec[] = {dock.m1_sig, dock.m1_tau, dock.m1_phi, dock.m1_rho};
  const double *lig[] = {dock.bnlm_sig, dock.bnlm_tau, dock.m2_phi, dock.m2_rho};
  double *rout[] = {rs, rt, rp, rr}, *lout[] = {ls, lt, lp, lr};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(anlm_rotate(N, rec[k], t.data(), 0.0, p.rbeta, p.rgamma), 0);
    if (k < 2)
      trn_gto(1, N, &m.gto, t.data(), rout[k]);
    else
      trn_eto(1, N, &m.eto, t.data(), rout[k]);
    EXPECT_EQ(anlm_rotate(N, lig[k], lout[k], p.alpha, p.beta, p.gamma), 0);
  }
  return {anlm_sum(N, rs, lt) + anlm_sum(N, rt, ls), anlm_sum(N, rp, lr) + anlm_sum(N, rr, lp)};
}

// "Generated E exterior and I interior skin grid cells." for each molecule,
// in the order they were sampled.
std::vector<std::pair<int, int>> skin_counts(const std::string &said) {
  std::vector<std::pair<int, int>> out;
  std::regex re("Generated (\\d+) exterior and (\\d+) interior skin grid cells");
  for (std::sregex_iterator i(said.begin(), said.end(), re), e; i != e; ++i)
    out.push_back({std::stoi((*i)[1]), std::stoi((*i)[2])});
  return out;
}

struct pair_case {
  const char *pair;
  // The largest |expansion - real space| over the poses allowed at orders
  // 25 and 30, as a share of the largest |real-space shape score|.
  double shape_tol25, shape_tol30;
};

// How far the electrostatic term may miss the Coulomb sum, as a share of
// the largest |Coulomb energy| of the pair's poses. The potential is solved
// in exponential-Laguerre functions of one fixed width, so it falls short of
// q/r away from the charge: for a unit charge 2 A from the origin, r phi(r)
// is 0.93, 0.87, 0.71, 0.57, 0.43 at 5, 10, 20, 30, 40 A at order 16, and
// 0.96, 0.90, 0.81, 0.72, 0.63 at order 25 (0.96 to 0.67 at order 30), from
// the same Galerkin solve in mpmath. The charges of these pairs lie 10 to 45
// A apart, so the share is the shortfall at 40 A. Decoys whose interiors
// overlap by more than kOverlapping A^3 are not pinned: their sum is ruled
// by charges in contact, which an expansion this smooth cannot follow (2SNI
// turned3, 138 A^3: -120.5 kJ/mol, -9.8 at order 25). The check catches a
// wrong factor, sign or lost term, not the expansion's drift.
const struct {
  int N;
  double share;
} kForceShare[] = {{16, 0.6}, {25, 0.4}, {30, 0.35}};
const double kOverlapping = 100.0;

// A change of the separation by 1e-5 A moves the Coulomb sum of these poses
// by far less than 0.01 kJ/mol (their terms vary on the scale of an
// Angstrom), and so must it move the expansion's.
const double kNudge = 1e-5, kNudgeShift = 0.01;

struct order_scores {
  int N;
  std::vector<score> poses;
  double err_shape = 0.0, err_force = 0.0;
  double nudged_native = 0.0;  // the native pose's force with R + kNudge
};

void load_pair(const pair_case &c, std::vector<pose_row> *poses) {
  const std::string pair = c.pair, dir = VOK_SOURCE_DIR "/examples/" + pair + "/";
  const molecule_row *mr = molecule_of(pair + "_r_b-matched.pdb"), *ml = molecule_of(pair + "_l_b-matched.pdb");
  ASSERT_TRUE(mr && ml) << "no fixture rows for " << pair;
  for (const pose_row &p : fixture().poses)
    if (p.pair == pair) poses->push_back(p);
  ASSERT_GE(poses->size(), 4u);
  ASSERT_EQ((*poses)[0].name, "native");

  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  vok_surface_install_hooks();
  ASSERT_TRUE(vok_molecule_slots());
  static scratch_dir cache("vok_realspace_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  vok_cache_reset();
  vok_cache_mode(0);
  vok_correlation_reset();
  vok_correlation_rescale();
  load(&molecule[0], 0, 1, dir, *mr);
  load(&molecule[1], 1, 2, dir, *ml);
}

// The coefficient gate for a shape and electrostatics search of order N;
// what it said.
std::string run_gate(int N) {
  search_params sp;
  EXPECT_EQ(vok_search_defaults(&sp, SEARCH_DOCKING), 0);
  sp.problem_type = 2;
  sp.electrostatics = 1;
  sp.main_search = N;
  message_capture cap;
  EXPECT_GE(vok_coeffs(&sp, &molecule[0], &molecule[1]), 0);
  return cap.text();
}

// Expansions of both molecules to order N (shape and electrostatics), then
// the run state a pair's search would have.
void expand_pair(const pair_case &c, int N) {
  molecule_slot *rec = &molecule[0], *lig = &molecule[1];
  std::string said = run_gate(N);
  if (::testing::Test::HasFailure()) return;
  // Both skins on one grid, receptor first. The interior is the same ball
  // marker on the same atoms; the exterior follows the contoured surface,
  // which the oracle samples at its own points, so it agrees to the layer's
  // edge.
  auto counts = skin_counts(said);
  ASSERT_EQ(counts.size(), 2u) << said;
  const std::string pair = c.pair;
  const molecule_row *rows[] = {molecule_of(pair + "_r_b-matched.pdb"), molecule_of(pair + "_l_b-matched.pdb")};
  for (int k = 0; k < 2; k++) {
    SCOPED_TRACE(rows[k]->file);
    EXPECT_NEAR(counts[k].second, rows[k]->interior, 0.001 * rows[k]->interior);
    EXPECT_NEAR(counts[k].first, rows[k]->exterior, 0.05 * rows[k]->exterior);
    std::printf("%s skin cells: exterior %d (real space %d), interior %d (real space %d)\n", rows[k]->file.c_str(),
                counts[k].first, rows[k]->exterior, counts[k].second, rows[k]->interior);
  }
  dock_run_free(&dock);
  const correlation_factors *f = vok_correlation();
  dock.m1_ptr = rec, dock.m2_ptr = lig;
  dock.problem_type = 2, dock.correlation_type = 1, dock.nh_sea = 1, dock.nc_sea = 1;
  dock.es_scale = f->es_scale, dock.ee_scale = f->ee_scale, dock.pp_scale = f->pp_scale;
  ASSERT_EQ(dock_run_alloc_work(&dock, N), 0);
}

// Scores every pose at each order (ascending), prints the table, and checks
// the approach to real space and the native pose's rank at order 25.
void check_pair(const pair_case &c, const std::vector<int> &orders) {
  std::vector<pose_row> poses;
  load_pair(c, &poses);
  if (::testing::Test::HasFatalFailure()) return;
  expand_pair(c, orders.back());
  if (::testing::Test::HasFatalFailure()) return;

  double big_shape = 0.0, big_force = 0.0;
  for (const pose_row &p : poses) {
    big_shape = std::fmax(big_shape, std::fabs(p.shape));
    big_force = std::fmax(big_force, std::fabs(p.coulomb));
  }
  std::vector<order_scores> by_order;
  for (int N : orders) {
    order_scores o;
    o.N = N;
    // The skins of the highest order are read by prefix; the gate solves the
    // electrostatics again at this order.
    std::string said = run_gate(N);
    EXPECT_NE(said.find("Calculating electrostatics for molecule"), std::string::npos) << said;
    EXPECT_EQ(said.find("Sampling surface"), std::string::npos) << said;
    message_capture quiet;  // the translation matrices report their times
    moves m(N, poses[0].R);
    ASSERT_TRUE(m.ok);
    ASSERT_TRUE(vok_dock_pair_vectors(N, 1, 1));
    for (const pose_row &p : poses) {
      ASSERT_EQ(p.R, poses[0].R) << p.name;
      score s = expansion_score(p, N, m);
      o.poses.push_back(s);
      o.err_shape = std::fmax(o.err_shape, std::fabs(s.shape - p.shape));
      o.err_force = std::fmax(o.err_force, std::fabs(s.force - p.coulomb));
    }
    if (N == 25) {
      moves nudged(N, poses[0].R + kNudge, false);
      ASSERT_TRUE(nudged.ok);
      o.nudged_native = expansion_score(poses[0], N, nudged).force;
    }
    by_order.push_back(o);
  }

  std::printf("%-4s %-7s %9s", "pair", "pose", "shape");
  for (const order_scores &o : by_order) std::printf("   N=%-5d", o.N);
  std::printf(" | %9s", "coulomb");
  for (const order_scores &o : by_order) std::printf("   N=%-5d", o.N);
  std::printf("\n");
  for (size_t i = 0; i < poses.size(); i++) {
    std::printf("%-4s %-7s %9.1f", c.pair, poses[i].name.c_str(), poses[i].shape);
    for (const order_scores &o : by_order) std::printf(" %9.1f", o.poses[i].shape);
    std::printf(" | %9.1f", poses[i].coulomb);
    for (const order_scores &o : by_order) std::printf(" %9.1f", o.poses[i].force);
    std::printf("\n");
  }
  for (const order_scores &o : by_order)
    std::printf("%s N=%d: largest |expansion - real| shape %.1f, coulomb %.1f\n", c.pair, o.N, o.err_shape,
                o.err_force);
  for (const order_scores &o : by_order)
    if (o.N == 25)
      std::printf("%s N=25: native electrostatics %.4f at R, %.4f at R + %g A\n", c.pair, o.poses[0].force,
                  o.nudged_native, kNudge);

  for (size_t k = 0; k < by_order.size(); k++) {
    const order_scores &o = by_order[k];
    SCOPED_TRACE("order " + std::to_string(o.N));
    // The shape score approaches real space as the order grows (from 25 to
    // 30 it holds its level for 7CEI).
    if (k > 0 && o.N <= 25) {
      EXPECT_LT(o.err_shape, by_order[k - 1].err_shape);
    }
    if (o.N == 25) {
      EXPECT_LT(o.err_shape, c.shape_tol25 * big_shape);
    } else if (o.N == 30) {
      EXPECT_LT(o.err_shape, c.shape_tol30 * big_shape);
    }
    // The electrostatic term within the expansion's shortfall of the Coulomb
    // sum.
    for (const auto &f : kForceShare) {
      if (f.N != o.N) continue;
      for (size_t i = 0; i < poses.size(); i++) {
        SCOPED_TRACE(poses[i].name);
        if (poses[i].v_ii <= kOverlapping) {
          EXPECT_NEAR(o.poses[i].force, poses[i].coulomb, f.share * big_force);
        }
      }
    }
    if (o.N != 25) continue;
    // At the search order the term is steady as R moves by a hair.
    EXPECT_NEAR(o.nudged_native, o.poses[0].force, kNudgeShift) << "R + " << kNudge << " A";
    // At the search order the native pose scores below every decoy, in real
    // space and in the expansion.
    for (size_t i = 1; i < poses.size(); i++) {
      SCOPED_TRACE(poses[i].name);
      EXPECT_LT(poses[0].shape, poses[i].shape);
      EXPECT_LT(o.poses[0].shape, o.poses[i].shape);
    }
  }
  dock_run_free(&dock);
  close_molecule(&molecule[0]);
  close_molecule(&molecule[1]);
}

class realspace : public ::testing::TestWithParam<pair_case> {};

TEST_P(realspace, ExpansionScoreApproachesRealSpaceScore) { check_pair(GetParam(), {16, 25}); }

// The same at order 30 too: the order-30 translations take some seconds per
// pose, so this runs on request (--gtest_also_run_disabled_tests).
TEST_P(realspace, DISABLED_ExpansionScoreAtOrderThirty) { check_pair(GetParam(), {16, 25, 30}); }

const pair_case kPairs[] = {
    {"2SNI", 0.25, 0.15},
    {"7CEI", 0.25, 0.25},
};

INSTANTIATE_TEST_SUITE_P(bound, realspace, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<pair_case> &i) { return std::string("Pair") + i.param.pair; });

}  // namespace
