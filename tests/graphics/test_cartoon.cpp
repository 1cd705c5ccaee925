// Cartoons under Xvfb with Mesa's software OpenGL, read back as feedback:
// small chains built in code with their secondary structure set by hand, and
// a bundled complex with the stand-in assignment program.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "../surface/surface_slot.h"
#include "vok_cartoon.h"
#include "vok_colours.h"
#include "vok_draw_mol.h"
#include "vok_gl.h"
#include "vok_gl_server.h"
#include "vok_mol.h"
#include "vok_stride.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

gl_server server;
const int kRoom = 1 << 20;
const int kSize = 64;
const double kHalf = 40.0, kDepth = 40.0;

point3 model_point(const float *v) {
  double s = kSize / (2.0 * kHalf);
  return pt_make((v[0] - kSize / 2.0) / s, (v[1] - kSize / 2.0) / s, kDepth - 2.0 * kDepth * v[2]);
}

// Every vertex of every polygon, in model coordinates.
std::vector<point3> vertices(const std::vector<feedback_item> &items) {
  std::vector<point3> out;
  for (auto &it : items)
    if (it.token == GL_POLYGON_TOKEN)
      for (int k = 0; k < (int)it.values[0]; k++) out.push_back(model_point(&it.values[1 + 3 * k]));
  return out;
}

// The colour tokens' (r, g, b) triples, in order.
std::vector<std::vector<float>> colour_tokens(const std::vector<feedback_item> &items) {
  std::vector<float> v = passed(items);
  std::vector<std::vector<float>> out;
  for (size_t i = 0; i + 3 < v.size(); i++)
    if (v[i] == (float)VOK_TOKEN_COLOUR) out.push_back({v[i + 1], v[i + 2], v[i + 3]}), i += 3;
  return out;
}

struct residue_row {
  point3 ca;
  char ss;      // the assignment program's letter
  bool has_ca;  // false: no CA atom
  bool has_o;   // false: no O atom
};

// A straight residue: CA on the x axis from `at`, 3.8 A apart, its O
// 1.2 A off in +y, so every peptide-plane normal is +z.
residue_row straight(point3 at, int k, char ss, bool has_ca = true, bool has_o = true) {
  return {pt_make(at.x + 3.8 * k, at.y, at.z), ss, has_ca, has_o};
}

// One model of chains built residue by residue: N, CA, C and O about each
// CA (O at CA + (0.5, 1.2, 0)), their secondary structure already assigned.
void make_chains(molecule_slot *slot, const std::vector<std::vector<residue_row>> &chains) {
  mol_fixture f(1);
  f.model(1, "1");
  char id = 'A';
  int number = 1;
  for (auto &chain : chains) {
    f.chain(id++);
    for (auto &r : chain) {
      f.residue("ALA", std::to_string(number++).c_str());
      f.atom("N", pt_ptv(r.ca, v_make(-1.0, -0.5, 0.0)));
      if (r.has_ca) f.atom("CA", r.ca);
      f.atom("C", pt_ptv(r.ca, v_make(1.0, 0.5, 0.0)));
      if (r.has_o) f.atom("O", pt_ptv(r.ca, v_make(0.5, 1.2, 0.0)));
      f.s->residues->ss[f.s->residues->count - 1] = r.ss;
    }
  }
  f.finish();
  f.s->ss_done = 1;  // no assignment program: the letters above stand
  bind(slot, 1);
}

