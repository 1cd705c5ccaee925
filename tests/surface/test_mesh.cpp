// The icosahedral sphere mesh: counts, positions, neighbour tables and their
// winding, areas, spacing, the band grid and nearest-pole look-up against a
// brute-force scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "vok_mesh.h"
#include "vok_test_geom.h"
#include "vok_transform.h"

namespace {

const double PI = 3.141592653589793;
const double ALPHA = std::acos(0.4472135954999579);

// Every order the program builds plus one past the face-seed threshold (29).
const int ORDERS[] = {0, -1, 1, 2, 5, 12, 31};

double winding(point3 a, point3 b, point3 c) {
  return dot_product(v_cross(v_unit(v_ptpt(a, b)), v_unit(v_ptpt(a, c))), v_pt(a));
}

int ring_size(int p) { return p < 12 ? 5 : 6; }

// Pole whose direction is nearest (theta, phi), by a scan of all poles.
double best_dot(double theta, double phi) {
  point3 x = pt_pp(pp_make(1.0, theta, phi));
  double best = -2.0;
  for (int i = 0; i < vok_npoles(); i++) best = std::fmax(best, dot_product(v_unit(v_pt(vok_pole(i))), v_pt(x)));
  return best;
}

double dot_of(int pole, double theta, double phi) {
  return dot_product(v_unit(v_pt(vok_pole(pole))), v_pt(pt_pp(pp_make(1.0, theta, phi))));
}

struct MeshTest : ::testing::Test {
  void TearDown() override { vok_close_mesh(); }
};

}  // namespace

TEST_F(MeshTest, CountsFollowTheOrder) {
  struct {
    int order, poles, nodes, edges;
  } cases[] = {{0, 12, 20, 30}, {-1, 32, 60, 90}, {1, 42, 80, 120}, {2, 92, 180, 270}, {12, 1692, 3380, 5070}};
  for (auto c : cases) {
    vok_open_mesh(c.order, 0.0, 1.0);
    EXPECT_EQ(vok_mesh_order(), c.order);
    EXPECT_EQ(vok_npoles(), c.poles) << "order " << c.order;
    EXPECT_EQ(vok_nnodes(), c.nodes) << "order " << c.order;
    EXPECT_EQ(vok_nedges(), c.edges) << "order " << c.order;
    if (c.order >= 0) {
      EXPECT_EQ(vok_nfaces(c.order), c.poles);
    }
  }
  vok_close_mesh();
  EXPECT_EQ(vok_mesh_order(), -9);
  EXPECT_EQ(vok_npoles(), 0);
}

TEST_F(MeshTest, PolesAndNodesLieOnTheSphere) {
  for (int order : ORDERS) {
    vok_close_mesh();
    vok_open_mesh(order, 0.0, 2.5);
    for (int i = 0; i < vok_npoles(); i++) ASSERT_NEAR(mag_vector(v_pt(vok_pole(i))), 2.5, 1e-12) << order;
    for (int i = 0; i < vok_nnodes(); i++) ASSERT_NEAR(mag_vector(v_pt(vok_node(i))), 2.5, 1e-12) << order;
    expect_pt(vok_pole(0), pt_make(0, 0, 2.5));
    expect_pt(vok_pole(6), pt_make(0, 0, -2.5));
  }
}

// Each edge joins two poles that are neighbours of each other and is flanked
// by two nodes that both name those poles; nodes and rings wind
// counter-clockwise seen from outside; each ring node names its pole.
TEST_F(MeshTest, TablesAreConsistentAndWindOutward) {
  for (int order : ORDERS) {
    vok_open_mesh(order, 0.0, 1.0);
    for (int e = 0; e < vok_nedges(); e++) {
      int a, b, n[2], nb[6];
      vok_edge_poles(e, &a, &b);
      vok_edge_nodes(e, &n[0], &n[1]);
      ASSERT_LT(a, b);
      ASSERT_TRUE(list_member(b, nb, vok_pole_poles(a, nb)));
      ASSERT_TRUE(list_member(a, nb, vok_pole_poles(b, nb)));
      for (int k : n) {
        ASSERT_GE(k, 0) << "order " << order << " edge " << e;
        int t[3];
        vok_node_poles(k, &t[0], &t[1], &t[2]);
        ASSERT_TRUE(list_member(a, t, 3) && list_member(b, t, 3));
      }
    }
    for (int i = 0; i < vok_nnodes(); i++) {
      int a, b, c;
      vok_node_poles(i, &a, &b, &c);
      ASSERT_GT(winding(vok_pole(a), vok_pole(b), vok_pole(c)), 0.0) << "order " << order << " node " << i;
    }
    for (int p = 0; p < vok_npoles(); p++) {
      int ring[6], nb[6], m = ring_size(p);
      vok_pole_nodes(p, ring);
      ASSERT_EQ(vok_pole_poles(p, nb), m);
      if (m == 5) {
        ASSERT_EQ(ring[5], -1);
      }
      for (int k = 0; k < m; k++) {
        int t[3];
        vok_node_poles(ring[k], &t[0], &t[1], &t[2]);
        ASSERT_TRUE(list_member(p, t, 3)) << "order " << order << " pole " << p;
        ASSERT_GT(winding(vok_pole(p), vok_node(ring[k]), vok_node(ring[(k + 1) % m])), 0.0)
            << "order " << order << " pole " << p;
      }
    }
  }
}

