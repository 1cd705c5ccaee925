// The scene centre and motion, the slots' placement at a shown solution and
// the symmetry copies, under Xvfb with the bundled 1PPE pair and 1UBQ.
#include "scene_fixture.h"

#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_pointer.h"
#include "vok_reports.h"
#include "vok_test_util.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace {

class Scene : public SceneFixture {};

void expect_point(point3 a, point3 b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

bool same_tf(rigid_transform a, rigid_transform b, double tol) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > tol) return false;
  return true;
}

}  // namespace

// A batch run never opens the scene, even with the renderer's hooks in.
TEST_F(Scene, ClosedSceneReadsZeroAndStillPlacesThePartner) {
  app.batch_mode = 1;
  {
    message_capture quiet;
    ASSERT_EQ(open_the_receptor((kPair + "r_u.pdb").c_str()), 1);
    ASSERT_EQ(open_the_ligand((kPair + "l_u.pdb").c_str()), 1);
  }
  ASSERT_FALSE(vok_scene_is_open());
  vector3 shift{1, 1, 1};
  vok_get_scene_shift(&shift);
  EXPECT_EQ(shift.x, 0.0);
  EXPECT_EQ(shift.y, 0.0);
  EXPECT_EQ(shift.z, 0.0);
  // The batch road's distance: the ligand's origin 30 along z of the receptor's.
  set_scene_distance(30.0);
  point3 r = molecule[0].origin, l = molecule[1].origin;
  expect_point(l, pt_make(r.x, r.y, r.z + 30.0), 1e-12);
  app.batch_mode = 0;
}

TEST_F(Scene, CentreFollowsWhatIsLoaded) {
  open_pair(false, true);  // the ligand alone
  vok_scene_set_centre(0);
  point3 c;
  vok_get_scene_centre(&c);
  expect_point(c, molecule[1].origin, 1e-12);
  // A turn about that centre leaves the ligand where it was.
  point3 before = molecule[1].origin;
  rigid_transform q = tf_euler(0.3, 0.7, -0.2);
  vok_scene_rotate(&q);
  expect_point(molecule[1].origin, before, 1e-9);
}

TEST_F(Scene, NegativeDistanceJoinsTheCentres) {
  open_pair();
  vok_set_scene_distance(-5.0);
  expect_point(molecule[0].origin, molecule[1].origin, 1e-12);
  // With the receptor moving, it is the receptor that goes d below the ligand.
  vok_scene_set_motion(0);
  point3 l = molecule[1].origin;
  vok_set_scene_distance(12.0);
  expect_point(molecule[0].origin, pt_make(l.x, l.y, l.z - 12.0), 1e-12);
  expect_point(molecule[1].origin, l, 0.0);
}

TEST_F(Scene, TinyMoveChangesNothingPlanesIncluded) {
  open_pair();
  vok_clip_open(40.0);
  rigid_transform t = app.scene_translation, box = vok_clip_box_translation();
  vector3 v{4e-7, -4e-7, 4e-7};
  translate_scene(&v);
  EXPECT_TRUE(same_tf(app.scene_translation, t, 0.0));
  EXPECT_TRUE(same_tf(vok_clip_box_translation(), box, 0.0));
  vector3 w{1, 0, 0};
  translate_scene(&w);
  EXPECT_FALSE(same_tf(app.scene_translation, t, 1e-9));
  EXPECT_FALSE(same_tf(vok_clip_box_translation(), box, 1e-9));
}

// Changing the centre moves the scene's translation with it, so the drawn
// vertices stay where they were (in window pixels).
TEST_F(Scene, ChangeOfCentreKeepsThePicture) {
  open_pair();
  app.zoom_factor = 1.3;
  app.scene_rotation = tf_euler(0.4, 1.1, 2.0);
  vok_scene_set_centre(0);
  auto before = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22));
  for (int thing : {1, -1, -2}) {
    if (thing == -2) vok_scene_set_user_centre(pt_make(5, -7, 3));
    vok_scene_set_centre(thing);
    auto after = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22));
    ASSERT_EQ(after.size(), before.size()) << thing;
    ASSERT_GT(after.size(), 1000u);
    double worst = 0;
    for (size_t i = 0; i < after.size(); i++) worst = std::max(worst, (double)std::fabs(after[i] - before[i]));
    EXPECT_LT(worst, 1e-3) << "centre " << thing;
  }
  app.zoom_factor = 1.0;
  app.scene_rotation = tf_identity();
}

