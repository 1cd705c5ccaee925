// Pictures of a 732 x 532 view under a private Xvfb with Mesa's software
// OpenGL. Each iteration reads the frame back and writes it: bare
// glReadPixels (through vok_image_load) as the floor, then PNG, JPEG and
// bitmap PostScript files. The vector PostScript writer runs over the
// feedback buffer (GL_3D_COLOR) of a wireframe of the largest bundled
// receptor (2SNI, one line per bond, made once); each iteration parses,
// depth-sorts and writes it. Counter: primitives per second.
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "bench_gl.h"
#include "vok_image.h"
#include "vok_ps.h"

static const int W = 732, H = 532;
// A view with something on it: background, then 400 coloured triangles.
static void draw_view(void) {
  glViewport(0, 0, W, H);
  glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_TRIANGLES);
  for (int k = 0; k < 400; k++) {
    float x = (float)(k * 37 % W), y = (float)(k * 91 % H);
    glColor3f((k % 7) / 7.0f, (k % 5) / 5.0f, (k % 3) / 3.0f);
    glVertex2f(x, y), glVertex2f(x + 40, y), glVertex2f(x + 20, y + 35);
  }
  glEnd();
  glFinish();
}

// The GL context with the view drawn; false when none can be had.
static bool view(void) {
  static int ready = -1;
  if (ready < 0) {
    quiet_run_in_tree();
      ready = bench_start_server(W, H);
    if (ready) draw_view();
  }
  return ready == 1;
}

enum { READ_ONLY, PNG, JPEG, BITMAP_PS };

static void picture(benchmark::State &state, int kind) {
  if (!view()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::string path = scratch_path("bench_picture");
  const double bg[3] = {0.1, 0.2, 0.4};
  rgb_image img;
  vok_image_alloc(&img, W, H);
  for (auto _ : state) {
    vok_image_load(0, 0, &img);
    if (kind == PNG) vok_png_write(path.c_str(), &img);
    if (kind == JPEG) vok_jpeg_write(path.c_str(), &img);
    if (kind == BITMAP_PS && vok_ps_open(path.c_str(), 1, bg, W, H)) {
      vok_ps_image(&img, 0, 0);
      vok_ps_close();
    }
  }
  vok_image_free(&img);
  state.counters["pixels/s"] = benchmark::Counter((double)W * H, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_read_pixels(benchmark::State &state) { picture(state, READ_ONLY); }
static void BM_png_picture(benchmark::State &state) { picture(state, PNG); }
static void BM_jpeg_picture(benchmark::State &state) { picture(state, JPEG); }
static void BM_bitmap_ps_picture(benchmark::State &state) { picture(state, BITMAP_PS); }
BENCHMARK(BM_read_pixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_png_picture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_jpeg_picture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bitmap_ps_picture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The receptor's bonds as GL lines in atom-kind colours, viewed whole.
static void draw_wireframe(void) {
  int chains, residues, atoms, bonds;
  mol_structure(&chains, &residues, &atoms, &bonds);
  point3 c = mol_centroid();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-30 * (double)W / H, 30 * (double)W / H, -30, 30, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(-c.x, -c.y, -c.z);
  glBegin(GL_LINES);
  for (int i = 0; i < atoms; i++) {
    const int *list;
    int n = mol_atom_atoms(i, &list);
    for (int k = 0; k < n; k++) {
      if (list[k] <= i) continue;
      point3 a = mol_atom_pt(i), b = mol_atom_pt(list[k]);
      glColor3f(mol_is_polar(i) ? 0.2f : 0.7f, 0.7f, mol_is_polar(i) ? 1.0f : 0.7f);
      glVertex3d(a.x, a.y, a.z);
      glVertex3d(b.x, b.y, b.z);
    }
  }
  glEnd();
}

static void BM_vector_ps_wireframe(benchmark::State &state) {
  if (!view()) {
    state.SkipWithError("no GL context");
    return;
  }
  static std::vector<float> fb;
  static int primitives = 0;
  if (fb.empty()) {
    molecule_slot *slot = &vok_molecule_slots()[0];
    open_molecule(slot, 0, 1, example_file("2SNI", "_r_u.pdb").c_str());
    mol_select(slot->store);
    fb.resize(1 << 22);
    glFeedbackBuffer((GLsizei)fb.size(), GL_3D_COLOR, fb.data());
    vok_gl_set_mode(GL_FEEDBACK);
    draw_wireframe();
    int n = vok_gl_set_mode(GL_RENDER);
    fb.resize(n > 0 ? (size_t)n : 0);
    for (size_t i = 0; i < fb.size(); i += fb[i] == GL_PASS_THROUGH_TOKEN ? 2 : 15) primitives++;
  }
  std::string path = scratch_path("bench_vector.eps");
  const double bg[3] = {0, 0, 0};
  for (auto _ : state) vok_print(path.c_str(), 1, bg, W, H, GL_3D_COLOR, (int)fb.size(), fb.data());
  state.counters["primitives"] = primitives;
  state.counters["primitives/s"] = benchmark::Counter(primitives, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_vector_ps_wireframe)->Unit(benchmark::kMillisecond)->UseRealTime();