// The flat cells tile a polyhedron inscribed in the unit sphere, so their
// areas stay below 4 pi and close in on it as the mesh grows finer.
TEST_F(MeshTest, CellAreasApproachTheSphere) {
  double last_gap = 4.0 * PI;
  for (int order : {0, 1, 4, 12}) {
    vok_open_mesh(order, 0.0, 1.0);
    double poles = 0.0, nodes = 0.0;
    for (int i = 0; i < vok_npoles(); i++) poles += vok_pole_area(i);
    for (int i = 0; i < vok_nnodes(); i++) nodes += vok_node_area(i);
    EXPECT_LT(nodes, poles);
    EXPECT_LT(poles, 4.0 * PI);
    EXPECT_LT(4.0 * PI - poles, last_gap) << "order " << order;
    last_gap = 4.0 * PI - poles;
  }
  EXPECT_LT(last_gap, 0.01 * 4.0 * PI);
  // The icosahedron: 20 equilateral faces of edge 2 sin(alpha / 2).
  vok_open_mesh(0, 0.0, 1.0);
  double edge = 2.0 * std::sin(ALPHA / 2.0);
  EXPECT_NEAR(vok_node_area(7), std::sqrt(3.0) / 4.0 * edge * edge, 1e-12);
}

TEST_F(MeshTest, SpacingAndRadius) {
  double ps, ns;
  vok_open_mesh(0, 0.0, 1.0);
  vok_mesh_angles(&ps, &ns);
  EXPECT_NEAR(ps, ALPHA, 1e-12);
  // Reopening the current order ignores the new radius.
  vok_open_mesh(0, 0.0, 3.0);
  EXPECT_NEAR(mag_vector(v_pt(vok_pole(3))), 1.0, 1e-12);
  vok_close_mesh();
  vok_open_mesh(2, 0.0, 0.0);
  EXPECT_NEAR(mag_vector(v_pt(vok_pole(50))), 1.0, 1e-12);
  // A wanted spacing sets R so that neighbouring poles lie about that far
  // apart; along the icosahedron's edges of orders 0 and >= 2 exactly so.
  for (int order : {0, -1, 1, 4}) {
    vok_close_mesh();
    vok_open_mesh(order, 1.5, 0.0);
    double sum = 0.0;
    for (int e = 0; e < vok_nedges(); e++) {
      int a, b;
      vok_edge_poles(e, &a, &b);
      sum += d_ptpt(vok_pole(a), vok_pole(b));
    }
    EXPECT_NEAR(sum / vok_nedges(), 1.5, 0.15) << "order " << order;
    if (order == 0 || order >= 2) {
      EXPECT_NEAR(d_ptpt(vok_pole(0), vok_pole(order == 0 ? 1 : 12)), 1.5, 1e-12);
    }
  }
  vok_set_radius(4.0);
  EXPECT_NEAR(mag_vector(v_pt(vok_node(11))), 4.0, 1e-12);
}

TEST_F(MeshTest, OutputRotationTurnsPositions) {
  vok_open_mesh(1, 0.0, 1.0);
  point3 p = vok_pole(17), n = vok_node(5);
  rigid_transform r = tf_euler(0.3, 1.1, -0.7);
  vok_set_rotation(0.3, 1.1, -0.7);
  expect_pt(vok_pole(17), pt_tfpt(r, p));
  expect_pt(vok_node(5), pt_tfpt(r, n));
  vok_clear_rotation();
  expect_pt(vok_pole(17), p);
  vok_set_rotation(0.3, 1.1, -0.7);
  vok_close_mesh();
  vok_open_mesh(1, 0.0, 1.0);
  expect_pt(vok_pole(17), p);
}

