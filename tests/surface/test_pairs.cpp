// Neighbour pair lists by grid cells: the three builders against a plain
// O(n^2) scan on real structures, and the small cases of the cell grid.
#include "../runtime/vok_capture.h"
#include "vok_molecule.h"
#include "vok_mol.h"
#include "vok_pairs.h"
#include "vok_surface_hooks.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::set<std::pair<uint32_t, uint32_t>> pair_set;

// Cell of one coordinate as the grid places it: the box widened by e, then
// trunc((x - low) / e), all in single precision.
int cell_of(double x, double low, float e) { return (int)(((float)x - ((float)low - e)) / e); }

// True when p and q fall in the same or adjacent cells (Chebyshev distance 1).
bool adjacent(point3 p, point3 q, bounding_box box, float e) {
  return std::abs(cell_of(p.x, box.xmin, e) - cell_of(q.x, box.xmin, e)) <= 1 &&
         std::abs(cell_of(p.y, box.ymin, e) - cell_of(q.y, box.ymin, e)) <= 1 &&
         std::abs(cell_of(p.z, box.zmin, e) - cell_of(q.z, box.zmin, e)) <= 1;
}

// The list as a set; a pair listed twice fails (in either order when
// `unordered`).
pair_set as_set(uint32_t (*pairs)[2], int n, bool unordered) {
  pair_set s;
  for (int k = 0; k < n; k++) {
    uint32_t i = pairs[k][0], j = pairs[k][1];
    if (unordered && i > j) std::swap(i, j);
    EXPECT_TRUE(s.insert({i, j}).second) << "pair listed twice: " << i << ", " << j;
  }
  return s;
}

std::vector<point3> atoms_of(molecule_slot *slot) {
  mol_select(slot->store);
  int chains, residues, atoms, bonds;
  mol_structure(&chains, &residues, &atoms, &bonds);
  std::vector<point3> p;
  for (int i = 0; i < atoms; i++)
    if (mol_atom_class(i) != 'T') p.push_back(mol_atom_pt(i));
  return p;
}

}  // namespace