class Cartoon : public ::testing::Test {
protected:
  molecule_slot &slot = *vok_molecule_slots();
  static void SetUpTestSuite() {
    if (!server.start(kSize)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    gl_ortho_view(kHalf, kDepth);
    gl_error();
    slot.cartoon = {1, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 0.16, 1.8};
  }
  void TearDown() override { close_molecule(&slot); }
  std::vector<feedback_item> draw() {
    int atoms = 0;
    mol_structure(nullptr, nullptr, &atoms, nullptr);
    auto items = feedback([&] { draw_cartoons(&slot, 0, atoms - 1); }, kRoom);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    return items;
  }
};

// Half-widths of the sections along a straight ribbon on the x axis: the
// largest |y| at each distinct x, in x order.
std::vector<double> widths_along_x(const std::vector<point3> &pts) {
  std::map<long, double> at;
  for (auto &p : pts) {
    long key = std::lround(p.x * 1e4);
    at[key] = std::max(at[key], std::fabs(p.y));
  }
  std::vector<double> out;
  for (auto &kv : at) out.push_back(kv.second);
  return out;
}

}  // namespace

// A chain of four strand residues ends in an arrow. Every residue has the
// resolution's ribbon steps; in the last, the body runs to step h (half
// the steps), a base 0.7 x 1.8 (1 + 1/h) wide opens there, and the head
// narrows by 0.7 x 1.8 / h a step to the tip. The last residue's spline
// reads the repeated end point past the extrapolated one (clean under the
// sanitizer build).
TEST_F(Cartoon, StrandResidueStepsAndArrowHead) {
  struct step_case {
    int resolution, steps, arrow;
  } cases[] = {{0, 6, 3}, {1, 12, 6}, {2, 18, 9}, {3, 24, 12}, {7, 6, 3}};
  std::vector<residue_row> chain;
  for (int k = 0; k < 4; k++) chain.push_back(straight(pt_make(-6, 0, 0), k, 'E'));
  make_chains(&slot, {chain});
  for (auto &c : cases) {
    SCOPED_TRACE(c.resolution);
    slot.cartoon.cartoon_resolution = c.resolution;
    std::vector<double> w = widths_along_x(vertices(draw()));
    // The start cap, three whole residues, steps 1 .. h - 1 of the last.
    size_t body = 1 + 3 * c.steps + (c.arrow - 1);
    ASSERT_EQ(w.size(), body + 1 + c.arrow);
    for (size_t k = 0; k < body; k++) EXPECT_NEAR(w[k], 0.9, 1e-3) << k;
    EXPECT_NEAR(w[body], 0.7 * 1.8 * (1.0 + 1.0 / c.arrow), 1e-3);
    for (int m = 1; m <= c.arrow; m++) EXPECT_NEAR(w[body + m], 0.7 * 1.8 * (c.arrow + 1 - m) / c.arrow, 1e-3);
  }
}

// The tube takes each residue's colour from the angle at its CA: a straight
// stretch (angle pi) gives (0.117, 0.267, 1.0), a right angle
// (0.283, 0.433, 0.5); the chain's end residues, lacking a neighbour, take
// colour 0. The colour of a tube's first residue comes once for the start
// cap and once for the residue.
TEST_F(Cartoon, TubeColoursFollowTheAngleAtEachResidue) {
  std::vector<residue_row> chain = {{pt_make(0, 0, 0), 'H', true, true},
                                     {pt_make(3.8, 0, 0), 'H', true, true},
                                     {pt_make(7.6, 0, 0), 'E', true, true},
                                     {pt_make(7.6, 3.8, 0), 'C', true, true},
                                     {pt_make(7.6, 7.6, 0), 'C', true, true}};
  make_chains(&slot, {chain});
  slot.cartoon.cartoon_style = 2;
  auto colours = colour_tokens(draw());
  const float black[3] = {0, 0, 0}, line[3] = {0.117f, 0.267f, 1.0f}, corner[3] = {0.283f, 0.433f, 0.5f};
  // Each kind's run is its own tube: residues 1-2, 3, and 4-5.
  const float *expect[] = {black, black, line, corner, corner, line, line, black};
  ASSERT_EQ(colours.size(), 8u);
  for (int i = 0; i < 8; i++)
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(colours[i][k] / 255.0, expect[i][k], 1.0 / 255) << "token " << i << " component " << k;
}

