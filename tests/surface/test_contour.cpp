// Iso-surface contouring checked on analytic shapes: spheres, shells, planes
// and fields that only touch the level. The oracles are the shapes' own
// areas and volumes, the trilinear interpolant of the grid (every vertex of
// an unculled mesh lies on the level), and the mesh's topology: a closed
// surface shares every edge between two triangles running it in opposite
// directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../runtime/vok_capture.h"
#include "vok_contour.h"

namespace {

const double kPi = 3.14159265358979323846;

// A cubic grid of n points a side with spacing dg, origin o, holding f.
struct grid_fixture {
  int n;
  point3 origin;
  double dg;
  std::vector<float> values;

  grid_fixture(int n_, point3 o, double dg_, const std::function<double(point3)> &f) : n(n_), origin(o), dg(dg_) {
    values.resize((size_t)n * n * n);
    for (int k = 0; k < n; k++)
      for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) values[idx_ijk(i, j, k, n, n)] = (float)f(at(i, j, k));
  }
  point3 at(double i, double j, double k) const { return pt_make(origin.x + dg * i, origin.y + dg * j, origin.z + dg * k); }
  float value(int i, int j, int k) const { return values[idx_ijk(i, j, k, n, n)]; }

  // The trilinear interpolant of the grid at p.
  double interpolate(point3 p) const {
    double g[3] = {(p.x - origin.x) / dg, (p.y - origin.y) / dg, (p.z - origin.z) / dg};
    int c[3];
    double w[3];
    for (int a = 0; a < 3; a++) {
      c[a] = std::min(std::max((int)std::floor(g[a]), 0), n - 2);
      w[a] = g[a] - c[a];
    }
    double sum = 0.0;
    for (int corner = 0; corner < 8; corner++) {
      cell_index3 b = c3_byte(corner);
      double weight = (b.i ? w[0] : 1 - w[0]) * (b.j ? w[1] : 1 - w[1]) * (b.k ? w[2] : 1 - w[2]);
      sum += weight * value(c[0] + b.i, c[1] + b.j, c[2] + b.k);
    }
    return sum;
  }

  contour_surface contour(int cull, double level) const {
    return vok_contour(cull, n, n, n, origin, values.data(), dg, level);
  }
};

// Owns a result so that a failing expectation cannot leak it.
struct surface_guard {
  contour_surface s;
  explicit surface_guard(contour_surface s_) : s(s_) {}
  ~surface_guard() { vok_surface_free(&s); }
};

point3 vertex(const contour_surface &s, int t, int q) { return s.vertices[s.triangles[t][q]]; }

// Area and signed volume of the triangles with the given label (0: all).
std::pair<double, double> area_volume(const contour_surface &s, int label = 0) {
  double area = 0.0, volume = 0.0;
  for (int t = 0; t < s.n_triangles; t++) {
    if (label && s.labels[t] != label) continue;
    point3 p0 = vertex(s, t, 0), p1 = vertex(s, t, 1), p2 = vertex(s, t, 2);
    area += triangle_area(p0, p1, p2);
    volume += det_vvv(v_pt(p0), v_pt(p1), v_pt(p2)) / 6.0;
  }
  return {area, volume};
}

// Every directed edge occurs once and its reverse once: closed, manifold
// along edges and consistently wound. Returns the number of faulty edges.
int open_or_misdirected_edges(const contour_surface &s) {
  std::map<std::pair<int, int>, int> directed;
  for (int t = 0; t < s.n_triangles; t++)
    for (int q = 0; q < 3; q++) directed[{s.triangles[t][q], s.triangles[t][(q + 1) % 3]}]++;
  int bad = 0;
  for (const auto &e : directed) {
    auto reverse = directed.find({e.first.second, e.first.first});
    if (e.second != 1 || reverse == directed.end() || reverse->second != 1) bad++;
  }
  return bad;
}

