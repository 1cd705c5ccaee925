// Hydrogen bonds on tiny molecules of known geometry built in code.
//
// The donor residue is a heavy atom X at (-1, 0, 0) carrying a polar hydrogen
// H at the origin. The acceptor A sits r from H in the xy plane at the angle
// theta = X-H..A, at r (-cos theta, sin theta, 0): theta 180 puts it straight
// along +x. A trigonal acceptor's neighbours B1, B2 span either the xy plane
// (A - H lies in it) or a plane whose normal is A - H itself, so the answer
// of the plane test is known without arithmetic.
#include "../runtime/vok_capture.h"
#include "pose_fixture.h"
#include "vok_docking_frame.h"
#include "vok_hbonds.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum plane_kind { NONE, IN_PLANE, ACROSS, ONE_NEIGHBOUR };

struct hb_case {
  const char *name;
  const char *heavy;     // X's internal name
  double theta;          // X-H..A, degrees
  double r;              // |H - A|
  int code;              // acceptor code
  plane_kind plane;
  bool two_models;       // donor and acceptor in different models
  int expected;
};

const hb_case Cases[] = {
    {"StraightBondPasses", "N", 180, 3.0, 1, NONE, false, 1},
    {"BentTo100Fails", "N", 100, 3.0, 1, NONE, false, 0},
    {"AngleJustAbove105Passes", "N", 106, 3.0, 1, NONE, false, 1},
    {"AngleJustBelow105Fails", "N", 104, 3.0, 1, NONE, false, 0},
    {"HydrogenOnCarbonNeverDonates", "CA", 180, 3.0, 1, NONE, false, 0},
    {"HydrogenOnOxygenDonates", "OG", 180, 3.0, 1, NONE, false, 1},
    {"HydrogenOnSulphurDonates", "SG", 180, 3.0, 1, NONE, false, 1},
    {"CutoffIsInclusive", "N", 180, 3.5, 1, NONE, false, 1},
    {"BeyondCutoffFails", "N", 180, 3.6, 1, NONE, false, 0},
    {"TrigonalAcceptorInPlanePasses", "N", 180, 3.0, 4, IN_PLANE, false, 1},
    {"TrigonalAcceptorAcrossPlaneFails", "N", 180, 3.0, 4, ACROSS, false, 0},
    {"Code5AcrossPlaneFails", "N", 180, 3.0, 5, ACROSS, false, 0},
    {"OtherCodesSkipPlaneTest", "N", 180, 3.0, 3, ACROSS, false, 1},
    {"SingleNeighbourSkipsPlaneTest", "N", 180, 3.0, 4, ONE_NEIGHBOUR, false, 1},
    {"DifferentModelsNeverBond", "N", 180, 3.0, 1, NONE, true, 0},
};

point3 acceptor_at(double theta_deg, double r) {
  double t = theta_deg * M_PI / 180.0;
  return {-r * std::cos(t), r * std::sin(t), 0.0};
}

built_residue donor_residue(const char *heavy) {
  return {"SER", {{heavy, {-1, 0, 0}}, {"H", {0, 0, 0}, 1.0, 'b', 1, 0}}, {{0, 1}}};
}

built_residue acceptor_residue(point3 a, int code, plane_kind plane) {
  built_residue res{"ASP", {{"OD1", a, 1.5, 'b', 0, code}}, {}};
  auto add = [&](double dx, double dy, double dz) {
    res.atoms.push_back({"CG", {a.x + dx, a.y + dy, a.z + dz}});
    res.bonds.push_back({0, (int)res.atoms.size() - 1});
  };
  if (plane == IN_PLANE) add(1, 1, 0), add(1, -1, 0);
  if (plane == ACROSS) add(0, 1, 0), add(0, 0, 1);
  if (plane == ONE_NEIGHBOUR) add(0, 0, 1);
  return res;
}

struct hbonds : ::testing::Test {
  molecule_slot receptor{}, ligand{}, complex{};
  docking_results results{};
  point3 *first = nullptr, *second = nullptr;

  void SetUp() override { vok_delete_hbonds(-1); }
  void TearDown() override {
    vok_delete_hbonds(-1);
    vok_vm_free(first);
    vok_vm_free(second);
    delete_docking_solutions(&results);
    close_molecule(&receptor);
    close_molecule(&ligand);
  }
  void build(const hb_case &c) {
    built_residue d = donor_residue(c.heavy);
    built_residue a = acceptor_residue(acceptor_at(c.theta, c.r), c.code, c.plane);
    if (c.two_models)
      make_built_slot(&receptor, 1, 0, {{d}, {a}});
    else
      make_built_slot(&receptor, 1, 0, {{d, a}});
  }
};

