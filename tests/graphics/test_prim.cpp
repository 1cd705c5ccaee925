// The drawing primitives under Xvfb with Mesa's software OpenGL: the unit
// lists at each resolution level, read back as feedback, and the
// cross-sections the cartoons sweep.
#include <gtest/gtest.h>  // before X11

#include "vok_gl.h"
#include "vok_gl_server.h"
#include "vok_mesh.h"
#include "vok_prim.h"

#include <cmath>

namespace {

gl_server server;
const int kRoom = 1 << 20;
const int kSize = 64;
const double kHalf = 2.0, kDepth = 2.0;

// A feedback vertex back in model coordinates of the kHalf x kDepth view.
point3 model_point(const float *v) {
  double s = kSize / (2.0 * kHalf);
  return pt_make((v[0] - kSize / 2.0) / s, (v[1] - kSize / 2.0) / s, kDepth - 2.0 * kDepth * v[2]);
}

// The vertices of every polygon, in model coordinates.
std::vector<std::vector<point3>> polygons(const std::vector<feedback_item> &items, int floats = 3) {
  std::vector<std::vector<point3>> out;
  for (auto &it : items)
    if (it.token == GL_POLYGON_TOKEN) {
      std::vector<point3> p;
      for (int k = 0; k < (int)it.values[0]; k++) p.push_back(model_point(&it.values[1 + floats * k]));
      out.push_back(p);
    }
  return out;
}

// Polygons of a drawing. Mesa hands quads back as two triangles each, so
// areas are summed rather than polygons counted where quads are drawn.
template <class Draw>
std::vector<std::vector<point3>> drawn(Draw draw) {
  return polygons(feedback(draw, kRoom));
}

double area(const std::vector<point3> &p) {
  vector3 s = v_zero();
  for (size_t k = 1; k + 1 < p.size(); k++) s = v_add(s, v_cross(v_ptpt(p[0], p[k]), v_ptpt(p[0], p[k + 1])));
  return 0.5 * mag_vector(s);
}

// Signed area in the view's x-y plane: positive counter-clockwise.
double signed_xy_area(const std::vector<point3> &p) {
  double a = 0;
  for (size_t k = 0; k < p.size(); k++) {
    const point3 &u = p[k], &w = p[(k + 1) % p.size()];
    a += u.x * w.y - w.x * u.y;
  }
  return 0.5 * a;
}

class Prim : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!server.start(kSize)) server.stop();
  }
  static void TearDownTestSuite() {
    vok_delete_primitives();
    vok_close_mesh();
    server.stop();
  }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    gl_ortho_view(kHalf, kDepth);
    vok_delete_primitives();
    gl_error();
  }
  void TearDown() override { EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR); }
};

}  // namespace

// Each level's sphere has the node count of its mesh order (20 (n + 1)^2
// triangles, 60 for the truncated icosahedron of order -1), the wire sphere
// three lines per triangle, and the cylinder the level's side count: the
// strip's quads come back as triangles whose top corners sit at 360/sides
// degree steps.
TEST_F(Prim, LevelsGiveTheirMeshOrderAndCylinderSides) {
  struct level_case {
    int level, triangles, sides;
  } cases[] = {{0, 60, 6}, {1, 180, 8}, {2, 500, 12}, {3, 980, 18}, {7, 180, 8}, {-1, 180, 8}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.level);
    vok_delete_primitives();
    vok_create_primitives(c.level);
    EXPECT_EQ(drawn([] { prim_draw_unit_sphere(); }).size(), (size_t)c.triangles);
    auto lines = feedback([] { prim_draw_unit_mesh(); }, kRoom);
    EXPECT_EQ(count(lines, GL_LINE_TOKEN), 3 * c.triangles);
    EXPECT_EQ(count(lines, GL_POLYGON_TOKEN), 0);
    glPushMatrix();
    glScaled(1.5, 1.5, 1.5);  // so that the polygons miss no pixel rounding
    auto wall = drawn([] { prim_draw_unit_cylinder(); });
    glPopMatrix();
    EXPECT_EQ(wall.size(), (size_t)(2 * c.sides));
    double total = 0;
    for (auto &p : wall) total += area(p);
    // The prism of `sides` flat faces inscribed in the circle of radius 1.5,
    // 1.5 high: sides x chord x height.
    EXPECT_NEAR(total, c.sides * 2 * 1.5 * std::sin(M_PI / c.sides) * 1.5, 1e-2);
    // The immediate cylinder follows the cached one's sides.
    auto direct = drawn([] { prim_draw_cylinder(0.5, 1.0); });
    EXPECT_EQ(direct.size(), (size_t)(2 * c.sides));
  }
}