// Neighbour lists are symmetric and name triangles that share an edge.
void expect_neighbours_sound(const contour_surface &s) {
  for (int t = 0; t < s.n_triangles; t++)
    for (int q = 0; q < 3; q++) {
      int u = s.neighbours[t][q];
      if (u < 0) continue;
      ASSERT_LT(u, s.n_triangles);
      int shared = 0, back = 0;
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) shared += s.triangles[t][a] == s.triangles[u][b];
      for (int m = 0; m < 3; m++) back += s.neighbours[u][m] == t;
      EXPECT_EQ(shared, 2) << "triangles " << t << ", " << u;
      EXPECT_EQ(back, 1) << "triangles " << t << ", " << u;
    }
}

double sphere_field(point3 p, point3 c, double r) { return r - d_ptpt(p, c); }

// Numbers printed after a marker, e.g. "[12,3,0]" after "[".
std::vector<int> cycle_counts(const std::string &text) {
  std::vector<int> counts;
  size_t at = text.find("\n[");
  if (at == std::string::npos) return counts;
  const char *p = text.c_str() + at + 2;
  while (true) {
    int n = 0, used = 0;
    if (std::sscanf(p, "%d%n", &n, &used) != 1) break;
    counts.push_back(n);
    p += used;
    if (*p != ',') break;
    p++;
  }
  return counts;
}

int number_after(const std::string &text, const std::string &marker) {
  size_t at = text.find(marker);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + marker.size());
}

// ---------------------------------------------------------------------------
// Closed surfaces of blobs, with and without culling

struct blob_case {
  const char *name;
  int cull;
  double tol_area, tol_volume; // relative
};

const blob_case blob_cases[] = {
    {"raw", 0, 0.02, 0.02},
    {"culled", 1, 0.04, 0.03},
};

TEST(Contour, SphereIsOneClosedOutwardSurface) {
  const double r = 5.0;
  const point3 c = pt_make(0.3, -0.2, 0.1);
  grid_fixture g(33, pt_make(-8, -8, -8), 0.5, [&](point3 p) { return sphere_field(p, c, r); });
  for (const blob_case &bc : blob_cases) {
    SCOPED_TRACE(bc.name);
    message_capture messages;
    surface_guard out(g.contour(bc.cull, 0.0));
    const contour_surface &s = out.s;
    ASSERT_GT(s.n_triangles, 1000);
    EXPECT_EQ(s.n_surfaces, 1);
    EXPECT_EQ(open_or_misdirected_edges(s), 0);
    expect_neighbours_sound(s);
    auto av = area_volume(s);
    EXPECT_NEAR(av.first, 4 * kPi * r * r, bc.tol_area * 4 * kPi * r * r);
    EXPECT_NEAR(av.second, 4.0 / 3.0 * kPi * r * r * r, bc.tol_volume * 4.0 / 3.0 * kPi * r * r * r);
    int used = 0;
    std::vector<char> seen(s.n_vertices, 0);
    for (int t = 0; t < s.n_triangles; t++) {
      EXPECT_EQ(s.labels[t], 1);
      for (int q = 0; q < 3; q++) seen[s.triangles[t][q]] = 1;
    }
    for (char v : seen) used += v;
    EXPECT_EQ(used, s.n_vertices) << "every kept vertex is used";
    for (int v = 0; v < s.n_vertices; v++) {
      point3 p = s.vertices[v];
      vector3 n = s.normals[v];
      EXPECT_LE(mag_vector(n), 1.0 + 1e-12);
      EXPECT_GT(dot_product(n, v_unit(v_ptpt(c, p))), 0.8) << "normal points out of the blob";
      if (!bc.cull) EXPECT_NEAR(g.interpolate(p), 0.0, 1e-4) << "vertex on the level";
      else EXPECT_NEAR(d_ptpt(p, c), r, 0.1);
    }
    EXPECT_NE(messages.text().find("Primary surface:   Area = "), std::string::npos);
    EXPECT_EQ(messages.text().find("Secondary surface"), std::string::npos);
  }
}

// Normals are means of unit face normals: shorter than one where the faces
// bend, one on a flat patch.
TEST(Contour, VertexNormalsShortenWhereFacesBend) {
  grid_fixture g(17, pt_make(-4, -4, -4), 0.5, [](point3 p) { return sphere_field(p, pt_zero(), 2.2); });
  surface_guard out(g.contour(0, 0.0));
  double shortest = 1.0;
  for (int v = 0; v < out.s.n_vertices; v++) shortest = std::fmin(shortest, mag_vector(out.s.normals[v]));
  EXPECT_LT(shortest, 0.999);
  EXPECT_GT(shortest, 0.5);
}