TEST_F(hbonds, BondTestCases) {
  for (const hb_case &c : Cases) {
    SCOPED_TRACE(c.name);
    build(c);
    int n = vok_molecule_hbonds(&receptor, 1, &first, &second);
    EXPECT_EQ(n, c.expected);
    EXPECT_EQ(first == nullptr, c.expected == 0);
    vok_vm_free(first);
    vok_vm_free(second);
    first = second = nullptr;
  }
}

// With hydrogens shown the bond starts at H, without them at X.
TEST_F(hbonds, HydrogenModeChoosesStartPoint) {
  build(Cases[0]);
  for (int mode : {1, 0}) {
    ASSERT_EQ(vok_molecule_hbonds(&receptor, mode, &first, &second), 1);
    EXPECT_DOUBLE_EQ(first[0].x, mode ? 0.0 : -1.0);
    EXPECT_DOUBLE_EQ(second[0].x, 3.0);
    EXPECT_NEAR(second[0].y, 0.0, 1e-12);
    vok_vm_free(first);
    vok_vm_free(second);
    first = second = nullptr;
  }
}

// A hydrogen that is also an acceptor never bonds to itself, nor to its own
// heavy atom when that is an acceptor; an inaccessible or second-location
// acceptor takes no part.
TEST_F(hbonds, SelfPairsAndExcludedAtomsNeverBond) {
  make_built_slot(&receptor, 1, 0,
                  {{{"SER", {{"OG", {-1, 0, 0}, 1.5, 'b', 0, 1}, {"H", {0, 0, 0}, 1.0, 'b', 1, 1}}, {{0, 1}}}}});
  EXPECT_EQ(vok_molecule_hbonds(&receptor, 1, &first, &second), 0);
  build(Cases[0]);
  mol_select(1);
  mol_atom_set_access(2, 0);
  EXPECT_EQ(vok_molecule_hbonds(&receptor, 1, &first, &second), 0);
  mol_atom_set_access(2, 1);
  mol_current()->atoms->altloc[2] = 'B';
  EXPECT_EQ(vok_molecule_hbonds(&receptor, 1, &first, &second), 0);
  mol_current()->atoms->altloc[2] = 'A';
  EXPECT_EQ(vok_molecule_hbonds(&receptor, 1, &first, &second), 1);
}

// ---------------------------------------------------------------------------
// The cache slots

TEST_F(hbonds, UncomputedReadsMinusOneComputedZeroReadsZero) {
  build(Cases[1]);  // no bond
  for (int c = 0; c < HBOND_N_SLOTS; c++) EXPECT_EQ(vok_num_hbonds(c), -1);
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  EXPECT_EQ(vok_num_hbonds(HBOND_RECEPTOR), -1) << "H-bond display is off";
  receptor.style.display_hbonds = 1;
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  EXPECT_EQ(vok_num_hbonds(HBOND_RECEPTOR), 0);
  const point3 *f, *s;
  EXPECT_EQ(vok_get_hbonds(HBOND_RECEPTOR, &f, &s), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(vok_num_hbonds(HBOND_LIGAND), -1);
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), -1);
  EXPECT_EQ(vok_num_hbonds(7), -1);
  vok_delete_hbonds(HBOND_RECEPTOR);
  EXPECT_EQ(vok_num_hbonds(HBOND_RECEPTOR), -1);
}

TEST_F(hbonds, SwitchingHydrogenDisplayRecomputes) {
  build(Cases[0]);
  receptor.style.display_hbonds = 1;
  receptor.style.display_hydrogen = 1;
  const point3 *f, *s;
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  ASSERT_EQ(vok_get_hbonds(HBOND_RECEPTOR, &f, &s), 1);
  EXPECT_DOUBLE_EQ(f[0].x, 0.0);
  receptor.style.display_hydrogen = 0;
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  ASSERT_EQ(vok_get_hbonds(HBOND_RECEPTOR, &f, &s), 1);
  EXPECT_DOUBLE_EQ(f[0].x, -1.0);
}

// A cached slot is kept while its keys hold, even when the molecule moved
// underneath; a changed key drops it.
TEST_F(hbonds, UnchangedKeysKeepTheSlot) {
  build(Cases[0]);
  ligand.style.display_hbonds = 1;
  make_built_slot(&ligand, 2, 1, {{donor_residue("N"), acceptor_residue({3, 0, 0}, 1, NONE)}});
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  ASSERT_EQ(vok_num_hbonds(HBOND_LIGAND), 1);
  make_built_slot(&ligand, 2, 1, {{donor_residue("C"), acceptor_residue({3, 0, 0}, 1, NONE)}});
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  EXPECT_EQ(vok_num_hbonds(HBOND_LIGAND), 1) << "keys unchanged";
  vok_delete_hbonds(HBOND_LIGAND);
  vok_create_hbonds(&results, &receptor, &ligand, &complex, -1);
  EXPECT_EQ(vok_num_hbonds(HBOND_LIGAND), 0);
}

