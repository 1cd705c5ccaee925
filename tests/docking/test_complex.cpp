// Per-residue deviations from the reference complex and the colours they
// give: 1PPE's inhibitor opened twice, as the complex (store 1) and as the
// ligand (store 2), the ligand moved by a known screw motion. The expected
// deviations come from the screw's geometry, not from the code under test.
#include "../runtime/vok_capture.h"
#include "vok_colours.h"
#include "vok_complex.h"
#include "vok_docking_hooks.h"
#include "vok_mol.h"
#include "vok_molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *kPath = VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb";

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

struct deviations : ::testing::Test {
  molecule_slot complex{}, ligand{};
  int white = -1, pink = -1, atoms = 0;

  void SetUp() override {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    message_capture quiet;
    ASSERT_EQ(open_molecule(&complex, 2, 1, kPath), 1);
    ASSERT_EQ(open_molecule(&ligand, 1, 2, kPath), 1);
    mol_structure(nullptr, nullptr, &atoms, nullptr);
    white = vok_rgb_s2n("white");
    pink = vok_rgb_s2n("pink1");
    ASSERT_NE(white, pink);
  }
  void TearDown() override {
    close_molecule(&complex);
    close_molecule(&ligand);
    mol_close(1);
    mol_close(2);
  }

  void move_ligand(rigid_transform tf) {
    mol_select(ligand.store);
    mol_transform(tf);
  }
  // The ligand's colour of each atom.
  std::vector<int> ligand_colours() {
    mol_select(ligand.store);
    std::vector<int> c(atoms);
    for (int i = 0; i < atoms; i++) c[i] = mol_atom_colour(i);
    return c;
  }
};

// A residue's RMS travel under the screw, by class, over the complex's atoms.
struct expected_residue {
  std::string line;
  bool over;
};

std::string report_line(char chain, const char *number, const char *name, double bb, double sc) {
  char line[64];
  snprintf(line, sizeof line, "%c %5s:%-4s %5.2lf %5.2lf %5.2lf\n", chain, number, name, bb, sc, 0.0);
  return line;
}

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
  return {report_line(mol_chain_id(mol_residue_chain(r)), number, name, bb, sc),
          bb > threshold || sc > threshold};
}

// The screw moves atoms far from its axis more than 2.5 A and those near it
// less, so some residues are listed and some not; the colouring runs through
// colour mode -5 of the molecule layer.
TEST_F(deviations, ScrewedLigandListsAndColoursTheResiduesThatTravelFarthest) {
  const double threshold = 2.5;
  mol_select(complex.store);
  screw s = {mol_centroid(), 20.0 * M_PI / 180.0, 0.3};
  int residues = 0;
  mol_structure(nullptr, &residues, nullptr, nullptr);
  char head[96];
  snprintf(head, sizeof head, "Backbone & Sidechain RMS deviations wrt complex (threshold=%4.2lf).\n", threshold);
  std::string report = std::string(head) + "              BB    SC    SC(backbone fit)\n";
  std::vector<bool> over(residues, false);
  int listed = 0;
  for (int r = 0; r < residues; r++) {
    char name[5], number[6];
    mol_residue_name(r, name, number);
    if (strcmp(name, "GLY") == 0) continue;
    expected_residue e = expect_residue(s, r, threshold);
    over[r] = e.over;
    if (e.over) report += e.line, listed++;
  }
  ASSERT_GT(listed, 2);
  ASSERT_LT(listed, residues - 2);

  move_ligand(screw_tf(s));
  vok_docking_install_hooks();
  ligand.style.molecule_colour_id = -5;
  message_capture said;
  assign_molecule_colours(&ligand, &complex, tf_identity(), threshold);
  EXPECT_EQ(said.text(), report);

  std::vector<int> colour = ligand_colours();
  mol_select(complex.store);
  for (int i = 0; i < atoms; i++)
    EXPECT_EQ(colour[i], over[mol_atom_residue(i)] ? pink : white) << "atom " << i;
}

// Moving the ligand and passing the inverse motion puts every atom back but
// one residue's side chain, displaced 1.5 A along the axis (which the screw
// keeps): that residue alone is listed and pink, and atoms coloured pink
// before turn white.
TEST_F(deviations, InverseMotionLeavesOnlyTheDisplacedSideChain) {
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
  move_ligand(screw_tf(s));
  set_molecule_colour(&ligand, pink);

  message_capture said;
  vok_deviations(&complex, &ligand, screw_tf({s.c, -s.a, -s.h}), 0.5);
  EXPECT_EQ(said.text(),
            "Backbone & Sidechain RMS deviations wrt complex (threshold=0.50).\n"
            "              BB    SC    SC(backbone fit)\n"
            "B     1:ARG   0.00  1.50  0.00\n");
  std::vector<int> colour = ligand_colours();
  for (int i = 0; i < atoms; i++) EXPECT_EQ(colour[i], i >= first && i <= last ? pink : white) << "atom " << i;
}

}  // namespace