// Style 0 colours each ribbon kind with its own body and edge colours
// (edges blended 0.8 toward the edge colour), coil in the loop colour; style
// 1 gives the edges the body colour.
TEST_F(Cartoon, RibbonKindsTakeTheirColours) {
  std::vector<residue_row> chain;
  const char *letters = "HHHHEEEECCCC";
  for (int k = 0; k < 12; k++) chain.push_back(straight(pt_make(-20, 0, 0), k, letters[k]));
  make_chains(&slot, {chain});
  slot.cartoon.cartoon_helix_colour_id = vok_rgb_s2n("blue");
  slot.cartoon.cartoon_sheet_colour_id = vok_rgb_s2n("green");
  slot.cartoon.cartoon_loop_colour_id = vok_rgb_s2n("red");
  slot.cartoon.cartoon_helix_edge_colour_id = slot.cartoon.cartoon_sheet_edge_colour_id = vok_rgb_s2n("white");
  for (int style = 0; style < 2; style++) {
    SCOPED_TRACE(style);
    slot.cartoon.cartoon_style = style;
    auto colours = colour_tokens(draw());
    auto seen = [&](float r, float g, float b) {
      return std::any_of(colours.begin(), colours.end(), [&](const std::vector<float> &c) {
        return std::fabs(c[0] - r) < 1e-3 && std::fabs(c[1] - g) < 1e-3 && std::fabs(c[2] - b) < 1e-3;
      });
    };
    // Blue and green bodies; their edges 0.8 white and 0.2 body in style 0.
    EXPECT_TRUE(seen(0, 0, 1));
    EXPECT_TRUE(seen(0, 1, 0));
    EXPECT_EQ(seen(0.8f, 0.8f, 1), style == 0);
    EXPECT_EQ(seen(0.8f, 1, 0.8f), style == 0);
    EXPECT_TRUE(seen(1, 0, 0));  // coil
  }
}

// A residue without O has no trace: the cartoon breaks there, the segment
// before it ending a residue early (at the CA before the gap) and the one
// after starting at the residue after it; at a chain end, the cartoon
// starts or ends one residue in. One without CA serves only as a control
// point between its neighbours. The chain lies far from the origin, along
// x from 10 (CA k at 10 + 3.8 k): nothing is drawn away from it.
TEST_F(Cartoon, MissingAtomsBreakTheCartoon) {
  const double x0 = 10, step = 3.8, tail = 5.0 / 6 * step;  // the last residue runs 5/6 of a step on
  struct gap_case {
    const char *name;
    int at;
    bool has_ca, has_o;
    double lo, hi, gap_lo, gap_hi;  // drawn from lo to hi, nothing strictly inside the gap
  } cases[] = {
      {"middle, no O", 3, true, false, x0, x0 + 6 * step + tail, x0 + 2 * step, x0 + 4 * step},
      {"middle, no CA", 3, false, true, x0, x0 + 6 * step + tail, x0 + 2 * step, x0 + 4 * step},
      {"middle, neither", 3, false, false, x0, x0 + 6 * step + tail, x0 + 2 * step, x0 + 4 * step},
      {"first, no O", 0, true, false, x0 + step, x0 + 6 * step + tail, 0, 0},
      {"first, no CA", 0, false, true, x0 + step, x0 + 6 * step + tail, 0, 0},
      {"last, no O", 6, true, false, x0, x0 + 5 * step + tail, 0, 0},
      {"last, no CA", 6, false, true, x0, x0 + 5 * step + tail, 0, 0},
  };
  for (auto &c : cases) {
    for (int style = 0; style < 3; style++) {
      SCOPED_TRACE(std::string(c.name) + ", style " + std::to_string(style));
      std::vector<residue_row> chain;
      const char *letters = "EEEECCC";
      for (int k = 0; k < 7; k++) chain.push_back(straight(pt_make(x0, 25, 5), k, letters[k]));
      chain[c.at].has_ca = c.has_ca, chain[c.at].has_o = c.has_o;
      make_chains(&slot, {chain});
      slot.cartoon.cartoon_style = style;
      auto pts = vertices(draw());
      ASSERT_FALSE(pts.empty());
      double lo = 1e9, hi = -1e9;
      int in_gap = 0, astray = 0;
      for (auto &p : pts) {
        in_gap += p.x > c.gap_lo + 0.01 && p.x < c.gap_hi - 0.01;
        astray += std::fabs(p.y - 25) > 1.7 || std::fabs(p.z - 5) > 1.7;
        lo = std::min(lo, p.x), hi = std::max(hi, p.x);
      }
      EXPECT_EQ(in_gap, 0);
      EXPECT_EQ(astray, 0);
      EXPECT_NEAR(lo, c.lo, 0.01);
      EXPECT_NEAR(hi, c.hi, 0.01);
      close_molecule(&slot);
    }
  }
}