// ---------------------------------------------------------------------------
// Across a docking solution. Receptor: N at (0, 0, -1), H at the origin
// pointing up z. Ligand: an acceptor at its origin. The slots' origins are
// 3 A apart, so at the present placement the ligand's acceptor lies 3 A above
// the hydrogen.

struct complex_case {
  const char *name;
  bool ligand_donates;   // swap the roles of the two molecules
  int solution;          // -1 the present placement
  float r12;
  int model_kind;        // of both slots
  int expected;
};

const complex_case ComplexCases[] = {
    {"PresentPlacementUsesOriginDistance", false, -1, 0, 0, 1},
    // Single molecules take the origin distance, not the solution's R12.
    {"SolutionOfSingleMoleculesUsesOriginDistance", false, 0, 9.0f, 0, 1},
    {"SpawnedAssembliesUseR12", false, 0, 9.0f, 2, 0},
    {"SpawnedAssembliesUseR12Close", false, 0, 3.2f, 2, 1},
    {"LigandDonorToReceptorAcceptor", true, -1, 0, 0, 1},
};

TEST_F(hbonds, AcrossTheInterface) {
  for (const complex_case &c : ComplexCases) {
    SCOPED_TRACE(c.name);
    built_residue don{"LYS", {{"NZ", {0, 0, -1}}, {"HZ1", {0, 0, 0}, 1.0, 'b', 1, 0}}, {{0, 1}}};
    built_residue acc{"GLU", {{"OE1", {0, 0, 0}, 1.5, 'b', 0, 1}}, {}};
    if (c.ligand_donates) {
      // Turned over so that the hydrogen points down at the receptor.
      don = {"LYS", {{"NZ", {0, 0, 1}}, {"HZ1", {0, 0, 0}, 1.0, 'b', 1, 0}}, {{0, 1}}};
      make_built_slot(&receptor, 1, 0, {{acc}});
      make_built_slot(&ligand, 2, 1, {{don}});
    } else {
      make_built_slot(&receptor, 1, 0, {{don}});
      make_built_slot(&ligand, 2, 1, {{acc}});
    }
    receptor.model_kind = ligand.model_kind = c.model_kind;
    receptor.origin = {0, 0, -1.5};
    ligand.origin = {0, 0, 1.5};
    fill_results(&results, {{c.r12}});
    int n = vok_complex_hbonds(&results, &receptor, 1, &ligand, 1, c.solution, &first, &second);
    ASSERT_EQ(n, c.expected);
    if (n == 1) {
      EXPECT_NEAR(d_ptpt(first[0], second[0]), c.model_kind == 2 ? c.r12 : 3.0, 1e-5);
    }
    vok_vm_free(first);
    vok_vm_free(second);
    first = second = nullptr;
  }
}

TEST_F(hbonds, ComplexSlotFollowsTheSolutionOnShow) {
  built_residue don{"LYS", {{"NZ", {0, 0, -1}}, {"HZ1", {0, 0, 0}, 1.0, 'b', 1, 0}}, {{0, 1}}};
  built_residue acc{"GLU", {{"OE1", {0, 0, 0}, 1.5, 'b', 0, 1}}, {}};
  make_built_slot(&receptor, 1, 0, {{don}});
  make_built_slot(&ligand, 2, 1, {{acc}});
  receptor.model_kind = ligand.model_kind = 2;
  receptor.origin = {0, 0, -1.5};
  ligand.origin = {0, 0, 1.5};
  fill_results(&results, {{3.0f}, {5.0f}});
  vok_create_hbonds(&results, &receptor, &ligand, &complex, 0);
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), -1) << "the complex slot's display is off";
  complex.style.display_hbonds = 1;
  vok_create_hbonds(&results, &receptor, &ligand, &complex, 0);
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), 1);
  vok_create_hbonds(&results, &receptor, &ligand, &complex, 1);
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), 0);
}

TEST_F(hbonds, SolutionPastTheResultsIsAnError) {
  build(Cases[0]);
  make_built_slot(&ligand, 2, 1, {{acceptor_residue({0, 0, 0}, 1, NONE)}});
  fill_results(&results, {{3.0f}});
  message_capture cap;
  EXPECT_EQ(vok_complex_hbonds(&results, &receptor, 1, &ligand, 1, 1, &first, &second), -1);
  EXPECT_EQ(first, nullptr);
  EXPECT_NE(cap.text().find("no docking solution 2"), std::string::npos) << cap.text();
}