// Band sizes are read off the grid by looking up phi = 0 and phi = 2 pi at
// mid-band: the two ends of the wrap must each fall in a cell of that band,
// the first and the last, so the cells between them are the band's.
TEST_F(MeshTest, GridBands) {
  struct {
    int order, bands, cells;
    std::vector<int> sizes;
  } cases[] = {{0, 6, 14, {1, 3, 3, 3, 3, 1}}, {1, 8, 46, {1, 5, 8, 9, 9, 8, 5, 1}}, {12, 42, 1712, {}}};
  for (const auto &c : cases) {
    vok_close_mesh();
    vok_open_mesh(c.order, 0.0, 1.0);
    vok_enable_grid();
    ASSERT_EQ(vok_nbands(), c.bands) << "order " << c.order;
    EXPECT_EQ(vok_ncells(), c.cells) << "order " << c.order;
    EXPECT_EQ(vok_grid_theta(c.bands - 1), PI);
    EXPECT_EQ(vok_grid_theta(c.bands), 0.0);
    int cells = 0;
    for (int b = 0; b < c.bands; b++) {
      double t0 = b == 0 ? 0.0 : vok_grid_theta(b - 1), t1 = vok_grid_theta(b), mid = 0.5 * (t0 + t1);
      int first = vok_grid_cell(mid, 0.0), last = vok_grid_cell(mid, 2.0 * PI);
      double lo, hi, p0, p1;
      vok_grid_region(first, &lo, &hi, &p0, &p1);
      EXPECT_TRUE(lo == t0 && hi == t1 && p0 == 0.0) << "order " << c.order << " band " << b << ": phi = 0";
      vok_grid_region(last, &lo, &hi, &p0, &p1);
      EXPECT_TRUE(lo == t0 && hi == t1 && std::fabs(p1 - 2.0 * PI) < 1e-12)
          << "order " << c.order << " band " << b << ": phi = 2 pi";
      EXPECT_EQ(first, cells) << "order " << c.order << " band " << b;
      if (!c.sizes.empty()) {
        EXPECT_EQ(last - first + 1, c.sizes[b]) << "order " << c.order << " band " << b;
      }
      cells += last - first + 1;
    }
    EXPECT_EQ(cells, c.cells) << "order " << c.order;
    // Each cell's centre lies in that cell, and the cells tile phi.
    for (int cell = 0; cell < vok_ncells(); cell++) {
      double t0, t1, p0, p1;
      vok_grid_region(cell, &t0, &t1, &p0, &p1);
      ASSERT_EQ(vok_grid_cell(0.5 * (t0 + t1), 0.5 * (p0 + p1)), cell);
    }
  }
}

// Poles, edges and nodes (the triangles) of every order tile a sphere:
// V - E + F = 2, from the counts and again from the neighbour tables (each
// edge joins two poles, each node sits in three pole rings).
TEST_F(MeshTest, EulerCharacteristicOfEveryOrder) {
  for (int order = -1; order <= 31; order += order < 12 ? 1 : 19) {
    vok_open_mesh(order, 0.0, 1.0);
    const int v = vok_npoles(), e = vok_nedges(), f = vok_nnodes();
    EXPECT_EQ(v - e + f, 2) << "order " << order;
    int degrees = 0, ring_slots = 0;
    for (int p = 0; p < v; p++) {
      int nb[6], ring[6];
      degrees += vok_pole_poles(p, nb);
      vok_pole_nodes(p, ring);
      for (int k : ring) ring_slots += k >= 0;
    }
    ASSERT_EQ(degrees % 2, 0);
    ASSERT_EQ(ring_slots % 3, 0);
    EXPECT_EQ(v - degrees / 2 + ring_slots / 3, 2) << "order " << order;
    EXPECT_EQ(3 * f, 2 * e) << "order " << order;
  }
}

// Random directions plus the poles themselves, the seams at phi = 0 and
// 2 pi, the two caps and the corners of every grid cell, against a scan of
// every pole; ties are settled by the distance, not the index. With the grid,
// one sweep over the neighbours of the cell's pole once stopped short of the
// nearest pole; the climb must go on until it gets there.
TEST_F(MeshTest, NearestPoleMatchesBruteForce) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::pair<double, double>> dirs = {{0.0, 0.0}, {PI, 0.0}, {1.0, 0.0}, {1.0, 2.0 * PI}, {2.0, 1e-13}};
  for (int k = 0; k < 4000; k++) dirs.push_back({std::acos(1.0 - 2.0 * u(rng)), 2.0 * PI * u(rng)});
  for (int order : ORDERS) {
    vok_close_mesh();
    vok_open_mesh(order, 0.0, 1.0);
    for (int grid = 0; grid < 2; grid++) {
      std::vector<std::pair<double, double>> probe = dirs;
      if (grid) {
        vok_enable_grid();
        // Just inside each cell's corners, where the cell's own pole is
        // farthest from the direction.
        for (int cell = 0; cell < vok_ncells(); cell++) {
          double t0, t1, p0, p1;
          vok_grid_region(cell, &t0, &t1, &p0, &p1);
          double dt = 1e-6 * (t1 - t0), dp = 1e-6 * (p1 - p0);
          for (double t : {t0 + dt, t1 - dt})
            for (double p : {p0 + dp, p1 - dp}) probe.push_back({t, p});
        }
      }
      for (auto d : probe) {
        int p = vok_nearest_pole(d.first, d.second);
        ASSERT_NEAR(dot_of(p, d.first, d.second), best_dot(d.first, d.second), 1e-12)
            << "order " << order << " grid " << grid << " at " << d.first << ", " << d.second;
      }
      for (int i = 0; i < vok_npoles(); i += 7) {
        polar_point pp = pp_pt(vok_pole(i));
        ASSERT_EQ(vok_nearest_pole(pp.theta, pp.phi), i) << "order " << order << " grid " << grid;
      }
    }
  }
}