// Chains that give the spline nothing to run along draw nothing: a chain of
// one residue, two residues split by a missing O, an isolated traced last
// residue after a break; and nothing outside the atom range is drawn.
TEST_F(Cartoon, ChainsTooShortDrawNothing) {
  std::vector<residue_row> one = {straight(pt_zero(), 0, 'E')};
  std::vector<residue_row> split = {straight(pt_zero(), 0, 'C'), straight(pt_zero(), 1, 'C', true, false),
                                     straight(pt_zero(), 2, 'C')};
  make_chains(&slot, {one, split});
  for (int style = 0; style < 3; style++) {
    slot.cartoon.cartoon_style = style;
    EXPECT_TRUE(vertices(draw()).empty()) << style;
  }
  // A drawable chain beside them, then a range that leaves it out.
  std::vector<residue_row> four;
  for (int k = 0; k < 4; k++) four.push_back(straight(pt_make(0, 10, 0), k, 'C'));
  make_chains(&slot, {one, four, split});
  EXPECT_FALSE(vertices(draw()).empty());
  auto outside = feedback([&] { draw_cartoons(&slot, 0, 3); }, kRoom);
  EXPECT_TRUE(vertices(outside).empty());
  slot.cartoon.cartoon_style = 3;  // no such style
  EXPECT_TRUE(draw().empty());
}

// draw_helix lays a segment of five or more residues along the helix axis
// (z here): the ribbon's thickness is then across the axis and its width
// climbs with it. A shorter one follows the residue normals, set here along
// the axis, which lays the ribbon's width across the axis instead.
TEST_F(Cartoon, LongHelicesLieAlongTheirAxis) {
  point3 trace[9];
  vector3 normal[9];
  for (int i = 0; i < 9; i++) {
    double a = (i - 1) * 100.0 * M_PI / 180;  // an alpha helix: 100 degrees and 1.5 A a residue
    trace[i] = pt_make(2.3 * std::cos(a), 2.3 * std::sin(a), 1.5 * (i - 1) - 6);
  }
  cartoon_block c = {1, 0, 1, 2, 2, 2, 2, 2, 6, 6, 6, 6, 0.16, 1.8};
  for (int last = 4; last <= 6; last++) {
    SCOPED_TRACE(last);
    for (auto &n : normal) n = v_make(0, 0, 1);
    auto items = feedback([&] { draw_helix(&c, 2, 6, 1, last, trace, normal); }, kRoom);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
    // The start cap: the first four triangles.
    auto pts = vertices(items);
    ASSERT_GE(pts.size(), 12u);
    double zlo = 1e9, zhi = -1e9;
    for (int k = 0; k < 12; k++) zlo = std::min(zlo, pts[k].z), zhi = std::max(zhi, pts[k].z);
    if (last < 5) EXPECT_LT(zhi - zlo, 0.4);
    else EXPECT_GT(zhi - zlo, 1.0);
  }
}

