// Harmonic surface expansions: the mesh quadrature against an independent
// scipy computation of the same sums, recovery of a band-limited function,
// constants on every mesh, rotation, evaluation on the mesh and its edges.
//
// Oracles: tests/surface/data/shs_oracles.txt, made by
// tools/make_shs_oracles.py. The sampled function F is a polynomial of degree
// 4 in the unit direction, written here and there alike, so the test samples
// it without going through Vok's own harmonics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_shd.h"
#include "vok_shs.h"
#include "vok_test_util.h"
#include "vok_vm.h"

namespace {

const double PI = 3.141592653589793;
const double ANGLES[3] = {0.3, 1.1, -0.7};  // the oracle's rotated set
// Worst |a_lm - exact| of the 1692-pole quadrature for F up to order 8: the
// node values are pole means, a slight smoothing (about 1% at l = 3..4).
const double RECOVERY_TOL = 5e-3;
// Mesh directions come through pp_pt, whose phi is an arc cosine: about 1e-8
// rad off where x / (r sin theta) is near +-1 (poles on the phi = 0 and pi
// meridians). Sums and values agree with the oracle to that, which is still
// five orders below what a wrong point set or weight would cost.
const double DIRECTION_TOL = 2e-8;

double F(double x, double y, double z) {
  return 2.0 + 0.7 * z - 0.5 * x + 0.3 * x * y + 0.2 * (3 * z * z - 1) + 0.25 * x * (x * x - 3 * y * y) -
         0.15 * y * z * (7 * z * z - 3) + 0.1 * x * x * y * y;
}

int size_of(int L) { return (L + 1) * (L + 1); }

// Sets of the oracle file by name, indexed l(l+1) + m.
const std::map<std::string, std::vector<double>> &oracle() {
  static std::map<std::string, std::vector<double>> sets = [] {
    std::map<std::string, std::vector<double>> s;
    FILE *f = std::fopen(VOK_TEST_DATA "/shs_oracles.txt", "r");
    EXPECT_NE(f, nullptr);
    char line[256], name[32];
    int l, m;
    double v;
    while (f && std::fgets(line, sizeof line, f)) {
      if (line[0] == '#' || std::sscanf(line, "%31s %d %d %lf", name, &l, &m, &v) != 4) continue;
      std::vector<double> &a = s[name];
      if ((int)a.size() < size_of(l)) a.resize((size_t)size_of(l), 0.0);
      a[(size_t)(l * (l + 1) + m)] = v;
    }
    if (f) std::fclose(f);
    return s;
  }();
  return sets;
}

std::vector<double> oracle_set(const char *name, int L) {
  std::vector<double> a = oracle().at(name);
  a.resize((size_t)size_of(L), 0.0);
  return a;
}

// R = Rz(alpha) Ry(beta) Rz(gamma); R^T r turns r back.
void turn_back(const double ang[3], double &x, double &y, double &z) {
  double ca = std::cos(ang[0]), sa = std::sin(ang[0]), cb = std::cos(ang[1]), sb = std::sin(ang[1]);
  double cg = std::cos(ang[2]), sg = std::sin(ang[2]);
  double u = ca * x + sa * y, v = -sa * x + ca * y, w = z;  // Rz(-alpha)
  double u2 = cb * u - sb * w, w2 = sb * u + cb * w;          // Ry(-beta)
  x = cg * u2 + sg * v;                                      // Rz(-gamma)
  y = -sg * u2 + cg * v;
  z = w2;
}

// F (turned by R when ang is given) at every pole of the current mesh.
std::vector<double> samples(const double *ang = nullptr) {
  std::vector<double> v((size_t)vok_npoles());
  for (int i = 0; i < vok_npoles(); i++) {
    point3 p = vok_pole(i);
    double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), x = p.x / r, y = p.y / r, z = p.z / r;
    if (ang) turn_back(ang, x, y, z);
    v[(size_t)i] = F(x, y, z);
  }
  return v;
}

