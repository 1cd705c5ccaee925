// Spheres, cylinders and peptide slabs of small molecules built in code,
// drawn under Xvfb with Mesa's software OpenGL and read back as feedback
// (geometry and print tokens) and as selection hits.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "../surface/surface_slot.h"
#include "vok_app_hooks.h"
#include "vok_colours.h"
#include "vok_draw_mol.h"
#include "vok_gl_server.h"
#include "vok_prim.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

gl_server server;
const int kRoom = 1 << 20;
const double kHalf = 6.0, kDepth = 10.0;  // the view: |x|, |y| <= 6, |z| <= 10 Angstrom
const int kSize = 64;

struct atom_at {
  const char *name;
  point3 at;
  char cls;
};

struct residue_at {
  const char *name;
  std::vector<atom_at> atoms;
};

// One chain of residues; bonds by atom names "residue:name" pairs within the
// chain (residues counted from 0). Bound to slot 0.
void make_chain(molecule_slot *slot, const std::vector<residue_at> &residues,
                const std::vector<std::pair<std::string, std::string>> &bonds = {}) {
  mol_fixture f(1, "1abc", 64);
  f.model(1, "1");
  f.chain('A');
  std::map<std::string, int> index;
  for (size_t r = 0; r < residues.size(); r++) {
    f.residue(residues[r].name, std::to_string(r + 1).c_str());
    for (const atom_at &a : residues[r].atoms) index[std::to_string(r) + ":" + a.name] = f.atom(a.name, a.at, a.cls);
  }
  for (auto &b : bonds) f.bond(index.at(b.first), index.at(b.second));
  f.finish();
  bind(slot, 1);
}

int atom_named(const char *name, int residue_position) {
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  for (int i = 0; i < atoms; i++)
    if (!strcmp(mol_atom_iname(i), name) && mol_atom_resnum(i) == residue_position) return i;
  return -1;
}

// Feedback window coordinates back to Angstrom in the view.
point3 view_point(const float *v) {
  return pt_make((2.0 * v[0] / kSize - 1.0) * kHalf, (2.0 * v[1] / kSize - 1.0) * kHalf,
                 -(2.0 * v[2] - 1.0) * kDepth);
}

// The vertices of every polygon, and the polygon count.
std::vector<point3> polygon_vertices(const std::vector<feedback_item> &items, int *polygons = nullptr) {
  std::vector<point3> out;
  int n = 0;
  for (auto &it : items) {
    if (it.token != GL_POLYGON_TOKEN) continue;
    n++;
    int count = (int)it.values[0];
    for (int k = 0; k < count; k++) out.push_back(view_point(&it.values[1 + 3 * k]));
  }
  if (polygons) *polygons = n;
  return out;
}

// The values of each colour print token, in order.
std::vector<std::vector<float>> colour_tokens(const std::vector<feedback_item> &items) {
  std::vector<float> v = passed(items);
  std::vector<std::vector<float>> out;
  for (size_t i = 0; i + 3 < v.size(); i++)
    if (v[i] == VOK_TOKEN_COLOUR) out.push_back({v[i + 1], v[i + 2], v[i + 3]}), i += 3;
  return out;
}

struct DrawSolid : ::testing::Test {
  molecule_slot &slot = *vok_molecule_slots();
  static void SetUpTestSuite() {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);  // the colour table
    if (!server.start(kSize)) server.stop();
  }
  static void TearDownTestSuite() {
    if (server.ctx) vok_delete_primitives();
    server.stop();
  }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    vok_default_styles(&slot);
    gl_ortho_view(kHalf, kDepth);
    vok_create_primitives(1);
    gl_error();
  }
  void TearDown() override { close_molecule(&slot); }
  // The drawing context of a molecule drawn in a style, as draw_molecule
  // sets it, in the pass that is running.
  void context(int style, double max_distance = 0.0) {
    draw_ctx = {&slot, style, max_distance, vok_gl_get_mode(), 0, pt_zero(), 0.0};
    mol_select(slot.store);
  }
};

// ---------------------------------------------------------------------------
// Spheres and sticks

double distance_to_line(point3 p, point3 a, point3 b) {
  vector3 d = v_unit(v_ptpt(a, b));
  vector3 ap = v_ptpt(a, p);
  return std::sqrt(std::max(0.0, square_vector(ap) - std::pow(dot_product(ap, d), 2)));
}