// A commit writes the pending move of the ligand into the coordinates and
// turns the whole scene so that the ligand's origin lies on the receptor's
// +z axis; the view turns back with it, so every vertex stays where it was
// drawn (the receptor's and the moved ligand's alike).
TEST_F(Scene, CommitOfALigandMoveKeepsThePicture) {
  open_pair();
  app.zoom_factor = 1.2;
  app.scene_rotation = tf_euler(0.3, 0.9, -0.4);
  vok_scene_set_centre(-1);
  app.edit_translation[1] = tf_v(v_make(6.0, -4.0, 2.0));
  app.edit_rotation[1] = tf_euler(0.2, 0.5, 0.1);
  app.edits_pending = 1;
  auto before = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22));
  commit_mol_edits(0);
  // The commit did turn the coordinates: the ligand's origin is now on the
  // receptor's z axis.
  vector3 d = v_ptpt(molecule[0].origin, molecule[1].origin);
  ASSERT_NEAR(std::hypot(d.x, d.y), 0.0, 1e-9);
  auto after = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22));
  ASSERT_EQ(after.size(), before.size());
  ASSERT_GT(after.size(), 1000u);
  double worst = 0;
  for (size_t i = 0; i < after.size(); i++) worst = std::max(worst, (double)std::fabs(after[i] - before[i]));
  EXPECT_LT(worst, 1e-3);
  app.zoom_factor = 1.0;
  app.scene_rotation = tf_identity();
}

// The ligand drawn relative to the receptor is the pose the structure
// writers use, for a hand-made docking solution.
TEST_F(Scene, PlacementAgreesWithTheWritersPose) {
  open_pair();
  show_hand_made_solution(31.5f);
  ASSERT_FALSE(HasFatalFailure());
  const docking_solution &s = docking.solutions[0];
  rigid_transform R, L;
  get_docking_transform(&R, 0, app.current_solution, 0);
  get_docking_transform(&L, 1, app.current_solution, 0);
  double r12 = d_ptpt(molecule[0].origin, molecule[1].origin);
  EXPECT_NEAR(r12, s.r12 + app.molecule_shift, 1e-5);
  rigid_transform relative = tf_tftf(L, tf_inverse(R));
  EXPECT_TRUE(same_tf(relative, vok_solution_pose(&s, r12), 1e-9));
  {
    message_capture quiet;
    select_solution(-1);
  }
  delete_docking_solutions(&docking);
  app.job_kind = 0;
}

// The model view a slot is drawn under, from an identity view.
static std::array<double, 16> slot_view(int slot) {
  std::array<double, 16> m;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  orient_the_molecule(slot, 0);
  glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
  glPopMatrix();
  return m;
}

// With the receptor as the moving partner its docked pose turns it; the
// complex is drawn in that pose while the receptor is loaded, and at its
// own origin once the receptor is closed.
TEST_F(Scene, ComplexFollowsTheReceptorOnlyWhileItIsLoaded) {
  open_pair();
  {
    message_capture quiet;
    ASSERT_EQ(open_the_complex((kPair + "target.pdb").c_str()), 1);
  }
  vok_scene_set_motion(0);
  ASSERT_EQ(allocate_docking_solutions(&docking, 1), 1);
  docking.n_solutions = docking.n_clusters = 1;
  docking_solution &s = docking.solutions[0];
  s.receptor_beta = 0.8f, s.receptor_gamma = -1.2f, s.ligand_alpha = 2.1f;
  s.r12 = 31.5f;
  app.job_kind = 2;
  {
    message_capture quiet;
    ASSERT_EQ(select_solution(0), 0);
  }
  std::array<double, 16> receptor = slot_view(0), complex = slot_view(2);
  EXPECT_GT(std::fabs(receptor[1]) + std::fabs(receptor[2]), 0.1) << "the receptor's pose turns it";
  for (int i = 0; i < 16; i++) EXPECT_EQ(complex[i], receptor[i]) << i;
  close_molecule(&molecule[0]);
  complex = slot_view(2);
  point3 o = molecule[2].origin;
  const double own[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.x, o.y, o.z, 1};
  for (int i = 0; i < 16; i++) EXPECT_NEAR(complex[i], own[i], 1e-4 * std::max(1.0, std::fabs(own[i]))) << i;
  {
    message_capture quiet;
    select_solution(-1);
  }
  delete_docking_solutions(&docking);
  app.job_kind = 0;
  vok_scene_set_motion(1);
}