std::vector<double> integrate(int L, const std::vector<double> &values) {
  std::vector<double> a((size_t)size_of(L), 99.0);
  EXPECT_EQ(vok_shs_integrate(L, vok_npoles(), vok_nnodes(), values.data(), a.data()), 0);
  return a;
}

struct Shs : ::testing::Test {
  shd_set *set = vok_shd_make(8);
  void TearDown() override {
    vok_shd_free(set);
    vok_shs_free();
    vok_close_mesh();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Integration

// scipy's sums over the hull cells of its own poles: on the 12-pole mesh the
// poles with their cell areas, on the 42- and 1692-pole meshes the nodes with
// pole-mean values. Choosing the wrong points or weights misses by far more.
TEST_F(Shs, QuadratureMatchesTheIndependentSums) {
  struct {
    int order, L;
    const char *set;
  } cases[] = {{0, 4, "mesh0"}, {1, 4, "mesh1"}, {12, 8, "mesh12"}};
  for (auto c : cases) {
    vok_open_mesh(c.order, 0.0, 1.0);
    EXPECT_LT(max_diff(integrate(c.L, samples()), oracle_set(c.set, c.L)), DIRECTION_TOL) << c.set;
  }
}

// The quadrature recovers F's exact projection on the 1692-pole mesh to the
// stated tolerance, a_00 much closer, and the degrees above 4 stay near 0.
TEST_F(Shs, BandLimitedFunctionIsRecovered) {
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> a = integrate(8, samples()), exact = oracle_set("exact", 8);
  EXPECT_LT(max_diff(a, exact), RECOVERY_TOL);
  EXPECT_NEAR(a[0], exact[0], 2e-4);
}

// A constant r gives r sqrt(4 pi) in a_00 on every mesh whatever its radius.
// The 12- and 32-pole meshes, which keep the icosahedron's symmetry, give
// nothing else below degree 6 (its first invariant harmonic); the finer ones
// lay their edge and face poles from the lower-numbered vertex and are only
// nearly symmetric, so their higher terms are not checked.
TEST_F(Shs, ConstantRadiusGivesOnlyA00) {
  const double r = 17.25;
  for (int order : {0, -1, 1, 2, 12}) {
    vok_open_mesh(order, 0.0, order == 2 ? 3.0 : 1.0);
    std::vector<double> a = integrate(5, std::vector<double>((size_t)vok_npoles(), r));
    EXPECT_NEAR(a[0], r * std::sqrt(4 * PI), 1e-11) << "order " << order;
    for (size_t i = 1; order <= 0 && i < a.size(); i++) EXPECT_NEAR(a[i], 0.0, 1e-11) << "order " << order << " index " << i;
    vok_close_mesh();
  }
}

// Above 12 poles the quadrature runs over the nodes, which outnumber the
// poles about two to one; it once read the value array by node index too,
// past its end (AddressSanitizer shows the read on this exact-size block).
TEST_F(Shs, NodeQuadratureReadsOnlyThePoleValues) {
  vok_open_mesh(3, 0.0, 1.0);
  ASSERT_GT(vok_nnodes(), vok_npoles());
  double *r = (double *)vok_vm_get(sizeof(double) * (size_t)vok_npoles());
  for (int i = 0; i < vok_npoles(); i++) r[i] = 2.0;
  double a[4];
  ASSERT_EQ(vok_shs_integrate(1, vok_npoles(), vok_nnodes(), r, a), 0);
  EXPECT_NEAR(a[0], 2.0 * std::sqrt(4 * PI), 1e-11);
  vok_vm_free(r);
  vok_close_mesh();
}

// The cached tables follow the mesh and the order: a lower order reads a
// prefix, a higher one rebuilds, a new mesh rebuilds.
TEST_F(Shs, CachedTablesFollowMeshAndOrder) {
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> hi = integrate(8, samples()), lo = integrate(3, samples());
  hi.resize(lo.size());
  EXPECT_LT(max_diff(lo, hi), 1e-13);
  vok_open_mesh(1, 0.0, 1.0);
  EXPECT_LT(max_diff(integrate(4, samples()), oracle_set("mesh1", 4)), DIRECTION_TOL);
}

TEST_F(Shs, NoPointsLeaveZeros) {
  std::vector<double> a((size_t)size_of(3), 5.0);
  EXPECT_EQ(vok_shs_integrate(3, 0, 0, nullptr, a.data()), 0);
  EXPECT_EQ(max_diff(a, std::vector<double>(a.size(), 0.0)), 0.0);
}

// The allocator reports the failure; the call says -1, leaves zeros, and the
// next call builds the tables.
TEST_F(Shs, FailedTableAllocationIsReported) {
  vok_open_mesh(1, 0.0, 1.0);
  vok_logger_callback(quiet_sink);
  std::vector<double> a((size_t)size_of(4), 5.0), v = samples();
  vok_vm_fail_after(3);
  EXPECT_EQ(vok_shs_integrate(4, vok_npoles(), vok_nnodes(), v.data(), a.data()), -1);
  vok_vm_fail_after(0);
  vok_logger_callback(nullptr);
  EXPECT_EQ(max_diff(a, std::vector<double>(a.size(), 0.0)), 0.0);
  EXPECT_LT(max_diff(integrate(4, v), oracle_set("mesh1", 4)), DIRECTION_TOL);
}

// ---------------------------------------------------------------------------
// Stored components: value and rotation

TEST_F(Shs, StoreKeepsTheIntegratedComponent) {
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> v = samples();
  ASSERT_EQ(vok_shs_store(set, 5, 8, vok_npoles(), vok_nnodes(), v.data()), 0);
  ASSERT_EQ(vok_shd_order(set, 5), 8);
  std::vector<double> got(vok_shd_alm(set, 5), vok_shd_alm(set, 5) + size_of(8));
  EXPECT_LT(max_diff(got, oracle_set("mesh12", 8)), DIRECTION_TOL);
}

// F is band-limited at 4, so its exact order-6 expansion evaluates to F; order
// 0 gives the mean a_00 y_00; L = -1 and an absent component give 0.
TEST_F(Shs, ValueTruncatesToTheStoredOrder) {
  std::vector<double> exact = oracle_set("exact", 6);
  vok_shd_set(set, 5, 6, exact.data());
  const double th = 1.2, ph = 4.0;
  double x = std::sin(th) * std::cos(ph), y = std::sin(th) * std::sin(ph), z = std::cos(th);
  EXPECT_NEAR(vok_shs_value(set, 5, 12, th, ph), F(x, y, z), 1e-12);
  EXPECT_NEAR(vok_shs_value(set, 5, 0, th, ph), exact[0] * 0.28209479177387814, 1e-14);
  EXPECT_EQ(vok_shs_value(set, 5, -1, th, ph), 0.0);
  EXPECT_EQ(vok_shs_value(set, 6, 6, th, ph), 0.0);
}

// Rotating F's exact expansion gives the exact expansion of F turned by R; a
// component stored at order 3 rotated at order 6 gives the rotated degrees
// 0..3 (rotation keeps degrees apart) and zeros above.
TEST_F(Shs, RotationMatchesTheTurnedFunction) {
  std::vector<double> exact = oracle_set("exact", 6), turned = oracle_set("rotated", 6);
  std::vector<double> out((size_t)size_of(6), 7.0);
  vok_shd_set(set, 5, 6, exact.data());
  vok_shs_rotate(set, 5, 6, out.data(), ANGLES[0], ANGLES[1], ANGLES[2]);
  EXPECT_LT(max_diff(out, turned), 1e-12);
  vok_shd_set(set, 5, 3, exact.data());
  std::fill(out.begin(), out.end(), 7.0);
  vok_shs_rotate(set, 5, 6, out.data(), ANGLES[0], ANGLES[1], ANGLES[2]);
  for (int i = 0; i < size_of(6); i++) EXPECT_NEAR(out[(size_t)i], i < 16 ? turned[(size_t)i] : 0.0, 1e-12) << i;
  std::fill(out.begin(), out.end(), 7.0);
  vok_shs_rotate(set, 6, 6, out.data(), ANGLES[0], ANGLES[1], ANGLES[2]);
  EXPECT_EQ(max_diff(out, std::vector<double>(out.size(), 0.0)), 0.0);
}

// Rotating the expansion of the samples equals expanding the turned samples,
// up to the quadrature error of each.
TEST_F(Shs, RotatedExpansionEqualsExpansionOfRotatedSamples) {
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> v = samples(), out((size_t)size_of(6));
  ASSERT_EQ(vok_shs_store(set, 5, 6, vok_npoles(), vok_nnodes(), v.data()), 0);
  vok_shs_rotate(set, 5, 6, out.data(), ANGLES[0], ANGLES[1], ANGLES[2]);
  EXPECT_LT(max_diff(out, integrate(6, samples(ANGLES))), 2 * RECOVERY_TOL);
}

// ---------------------------------------------------------------------------
// Evaluation on the mesh

struct MeshValues {
  std::vector<double> pole, node;
  double lo = 0.0, hi = 0.0;
};

MeshValues on_mesh(int L, const double *coeffs) {
  MeshValues m;
  m.pole.resize((size_t)vok_npoles());
  m.node.resize((size_t)vok_nnodes());
  vok_shs_pole_nodes(L, coeffs, vok_npoles(), vok_nnodes(), m.pole.data(), m.node.data(), &m.lo, &m.hi);
  return m;
}

double f_at(point3 p) {
  double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return F(p.x / r, p.y / r, p.z / r);
}

// Up to 162 poles every node is evaluated (F itself, being band-limited); above,
// a node is the mean of its three poles. min and max span every value written.
TEST_F(Shs, PoleNodeValuesEvaluateOrAverage) {
  std::vector<double> exact = oracle_set("exact", 6);
  for (int order : {3, 4}) {
    vok_open_mesh(order, 0.0, 1.0);
    MeshValues m = on_mesh(6, exact.data());
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < vok_npoles(); i++) {
      EXPECT_NEAR(m.pole[(size_t)i], f_at(vok_pole(i)), DIRECTION_TOL);
      lo = std::fmin(lo, m.pole[(size_t)i]), hi = std::fmax(hi, m.pole[(size_t)i]);
    }
    for (int j = 0; j < vok_nnodes(); j++) {
      int a, b, c;
      vok_node_poles(j, &a, &b, &c);
      double mean = (f_at(vok_pole(a)) + f_at(vok_pole(b)) + f_at(vok_pole(c))) / 3.0;
      EXPECT_NEAR(m.node[(size_t)j], vok_npoles() > 162 ? mean : f_at(vok_node(j)), DIRECTION_TOL) << vok_npoles();
      lo = std::fmin(lo, m.node[(size_t)j]), hi = std::fmax(hi, m.node[(size_t)j]);
    }
    EXPECT_EQ(m.lo, lo);
    EXPECT_EQ(m.hi, hi);
    EXPECT_EQ(vok_npoles(), order == 3 ? 162 : 252);
  }
}

// No coefficients: each direction's theta, from 0 at pole 0 to pi at pole 6.
TEST_F(Shs, NullCoefficientsGiveTheta) {
  vok_open_mesh(2, 0.0, 1.0);
  MeshValues m = on_mesh(6, nullptr);
  EXPECT_NEAR(m.pole[0], 0.0, 1e-15);
  EXPECT_NEAR(m.pole[6], PI, 1e-15);
  EXPECT_NEAR(m.lo, 0.0, 1e-15);
  EXPECT_NEAR(m.hi, PI, 1e-15);
  point3 n = vok_node(17);
  EXPECT_NEAR(m.node[17], std::acos(n.z / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z)), 1e-14);
}

TEST_F(Shs, NoPolesGiveEmptyRange) {
  double lo = 0.0, hi = 0.0;
  vok_shs_pole_nodes(4, nullptr, 0, 0, nullptr, nullptr, &lo, &hi);
  EXPECT_EQ(lo, 1e30);
  EXPECT_EQ(hi, -1e30);
}