// A shell: the outer sphere is primary, the cavity's sphere secondary,
// turned so that its volume counts positive and its normals point away from
// the cavity into the higher values around it.
TEST(Contour, HollowBlobGivesPrimaryAndFlippedSecondary) {
  const double r1 = 2.5, r2 = 5.5;
  grid_fixture g(37, pt_make(-9, -9, -9), 0.5, [&](point3 p) {
    double r = d_ptpt(p, pt_zero());
    return std::fmin(r - r1, r2 - r);
  });
  for (const blob_case &bc : blob_cases) {
    SCOPED_TRACE(bc.name);
    message_capture messages;
    surface_guard out(g.contour(bc.cull, 0.0));
    const contour_surface &s = out.s;
    EXPECT_EQ(s.n_surfaces, 2);
    EXPECT_EQ(open_or_misdirected_edges(s), 0);
    auto outer = area_volume(s, 1), inner = area_volume(s, 2);
    EXPECT_NEAR(outer.second, 4.0 / 3.0 * kPi * r2 * r2 * r2, bc.tol_volume * 4.0 / 3.0 * kPi * r2 * r2 * r2);
    EXPECT_NEAR(inner.second, 4.0 / 3.0 * kPi * r1 * r1 * r1, 2 * bc.tol_volume * 4.0 / 3.0 * kPi * r1 * r1 * r1);
    EXPECT_NEAR(inner.first, 4 * kPi * r1 * r1, 2 * bc.tol_area * 4 * kPi * r1 * r1);
    for (int t = 0; t < s.n_triangles; t++) {
      point3 p = vertex(s, t, 0);
      double r = d_ptpt(p, pt_zero());
      EXPECT_EQ(s.labels[t], r < 0.5 * (r1 + r2) ? 2 : 1);
      vector3 n = n_ptptpt(p, vertex(s, t, 1), vertex(s, t, 2));
      EXPECT_GT(dot_product(n, v_unit(v_pt(p))), 0.0) << "face normal points away from the centre";
    }
    char line[128];
    std::snprintf(line, sizeof line, "Secondary surface: Area = %.2lf, Volume = %.2lf.\n", inner.first, inner.second);
    EXPECT_NE(messages.text().find(line), std::string::npos) << messages.text();
  }
}

// Several blobs, some overlapping, none touching the grid's border: the
// winding tables must close every piece whichever tetrahedra it crosses.
TEST(Contour, OverlappingBlobsCloseUp) {
  const point3 centres[] = {{0.0, 0.0, 0.0}, {2.1, 0.4, -0.3}, {-1.0, 2.5, 1.2}, {3.9, -3.3, 2.0}};
  const double widths[] = {1.6, 1.2, 1.0, 0.9};
  grid_fixture g(41, pt_make(-7.3, -7.1, -6.9), 0.35, [&](point3 p) {
    double sum = 0.0;
    for (int b = 0; b < 4; b++) sum += std::exp(-d2_ptpt(p, centres[b]) / (widths[b] * widths[b]));
    return sum;
  });
  for (const blob_case &bc : blob_cases) {
    SCOPED_TRACE(bc.name);
    message_capture messages;
    surface_guard out(g.contour(bc.cull, 0.5));
    EXPECT_GT(out.s.n_triangles, 500);
    EXPECT_EQ(open_or_misdirected_edges(out.s), 0);
    EXPECT_GT(area_volume(out.s).second, 0.0);
    expect_neighbours_sound(out.s);
  }
}

// ---------------------------------------------------------------------------
// Culling