// Sphere radius from the van der Waals radius by style, stick radius from
// the cylinder size: ball and stick puts a 0.442 sphere on a 1.7 atom and
// 0.135 sticks between them; licorice is 0.3 throughout.
TEST_F(DrawSolid, SphereAndStickRadii) {
  struct {
    int style;
    double sphere, stick;
  } kCases[] = {{1, 1.7, 0.135}, {2, 0.442, 0.135}, {3, 0.3, 0.3}, {5, 1.0, 0.195}};
  point3 a = pt_make(-1.0, 0.4, 0.3), b = pt_make(1.2, -0.5, -0.6);
  make_chain(&slot, {{"ALA", {{"C", a, 'b'}, {"O", b, 'b'}}}}, {{"0:C", "0:O"}});
  for (const auto &c : kCases) {
    auto sphere = feedback([&] {
      context(c.style);
      draw_sphere_solid(0, -1, 0);
    }, kRoom);
    std::vector<point3> v = polygon_vertices(sphere);
    ASSERT_FALSE(v.empty()) << c.style;
    for (const point3 &p : v) ASSERT_NEAR(d_ptpt(p, a), c.sphere, 1e-3) << c.style;
    auto stick = feedback([&] {
      context(c.style);
      draw_bond_cylinder(0, 1, -1, 0);
    }, kRoom);
    v = polygon_vertices(stick);
    ASSERT_FALSE(v.empty()) << c.style;
    for (const point3 &p : v) ASSERT_NEAR(distance_to_line(p, a, b), c.stick, 1e-3) << c.style;
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
}

// Hydrogens show only with show_h, a hydrogen without a radius as 1 A; the
// radial filter keeps an atom on its sphere and drops one beyond it.
TEST_F(DrawSolid, HydrogensAndTheRadialFilter) {
  make_chain(&slot, {{"ALA", {{"C", {0, 0, 0}, 'b'}, {"H", {1, 0, 0}, 'b'}}}});
  mol_current()->atoms->radius[1] = 0.0f;
  struct {
    const char *what;
    int atom, show_h;
    double filter_d2;  // 0: no filter
    double radius;     // 0: nothing drawn
  } kCases[] = {
      {"hydrogen hidden", 1, 0, 0, 0},
      {"hydrogen shown, radius 0 taken as 1", 1, 1, 0, 1.0},
      {"hydrogen on the filter sphere", 1, 1, 1.0, 1.0},
      {"hydrogen beyond the filter sphere", 1, 1, 0.99, 0},
      {"carbon at the filter centre", 0, 0, 0.5, 1.7},
  };
  for (const auto &c : kCases) {
    std::vector<point3> v = polygon_vertices(feedback([&] {
      context(1);
      draw_ctx.radial_filter = c.filter_d2 > 0;
      draw_ctx.radial_filter_d2 = c.filter_d2;
      draw_sphere_solid(c.atom, -1, c.show_h);
    }, kRoom));
    EXPECT_EQ(v.empty(), c.radius == 0) << c.what;
    point3 at = c.atom ? pt_make(1, 0, 0) : pt_zero();
    for (const point3 &p : v) ASSERT_NEAR(d_ptpt(p, at), c.radius, 1e-3) << c.what;
  }
}

// The distance schemes colour by the distance from the molecule's centre:
// red at the centre, blue at the farthest atom (scheme 1), or the reverse
// (scheme 2); sticks take their first atom's colour for both halves.
TEST_F(DrawSolid, DistanceSchemes) {
  make_chain(&slot, {{"ALA", {{"CA", {0, 0, 0}, 'b'}, {"C", {2, 0, 0}, 'b'}, {"N", {-2, 0, 0}, 'b'}}}},
             {{"0:CA", "0:C"}});
  struct {
    int scheme, atom;
    float r, g, b;
  } kCases[] = {{1, 0, 0.8f, 0.25f, 0.0f}, {2, 0, 0.0f, 0.25f, 0.8f},
                {1, 1, 0.1f, 0.25f, 0.7f}, {2, 1, 0.7f, 0.25f, 0.1f}};
  for (const auto &c : kCases) {
    slot.solid.solid_colour_scheme = c.scheme;
    auto items = feedback([&] {
      context(2, 2.0);
      draw_sphere_solid(c.atom, -1, 0);
      draw_bond_cylinder(c.atom, 1 - c.atom, -1, 0);
    }, kRoom, GL_3D_COLOR);
    auto colours = colour_tokens(items);
    ASSERT_EQ(colours.size(), 2u) << c.scheme << " " << c.atom;
    for (auto &rgb : colours) {
      EXPECT_NEAR(rgb[0], c.r, 1e-6);
      EXPECT_NEAR(rgb[1], c.g, 1e-6);
      EXPECT_NEAR(rgb[2], c.b, 1e-6);
    }
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
}

// Bond colours by the classes of the two atoms: the protein's bonds in the
// molecule colour, a bond with a water in the solvent colour (one water end
// is enough), a hetero group's bond in the molecule colour; a disabled end
// gives the disabled colour, and a hidden class no stick at all.
TEST_F(DrawSolid, BondColoursByClass) {
  struct {
    const char *what;
    char a, b;
    int access_a, show_sidechain;
    const char *colour;  // null: no stick
  } kCases[] = {
      {"backbone", 'b', 'b', 1, 1, "red"},
      {"backbone to side chain", 'b', 's', 1, 1, "red"},
      {"backbone to side chain, side chains hidden", 'b', 's', 1, 0, nullptr},
      {"water to protein", 'w', 'b', 1, 1, "blue"},
      {"water to hetero", 'h', 'w', 1, 1, "blue"},
      {"hetero to protein", 'h', 'b', 1, 1, "red"},
      {"disabled hetero", 'h', 'b', 0, 1, "green"},
      {"disabled water", 'w', 'b', 0, 1, "green"},
  };
  for (const auto &c : kCases) {
    make_chain(&slot, {{"ALA", {{"C", {-1, 0, 0}, c.a}, {"O", {1, 0, 0}, c.b}}}}, {{"0:C", "0:O"}});
    mol_atom_set_access(0, c.access_a);
    slot.style.molecule_colour_id = vok_rgb_s2n("red");
    slot.style.solvent_colour_id = vok_rgb_s2n("blue");
    slot.style.disabled_colour_id = vok_rgb_s2n("green");
    slot.style.display_sidechain = c.show_sidechain;
    auto items = feedback([&] {
      context(2);
      draw_bonds_cylinders(&slot, 0, 1);
    }, kRoom, GL_3D_COLOR);
    auto tokens = colour_tokens(items);
    if (!c.colour) {
      EXPECT_TRUE(tokens.empty()) << c.what;
      continue;
    }
    float want[3];
    vok_rgb_n2f(vok_rgb_s2n(c.colour), want);
    ASSERT_EQ(tokens.size(), 2u) << c.what;  // one a half, drawn once
    for (auto &t : tokens)
      for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(t[k], want[k]) << c.what;
  }
}

// A phenylalanine: the backbone, CB, and a flat ring.
std::vector<residue_at> phenylalanine() {
  return {{"PHE",
           {{"N", {-4.3, 2.2, 0}, 'b'}, {"CA", {-3.6, 1.2, 0}, 'b'}, {"C", {-4.3, -0.1, 0}, 'b'},
            {"O", {-5.4, -0.3, 0}, 'b'}, {"CB", {-2.9, 0, 0}, 's'}, {"CG", {-1.4, 0, 0}, 's'},
            {"CD1", {-0.7, 1.212, 0}, 's'}, {"CD2", {-0.7, -1.212, 0}, 's'},
            {"CE1", {0.7, 1.212, 0}, 's'}, {"CE2", {0.7, -1.212, 0}, 's'}, {"CZ", {1.4, 0, 0}, 's'}}}};
}

const std::vector<std::pair<std::string, std::string>> kPheBonds = {
    {"0:N", "0:CA"},    {"0:CA", "0:C"},    {"0:C", "0:O"},     {"0:CA", "0:CB"},
    {"0:CB", "0:CG"},   {"0:CG", "0:CD1"},  {"0:CG", "0:CD2"},  {"0:CD1", "0:CE1"},
    {"0:CD2", "0:CE2"}, {"0:CE1", "0:CZ"},  {"0:CE2", "0:CZ"}};

// The atoms each pick record names (its last name), counted.
std::map<std::string, int> picked_atoms(const std::vector<hit_record> &hits) {
  std::map<std::string, int> n;
  for (auto &h : hits) {
    EXPECT_EQ(h.names.size(), 3u);  // chain, residue, atom
    if (!h.names.empty()) n[mol_atom_iname((int)h.names.back())]++;
  }
  return n;
}

// With solid aromatics on, the ring is left to the ring slab: its atoms get
// no spheres and its bonds no sticks, but CB-CG, with one ring atom, stays.
TEST_F(DrawSolid, SolidAromaticsLeaveTheRingToTheSlab) {
  make_chain(&slot, phenylalanine(), kPheBonds);
  struct {
    int aromatics;
    int spheres, halves, cg_halves;
  } kCases[] = {{0, 11, 22, 3}, {1, 5, 10, 1}};
  for (const auto &c : kCases) {
    slot.solid.display_solid_aromatics = c.aromatics;
    auto spheres = picked_atoms(select_hits([&] {
      context(2);
      draw_atoms_spheres(&slot, 0, 10);
    }));
    int n = 0;
    for (auto &s : spheres) n += s.second;
    EXPECT_EQ(n, c.spheres) << c.aromatics;
    EXPECT_EQ(spheres.count("CD1"), c.aromatics ? 0u : 1u);
    EXPECT_EQ(spheres.count("CB"), 1u);
    auto halves = picked_atoms(select_hits([&] {
      context(2);
      draw_bonds_cylinders(&slot, 0, 10);
    }));
    n = 0;
    for (auto &s : halves) n += s.second;
    EXPECT_EQ(n, c.halves) << c.aromatics;
    EXPECT_EQ(halves["CG"], c.cg_halves) << c.aromatics;
    EXPECT_EQ(halves["CB"], 2) << c.aromatics;
  }
}

// Classes and the atom range: hidden classes and atoms outside the range
// get no sphere; a bond leaves when either atom is outside the range.
TEST_F(DrawSolid, ClassesAndRange) {
  make_chain(&slot, phenylalanine(), kPheBonds);
  struct {
    int backbone, sidechain, first, last;
    int spheres, halves;
  } kCases[] = {{1, 0, 0, 10, 4, 6}, {0, 1, 0, 10, 7, 14}, {1, 1, 2, 4, 3, 2}, {1, 1, 0, 10, 11, 22}};
  for (const auto &c : kCases) {
    slot.style.display_backbone = c.backbone;
    slot.style.display_sidechain = c.sidechain;
    auto count = [](const std::vector<hit_record> &hits) { return (int)hits.size(); };
    EXPECT_EQ(count(select_hits([&] {
      context(2);
      draw_atoms_spheres(&slot, c.first, c.last);
    })), c.spheres);
    EXPECT_EQ(count(select_hits([&] {
      context(2);
      draw_bonds_cylinders(&slot, c.first, c.last);
    })), c.halves);
  }
}

// ---------------------------------------------------------------------------
// Peptide slabs

// A trans peptide in the plane z = 0, O and H standing 0.3 A out of it.
std::vector<residue_at> peptide(const char *second = "GLY", const char *h_name = "H") {
  return {{"ALA", {{"CA", {0, 0, 0}, 'b'}, {"C", {1.4, 0.8, 0}, 'b'}, {"O", {1.5, 2.0, 0.3}, 'b'}}},
          {second, {{"N", {2.2, -0.2, 0}, 'b'}, {h_name, {1.8, -1.2, -0.3}, 'b'}, {"CA", {3.6, 0.2, 0}, 'b'}}}};
}

// The quads of the slabs of an atom range (feedback gives each quad as two
// triangles).
int slab_quads(molecule_slot &slot, int first = 0, int last = 5) {
  int n = 0;
  polygon_vertices(feedback([&] { draw_peptide_planes(&slot, first, last); }, kRoom), &n);
  return n / 2;
}

// The slab lies in the plane of CA, N and CA even where O and H stand out of
// it: its top face 0.05 A to one side, its bottom face 0.1 A to the other,
// six tiles of four quads each.
TEST_F(DrawSolid, SlabAroundThePeptidePlane) {
  make_chain(&slot, peptide());
  context(0);
  int polygons = 0;
  std::vector<point3> v = polygon_vertices(feedback([&] { draw_peptide_planes(&slot, 0, 5); }, kRoom), &polygons);
  EXPECT_EQ(polygons, 2 * 24);  // each quad as two triangles
  int above = 0, below = 0;
  double sign = v.empty() ? 1.0 : (v[0].z > 0 ? 1.0 : -1.0) * (std::fabs(v[0].z) < 0.075 ? 1.0 : -1.0);
  for (const point3 &p : v) {
    if (std::fabs(p.z - 0.05 * sign) < 1e-4) above++;
    else if (std::fabs(p.z + 0.1 * sign) < 1e-4) below++;
    else ADD_FAILURE() << "vertex at z = " << p.z;
  }
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

// A unit needs all six atoms, enabled and in range; a proline lends its CD.
TEST_F(DrawSolid, WhichUnitsGetASlab) {
  struct {
    const char *what;
    const char *second, *h_name;
    int first, last;
    const char *disabled;
    int quads;
  } kCases[] = {
      {"whole unit", "GLY", "H", 0, 5, nullptr, 24},
      {"proline's CD", "PRO", "CD", 0, 5, nullptr, 24},
      {"no H", "GLY", "HA", 0, 5, nullptr, 0},
      {"proline without CD", "PRO", "H", 0, 5, nullptr, 0},
      {"next residue out of range", "GLY", "H", 0, 3, nullptr, 0},
      {"disabled O", "GLY", "H", 0, 5, "O", 0},
  };
  for (const auto &c : kCases) {
    make_chain(&slot, peptide(c.second, c.h_name));
    if (c.disabled) mol_atom_set_access(atom_named(c.disabled, 1), 0);
    context(0);
    EXPECT_EQ(slab_quads(slot, c.first, c.last), c.quads) << c.what;
  }
}

// Every tile takes the peptide colour, or with -1 its own atom's colour, set
// before its quads begin (no print token inside a primitive).
TEST_F(DrawSolid, TileColours) {
  make_chain(&slot, peptide());
  mol_atom_set_colour(atom_named("O", 1), 7);
  float peptide_rgb[3], own[3];
  vok_rgb_n2f(395, peptide_rgb);
  for (int colour : {395, -1}) {
    slot.solid.solid_peptide_colour = colour;
    auto items = feedback([&] {
      context(0);
      draw_peptide_planes(&slot, 0, 5);
    }, kRoom, GL_3D_COLOR);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
    auto tokens = colour_tokens(items);
    ASSERT_EQ(tokens.size(), 6u);
    vok_rgb_n2f(colour < 0 ? mol_atom_colour(atom_named("O", 1)) : 395, own);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(tokens[1][k], own[k]) << colour;
    if (colour >= 0)
      for (auto &t : tokens) EXPECT_FLOAT_EQ(t[0], peptide_rgb[0]);
  }
}

// A pick on the O tile names O of residue i, on the H tile H of residue
// i + 1: a narrow view down z onto the middle of each tile.
TEST_F(DrawSolid, PickOnATileNamesItsAtom) {
  make_chain(&slot, peptide());
  struct {
    const char *atom;
    int residue;
    double x, y;  // the tile's middle
  } kCases[] = {{"O", 1, 1.378, 1.294}, {"H", 2, 2.016, -0.681}, {"CA", 1, 0.609, 0.331}};
  for (const auto &c : kCases) {
    auto hits = select_hits([&] {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(c.x - 0.05, c.x + 0.05, c.y - 0.05, c.y + 0.05, -kDepth, kDepth);
      glMatrixMode(GL_MODELVIEW);
      context(0);
      draw_peptide_planes(&slot, 0, 5);
    });
    gl_ortho_view(kHalf, kDepth);
    ASSERT_EQ(hits.size(), 1u) << c.atom;
    ASSERT_EQ(hits[0].names.size(), 3u);
    int atom = atom_named(c.atom, c.residue);
    EXPECT_EQ(hits[0].names[2], (unsigned)atom) << c.atom;
    EXPECT_EQ(hits[0].names[1], (unsigned)c.residue) << c.atom;
    EXPECT_EQ(hits[0].names[0], 1u);
  }
}

// ---------------------------------------------------------------------------
// A real structure

// Trypsin drawn over a magenta backdrop, the middle 8 A square of it at
// 8 pixels an Angstrom (so that the 2 pixel lines are thinner than the
// sticks): lines cover least of it, ball and stick more, space filling most.
TEST_F(DrawSolid, SolidStylesCoverMoreOfTheView) {
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(&slot, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_u.pdb"), 1);
  }
  gl_ortho_view(4, 60);
  long background[3];
  const int kStyles[3] = {0, 2, 1};
  for (int k = 0; k < 3; k++) {
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    draw_molecule(&slot, kStyles[k]);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR) << kStyles[k];
    background[k] = count_colour(read_pixels(kSize, kSize), 255, 0, 255);
    glDisable(GL_DEPTH_TEST);
  }
  EXPECT_LT(background[0], kSize * kSize);
  EXPECT_GT(background[0], background[1]);
  EXPECT_GT(background[1], background[2]);
}

}  // namespace