// The two unbound partners of a real complex, read as a run reads them.
struct real_pairs : ::testing::Test {
  static std::vector<point3> receptor, ligand;
  static std::vector<float> radius;  // ligand atoms
  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    ASSERT_TRUE(vok_molecule_slots());
    message_capture quiet;
    ASSERT_EQ(open_molecule(&molecule[0], 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_u.pdb"), 1);
    ASSERT_EQ(open_molecule(&molecule[1], 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
    receptor = atoms_of(&molecule[0]);
    ligand = atoms_of(&molecule[1]);
    mol_select(molecule[1].store);
    for (size_t i = 0; i < ligand.size(); i++) radius.push_back((float)mol_atom_radius((int)i));
  }
};
std::vector<point3> real_pairs::receptor, real_pairs::ligand;
std::vector<float> real_pairs::radius;

// Every listed pair lies in the same or adjacent cells, every such pair is
// listed once, so every pair closer than the edge is among them.
TEST_F(real_pairs, AtomPairsAreExactlyTheAdjacentCellPairs) {
  for (double e : {3.5, 9.0}) {
    bounding_box box = box_pts((int)ligand.size(), ligand.data());
    uint32_t(*pairs)[2];
    int n = vok_atom_pairs((int)ligand.size(), ligand.data(), box, &pairs, e);
    ASSERT_GT(n, 0);
    pair_set got = as_set(pairs, n, true), want;
    for (uint32_t i = 0; i < ligand.size(); i++)
      for (uint32_t j = i + 1; j < ligand.size(); j++) {
        if (adjacent(ligand[i], ligand[j], box, (float)e)) want.insert({i, j});
        if (d_ptpt(ligand[i], ligand[j]) < e) {
          EXPECT_TRUE(got.count({i, j})) << i << " " << j;
        }
      }
    EXPECT_EQ(got, want) << "edge " << e;
    vok_vm_free(pairs);
  }
}

TEST_F(real_pairs, InterfacePairsAreExactlyTheAdjacentCrossPairs) {
  bounding_box box = box_box(box_pts((int)receptor.size(), receptor.data()),
                             box_pts((int)ligand.size(), ligand.data()));
  const double e = 9.0;
  uint32_t(*pairs)[2];
  int n = vok_interface_pairs((int)receptor.size(), receptor.data(), (int)ligand.size(), ligand.data(),
                              box, &pairs, e);
  ASSERT_GT(n, 0);
  pair_set got = as_set(pairs, n, false), want;
  for (uint32_t i = 0; i < receptor.size(); i++)
    for (uint32_t j = 0; j < ligand.size(); j++)
      if (adjacent(receptor[i], ligand[j], box, (float)e)) want.insert({i, j});
  EXPECT_EQ(got, want);
  vok_vm_free(pairs);
}

// Overlapping spheres among the enabled atoms, with their squared distances;
// every seventh atom is switched off.
TEST_F(real_pairs, AccessiblePairsAreTheOverlapsOfEnabledAtoms) {
  const int n = (int)ligand.size();
  std::vector<float> xyz(3 * n), r(n);
  std::vector<unsigned char> on(n);
  for (int i = 0; i < n; i++) {
    floatv_pt(ligand[i], &xyz[3 * i]);
    r[i] = radius[i] + 1.4f;
    on[i] = i % 7 != 3;
  }
  const float(*pts)[3] = (const float(*)[3])xyz.data();
  uint32_t(*pairs)[2];
  float *d2;
  int count = vok_accessible_pairs(n, pts, r.data(), box_pts(n, ligand.data()), on.data(), &pairs, &d2);
  ASSERT_GT(count, 0);
  std::map<std::pair<uint32_t, uint32_t>, float> want;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      float dx = pts[j][0] - pts[i][0], dy = pts[j][1] - pts[i][1], dz = pts[j][2] - pts[i][2];
      float dd = dx * dx + dy * dy + dz * dz;
      if (on[i] && on[j] && dd < (r[i] + r[j]) * (r[i] + r[j])) want[{(uint32_t)i, (uint32_t)j}] = dd;
    }
  ASSERT_EQ((size_t)count, want.size());
  for (int k = 0; k < count; k++) {
    ASSERT_LT(pairs[k][0], pairs[k][1]);
    auto it = want.find({pairs[k][0], pairs[k][1]});
    ASSERT_NE(it, want.end()) << pairs[k][0] << " " << pairs[k][1];
    EXPECT_NEAR(d2[k], it->second, 1e-4f * it->second);
    want.erase(it);  // a second listing would now fail to find it
  }
  vok_vm_free(pairs);
  vok_vm_free(d2);
}

// ---------------------------------------------------------------------------
// Small cases on a line along x, box [0, 10] on every axis, edge 2: cells
// start at -2, so x = 0 is in cell 1, x = 2 in cell 2.

namespace {

const bounding_box line_box = {0, 0, 0, 10, 10, 10};

struct line_case {
  const char *name;
  double x1, x2;
  int pairs;
};

}  // namespace

TEST(PairGrid, PairsPointsOnlyInTheSameOrAdjacentCells) {
  const line_case cases[] = {
      {"same cell", 0.1, 1.9, 1},
      {"exactly one edge apart, adjacent cells", 0.0, 2.0, 1},
      {"further than the edge but adjacent cells", 0.0, 3.9, 1},
      {"closer than two edges but two cells apart", 1.9, 4.0, 0},
  };
  for (const line_case &c : cases) {
    point3 p[2] = {{c.x1, 5, 5}, {c.x2, 5, 5}};
    uint32_t(*pairs)[2];
    EXPECT_EQ(vok_atom_pairs(2, p, line_box, &pairs, 2.0), c.pairs) << c.name;
    vok_vm_free(pairs);
    EXPECT_EQ(vok_interface_pairs(1, p, 1, p + 1, line_box, &pairs, 2.0), c.pairs) << c.name;
    if (c.pairs) {
      EXPECT_TRUE(pairs[0][0] == 0 && pairs[0][1] == 0) << c.name;
    }
    vok_vm_free(pairs);
  }
}

// All five points share one place, so only the grid's set test can keep the
// pairs inside a set out: 3 x 2 cross pairs, a indices first.
TEST(PairGrid, InterfaceNeverPairsTwoPointsOfOneSet) {
  point3 a[3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, b[2] = {{5, 5, 5}, {5, 5, 5}};
  uint32_t(*pairs)[2];
  int n = vok_interface_pairs(3, a, 2, b, line_box, &pairs, 2.0);
  ASSERT_EQ(n, 6);
  pair_set got = as_set(pairs, n, false);
  for (uint32_t i = 0; i < 3; i++)
    for (uint32_t j = 0; j < 2; j++) EXPECT_TRUE(got.count({i, j}));
  vok_vm_free(pairs);
}

TEST(PairGrid, EmptyBuildsAllocateNothing) {
  point3 p[2] = {{0, 5, 5}, {9, 5, 5}};
  float xyz[2][3] = {{0, 5, 5}, {9, 5, 5}}, r[2] = {1, 1}, *d2;
  unsigned char on[2] = {1, 1};
  uint32_t(*pairs)[2];
  int64_t before = vok_vm_total();
  struct {
    const char *name;
    int got;
  } cases[] = {
      {"far apart", vok_atom_pairs(2, p, line_box, &pairs, 2.0)},
      {"one point", vok_atom_pairs(1, p, line_box, &pairs, 2.0)},
      {"empty set a", vok_interface_pairs(0, p, 2, p, line_box, &pairs, 2.0)},
      {"empty set b", vok_interface_pairs(2, p, 0, p, line_box, &pairs, 2.0)},
      {"spheres apart", vok_accessible_pairs(2, xyz, r, line_box, on, &pairs, &d2)},
  };
  for (const auto &c : cases) EXPECT_EQ(c.got, 0) << c.name;
  EXPECT_EQ(pairs, nullptr);
  EXPECT_EQ(d2, nullptr);
  EXPECT_EQ(vok_vm_total(), before);
}

TEST(PairGrid, DisabledPointsNeverAppear) {
  float xyz[4][3] = {{5, 5, 5}, {5.5, 5, 5}, {5, 5.5, 5}, {5, 5, 5.5}}, r[4] = {1, 1, 1, 1}, *d2;
  unsigned char on[4] = {1, 0, 1, 0};
  uint32_t(*pairs)[2];
  ASSERT_EQ(vok_accessible_pairs(4, xyz, r, line_box, on, &pairs, &d2), 1);
  EXPECT_EQ(pairs[0][0], 0u);
  EXPECT_EQ(pairs[0][1], 2u);
  EXPECT_FLOAT_EQ(d2[0], 0.25f);
  vok_vm_free(pairs);
  vok_vm_free(d2);
}

// 300 points in one cell make 44,850 pairs, past the first 40,000-pair block.
TEST(PairGrid, ListsGrowPastTheFirstBlock) {
  const int n = 300;
  std::vector<point3> p(n, point3{5, 5, 5});
  std::vector<float> xyz(3 * n, 5.0f), r(n, 1.0f);
  std::vector<unsigned char> on(n, 1);
  uint32_t(*pairs)[2];
  float *d2;
  int count = vok_atom_pairs(n, p.data(), line_box, &pairs, 2.0);
  ASSERT_EQ(count, n * (n - 1) / 2);
  EXPECT_EQ(as_set(pairs, count, true).size(), (size_t)count);
  vok_vm_free(pairs);
  count = vok_accessible_pairs(n, (const float(*)[3])xyz.data(), r.data(), line_box, on.data(), &pairs, &d2);
  ASSERT_EQ(count, n * (n - 1) / 2);
  EXPECT_EQ(d2[count - 1], 0.0f);
  vok_vm_free(pairs);
  vok_vm_free(d2);
}

// A point 45 A past the box is reported and kept in cell 0, the corner cell
// (-2..0 on every axis): it pairs with the points in that cell and its
// neighbours, and with nothing near the point it really lies beside.
TEST(PairGrid, PointOutsideTheBoxIsReportedAndKept) {
  const struct {
    const char *name;
    point3 inside;
    int pairs;
  } cases[] = {
      {"inside point in cell (3,3,3), far from cell 0", {5, 5, 5}, 0},
      {"inside point in cell 0 itself", {-1, -1, -1}, 1},
      {"inside point in cell (1,1,1), beside cell 0", {1, 1, 1}, 1},
  };
  for (const auto &c : cases) {
    point3 p[2] = {c.inside, {50, 5, 5}};
    message_capture m;
    uint32_t(*pairs)[2] = nullptr;
    EXPECT_EQ(vok_atom_pairs(2, p, line_box, &pairs, 2.0), c.pairs) << c.name;
    EXPECT_NE(m.text().find("*Warning* Bad grid cell: [26,3,3] for atom 1\n"), std::string::npos)
        << c.name << ": " << m.text();
    if (c.pairs) {
      EXPECT_TRUE(pairs[0][0] + pairs[0][1] == 1 && pairs[0][0] != pairs[0][1]) << c.name;
    } else {
      EXPECT_EQ(pairs, nullptr) << c.name << ": no array for an empty list";
    }
    vok_vm_free(pairs);
  }
}

TEST(PairGrid, BadEdgeOrBoxFails) {
  point3 p[2] = {{5, 5, 5}, {5, 5, 5}};
  const bounding_box endless = {0, 0, 0, INFINITY, 10, 10}, huge = {-1e300, 0, 0, 1e300, 10, 10};
  const struct {
    const char *name;
    bounding_box box;
    double e;
  } cases[] = {
      {"zero edge", line_box, 0.0},   {"negative edge", line_box, -1.0},
      {"edge not a number", line_box, std::nan("")}, {"infinite box", endless, 2.0},
      {"box beyond single precision", huge, 2.0},
  };
  for (const auto &c : cases) {
    message_capture m;
    uint32_t(*pairs)[2];
    EXPECT_EQ(vok_atom_pairs(2, p, c.box, &pairs, c.e), -1) << c.name;
    EXPECT_EQ(pairs, nullptr) << c.name;
    EXPECT_EQ(m.text().rfind("*Error* Pair grid: ", 0), 0u) << c.name << ": " << m.text();
  }
}

// A stray point 100 km out would ask for a grid of 10^14 cells; the edge is
// widened instead, and the close pairs are still all there.
TEST(PairGrid, FarStrayPointWidensTheCellsInsteadOfExhaustingMemory) {
  point3 p[3] = {{5, 5, 5}, {6, 5, 5}, {1e8, 1e8, 1e8}};
  bounding_box box = box_pts(3, p);
  message_capture m;
  uint32_t(*pairs)[2];
  int n = vok_atom_pairs(3, p, box, &pairs, 2.0);
  ASSERT_GE(n, 1);
  EXPECT_TRUE(as_set(pairs, n, true).count({0u, 1u}));
  EXPECT_NE(m.text().find("cell edge widened"), std::string::npos);
  vok_vm_free(pairs);
}