// A new level is not seen until the lists are dropped; dropping them twice,
// or with none built, does nothing, and nothing is drawn in between.
TEST_F(Prim, ListsStayUntilDeleted) {
  vok_delete_primitives();
  vok_delete_primitives();
  EXPECT_TRUE(feedback([] { prim_draw_unit_sphere(); }).empty());
  EXPECT_TRUE(feedback([] { prim_draw_unit_cylinder(); }).empty());
  EXPECT_TRUE(feedback([] { prim_draw_unit_mesh(); }).empty());
  vok_create_primitives(1);
  vok_create_primitives(3);
  EXPECT_EQ(drawn([] { prim_draw_unit_sphere(); }).size(), 180u);
  EXPECT_EQ(drawn([] { prim_draw_cylinder(1.0, 1.0); }).size(), 16u);
  vok_delete_primitives();
  vok_delete_primitives();
  EXPECT_TRUE(feedback([] { prim_draw_unit_sphere(); }).empty());
  vok_create_primitives(3);
  EXPECT_EQ(drawn([] { prim_draw_unit_sphere(); }).size(), 980u);
}

// The sphere's corners lie on the unit sphere, and building it leaves the
// mesh module's own mesh (order and radius) as it was, or absent.
TEST_F(Prim, SphereIsUnitAndLeavesTheMeshAsItWas) {
  for (int level = 0; level < 4; level++) {
    SCOPED_TRACE(level);
    vok_open_mesh(3, 0.0, 7.5);
    vok_delete_primitives();
    vok_create_primitives(level);
    EXPECT_EQ(vok_mesh_order(), 3);
    EXPECT_NEAR(mag_vector(v_pt(vok_pole(17))), 7.5, 1e-9);
    double worst = 0;
    for (auto &p : drawn([] { prim_draw_unit_sphere(); }))
      for (auto &q : p) worst = std::fmax(worst, std::fabs(mag_vector(v_pt(q)) - 1.0));
    EXPECT_LT(worst, 2e-3);
  }
  vok_close_mesh();
  vok_delete_primitives();
  vok_create_primitives(0);
  EXPECT_EQ(vok_mesh_order(), -9);
  EXPECT_EQ(vok_npoles(), 0);
}

// The wire sphere restores the polygon mode it sets: a quad drawn after it
// still comes back filled.
TEST_F(Prim, WireSphereLeavesPolygonModeFilled) {
  vok_create_primitives(0);
  auto items = feedback(
      [] {
        prim_draw_unit_mesh();
        glBegin(GL_TRIANGLES);
        glVertex3d(0, 0, 0), glVertex3d(1, 0, 0), glVertex3d(0, 1, 0);
        glEnd();
      },
      kRoom);
  EXPECT_EQ(count(items, GL_POLYGON_TOKEN), 1);
}

TEST_F(Prim, RectangleCornersAndNormals) {
  point3 p[5];
  vector3 n[5];
  prim_make_xy_rect(p, n, 0.16, 0.9);
  const double corners[5][2] = {{0.16, -0.9}, {0.16, 0.9}, {-0.16, 0.9}, {-0.16, -0.9}, {0, 0}};
  const double normals[5][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(p[i].x, corners[i][0]);
    EXPECT_DOUBLE_EQ(p[i].y, corners[i][1]);
    EXPECT_DOUBLE_EQ(p[i].z, 0.0);
    EXPECT_DOUBLE_EQ(n[i].x, normals[i][0]);
    EXPECT_DOUBLE_EQ(n[i].y, normals[i][1]);
    EXPECT_DOUBLE_EQ(n[i].z, normals[i][2]);
  }
}