// ---------------------------------------------------------------------------
// The bound 1PPE complex (trypsin and its squash inhibitor as they sit in the
// crystal, with the hydrogens the reader adds) against a plain reference:
// every donor hydrogen of one molecule against every acceptor of the other,
// the rules written out directly, no grid.

struct plain_atom {
  point3 p;
  int donor, acceptor, model;
  std::vector<int> nb;
  bool polar;
};

std::vector<plain_atom> plain_atoms(const molecule_slot *slot, double lift) {
  std::vector<plain_atom> atoms;
  rigid_transform saved = vok_docking_frame_set(slot, 0);
  int first, last;
  vok_model_atoms(slot, 0, &first, &last);
  for (int i = first; i <= last; i++) {
    char alt = mol_atom_altatm(i);
    bool used = (alt == ' ' || alt == 'A') && mol_atom_access(i);
    const int *list;
    int n = mol_atom_atoms(i, &list);
    const char *name = mol_atom_iname(i);
    point3 p = mol_atom_pt(i);
    p.z += lift;
    atoms.push_back({p, used ? mol_atom_pr(i) : 0, used ? mol_atom_lp(i) : 0, mol_atom_model(i),
                     std::vector<int>(list, list + n), name && strchr("NOS", name[0]) && name[0]});
    for (int &k : atoms.back().nb) k -= first;
  }
  vok_docking_frame_restore(slot, saved);
  return atoms;
}

// Count and summed length of the bonds from donors in d to acceptors in a.
void plain_bonds(const std::vector<plain_atom> &d, const std::vector<plain_atom> &a, bool same,
                 int &count, double &length) {
  for (size_t i = 0; i < d.size(); i++) {
    const plain_atom &h = d[i];
    if (!h.donor || h.nb.size() != 1 || !d[h.nb[0]].polar) continue;
    point3 x = d[h.nb[0]].p;
    for (size_t j = 0; j < a.size(); j++) {
      const plain_atom &A = a[j];
      if (!A.acceptor || (same && (i == j || (size_t)h.nb[0] == j || h.model != A.model))) continue;
      if (d_ptpt(h.p, A.p) > 3.5) continue;
      if (a_ptptpt(x, h.p, A.p) < 105.0 * M_PI / 180.0) continue;
      if ((A.acceptor == 4 || A.acceptor == 5) && A.nb.size() > 1) {
        vector3 n = v_cross(v_ptpt(A.p, a[A.nb[0]].p), v_ptpt(A.p, a[A.nb[1]].p));
        if (std::fabs(a_vv(n, v_ptpt(h.p, A.p)) * 180.0 / M_PI - 90.0) > 30.0) continue;
      }
      count++;
      length += d_ptpt(h.p, A.p);
    }
  }
}

double summed_length(int n, const point3 *first, const point3 *second) {
  double s = 0.0;
  for (int k = 0; k < n; k++) s += d_ptpt(first[k], second[k]);
  return s;
}

TEST_F(hbonds, BoundComplexMatchesPlainScan) {
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(&receptor, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_b-matched.pdb"), 1);
    ASSERT_EQ(open_molecule(&ligand, 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_b-matched.pdb"), 1);
    vok_model_setup_two(&receptor, &ligand, 0);
  }
  double d = d_ptpt(receptor.origin, ligand.origin);
  std::vector<plain_atom> r = plain_atoms(&receptor, 0.0), l = plain_atoms(&ligand, d);
  int expect = 0;
  double length = 0.0;
  plain_bonds(r, l, false, expect, length);
  plain_bonds(l, r, false, expect, length);
  int n = vok_complex_hbonds(&results, &receptor, 1, &ligand, 1, -1, &first, &second);
  EXPECT_GT(n, 5) << "a tight protease-inhibitor interface";
  EXPECT_EQ(n, expect);
  EXPECT_NEAR(summed_length(n, first, second), length, 1e-9);
  vok_vm_free(first);
  vok_vm_free(second);

  expect = 0, length = 0.0;
  plain_bonds(r, r, true, expect, length);
  n = vok_molecule_hbonds(&receptor, 1, &first, &second);
  EXPECT_GT(n, 50) << "trypsin's own main-chain and side-chain bonds";
  EXPECT_EQ(n, expect);
  EXPECT_NEAR(summed_length(n, first, second), length, 1e-9);
}

}  // namespace
