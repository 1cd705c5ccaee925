// The picture export driver and the test objects under Mesa: which route a
// scene takes (vector for lines and points, a bitmap once a slot shows a
// cartoon), a vector print of wireframe, dots and a harmonic surface without
// a GL error and with every list dropped for the next frame, the failures
// that write no file, and the test shapes (the polar grid against the
// harmonic shape, the harmonic cube's rounded corners).
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_docking_settings.h"
#include "vok_draw_dots.h"
#include "vok_draw_mol.h"
#include "vok_gl_server.h"
#include "picture_files.h"
#include "vok_graphics_hooks.h"
#include "vok_jobs.h"
#include "vok_main.h"
#include "vok_mesh.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_prim.h"
#include "vok_print.h"
#include "vok_shapes.h"
#include "vok_state.h"
#include "vok_state_surface.h"

#include <sys/stat.h>

#include <cmath>
#include <string>

namespace {

const int W = 732, H = 532;
const char *const CARTOON_IMAGE = "{currentfile row readhexstring pop} false 3 colorimage";

gl_server server;
molecule_slot *slot = nullptr;
int test_list_drops = 0;

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void count_test_list_drop(void) { test_list_drops++; }

// Opens the sphere mesh of this order and tells the harmonic settings.
void use_mesh(int order) {
  vok_open_mesh(order, 0.0, 1.0);
  ys.mesh_poles = vok_npoles();
  ys.mesh_nodes = vok_nnodes();
}

void clear_view(void) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The scenes the driver is handed in place of the renderer's frame.
void empty_scene(int) { clear_view(); }

void wireframe_scene(int) {
  clear_view();
  mol_select(slot->store);
  gl_ortho_view(1.2 * mol_radius() + 2, 400);
  draw_molecule(slot, 0);
}

// Wireframe, the dot surface as points and a filled harmonic shape, whose
// vertices carry their own colours.
void mixed_scene(int eye) {
  wireframe_scene(eye);
  vok_draw_dots(slot);
  draw_harmonic_shape(1);
}

class Print : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    message_capture quiet;
    ASSERT_EQ(vok_setup(), 1);
    vok_graphics_install_hooks();
    remove_test_lists = count_test_list_drop;
    if (!server.start(W, H)) return server.stop();
    slot = &molecule[0];
    ASSERT_EQ(open_molecule(slot, 0, 1, VOK_SOURCE_DIR "/tests/molecule/data/1ubq.pdb"), 1);
    vok_model_setup_one(slot);
    use_mesh(3);
  }
  static void TearDownTestSuite() {
    vok_print_set_drawer(nullptr);
    if (slot) close_molecule(slot);
    if (server.ctx) vok_delete_primitives();
    server.stop();
  }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    glViewport(0, 0, W, H);
    slot->cartoon.display_cartoon = 0;
    app.feedback_size = 16000000;
    vok_create_primitives(0);
    gl_error();
  }
  void TearDown() override {
    vok_print_set_drawer(nullptr);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
  // Prints through the application's hook; the file's text ("" when none)
  // and what was said.
  static std::string print(print_drawer scene, const std::string &name, int type, int eps, std::string *said) {
    std::string path = name[0] == '/' ? name : scratch_path(name);
    remove(path.c_str());
    vok_print_set_drawer(scene);
    message_capture out;
    vok_print_scene(path.c_str(), type, eps);
    *said = out.text();
    return exists(path) ? slurp(path) : "";
  }
};

}  // namespace

TEST_F(Print, WireframeIsVectorAndACartoonSwitchesToBitmap) {
  std::string said;
  std::string vector_ps = print(wireframe_scene, "wire.ps", 0, 0, &said);
  EXPECT_NE(said.find("Writing Display Postscript file: "), std::string::npos) << said;
  EXPECT_GT(occurrences(vector_ps, "NL"), 100u);
  EXPECT_GT(occurrences(vector_ps, "EL"), 100u);
  EXPECT_EQ(vector_ps.find(CARTOON_IMAGE), std::string::npos);

  slot->cartoon.display_cartoon = 1;  // the bitmap route draws whatever the scene is
  std::string bitmap_eps = print(wireframe_scene, "cartoon.eps", 0, 1, &said);
  EXPECT_NE(said.find("Writing EPS file: "), std::string::npos) << said;
  EXPECT_NE(bitmap_eps.find(CARTOON_IMAGE), std::string::npos);
  EXPECT_EQ(bitmap_eps.find(" NL "), std::string::npos);
  EXPECT_NE(bitmap_eps.find("%%BoundingBox: 0 0 732 532"), std::string::npos);
}