// Real structures, with the stand-in assignment program: a bundled
// receptor, ten NMR models (drawn one model's range), DNA, and structures
// with waters, sugars and zinc. Every style draws without a GL error in
// feedback and render modes (a compiled list, as the renderer keeps it),
// and nothing lies away from the drawn range's atoms.
TEST_F(Cartoon, RealStructuresDrawWithinTheirAtoms) {
  struct file_case {
    const char *path;
    int model;     // its range only; 0 every atom
    size_t least;  // vertices expected at least
  } cases[] = {{VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb", 0, 20000},
               {VOK_SOURCE_DIR "/tests/molecule/data/1d3z.pdb.bz2", 2, 5000},
               {VOK_SOURCE_DIR "/tests/molecule/data/1lcd_dna.pdb", 0, 500},
               {VOK_SOURCE_DIR "/tests/molecule/data/1ubq.pdb", 0, 5000},
               {VOK_SOURCE_DIR "/tests/molecule/data/7DDO.pdb.gz", 0, 5000}};
  setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  for (auto &c : cases) {
    SCOPED_TRACE(c.path);
    {
      message_capture quiet;  // the reader's notes and the program's echoed lines
      ASSERT_EQ(mol_open(1, c.path), 1);
      mol_residue_sstype(0);
    }
    bind(&slot, 1);
    int first = 0, last = 0;
    mol_structure(nullptr, nullptr, &last, nullptr);
    last--;
    if (c.model) first = slot.models[c.model].first_atom, last = slot.models[c.model].last_atom;
    bounding_box box = box_pt(mol_atom_pt(first));
    for (int i = first + 1; i <= last; i++) box = box_boxpt(box, mol_atom_pt(i));
    point3 centre = pt_box(box);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(-centre.x, -centre.y, -centre.z);
    for (int style = 0; style < 3; style++) {
      SCOPED_TRACE(style);
      slot.cartoon.cartoon_style = style, slot.cartoon.cartoon_resolution = 0;
      auto pts = vertices(feedback([&] { draw_cartoons(&slot, first, last); }, kRoom));
      EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
      EXPECT_GE(pts.size(), c.least);
      int astray = 0;
      for (auto &p : pts) {
        point3 q = pt_ptv(p, v_pt(centre));
        astray += q.x < box.xmin - 4 || q.x > box.xmax + 4 || q.y < box.ymin - 4 || q.y > box.ymax + 4 ||
                  q.z < box.zmin - 4 || q.z > box.zmax + 4;
      }
      EXPECT_EQ(astray, 0);
    }
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    draw_cartoons(&slot, first, last);
    glEndList();
    glCallList(list);
    glDeleteLists(list, 1);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
    close_molecule(&slot);
  }
  glLoadIdentity();
  unsetenv("VOK_STRIDE");
}

// The stand-in program finds the bundled receptor's helices and strands,
// and the ribbons draw them: helix and strand colours both appear.
TEST_F(Cartoon, BundledReceptorHasHelicesAndStrands) {
  setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  {
    message_capture quiet;
    ASSERT_EQ(mol_open(1, VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb"), 1);
    mol_residue_sstype(0);
  }
  bind(&slot, 1);
  int kinds[6] = {0}, residues = 0;
  mol_structure(nullptr, &residues, nullptr, nullptr);
  for (int r = 0; r < residues; r++) kinds[mol_residue_sstype(r)]++;
  EXPECT_GT(kinds[SS_HELIX], 10);
  EXPECT_GT(kinds[SS_STRAND], 5);
  slot.cartoon.cartoon_helix_colour_id = vok_rgb_s2n("blue");
  slot.cartoon.cartoon_sheet_colour_id = vok_rgb_s2n("green");
  int blue = 0, green = 0;
  for (auto &c : colour_tokens(draw())) blue += c[2] == 1 && c[0] == 0, green += c[1] == 1 && c[0] == 0;
  EXPECT_GT(blue, 0);
  EXPECT_GT(green, 0);
  unsetenv("VOK_STRIDE");
}
