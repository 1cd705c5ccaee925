// Spans, distance resampling, the start energy and the volume rescoring:
// the rescored energies against the twist series of the same orientation
// and against linearity in the scale, serial against forked at 2 and 4
// tasks, the progress hook's abort on both paths, and no IPC object left.
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
#include "ipc_fixture.h"
#include "vok_jab.h"
#include "vok_lock.h"
#include "vok_progress.h"
#include "vok_rescore.h"
#include "vok_solutions.h"
#include "vok_task.h"
#include "vok_tm.h"
#include "vok_twist.h"

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// Holds a message capture for the whole test, so output is swallowed until the test ends.
struct quiet {
  message_capture cap;
};

// The spans come as count pairs stored flat, each a start and an end.
std::vector<std::pair<int, int>> spans_of(int count, const int32_t *s) {
  std::vector<std::pair<int, int>> out;
  for (int k = 0; k < count; k++) out.push_back({s[2 * k], s[2 * k + 1]});
  return out;
}

// ---------------------------------------------------------------------------
// Spans

TEST(Spans, EqualKeysThroughTheOrder) {
  // Spans are inclusive positions in the order, not indices into keys. In "runs through an order",
  // the keys read through 1, 3, 0, 2, 4 give 3, 3, 5, 5, 7, hence {0,1}, {2,3}, {4,4}. No keys
  // give a count of 0.
  struct row {
    const char *name;
    std::vector<int32_t> keys;
    std::vector<int> order;
    std::vector<std::pair<int, int>> spans;
  } rows[] = {
      {"runs in array order", {3, 3, 5, 5, 5, 7}, {0, 1, 2, 3, 4, 5}, {{0, 1}, {2, 4}, {5, 5}}},
      {"runs through an order", {5, 3, 5, 3, 7}, {1, 3, 0, 2, 4}, {{0, 1}, {2, 3}, {4, 4}}},
      {"one key", {9}, {0}, {{0, 0}}},
      {"all equal", {2, 2, 2}, {2, 1, 0}, {{0, 2}}},
      {"none", {}, {}, {}},
  };
  for (const row &r : rows) {
    int count = -1;
    int32_t *s = nullptr;
    // The call allocates the span array, which is released with vok_vm_free.
    ASSERT_EQ(vok_find_ispans((int)r.keys.size(), r.keys.data(), r.order.data(), &count, &s), 0);
    EXPECT_EQ(spans_of(count, s), r.spans) << r.name;
    vok_vm_free(s);
  }
}