// 1UBQ has one biological and four crystal operators: the crystal kind adds
// three copies of each list, the biological kind none.
TEST_F(Scene, SymmetryCopiesFollowTheOperatorCount) {
  {
    message_capture quiet;
    ASSERT_EQ(open_the_receptor(VOK_SOURCE_DIR "/tests/molecule/data/1ubq.pdb"), 1);
  }
  open_pair(false, false);
  // A view wide and deep enough to hold every copy of the unit cell, since
  // feedback reports only what the view volume keeps.
  float wide[4] = {-1000, 1000, -1000, 1000};
  for (int i = 0; i < 4; i++) app.ortho_width[i] = wide[i];
  app.z_near_far[0] = 1, app.z_near_far[1] = 2001;
  auto lines_for = [](int kind) {
    molecule[0].style.symmetry_type = kind;
    delete_atom_dlist(&molecule[0]);
    return count(feedback([] { draw_main_scene(0); }, 1 << 23), GL_LINE_TOKEN);
  };
  int once = lines_for(2);
  ASSERT_GT(once, 100);
  EXPECT_EQ(lines_for(0), once);
  EXPECT_EQ(lines_for(1), 4 * once);
}

// ---------------------------------------------------------------------------
// Placement against the written structures
//
// The drawn molecules are read back as feedback vertices and un-projected to
// eye space; the PDB pair the range writer makes for the same solution is
// read back with the PDB reader. Nothing below uses the scene's own
// transforms: the drawn receptor is superposed onto the written one by
// iterative closest points from a principal-axes start, each step a
// least-squares rotation by Horn's quaternion method.

namespace {

using vec3 = std::array<double, 3>;

// Eigenvalues d and eigenvectors (columns of v) of the symmetric matrix a
// (destroyed), by cyclic Jacobi rotations; sorted by decreasing eigenvalue.
template <int N>
void jacobi_eigen(double a[N][N], double d[N], double v[N][N]) {
  for (int i = 0; i < N; i++)
    for (int j = 0; j < N; j++) v[i][j] = i == j;
  for (int sweep = 0; sweep < 100; sweep++) {
    double off = 0.0;
    for (int p = 0; p < N; p++)
      for (int q = p + 1; q < N; q++) off += a[p][q] * a[p][q];
    if (off < 1e-30) break;
    for (int p = 0; p < N; p++)
      for (int q = p + 1; q < N; q++) {
        if (a[p][q] == 0.0) continue;
        double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < N; k++) {  // columns p, q of a
          double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq, a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < N; k++) {  // rows p, q
          double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk, a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < N; k++) {
          double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq, v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  for (int i = 0; i < N; i++) d[i] = a[i][i];
  for (int i = 0; i < N; i++)  // selection sort, largest first
    for (int j = i + 1; j < N; j++)
      if (d[j] > d[i]) {
        std::swap(d[i], d[j]);
        for (int k = 0; k < N; k++) std::swap(v[k][i], v[k][j]);
      }
}

// x -> R x + t.
struct rigid {
  double R[3][3];
  vec3 t;
  vec3 operator()(const vec3 &x) const {
    vec3 y;
    for (int i = 0; i < 3; i++) y[i] = R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2] + t[i];
    return y;
  }
};

double dist(const vec3 &a, const vec3 &b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

vec3 centroid(const std::vector<vec3> &p) {
  vec3 c{0, 0, 0};
  for (const vec3 &x : p)
    for (int i = 0; i < 3; i++) c[i] += x[i] / p.size();
  return c;
}

// The rotation and translation taking the points from onto the points to
// with least squares (Horn 1987: the largest eigenvector of a 4 x 4
// matrix of the cross-covariance is the rotation's unit quaternion).
rigid least_squares(const std::vector<vec3> &from, const std::vector<vec3> &to) {
  vec3 cf = centroid(from), ct = centroid(to);
  double S[3][3] = {};
  for (size_t k = 0; k < from.size(); k++)
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) S[i][j] += (from[k][i] - cf[i]) * (to[k][j] - ct[j]);
  double N[4][4] = {
      {S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0]},
      {S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2]},
      {S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1]},
      {S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]}};
  double d[4], v[4][4];
  jacobi_eigen<4>(N, d, v);
  double w = v[0][0], x = v[1][0], y = v[2][0], z = v[3][0];
  rigid r{{{w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z}},
          {0, 0, 0}};
  vec3 rc = r(cf);
  for (int i = 0; i < 3; i++) r.t[i] = ct[i] - rc[i];
  return r;
}