// The neighbour walks through the nodes agree with the edge tables, and the
// breadth-first rings round a pole cover the mesh once, ring k of a vertex
// pole holding 5 k poles while it stays inside the five faces round it.
TEST_F(MeshTest, NeighbourWalks) {
  for (int order : {0, -1, 3}) {
    vok_open_mesh(order, 0.0, 1.0);
    for (int p = 0; p < vok_npoles(); p++) {
      int a[6], b[6], n = vok_pole_poles(p, a);
      ASSERT_EQ(vok_pole_poles_old(p, b), n);
      for (int k = 0; k < n; k++) ASSERT_TRUE(list_member(a[k], b, n));
    }
    for (int i = 0; i < vok_nnodes(); i++) {
      int nn[3], t[3];
      ASSERT_EQ(vok_node_nodes(i, nn), 3);
      vok_node_poles(i, &t[0], &t[1], &t[2]);
      for (int m : nn) {
        int u[3], shared = 0;
        vok_node_poles(m, &u[0], &u[1], &u[2]);
        for (int q : u) shared += list_member(q, t, 3);
        ASSERT_EQ(shared, 2) << "order " << order << " node " << i;
      }
    }
  }
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<int> seen(vok_npoles(), 0);
  seen[0] = 1;
  vok_pole_ring_start(0);
  int count, total = 1;
  for (int k = 1; total < vok_npoles(); k++) {
    const int *ring = vok_pole_ring_next(&count);
    ASSERT_GT(count, 0);
    if (k <= 13) {
      EXPECT_EQ(count, 5 * k);
    }
    for (int j = 0; j < count; j++) ASSERT_EQ(seen[ring[j]]++, 0);
    total += count;
  }
  vok_pole_ring_next(&count);
  EXPECT_EQ(count, 0);
  vok_pole_ring_end();
}

// Spacings and areas against tools/make_mesh_oracles.py, which lays the poles
// with numpy and takes the triangulation from scipy's convex hull.
TEST_F(MeshTest, MatchesConvexHullOracle) {
  FILE *f = std::fopen(VOK_TEST_DATA "/mesh_oracles.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  int rows = 0;
  while (std::fgets(line, sizeof line, f)) {
    int order, np, nn, ne;
    double ps, ns, area;
    if (line[0] == '#' || std::sscanf(line, "%d %d %d %d %lf %lf %lf", &order, &np, &nn, &ne, &ps, &ns, &area) != 7)
      continue;
    vok_open_mesh(order, 0.0, 1.0);
    EXPECT_EQ(vok_npoles(), np);
    EXPECT_EQ(vok_nnodes(), nn);
    EXPECT_EQ(vok_nedges(), ne);
    double mp, mn, sum = 0.0;
    vok_mesh_angles(&mp, &mn);
    for (int i = 0; i < vok_nnodes(); i++) sum += vok_node_area(i);
    EXPECT_NEAR(mp, ps, 1e-12) << "order " << order;
    EXPECT_NEAR(mn, ns, 1e-12) << "order " << order;
    EXPECT_NEAR(sum, area, 1e-10) << "order " << order;
    rows++;
  }
  std::fclose(f);
  EXPECT_EQ(rows, 14);
}

// phi = 0 once fell one cell early, into the last cell of the band above.
TEST_F(MeshTest, GridCellAtPhiZeroStaysInItsBand) {
  vok_open_mesh(4, 0.0, 1.0);
  vok_enable_grid();
  for (int b = 1; b < vok_nbands() - 1; b++) {
    double theta = 0.5 * (vok_grid_theta(b - 1) + vok_grid_theta(b));
    int first = vok_grid_cell(theta, 1e-9);
    EXPECT_EQ(vok_grid_cell(theta, 0.0), first) << "band " << b;
    double t0, t1, p0, p1;
    vok_grid_region(first, &t0, &t1, &p0, &p1);
    EXPECT_EQ(p0, 0.0) << "band " << b;
  }
}