TEST(Spans, DistanceCodesOfPairIds) {
  // Packs the ligand as rid + 1, the receptor as rid, and the distance code did. Only the distance
  // code should separate spans.
  auto id = [](unsigned did, unsigned rid) { return vok_vid_pack(rid + 1, rid, did); };
  struct row {
    const char *name;
    std::vector<uint32_t> ids;
    std::vector<std::pair<int, int>> spans;
  } rows[] = {
      {"a change of code opens a span", {id(4, 0), id(4, 1), id(5, 0), id(5, 2), id(6, 0), id(6, 1)},
       {{0, 1}, {2, 3}, {4, 5}}},
      {"receptor changes do not", {id(4, 0), id(4, 9), id(4, 3)}, {{0, 2}}},
      {"the last id always closes the last span", {id(4, 0), id(4, 1), id(5, 0), id(6, 0)}, {{0, 1}, {2, 3}}},
      {"two ids: one span", {id(4, 0), id(5, 0)}, {{0, 1}}},
      {"one id", {id(7, 0)}, {{0, 0}}},
      {"none", {}, {}},
  };
  // The order is the identity here, so positions in the spans are positions in ids. In "the last
  // id always closes the last span", the codes 4, 4, 5, 6 must give {0,1} and {2,3}, with the lone
  // 5 and the final 6 sharing one span.
  for (const row &r : rows) {
    std::vector<int> order(r.ids.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
    int count = -1;
    int32_t *s = nullptr;
    ASSERT_EQ(vok_find_rspans((int)r.ids.size(), r.ids.data(), order.data(), &count, &s), 0);
    EXPECT_EQ(spans_of(count, s), r.spans) << r.name;
    vok_vm_free(s);
  }
}

// ---------------------------------------------------------------------------
// Resampling

std::vector<double> separations(const std::vector<uint32_t> &ids) {
  std::vector<double> out;
  // Decodes each id's separation and rounds it to 0.01, so the results can be compared with the
  // values in the rows.
  for (uint32_t id : ids) out.push_back(std::round(vok_r12_vid(id) * 100) / 100);
  return out;
}

TEST(Resample, SubStepsAroundEachSeparation) {
  quiet q;
  // Each row sets n_mini sub-steps of r12_mini on each side. For 20.0, two steps of 0.375 give
  // 19.25 and 20.75 at the ends; the inner ones come back as 19.6 and 20.4, not 19.625 and 20.375,
  // since the distance code does not hold those exactly. At 63.9 the upper sub-steps are dropped,
  // leaving 63.1, 63.5, 63.9.
  struct row {
    const char *name;
    int n_mini;
    double r12_mini;
    std::vector<double> r12;  // one id each, receptor 5, ligand 7
    std::vector<double> want;  // separations coded, ascending
  } rows[] = {
      {"five sub-steps", 2, 0.375, {20.0}, {19.25, 19.6, 20.0, 20.4, 20.75}},
      {"|r| folds the negative sub-steps onto the positive", 2, 0.375, {0.0}, {0.0, 0.4, 0.75}},
      {"clamped at 63.9", 2, 0.375, {63.9}, {63.1, 63.5, 63.9}},
      {"overlapping neighbourhoods merge", 2, 0.375, {20.0, 20.75},
       {19.25, 19.6, 20.0, 20.4, 20.75, 21.1, 21.5}},
      {"no sub-steps: the ids themselves", 0, 0.0, {12.5, 12.5, 3.0}, {3.0, 12.5}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    run_setup s;
    run_scope run(s);
    dock.n_mini = r.n_mini;
    dock.r12_mini = r.r12_mini;
    std::vector<uint32_t> ids;
    // Every id has receptor 5 and ligand 7, so only the distance code differs between outputs.
    for (double R : r.r12) ids.push_back(vok_vid_pack(7, 5, vok_did_r12(R)));
    std::vector<int> order(ids.size());
    // The order is reversed so the call must read ids through it; the result set cannot depend on
    // that order when every id is read.
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)(order.size() - 1 - i);
    uint32_t *out = nullptr;
    message_capture cap;
    int m = vok_docker_resample((int)ids.size(), ids.data(), order.data(), &out);
    ASSERT_EQ(m, (int)r.want.size());
    std::vector<uint32_t> got(out, out + m);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(separations(got), r.want);
    for (uint32_t id : got) {
      EXPECT_EQ(vok_rid_vid(id), 5u);
      EXPECT_EQ(vok_lid_vid(id), 7u);
    }
    // With sub-steps the line gives the counts before and after; with none it is the "Retaining"
    // line, and duplicate ids still collapse, as 12.5, 12.5, 3.0 becomes 3.0, 12.5.
    std::string said = r.n_mini > 0 ? "\nTop " + std::to_string(ids.size()) + " orientations -> " +
                                           std::to_string(m) + " after distance sub-sampling.\n"
                                     : "\nRetaining top " + std::to_string(ids.size()) + " solutions.\n";
    EXPECT_EQ(cap.text(), said);
    vok_vm_free(out);
  }
}

TEST(Resample, TakesOnlyTheFirstNOfTheOrder) {
  quiet q;
  run_setup s;
  run_scope run(s);
  // All three ids share the distance code 40 and differ only in their receptor and ligand.
  std::vector<uint32_t> ids = {vok_vid_pack(1, 1, 40), vok_vid_pack(2, 2, 40), vok_vid_pack(3, 3, 40)};
  std::vector<int> order = {2, 0, 1};
  uint32_t *out = nullptr;
  // With n = 2 and order {2, 0, 1}, only ids[2] and ids[0] are read; ids[1] must not appear. The
  // output comes back ascending, so ids[0] is first.
  ASSERT_EQ(vok_docker_resample(2, ids.data(), order.data(), &out), 2);
  EXPECT_EQ(out[0], ids[0]);
  EXPECT_EQ(out[1], ids[2]);
  vok_vm_free(out);
}

// ---------------------------------------------------------------------------
// Start energy

double plain_dot(int n, const double *a, const double *b) {
  double s = 0;
  for (int i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}

// At separation 0 nothing moves, so the energies are plain dot products.
TEST(StartEnergy, AtZeroSeparationThePlainCorrelations) {
  // Shape-only, four probe sets, electrostatics, and type 2 with a single set.
  struct row {
    const char *name;
    int type, h, c;
  } rows[] = {{"shape", 0, 1, 0}, {"probe sets", 2, 4, 0}, {"electrostatics", 1, 1, 1}, {"type 2, one set", 2, 1, 0}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    run_setup s;
    s.correlation_type = r.type;
    s.nh_sea = r.h;
    s.nc_sea = r.c;
    run_scope run(s);
    dock.r12_zero = 0.0;
    int nv = anlm_size(s.N);
    double es, ef;
    ASSERT_EQ(vok_start_energy(r.h, r.c, s.N, &es, &ef), 0);
    double shape = plain_dot(nv, dock.m1_sig, dock.bnlm_tau) + plain_dot(nv, dock.m1_tau, dock.bnlm_sig);
    double force = 0;
    // The first nv products of the full sums are exactly the shape term, so subtracting shape
    // leaves the products of sets 2 to h.
    if (r.type == 2 && r.h >= 2)
      force = plain_dot(nv * r.h, dock.m1_sig, dock.bnlm_tau) + plain_dot(nv * r.h, dock.m1_tau, dock.bnlm_sig) - shape;
    if (r.type == 1)
      force = plain_dot(nv, dock.m1_phi, dock.m2_rho) + plain_dot(nv, dock.m1_rho, dock.m2_phi);
    EXPECT_NEAR(es, shape, 1e-12);
    EXPECT_NEAR(ef, force, 1e-12);
    // With several sets the force must be non-zero, so the comparison above is not passed by two
    // zeros.
    if (r.type == 2 && r.h >= 2) {
      EXPECT_NE(ef, 0.0);
    }
  }
}

// ---------------------------------------------------------------------------
// Volume rescoring

// The refine list of a pair: angles (ligand alpha, beta, gamma, receptor
// beta, gamma), separations over a few distances, energies.
struct orientations {
  // Angles are stored five per orientation. The first angle steps through 2pi*i/64 while the
  // others are random. The energy and volume outputs start at sentinels of -1000 and -99.
  int count;
  std::vector<float> angles, r12, e_total, e_shape, e_force, v_shape, v_clash;
  orientations(int n, unsigned seed, std::vector<float> distances) : count(n) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> beta(0, (float)kPi), turn(0, 2 * (float)kPi), e(-50, 0);
    for (int i = 0; i < n; i++) {
      float a[5] = {(float)(2 * kPi * (i % 64) / 64), beta(g), turn(g), beta(g), turn(g)};
      angles.insert(angles.end(), a, a + 5);
      // The index stride is 7: with three distances, i = 0, 1, 2, 3 take distances 0, 1, 2, 0, so
      // neighbouring orientations sit at different separations.
      r12.push_back(distances[(i * 7) % distances.size()]);
      e_shape.push_back(e(g));
      e_force.push_back(e(g));
      e_total.push_back(-1000);
      v_shape.push_back(-99);
      v_clash.push_back(-99);
    }
  }
  // Scores the list at the given level; a return of 0 is what the tests treat as success.
  int volume(int N, int level) {
    return vok_docker_volume(N, count, level, e_total.data(), e_shape.data(), e_force.data(), v_shape.data(),
                             v_clash.data(), angles.data(), r12.data());
  }
};

// The run of a pair with the receptor model's own vectors and the ligand's,
// as the pair driver makes them: scaled receptor, ligand combination.
struct volume_run {
  // The base vectors come from seed + 100 and are drawn separately from the run's own vectors.
  // dock.m1_base_sig and dock.m1_base_tau point into this object, so it must outlive every volume
  // call that reads them.
  run_scope run;
  std::vector<double> base_sig, base_tau;
  explicit volume_run(const run_setup &s) : run(s) {
    int nv = anlm_size(s.N);
    std::mt19937 g(s.seed + 100);
    base_sig.resize(nv);
    base_tau.resize(nv);
    random_anlm(base_sig.data(), 1, s.N, g);
    random_anlm(base_tau.data(), 1, s.N, g);
    dock.m1_base_sig = base_sig.data();
    dock.m1_base_tau = base_tau.data();
  }
};

// Returns a new vector holding v turned by the three angles; a non-zero return from the rotation
// fails the test.
std::vector<double> turn(int N, const double *v, double a, double b, double c) {
  std::vector<double> out(anlm_size(N));
  EXPECT_EQ(anlm_rotate(N, v, out.data(), a, b, c), 0);
  return out;
}

// Orientation i scored through the twist: the ligand turned by (0, beta,
// gamma) only, its alpha taken by the series of vok_matcher_reduce.
double through_the_twist(int N, const double *rs, const double *rt, const double *ls, const double *lt,
                         const orientations &o, int i) {
  // The receptor is turned by its beta and gamma and moved through -r12. The ligand is turned by
  // its own beta and gamma. The reduction then gives the Fourier terms of alpha, summed as fc[k]
  // cos(k alpha) + fs[k] sin(k alpha).
  const float *a = &o.angles[5 * i];
  translation_handle h;
  tm_init(&h);
  EXPECT_EQ(tm_get_gto(N, &h, -o.r12[i]), 1);
  int nv = anlm_size(N);
  std::vector<double> r1(nv), r2(nv);
  trn_gto(1, N, &h, turn(N, rs, 0, a[3], a[4]).data(), r1.data());
  trn_gto(1, N, &h, turn(N, rt, 0, a[3], a[4]).data(), r2.data());
  tm_free(&h);
  std::vector<double> l1 = turn(N, ls, 0, a[1], a[2]), l2 = turn(N, lt, 0, a[1], a[2]);
  // The reduction needs 2N - 1 entries for c and s, and N entries for fc and fs.
  std::vector<double> c(2 * N - 1), s(2 * N - 1), fc(N), fs(N);
  vok_basic_reduce(N, r1.data(), r2.data(), l1.data(), l2.data(), c.data(), s.data(), fc.data(), fs.data());
  double e = 0;
  for (int k = 0; k < N; k++) e += fc[k] * cos(k * a[0]) + fs[k] * sin(k * a[0]);
  return e;
}

TEST(Volume, OverlapsAreTheCorrelationAtEachOrientation) {
  quiet q;
  run_setup s;
  volume_run v(s);
  orientations o(12, 3, {6.0f, 8.5f, 11.25f});
  std::vector<float> e_shape = o.e_shape;
  // Level 2 must fill the volumes against the base receptor and the plain ligand, keep Eshape, and
  // re-sum the total.
  ASSERT_EQ(o.volume(s.N, 2), 0);
  for (int i = 0; i < o.count; i++) {
    double vs = through_the_twist(s.N, v.base_sig.data(), v.base_tau.data(), dock.m2_sig, dock.m2_tau, o, i);
    // The tolerance is relative plus absolute: an overlap of 10 allows 1.1e-4.
    EXPECT_NEAR(o.v_shape[i], vs, 1e-5 * (1 + fabs(vs))) << i;
    EXPECT_GE(o.v_clash[i], 0.0f) << i;
    EXPECT_EQ(o.e_shape[i], e_shape[i]) << "level 2 keeps Eshape";
    EXPECT_EQ(o.e_total[i], o.e_shape[i] + o.e_force[i]);
  }
  // Level 3 also rescores Eshape, against the receptor's correlation vectors and the ligand's
  // combination.
  ASSERT_EQ(o.volume(s.N, 3), 0);
  for (int i = 0; i < o.count; i++) {
    double es = through_the_twist(s.N, dock.m1_sig, dock.m1_tau, dock.bnlm_sig, dock.bnlm_tau, o, i);
    EXPECT_NEAR(o.e_shape[i], es, 1e-5 * (1 + fabs(es))) << i;
    EXPECT_EQ(o.e_total[i], o.e_shape[i] + o.e_force[i]);
  }
}

// With the receptor's correlation vectors a multiple of its own and the
// ligand's combination its plain vectors, Eshape is that multiple of Vshape.
TEST(Volume, EshapeIsTheScaledOverlap) {
  quiet q;
  run_setup s;
  volume_run v(s);
  int nv = anlm_size(s.N);
  // By linearity of the correlation, receptor vectors set to -0.7 times the base, with the
  // combination set to the plain ligand, give Eshape = -0.7 * Vshape at each orientation.
  const double scale = -0.7;
  for (int k = 0; k < nv; k++) {
    dock.m1_sig[k] = scale * v.base_sig[k];
    dock.m1_tau[k] = scale * v.base_tau[k];
    dock.bnlm_sig[k] = dock.m2_sig[k];
    dock.bnlm_tau[k] = dock.m2_tau[k];
  }
  orientations o(20, 8, {7.0f, 9.0f});
  ASSERT_EQ(o.volume(s.N, 3), 0);
  for (int i = 0; i < o.count; i++) EXPECT_NEAR(o.e_shape[i], scale * o.v_shape[i], 1e-4 * (1 + fabs(o.e_shape[i])));
}

TEST(Volume, ClashNeverNegative) {
  quiet q;
  run_setup s;
  volume_run v(s);
  // The ligand's interior the negative of the receptor's: at the start
  // orientation tau_r . tau_l = -|tau|^2.
  for (int k = 0; k < anlm_size(s.N); k++) dock.m2_tau[k] = -v.base_tau[k];
  // One orientation at zero separation with every angle zero keeps the start placement, where the
  // interior overlap is negative.
  orientations o(1, 1, {0.0f});
  std::fill(o.angles.begin(), o.angles.end(), 0.0f);
  ASSERT_EQ(o.volume(s.N, 1), 0);
  // The clash is exactly zero rather than negative, while level 1 still writes the shape overlap.
  EXPECT_EQ(o.v_clash[0], 0.0f);
  EXPECT_NE(o.v_shape[0], -99.0f);
}

TEST(Volume, SerialMessages) {
  run_setup s;
  volume_run v(s);
  orientations o(5, 2, {9.0f, 7.5f});
  message_capture cap;
  ASSERT_EQ(o.volume(s.N, 1), 0);
  std::string said = cap.text();
  EXPECT_EQ(said.rfind("Updating volume overlaps for top 5 orientations...\nR = 7.50\n", 0), 0u) << said;
  // The list alternates 9.0 and 7.5 with orientation 0 at 9.0, yet 7.50 is printed first, so the
  // walk runs in ascending distance.
  EXPECT_LT(said.find("R = 7.50\n"), said.find("R = 9.00\n"));
  EXPECT_NE(said.find("Done 5 steric overlaps in "), std::string::npos) << said;
  cap.clear();
  // The update prints its own header, about skin overlaps, not volume overlaps.
  ASSERT_EQ(vok_docker_update(s.N, o.count, o.e_total.data(), o.e_shape.data(), o.e_force.data(), o.angles.data(),
                              o.r12.data()),
            0);
  EXPECT_EQ(cap.text().rfind("Updating skin overlaps for top 5 orientations...\n", 0), 0u);
}

// The update is the rescoring's Eshape at level 3, and leaves the volumes.
TEST(Volume, UpdateRescoresEshapeAlone) {
  quiet q;
  run_setup s;
  volume_run v(s);
  // b is copied from a before either call, so both start from the same inputs.
  orientations a(9, 4, {7.0f, 10.5f}), b = a;
  ASSERT_EQ(a.volume(s.N, 3), 0);
  ASSERT_EQ(vok_docker_update(s.N, b.count, b.e_total.data(), b.e_shape.data(), b.e_force.data(), b.angles.data(),
                              b.r12.data()),
            0);
  for (int i = 0; i < a.count; i++) {
    EXPECT_EQ(b.e_shape[i], a.e_shape[i]) << i;
    EXPECT_EQ(b.e_total[i], a.e_total[i]) << i;
    // The update must leave both volume arrays at their sentinels.
    EXPECT_EQ(b.v_shape[i], -99.0f) << i;
    EXPECT_EQ(b.v_clash[i], -99.0f) << i;
  }
}

TEST(Volume, StartEnergyIsTheUnturnedOrientation) {
  quiet q;
  run_setup s;
  volume_run v(s);
  // The unturned orientation at the start separation must score what vok_start_energy reports.
  dock.r12_zero = 8.5;
  double es, ef;
  ASSERT_EQ(vok_start_energy(1, 0, s.N, &es, &ef), 0);
  orientations o(1, 1, {8.5f});
  std::fill(o.angles.begin(), o.angles.end(), 0.0f);
  ASSERT_EQ(o.volume(s.N, 3), 0);
  EXPECT_NEAR(o.e_shape[0], es, 1e-5 * (1 + fabs(es)));
  // With one shape set and no charge sets, the start force energy is zero.
  EXPECT_EQ(ef, 0.0);
}

// --- Forked ----------------------------------------------------------------

search_block *the_block = nullptr;
// Only id 4 is answered with the shared block.
void *lookup(int i) { return i == 4 ? (void *)the_block : nullptr; }

// Aborts at the first question, whatever the stage.
int aborting_hook(int, float) { return 1; }

// Serial or forked by the task count; the shared block, the locks and the
// tasks go with the fixture, and afterwards neither the semaphore set nor
// any segment this process made is left in the system.
struct VolumeTasks : ipc_fixture<search_block> {
  void SetUp() override {
    // The base SetUp makes the shared block before it is published to lookup.
    ipc_fixture::SetUp();
    the_block = shared;
    vok_hit_block_lookup(lookup);
  }
  void TearDown() override {
    // The pointer is cleared before the base TearDown frees the segment.
    the_block = nullptr;
    ipc_fixture::TearDown();
  }
};

TEST_F(VolumeTasks, ForkedEqualsSerial) {
  quiet q;
  run_setup s;
  volume_run v(s);
  // Seven distances and 150 orientations; serial is scored once and every task count must
  // reproduce it.
  const orientations start(150, 17, {5.0f, 6.25f, 7.5f, 8.75f, 10.0f, 11.25f, 12.5f});
  orientations serial = start;
  ASSERT_EQ(serial.volume(s.N, 3), 0);
  for (int ntask : {0, 2, 4}) {
    SCOPED_TRACE(std::to_string(ntask) + " tasks");
    vok_setup_tasks(ntask, 0);
    // The count set is the count read back, zero included.
    ASSERT_EQ(vok_get_ntask(), ntask);
    orientations forked = start;
    message_capture cap;
    ASSERT_EQ(forked.volume(s.N, 3), 0);
    // The task line is printed only with at least two tasks.
    if (ntask >= 2) {
      EXPECT_NE(cap.text().find("Using " + std::to_string(ntask) + " tasks to update skin overlaps for top 150"),
                std::string::npos);
    }
    for (int i = 0; i < start.count; i++) {
      // Energies and volumes may differ by a few float ulps, but each total must equal the float
      // sum exactly.
      EXPECT_FLOAT_EQ(forked.e_shape[i], serial.e_shape[i]) << i;
      EXPECT_FLOAT_EQ(forked.v_shape[i], serial.v_shape[i]) << i;
      EXPECT_FLOAT_EQ(forked.v_clash[i], serial.v_clash[i]) << i;
      EXPECT_EQ(forked.e_total[i], forked.e_shape[i] + forked.e_force[i]) << i;
    }
  }
}

TEST_F(VolumeTasks, OneTaskRunsSerially) {
  run_setup s;
  volume_run v(s);
  vok_setup_tasks(1, 0);
  orientations o(4, 5, {9.0f});
  message_capture cap;
  ASSERT_EQ(o.volume(s.N, 1), 0);
  // With one task, the output starts with the serial header, so one task takes the serial path.
  EXPECT_EQ(cap.text().rfind("Updating volume overlaps for top 4", 0), 0u);
}

TEST_F(VolumeTasks, AbortStopsTheSerialWalkAndTheTasks) {
  quiet q;
  run_setup s;
  volume_run v(s);
  vok_progress_callback(aborting_hook);
  for (int ntask : {0, 4}) {
    SCOPED_TRACE(std::to_string(ntask) + " tasks");
    vok_setup_tasks(ntask, 0);
    // The flag is reset for each task count, since the previous pass left it raised.
    dock.aborting = 0;
    // The memory total before the call must be restored afterwards, so an aborted walk or task
    // must free what it took.
    int64_t held = vok_vm_total();
    orientations o(40, 9, {6.0f, 9.0f, 12.0f});
    // Inside a computation, as a docking runs it, so that the tasks hear
    // the flag the hook's answer raises.
    vok_progress_start();
    ASSERT_EQ(o.volume(s.N, 2), 0);
    vok_progress_end();
    EXPECT_EQ(dock.aborting, 1);
    int scored = (int)std::count_if(o.v_shape.begin(), o.v_shape.end(), [](float x) { return x != -99.0f; });
    // Asked before the first distance, the serial walk stops there and
    // every task before its first span.
    EXPECT_EQ(scored, 0);
    EXPECT_EQ(vok_vm_total(), held);
    // Every task must already have finished, or finish with status 0.
    EXPECT_EQ(vok_wait_tasks(), 0);
  }
}

}  // namespace