// The caps of one section: n triangles about the centre (a fan of n + 2
// vertices) covering the n-gon, wound oppositely, with opposite normals.
TEST_F(Prim, CapsOfOneSectionFaceOppositeWays) {
  const int n = 5;
  point3 p[n + 1];
  vector3 nv[n + 1];
  prim_make_xy_circle(n, p, nv, 1.0);
  EXPECT_NEAR(p[1].x, std::cos(2 * M_PI / 5), 1e-12);
  EXPECT_NEAR(nv[2].y, std::sin(4 * M_PI / 5), 1e-12);
  double pentagon = 2.5 * std::sin(2 * M_PI / 5);
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE(side);
    auto fan = drawn([&] { prim_draw_xy_circle(n, side, p, nv); });
    ASSERT_EQ(fan.size(), (size_t)n);
    double sum = 0;
    for (auto &t : fan) {
      double a = signed_xy_area(t);
      EXPECT_GT(side ? a : -a, 0.0);
      sum += std::fabs(a);
    }
    EXPECT_NEAR(sum, pentagon, 1e-2);
    GLfloat normal[3];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    EXPECT_FLOAT_EQ(normal[2], side ? 1.0f : -1.0f);
  }
}

// The wall between a section at z = 0 and the same section at z = 1: n quads
// closing round the prism.
TEST_F(Prim, WallJoinsTwoSections) {
  const int n = 8;
  point3 a[n + 1], b[n + 1];
  vector3 na[n + 1];
  prim_make_xy_circle(n, a, na, 1.0);
  for (int i = 0; i <= n; i++) b[i] = pt_make(a[i].x, a[i].y, 1.0);
  double total = 0;
  for (auto &p : drawn([&] { prim_draw_xy_cylinder(n, a, na, b, na); })) total += area(p);
  EXPECT_NEAR(total, n * 2 * std::sin(M_PI / n), 1e-2);
}

// The ribbon walls between two rectangles: the broad sides first in the
// face colour, then the edges in the edge colour, each colour passed as a
// print token outside the quads (so feedback raises no error), and each
// quad on its own side of the box.
TEST_F(Prim, StripColoursBroadSidesThenEdges) {
  point3 a[5], b[5];
  vector3 na[5];
  prim_make_xy_rect(a, na, 0.25, 1.0);
  for (int i = 0; i < 5; i++) b[i] = pt_make(a[i].x, a[i].y, 1.0);
  const float face[3] = {0.0f, 0.0f, 1.0f}, edge[3] = {1.0f, 1.0f, 0.0f};
  auto items = feedback([&] { prim_draw_xy_strip(a, na, b, na, face, edge); }, kRoom, GL_3D_COLOR);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  std::vector<float> tokens = passed(items);
  ASSERT_EQ(tokens.size(), 8u);
  EXPECT_EQ(tokens[0], (float)VOK_TOKEN_COLOUR);
  EXPECT_EQ(tokens[3], 1.0f);
  EXPECT_EQ(tokens[4], (float)VOK_TOKEN_COLOUR);
  EXPECT_EQ(tokens[5], 1.0f);
  EXPECT_EQ(tokens[7], 0.0f);
  auto quads = polygons(items, 7);
  ASSERT_EQ(quads.size(), 8u);  // four quads, two triangles each
  // Which coordinate is constant over each pair of triangles, and its value.
  struct side_case {
    int axis;
    double at;
    float blue;
  } sides[4] = {{0, 0.25, 1}, {0, -0.25, 1}, {1, 1.0, 0}, {1, -1.0, 0}};
  int q = 0;
  for (auto &it : items) {
    if (it.token != GL_POLYGON_TOKEN) continue;
    const side_case &s = sides[q / 2];
    for (auto &v : quads[q]) EXPECT_NEAR(s.axis ? v.y : v.x, s.at, 1e-3) << "quad " << q / 2;
    EXPECT_FLOAT_EQ(it.values[1 + 5], s.blue);  // blue of the first vertex
    q++;
  }
}