TEST(Contour, CullingReportsItsCyclesAndShrinksTheMesh) {
  grid_fixture g(33, pt_make(-8, -8, -8), 0.5, [](point3 p) { return sphere_field(p, pt_zero(), 5.0); });
  message_capture messages;
  surface_guard out(g.contour(1, 0.0));
  const std::string &text = messages.text();
  int made = number_after(text, "Contoured ");
  std::vector<int> counts = cycle_counts(text);
  ASSERT_FALSE(counts.empty()) << text;
  EXPECT_LE(counts.size(), 10u);
  int total = 0;
  for (int n : counts) total += n;
  char line[128];
  std::snprintf(line, sizeof line, "Culled %d short edges in %d cycles", total, (int)counts.size());
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // Each collapse removes the two triangles of its edge.
  EXPECT_EQ(out.s.n_triangles, made - 2 * total);
  std::snprintf(line, sizeof line, "Culling reduced surface complexity by %d per cent (%d triangles, %d vertices).\n",
                ((made - out.s.n_triangles) * 100 + 1) / made, out.s.n_triangles, out.s.n_vertices);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // The last cycle that ran was either the tenth or a quiet one.
  EXPECT_TRUE(counts.size() == 10u || counts.back() <= 99);
}

// ---------------------------------------------------------------------------
// Planes: open surfaces kept or dropped by their signed volume, and a level
// that passes exactly through grid points.

struct plane_case {
  const char *name;
  point3 origin;   // grid origin; the cube spans origin + [0, 4]^3
  double level;    // plane x + y + z = level through the cube's centre
  bool kept;
};

// The world origin lies on the side above the level (first case), or in the
// plane itself, where the signed volume of the open piece is zero.
const plane_case plane_cases[] = {
    {"origin above the level", {-4.125, -4, -4}, -6.0, true},
    {"origin in the plane", {-2.125, -2, -2}, 0.0, false},
};

TEST(Contour, OpenPlaneKeptOnlyWithVolume) {
  for (const plane_case &pc : plane_cases) {
    SCOPED_TRACE(pc.name);
    // The grid is shifted off the plane by a quarter spacing: no value is zero.
    grid_fixture g(9, pc.origin, 0.5, [&](point3 p) { return p.x + p.y + p.z - pc.level; });
    message_capture messages;
    surface_guard out(g.contour(0, 0.0));
    EXPECT_EQ(out.s.n_surfaces, 1);
    if (!pc.kept) {
      EXPECT_EQ(out.s.n_triangles, 0);
      EXPECT_EQ(out.s.n_vertices, 0);
      EXPECT_NE(messages.text().find("Culled 1 small segments"), std::string::npos) << messages.text();
      continue;
    }
    EXPECT_GT(out.s.n_triangles, 0);
    for (int v = 0; v < out.s.n_vertices; v++) {
      point3 p = out.s.vertices[v];
      EXPECT_NEAR(p.x + p.y + p.z, pc.level, 1e-5);
    }
  }
}

// Grid values exactly on the level. Each such grid point must be one vertex
// shared by every triangle around it, and where two corners of a
// tetrahedron are below, one on and one above the level its triangle must
// reach the one above; otherwise the surface falls apart into small pieces
// that are then dropped. A plane x + y + z = -6 through grid points cuts the
// cube in a regular hexagon of side 2 sqrt(2), area 12 sqrt(3); a sphere
// of radius 2.5 about a grid point passes through many grid points and
// must still close.
TEST(Contour, GridPointsOnTheLevelDoNotTearTheSurface) {
  {
    grid_fixture g(5, pt_make(-4, -4, -4), 1.0, [](point3 p) { return p.x + p.y + p.z + 6.0; });
    message_capture messages;
    surface_guard out(g.contour(0, 0.0));
    EXPECT_NEAR(area_volume(out.s).first, 12.0 * std::sqrt(3.0), 1e-9) << messages.text();
    for (int v = 0; v < out.s.n_vertices; v++) {
      vector3 n = out.s.normals[v];
      EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
      point3 p = out.s.vertices[v];
      EXPECT_NEAR(p.x + p.y + p.z, -6.0, 1e-9);
    }
  }
  for (int cull = 0; cull < 2; cull++) {
    SCOPED_TRACE(cull ? "culled" : "raw");
    grid_fixture g(17, pt_make(-4, -4, -4), 0.5, [](point3 p) { return sphere_field(p, pt_zero(), 2.5); });
    message_capture messages;
    surface_guard out(g.contour(cull, 0.0));
    EXPECT_NE(messages.text().find("Found 1 surface segments"), std::string::npos) << messages.text();
    EXPECT_EQ(open_or_misdirected_edges(out.s), 0);
    EXPECT_NEAR(area_volume(out.s).second, 4.0 / 3.0 * kPi * 2.5 * 2.5 * 2.5, 0.05 * 4.0 / 3.0 * kPi * 2.5 * 2.5 * 2.5);
  }
}