// The nearest of the cloud to x (brute force: a few thousand points).
size_t nearest(const std::vector<vec3> &cloud, const vec3 &x) {
  size_t best = 0;
  double d2 = HUGE_VAL;
  for (size_t k = 0; k < cloud.size(); k++) {
    double e = 0;
    for (int i = 0; i < 3; i++) e += (cloud[k][i] - x[i]) * (cloud[k][i] - x[i]);
    if (e < d2) d2 = e, best = k;
  }
  return best;
}

double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Principal axes of a cloud (columns, largest spread first).
void principal_axes(const std::vector<vec3> &p, double axes[3][3]) {
  vec3 c = centroid(p);
  double C[3][3] = {}, d[3];
  for (const vec3 &x : p)
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) C[i][j] += (x[i] - c[i]) * (x[j] - c[j]);
  jacobi_eigen<3>(C, d, axes);
}

// The rigid motion that lays the cloud drawn onto the atoms, whose every
// bonded atom is a vertex of the cloud: iterative closest points from each
// of the four proper matchings of the principal axes, keeping the one that
// ends nearest. rms is the root mean square distance of the atoms to their
// nearest cloud points at the end.
rigid superpose_cloud(const std::vector<vec3> &drawn, const std::vector<vec3> &atoms, double *rms) {
  double A[3][3], B[3][3];
  principal_axes(drawn, A);
  principal_axes(atoms, B);
  vec3 ca = centroid(drawn), cb = centroid(atoms);
  std::vector<vec3> sample;
  for (size_t k = 0; k < atoms.size(); k += 3) sample.push_back(atoms[k]);
  rigid best{};
  *rms = HUGE_VAL;
  const double signs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  for (const auto &s : signs) {
    // R = B diag(s) A^T has the determinant det(A) det(B): the last sign
    // mends a reflection.
    double flip = det3(A) * det3(B) < 0 ? -1.0 : 1.0;
    rigid K{};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        K.R[i][j] = 0;
        for (int k = 0; k < 3; k++) K.R[i][j] += B[i][k] * s[k] * (k == 2 ? flip : 1.0) * A[j][k];
      }
    vec3 rc = K(ca);
    for (int i = 0; i < 3; i++) K.t[i] = cb[i] - rc[i];  // K.t was zero
    // The cloud moved by K, nearest points per sampled atom, refit, again.
    for (int iter = 0; iter < 60; iter++) {
      std::vector<vec3> moved(drawn.size());
      for (size_t k = 0; k < drawn.size(); k++) moved[k] = K(drawn[k]);
      std::vector<vec3> from, to;
      for (const vec3 &a : sample) {
        from.push_back(drawn[nearest(moved, a)]);
        to.push_back(a);
      }
      rigid next = least_squares(from, to);
      double change = 0;
      for (int i = 0; i < 3; i++) {
        change += std::fabs(next.t[i] - K.t[i]);
        for (int j = 0; j < 3; j++) change += std::fabs(next.R[i][j] - K.R[i][j]);
      }
      K = next;
      if (change < 1e-9) break;
    }
    std::vector<vec3> moved(drawn.size());
    for (size_t k = 0; k < drawn.size(); k++) moved[k] = K(drawn[k]);
    double sum = 0;
    for (const vec3 &a : atoms) {
      double e = dist(moved[nearest(moved, a)], a);
      sum += e * e;
    }
    double r = std::sqrt(sum / atoms.size());
    if (r < *rms) *rms = r, best = K;
  }
  return best;
}