// The dot and surface drawers set each vertex's colour between glBegin and
// glEnd; a print token there is refused by GL in feedback mode.
TEST_F(Print, VectorPrintOfWireframeDotsAndSurfaceLeavesNoErrorAndDropsEveryList) {
  {
    message_capture quiet;
    ASSERT_GT(vok_dot_surface(slot, 0), 0);
  }
  slot->dots.dot_display = 1, slot->dots.dot_style = 3;
  // The lists a screen frame leaves behind, as the renderer keeps them.
  unsigned *lists[] = {&slot->atom_list[0], &slot->atom_list[1], &slot->dots_list, &slot->gnome_list,
                       &slot->mesh_list, &slot->cartoon_list, &slot->normals_list};
  for (unsigned *list : lists) {
    *list = glGenLists(1);
    glNewList(*list, GL_COMPILE);
    wireframe_scene(0);
    glEndList();
  }
  test_list_drops = 0;

  std::string said;
  std::string ps = print(mixed_scene, "mixed.ps", 0, 0, &said);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  EXPECT_NE(ps.find("%%EOF"), std::string::npos) << said;
  EXPECT_GT(occurrences(ps, " NC "), 0u);  // the dots
  EXPECT_GT(occurrences(ps, "NT"), 0u);    // the surface's triangles
  // Dropped, so that the next frame builds them afresh without tokens.
  for (unsigned *list : lists) EXPECT_EQ(*list, 0u);
  EXPECT_EQ(test_list_drops, 2);  // before and after
  slot->dots.dot_display = 0;
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

TEST_F(Print, FailuresSayWhyAndWriteNoFile) {
  struct {
    const char *name;
    print_drawer scene;
    const char *path;
    int type, feedback_size;
    const char *said;
  } cases[] = {
      {"overflow", wireframe_scene, "big.ps", 0, 4096, "Sorry, the scene is too complicated to print (16MB max)."},
      {"no primitives", empty_scene, "empty.ps", 0, 16000000, "Nothing to print."},
      {"type 3", wireframe_scene, "three.ps", 3, 16000000, "Requested print type not supported."},
      {"missing folder", wireframe_scene, "/nonexistent/a.eps", 0, 16000000, "/nonexistent/a.eps"},
      {"missing folder png", wireframe_scene, "/nonexistent/a.png", 2, 16000000,
       "Failed to create PNG file: /nonexistent/a.png."},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.feedback_size = c.feedback_size;
    std::string said;
    std::string text = print(c.scene, c.path, c.type, 0, &said);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(text, "");
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
  // A view of no pixels gives no picture of any kind.
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    slot->cartoon.display_cartoon = type == 0;  // PostScript as a bitmap
    glViewport(0, 0, 0, 0);
    std::string said;
    EXPECT_EQ(print(empty_scene, "nothing.pic", type, 0, &said), "");
    EXPECT_NE(said.find("The view has no pixels to print: "), std::string::npos) << said;
  }
}

// ---------------------------------------------------------------------------
// Test objects

// The renderer shows the harmonic shape while harmonic display is on and the
// polar grid while it is off: the grid is lines alone, the shape a surface.
TEST_F(Print, PolarGridIsLinesAndHarmonicShapeIsSurface) {
  ys.harmonic_order[0] = 3, ys.harmonic_order[1] = 2;
  gl_ortho_view(1, 10);
  auto grid = feedback([] { draw_polar_mesh(1); }, 1 << 20, GL_3D_COLOR);
  auto shape = feedback([] { draw_harmonic_shape(1); }, 1 << 20, GL_3D_COLOR);
  EXPECT_GT(count(grid, GL_LINE_TOKEN) + count(grid, GL_LINE_RESET_TOKEN), 150);
  EXPECT_EQ(count(grid, GL_POLYGON_TOKEN), 0);
  EXPECT_GT(count(shape, GL_POLYGON_TOKEN), 0);
  for (int m : {4, -4}) {  // no y_3m beyond |m| = 3
    ys.harmonic_order[1] = m;
    EXPECT_TRUE(feedback([] { draw_harmonic_shape(1); }, 1 << 20, GL_3D_COLOR).empty()) << m;
  }
  ys.harmonic_order[0] = 12, ys.harmonic_order[1] = 0;
}

// Seen along z, the plain cube of edge 1 covers the square |x|, |y| <= 0.5;
// its expansion to order 2 is nearly a sphere of the cube's mean radius
// (about 0.6), so it leaves the square's corners (0.46, 0.46 and the mirror
// images, 0.65 from the axis) to the background while both cover the centre.
TEST_F(Print, HarmonicCubeAtLowOrderHasRoundedCorners) {
  use_mesh(12);
  ys.harmonic_order[0] = 2;
  auto coverage = [](void (*shape)(int)) {
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_ortho_view(0.6, 10);
    glEnable(GL_DEPTH_TEST);
    shape(1);
    glDisable(GL_DEPTH_TEST);
    return read_pixels(W, H);
  };
  auto background = [](const std::vector<unsigned char> &rgb, double x, double y) {
    int px = (int)((x + 0.6) / 1.2 * W), py = (int)((y + 0.6) / 1.2 * H);
    const unsigned char *p = &rgb[((size_t)py * W + px) * 3];
    return p[0] == 255 && p[1] == 0 && p[2] == 255;
  };
  auto plain = coverage(draw_cube_shape);
  auto rounded = coverage(draw_harmonic_cube);
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << sx << ", " << sy);
      EXPECT_FALSE(background(plain, 0.46 * sx, 0.46 * sy));
      EXPECT_TRUE(background(rounded, 0.46 * sx, 0.46 * sy));
    }
  EXPECT_FALSE(background(plain, 0, 0));
  EXPECT_FALSE(background(rounded, 0, 0));
  ys.harmonic_order[0] = 12;
  glClearColor(0, 0, 0, 1);
  use_mesh(3);
}