// ---------------------------------------------------------------------------
// Nothing to contour

struct empty_case {
  const char *name;
  int ni, nj, nk;
  std::function<double(point3)> f;
};

TEST(Contour, NoCrossingGivesWarningAndEmptyRecord) {
  const empty_case cases[] = {
      {"all above", 6, 6, 6, [](point3) { return 1.0; }},
      {"all below", 6, 6, 6, [](point3) { return -1.0; }},
      {"all on the level", 6, 6, 6, [](point3) { return 0.0; }},
      {"touches at one point from below", 7, 7, 7, [](point3 p) { return -d2_ptpt(p, pt_make(3, 3, 3)); }},
      {"touches along a line from below", 7, 7, 7, [](point3 p) { return -((p.y - 3) * (p.y - 3) + (p.z - 2) * (p.z - 2)); }},
      {"one plane only", 6, 6, 1, [](point3 p) { return p.x - 2.5; }},
      {"one row only", 6, 1, 6, [](point3 p) { return p.x - 2.5; }},
  };
  for (const empty_case &ec : cases) {
    SCOPED_TRACE(ec.name);
    std::vector<float> values((size_t)ec.ni * ec.nj * ec.nk);
    for (int k = 0; k < ec.nk; k++)
      for (int j = 0; j < ec.nj; j++)
        for (int i = 0; i < ec.ni; i++) values[idx_ijk(i, j, k, ec.ni, ec.nj)] = (float)ec.f(pt_make(i, j, k));
    message_capture messages;
    contour_surface s = vok_contour(1, ec.ni, ec.nj, ec.nk, pt_zero(), values.data(), 1.0, 0.0);
    EXPECT_EQ(s.n_vertices, 0);
    EXPECT_EQ(s.n_triangles, 0);
    EXPECT_EQ(s.n_surfaces, 0);
    EXPECT_EQ(s.vertices, nullptr);
    EXPECT_EQ(s.triangles, nullptr);
    EXPECT_NE(messages.text().find("*Warning* Contouring produced ZERO triangles.\n"), std::string::npos);
    EXPECT_NE(messages.text().find("Total contouring time: "), std::string::npos);
  }
}

// Blobs too small to keep vanish; beside a large one only the large one
// stays.
TEST(Contour, SmallSegmentsVanish) {
  const point3 big = {-2.0, 0.0, 0.0}, tiny = {3.2, 0.1, 0.2};
  struct {
    const char *name;
    double big_radius;
    int triangles_left;
  } cases[] = {{"tiny alone", 0.0, 0}, {"tiny beside a large blob", 2.5, 1}};
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.name);
    grid_fixture g(25, pt_make(-6, -6, -6), 0.5, [&](point3 p) {
      return std::fmax(sphere_field(p, tiny, 0.4), tc.big_radius > 0 ? sphere_field(p, big, tc.big_radius) : -9.0);
    });
    message_capture messages;
    surface_guard out(g.contour(0, 0.0));
    EXPECT_EQ(out.s.n_surfaces, 1);
    EXPECT_EQ(number_after(messages.text(), "Culled "), 1) << messages.text();
    if (tc.triangles_left == 0) {
      EXPECT_EQ(out.s.n_triangles, 0);
      EXPECT_EQ(out.s.n_vertices, 0);
    } else {
      EXPECT_GT(out.s.n_triangles, 0);
      for (int v = 0; v < out.s.n_vertices; v++) EXPECT_LT(d_ptpt(out.s.vertices[v], big), 3.0);
    }
  }
}

// ---------------------------------------------------------------------------
// Release