// Every vertex of a scene frame in eye space: feedback window coordinates
// taken back through the scene's projection and the view.
std::vector<vec3> drawn_in_eye_space(void) {
  std::vector<float> w = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 23));
  double P[16], M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  setup_main_projection(0);
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  glMatrixMode(GL_MODELVIEW);
  GLint vp[4] = {0, 0, app.viewport_width, app.viewport_height};
  std::vector<vec3> eye;
  for (size_t k = 0; k + 2 < w.size(); k += 3) {
    vec3 p;
    if (gluUnProject(w[k], w[k + 1], w[k + 2], M, P, vp, &p[0], &p[1], &p[2]) == GL_TRUE) eye.push_back(p);
  }
  // Each atom is the end of several half bonds: keep one copy.
  std::sort(eye.begin(), eye.end());
  eye.erase(std::unique(eye.begin(), eye.end(), [](const vec3 &a, const vec3 &b) { return dist(a, b) < 1e-6; }),
            eye.end());
  return eye;
}

// The slot's vertices alone: the other slots' wireframes hidden for a frame.
std::vector<vec3> drawn_slot(int slot) {
  int shown[MOL_N_SLOTS];
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    shown[s] = molecule[s].style.molecule_display;
    molecule[s].style.molecule_display = s == slot;
  }
  std::vector<vec3> eye = drawn_in_eye_space();
  for (int s = 0; s < MOL_N_SLOTS; s++) molecule[s].style.molecule_display = shown[s];
  return eye;
}

// The atoms of a PDB text with at least one bond (what a wireframe draws at
// a vertex), read with the PDB reader into store record 3.
std::vector<vec3> bonded_atoms(const std::string &text, const std::string &path) {
  std::vector<vec3> atoms;
  {
    std::ofstream(path) << text;
  }
  message_capture quiet;
  if (mol_open(3, path.c_str()) != 3) return atoms;
  int n = 0, unused = 0;
  mol_structure(&unused, &unused, &n, &unused);
  for (int i = 0; i < n; i++) {
    const int *list = nullptr;
    if (mol_atom_class(i) == 'T' || mol_atom_atoms(i, &list) == 0) continue;
    point3 p = mol_atom_pt(i);
    atoms.push_back({p.x, p.y, p.z});
  }
  mol_close(3);
  return atoms;
}

}  // namespace

// A docking solution drawn and the PDB pair written for it: laying the drawn
// receptor onto the written one lays the drawn ligand onto the written
// ligand, atom for atom, to within 0.01 A (the file keeps 0.001 A).
TEST_F(Scene, DrawnPairSuperposesOntoTheWrittenPair) {
  open_pair();
  show_hand_made_solution(31.5f);
  ASSERT_FALSE(HasFatalFailure());
  // A turned and zoomed-out view wide and deep enough for the whole pair.
  app.scene_rotation = tf_euler(0.4, 1.1, 2.0);
  float wide[4] = {-150, 150, -109, 109};
  for (int i = 0; i < 4; i++) app.ortho_width[i] = wide[i];
  app.z_near_far[0] = 1, app.z_near_far[1] = 601;
  app.zoom_factor = 1.0;
  for (int slot = 0; slot < 2; slot++) molecule[slot].style.display_hydrogen = 1;
  std::vector<vec3> receptor = drawn_slot(0), ligand = drawn_slot(1);
  ASSERT_GT(receptor.size(), 1000u);
  ASSERT_GT(ligand.size(), 100u);

  scratch_dir dir("vok_scene_place");
  {
    message_capture quiet;
    ASSERT_EQ(save_range_multi(1, 1, dir.path.c_str(), "pair", "pdb"), 1);
  }
  std::ifstream in(dir.file("pair0001.pdb"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t cut = text.find("REMARK    Docked ligand coordinates");
  ASSERT_NE(cut, std::string::npos);
  std::vector<vec3> written_r = bonded_atoms(text.substr(0, cut), dir.file("r.pdb"));
  std::vector<vec3> written_l = bonded_atoms(text.substr(cut), dir.file("l.pdb"));
  ASSERT_GT(written_r.size(), 1000u);
  ASSERT_GT(written_l.size(), 100u);

  double rms = 0;
  rigid K = superpose_cloud(receptor, written_r, &rms);
  EXPECT_LT(rms, 2e-3) << "the drawn receptor is the written one, moved";
  std::vector<vec3> moved;
  for (const vec3 &p : ligand) moved.push_back(K(p));
  double worst = 0;
  for (const vec3 &a : written_l) worst = std::max(worst, dist(moved[nearest(moved, a)], a));
  EXPECT_LT(worst, 0.01);

  {
    message_capture quiet;
    select_solution(-1);
  }
  delete_docking_solutions(&docking);
  app.job_kind = 0;
  app.scene_rotation = tf_identity();
}