TEST(Contour, SurfaceFreeClearsAndMayRepeat) {
  grid_fixture g(13, pt_make(-3, -3, -3), 0.5, [](point3 p) { return sphere_field(p, pt_zero(), 2.0); });
  message_capture messages;
  contour_surface s = g.contour(1, 0.0);
  ASSERT_GT(s.n_triangles, 0);
  for (int round = 0; round < 2; round++) {
    vok_surface_free(&s);
    EXPECT_EQ(s.n_vertices, -1);
    EXPECT_EQ(s.n_triangles, 0);
    EXPECT_EQ(s.n_surfaces, 0);
    EXPECT_TRUE(!s.vertices && !s.normals && !s.triangles && !s.neighbours && !s.labels);
  }
  vok_surface_free((contour_surface *)nullptr);
}


// A fault fixed: culling collapsed edges whose two ends had a third common
// neighbour besides the far corners of the edge's two triangles, merging two
// edges into one shared by four triangles (a pinch, or two faces folded back
// to back). A crowd of small overlapping Gaussians, like the density of a
// protein's atoms, gives many such spots.
TEST(Contour, CullingNeverPinchesTheSurface) {
  std::vector<point3> atoms;
  unsigned seed = 12345;
  auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) / 4294967296.0; };
  while (atoms.size() < 400) {
    point3 p = pt_make(20 * next() - 10, 20 * next() - 10, 20 * next() - 10);
    if (d_ptpt(p, pt_zero()) < 10.0) atoms.push_back(p);
  }
  grid_fixture g(40, pt_make(-14.6, -14.6, -14.6), 0.75, [&](point3 p) {
    double sum = 0.0;
    for (const point3 &a : atoms) {
      double d2 = d2_ptpt(p, a);
      if (d2 < 16.0) sum += 2.7 * std::exp(-2.344 * d2 / (1.7 * 1.7));
    }
    return sum;
  });
  message_capture messages;
  surface_guard out(g.contour(1, 0.259));
  ASSERT_GT(out.s.n_triangles, 5000);
  EXPECT_EQ(open_or_misdirected_edges(out.s), 0);
  expect_neighbours_sound(out.s);
}

// A fault fixed: segments were numbered in 16 bits, so segment 32,768 came
// out negative and indexed the per-segment sums out of bounds. A 33 x 33 x 33
// lattice of blobs three grid points apart: single points above the level
// (specks too small to keep), then a top layer of 2 x 2 x 2 cubes, which the
// traversal meets last and numbers 34,849 to 35,937. Every cube must come
// out primary with the triangles of a lone cube.
TEST(Contour, SegmentNumbersPast32767StayDistinct) {
  auto lattice = [](int n) {
    return grid_fixture(3 * n + 1, pt_zero(), 1.0, [n](point3 p) {
      int i = (int)p.x % 3, j = (int)p.y % 3, k = (int)p.z % 3;
      if ((int)p.z / 3 < n - 1) return i == 1 && j == 1 && k == 1 ? 1.0 : 0.0;
      return i > 0 && j > 0 && k > 0 ? 1.0 : 0.0;
    });
  };
  message_capture messages;
  surface_guard one(lattice(1).contour(0, 0.5));
  ASSERT_GT(one.s.n_triangles, 0);
  messages.clear();
  surface_guard many(lattice(33).contour(0, 0.5));
  const std::string &text = messages.text();
  EXPECT_NE(text.find("Found 35937 surface segments"), std::string::npos) << text;
  EXPECT_NE(text.find("Culled 34848 small segments"), std::string::npos) << text;
  EXPECT_EQ(many.s.n_triangles, 33 * 33 * one.s.n_triangles);
  EXPECT_EQ(many.s.n_surfaces, 1);
  int primary = 0;
  for (int t = 0; t < many.s.n_triangles; t++) primary += many.s.labels[t] == 1;
  EXPECT_EQ(primary, many.s.n_triangles);
  EXPECT_NEAR(area_volume(many.s).second, 33 * 33 * area_volume(one.s).second, 1e-9 * area_volume(many.s).second);
}

} // namespace
