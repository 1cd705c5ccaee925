// Rotation caches: every cached row against anlm_rotate of its sample's
// angles, the flags for ranges and refinement ids, the memory decision with a
// small machine's memory put in place of this one's (receptors then turned
// when used, with the same twist series), and grid2mesh against a plain
// nearest-sample search.
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
#include "vok_fft.h"
#include "vok_jab.h"
#include "vok_rotbuf.h"
#include "vok_system.h"
#include "vok_twist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Used as the beta limit for the full receptor range and as the span of the grid tests, where 2 *
// kPi is the full gamma circle.
const double kPi = 3.141592653589793;

// Holding a capture for the test's scope takes in the setup calls' messages; its text is never
// read, so these tests don't check them.
struct quiet {
  message_capture cap;
};

// Restores the machine's memory figure however a test ends.
struct memory_override {
  explicit memory_override(int mb) { vok_set_mb_memory(mb); }
  // Zero hands the figure back to the machine's own value, which the last check of the
  // small-memory test expects to be above 64 MB.
  ~memory_override() { vok_set_mb_memory(0); }
};

// Rows of `sets` sets turned by (0, beta, gamma) of each flagged sample.
void expect_rows(const char *what, const double *cache, int width, const double *source, int sets, int N,
                 const int32_t *flags, const float *samples, int n) {
  // nv is the length of one coefficient set; a cache row holds `sets` of them back to back, and
  // rows lie `width` doubles apart.
  int nv = anlm_size(N);
  std::vector<double> want(nv);
  for (int i = 0; i < n; i++) {
    // Negative flags (-1 out of range, -2 turned when used) have no cache row to compare.
    if (flags[i] < 0) continue;
    for (int j = 0; j < sets; j++) {
      ASSERT_EQ(anlm_rotate(N, source + j * nv, want.data(), 0.0, samples[2 * i], samples[2 * i + 1]), 0);
      // The size_t cast keeps flag times width from overflowing int before the pointer offset is
      // taken.
      const double *row = cache + (size_t)flags[i] * width + j * nv;
      for (int k = 0; k < nv; k++)
        ASSERT_NEAR(row[k], want[k], 1e-13) << what << ": sample " << i << ", set " << j << ", element " << k;
    }
  }
}

TEST(RotationCache, RowsAreTheSamplesTurned) {
  quiet q;
  struct row {
    const char *name;
    int h, c, mode;
    double receptor_range;
  } rows[] = {
      {"shape, full range", 1, 0, 0, kPi + 0.001},
      {"shape and electrostatics", 1, 1, 0, kPi + 0.001},
      {"four shape sets, receptor range pi/2", 4, 0, 0, kPi / 2 + 0.001},
      {"ligand translation mode: no ligand caches", 1, 0, 1, kPi + 0.001},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    run_setup s;
    s.nh_sea = r.h;
    s.nc_sea = r.c;
    s.search_mode = r.mode;
    s.receptor_range = r.receptor_range;
    s.ligand_set = 32;
    run_scope run(s);
    ASSERT_EQ(setup_rot_buffers(r.h, r.c, s.N, dock.n_ar, dock.n_al), 0);
    // Each shape row holds h sets of anlm_size(N) coefficients.
    EXPECT_EQ(dock.nh, anlm_size(s.N) * r.h);
    // With no electrostatic sets the width is 1 rather than 0.
    EXPECT_EQ(dock.nc, r.c ? anlm_size(s.N) * r.c : 1);
    // Flags: consecutive rows for the samples in range, in sample order.
    int next = 0;
    for (int i = 0; i < dock.n_ar; i++) {
      // A receptor sample is cached when its beta is at or below the range; cached samples take
      // rows 0, 1, 2, ... in sample order.
      bool in = dock.ar_samples[2 * i] <= r.receptor_range;
      EXPECT_EQ(dock.ar_flags[i], in ? next++ : -1) << "receptor sample " << i;
    }
    EXPECT_EQ(dock.nr_rows, next);
    // For a reduced range, at least one sample must fall on each side, or the flag check above
    // would prove nothing.
    if (r.receptor_range < kPi) {
      EXPECT_GT(next, 0);
      EXPECT_LT(next, dock.n_ar);
    }
    // Every ligand sample is cached, each in the row of its own index.
    for (int i = 0; i < dock.n_al; i++) EXPECT_EQ(dock.al_flags[i], i) << "ligand sample " << i;
    expect_rows("receptor sigma", dock.anlm_sas, dock.nh, dock.m1_sig, r.h, s.N, dock.ar_flags, dock.ar_samples, dock.n_ar);
    expect_rows("receptor tau", dock.anlm_tas, dock.nh, dock.m1_tau, r.h, s.N, dock.ar_flags, dock.ar_samples, dock.n_ar);
    if (r.c) {
      expect_rows("receptor phi", dock.anlm_pas, dock.nc, dock.m1_phi, r.c, s.N, dock.ar_flags, dock.ar_samples, dock.n_ar);
      expect_rows("receptor rho", dock.anlm_ras, dock.nc, dock.m1_rho, r.c, s.N, dock.ar_flags, dock.ar_samples, dock.n_ar);
    } else {
      EXPECT_EQ(dock.anlm_pas, nullptr);
    }
    // In ligand translation mode the ligand caches are absent and nl_rows is 0, so the ligand
    // checks are skipped.
    if (r.mode != 0) {
      EXPECT_EQ(dock.bnlm_sas, nullptr);
      EXPECT_EQ(dock.nl_rows, 0);
      continue;
    }
    expect_rows("ligand sigma", dock.bnlm_sas, dock.nh, dock.bnlm_sig, r.h, s.N, dock.al_flags, dock.al_samples, dock.n_al);
    expect_rows("ligand tau", dock.bnlm_tas, dock.nh, dock.bnlm_tau, r.h, s.N, dock.al_flags, dock.al_samples, dock.n_al);
    if (r.c) {
      expect_rows("ligand phi", dock.bnlm_pas, dock.nc, dock.m2_phi, r.c, s.N, dock.al_flags, dock.al_samples, dock.n_al);
      expect_rows("ligand rho", dock.bnlm_ras, dock.nc, dock.m2_rho, r.c, s.N, dock.al_flags, dock.al_samples, dock.n_al);
    }
  }
}

// The memory test at its edges: the receptor cache (1 MB here) and what
// stays resident (the ligand's 1 MB, the heap and 10 MB) against the
// machine's memory; below the resident size both warnings follow.
TEST(RotationCache, SmallMemoryTurnsReceptorsWhenUsed) {
  struct row {
    int above;  // machine memory less the resident size 11 MB plus the heap
    bool on_the_fly, warned;
  } rows[] = {{2, false, false}, {1, true, false}, {0, true, false}, {-1, true, true}};
  for (const row &r : rows) {
    SCOPED_TRACE("memory " + std::to_string(r.above) + " MB above the resident size");
    run_setup s;
    run_scope run(s);
    // mb = heap MB + 11 + above. With the 1 MB receptor cache, above = 2 keeps it; above = 1 and 0
    // turn receptors when used; above = -1 is under the resident size and also warns.
    int mb = (int)(vok_vm_total() / 1024) + 11 + r.above;
    memory_override m(mb);
    message_capture cap;
    ASSERT_EQ(setup_rot_buffers(1, 0, s.N, dock.n_ar, dock.n_al), 0);
    std::string said = cap.text();
    // -2 marks a receptor sample turned when used; otherwise the full default range gives every
    // sample its own row.
    for (int i = 0; i < dock.n_ar; i++) EXPECT_EQ(dock.ar_flags[i], r.on_the_fly ? -2 : i);
    EXPECT_EQ(dock.anlm_sas == nullptr, r.on_the_fly);
    // The ligand cache is kept in every row of the table.
    EXPECT_NE(dock.bnlm_sas, nullptr);
    std::string load = r.on_the_fly ? "Loading only ligand coeffient vectors into memory...\n"
                                    : "Loading all coefficient vectors into memory...\n";
    // With N = 6 there are 32 samples on each side; the receptor count drops to 0 when its cache
    // is dropped.
    std::string sizes = "Initial rotational increments (N=6) Receptor: " + std::to_string(r.on_the_fly ? 0 : 32) +
                        " (1Mb), Ligand: 32 (1Mb)\n";
    EXPECT_EQ(said.rfind(load + sizes, 0), 0u) << said;
    EXPECT_EQ(said.find("*Warning* Your machine has only " + std::to_string(mb) + " Mb of physical memory.\n") !=
                  std::string::npos,
              r.warned)
        << said;
    if (r.warned) {
      // mb + 1 equals heap + 11 here, since above is -1, so the figure reported as needed is the
      // resident size.
      EXPECT_NE(said.find("*Warning* This calculation needs about " + std::to_string(mb + 1) +
                          " Mb of memory.\nTrying anyway (hope you have a big system swap file) ...\n"),
                std::string::npos)
          << said;
    }
    EXPECT_NE(said.find("Coefficient rotations done in "), std::string::npos);
  }
  EXPECT_GT(vok_mb_memory(), 64) << "the machine's own figure is back";
}

// The twist series of every sample pair, the receptor taken from its cache
// row or turned when used as the engines do, are the same either way.
TEST(RotationCache, TurningWhenUsedGivesTheSameSeries) {
  quiet q;
  run_setup s;
  s.N = 8;
  s.ligand_set = 32;
  run_scope run(s);
  int N = s.N, nv = anlm_size(N);
  // For each receptor sample, takes the cached row or turns m1_sig and m1_tau into scratch arrays.
  // It reduces the result against every seventh ligand sample and appends both length-N series to
  // out, so the two runs can be compared entry by entry.
  auto series_of_all = [&](std::vector<double> &out) {
    std::vector<double> sig(nv), tau(nv);
    for (int i = 0; i < dock.n_ar; i++) {
      const double *a1 = sig.data(), *a2 = tau.data();
      if (dock.ar_flags[i] >= 0) {
        a1 = dock.anlm_sas + (size_t)dock.ar_flags[i] * dock.nh;
        a2 = dock.anlm_tas + (size_t)dock.ar_flags[i] * dock.nh;
      } else {
        // Only -2 may mean a missing row; any other negative flag would make the loop use unturned
        // scratch data.
        ASSERT_EQ(dock.ar_flags[i], -2);
        rot_gto(1, N, dock.m1_sig, sig.data(), 0.0, dock.ar_samples[2 * i], dock.ar_samples[2 * i + 1]);
        rot_gto(1, N, dock.m1_tau, tau.data(), 0.0, dock.ar_samples[2 * i], dock.ar_samples[2 * i + 1]);
      }
      for (int j = 0; j < dock.n_al; j += 7) {
        const double *b1 = dock.bnlm_sas + (size_t)dock.al_flags[j] * dock.nh;
        const double *b2 = dock.bnlm_tas + (size_t)dock.al_flags[j] * dock.nh;
        vok_docker_reduce(1, N, a1, a2, b1, b2, dock.lam1, dock.lam2, dock.fsh1, dock.fsh2);
        out.insert(out.end(), dock.fsh1, dock.fsh1 + N);
        out.insert(out.end(), dock.fsh2, dock.fsh2 + N);
      }
    }
  };
  std::vector<double> cached, turned;
  // The first setup runs with the machine's real memory, so receptor rows are cached.
  ASSERT_EQ(setup_rot_buffers(1, 0, N, dock.n_ar, dock.n_al), 0);
  series_of_all(cached);
  {
    // 1 MB forces receptors to be turned when used; the override ends with the block, before the
    // comparison.
    memory_override m(1);
    ASSERT_EQ(setup_rot_buffers(1, 0, N, dock.n_ar, dock.n_al), 0);
    ASSERT_EQ(dock.anlm_sas, nullptr);
    series_of_all(turned);
  }
  ASSERT_EQ(cached.size(), turned.size());
  for (size_t k = 0; k < cached.size(); k++) ASSERT_NEAR(cached[k], turned[k], 1e-13) << k;
}

TEST(RotationCache, SearchModesOtherThan6DKeepTheReceptorCache) {
  quiet q;
  run_setup s;
  s.search_mode = 2;
  run_scope run(s);
  // Even with 1 MB, search mode 2 keeps the full receptor cache and its first sample in row 0.
  memory_override m(1);
  ASSERT_EQ(setup_rot_buffers(1, 0, s.N, dock.n_ar, dock.n_al), 0);
  EXPECT_EQ(dock.ar_flags[0], 0);
  EXPECT_NE(dock.anlm_sas, nullptr);
}

TEST(RotationCache, ResetKeepsTheSamplesTheIdsName) {
  run_setup s;
  run_scope run(s);
  // These ids name receptor samples 5, 9, 5, 31 and ligand samples 3, 3, 17, 0. Duplicates share
  // one row, and rows follow sample order, not id order: ligand sample 0 takes row 0 though its id
  // comes last.
  const uint32_t ids[] = {vok_vid_pack(3, 5, 40), vok_vid_pack(3, 9, 41), vok_vid_pack(17, 5, 40),
                          vok_vid_pack(0, 31, 2)};
  message_capture cap;
  ASSERT_EQ(reset_rot_buffers(1, 0, s.N, dock.n_ar, dock.n_al, 4, ids), 0);
  std::vector<int> want_r(dock.n_ar, -1), want_l(dock.n_al, -1);
  want_r[5] = 0, want_r[9] = 1, want_r[31] = 2;
  want_l[0] = 0, want_l[3] = 1, want_l[17] = 2;
  EXPECT_EQ(std::vector<int>(dock.ar_flags, dock.ar_flags + dock.n_ar), want_r);
  EXPECT_EQ(std::vector<int>(dock.al_flags, dock.al_flags + dock.n_al), want_l);
  EXPECT_EQ(dock.nr_rows, 3);
  EXPECT_NE(cap.text().find("Surviving rotational steps (N=6) Receptor: 3 (1Mb), Ligand: 3 (1Mb)\n"), std::string::npos)
      << cap.text();
  expect_rows("receptor sigma", dock.anlm_sas, dock.nh, dock.m1_sig, 1, s.N, dock.ar_flags, dock.ar_samples, dock.n_ar);
  expect_rows("ligand tau", dock.bnlm_tas, dock.nh, dock.bnlm_tau, 1, s.N, dock.al_flags, dock.al_samples, dock.n_al);
}

TEST(RotationCache, FreeReleasesTheCaches) {
  quiet q;
  run_setup s;
  s.nc_sea = 1;
  run_scope run(s);
  int64_t before = vok_vm_total();
  ASSERT_EQ(setup_rot_buffers(1, 1, s.N, dock.n_ar, dock.n_al), 0);
  // A second setup must release the first one's caches, or the total after free_rot_buffers would
  // stay above `before`.
  ASSERT_EQ(setup_rot_buffers(1, 1, s.N, dock.n_ar, dock.n_al), 0) << "a second setup replaces the first";
  EXPECT_GT(vok_vm_total(), before);
  free_rot_buffers();
  EXPECT_EQ(vok_vm_total(), before);
  EXPECT_EQ(dock.anlm_sas, nullptr);
  EXPECT_EQ(dock.bnlm_ras, nullptr);
}

// ---------------------------------------------------------------------------
// The run state

TEST(RunState, WorkArraysFollowTheOrderAndAreFreedWithTheRest) {
  int64_t before = vok_vm_total();
  {
    run_setup s;
    s.N = 5;
    s.nh_sea = 4;
    s.nc_sea = 0;
    run_scope run(s);
    // 55 coefficients per set for N = 5; nh = 55 * 4 sets = 220, and m_stride 9 = 2 * 4 + 1.
    EXPECT_EQ(dock.nv, 55);
    EXPECT_EQ(dock.nh, 220);
    EXPECT_EQ(dock.nc, 1);
    EXPECT_EQ(dock.m_range, 4);
    EXPECT_EQ(dock.m_stride, 9);
    EXPECT_TRUE(vok_vm_check(dock.m1_tau, "m1_tau") && vok_vm_check(dock.fsh2, "fsh2"));
    // fsh1 must hold N doubles for each of the 4 shape sets.
    EXPECT_GE(vok_vm_size(dock.fsh1), sizeof(double) * 5 * 4);
    EXPECT_GE(vok_vm_size(dock.t_twist), sizeof(double) * DOCK_TWIST_MAX);
    // The merged list grows with its contents kept.
    ASSERT_EQ(dock_tops_grow(&dock.tops, 3), 0);
    dock.tops.id[2] = 77;
    dock.tops.angles[14] = 1.5f;
    dock.tops.count = 3;
    // Entry 2's id and an angle written after the first grow must survive the second; 5003 is 3 +
    // 5000.
    ASSERT_EQ(dock_tops_grow(&dock.tops, 5000), 0);
    EXPECT_EQ(dock.tops.capacity, 5003);
    EXPECT_EQ(dock.tops.id[2], 77u);
    EXPECT_EQ(dock.tops.angles[14], 1.5f);
    // Declared here so only the setup messages below are captured, not the run setup's.
    quiet q;
    ASSERT_EQ(setup_rot_buffers(4, 0, s.N, dock.n_ar, dock.n_al), 0);
    ASSERT_EQ(alloc_alpha_cache(64), 0);
  }
  // run_scope has ended by now; freeing the FFT state must return the caches and twist arrays,
  // bringing the heap total back to where it started.
  vok_fft_free();
  EXPECT_EQ(dock.anlm_sas, nullptr);
  EXPECT_EQ(dock.twist.ca, nullptr);
  EXPECT_EQ(vok_vm_total(), before) << "everything the run held is back";
  message_capture cap;
  // Orders run from 1 to 33, so 34 fails with an error message.
  EXPECT_EQ(dock_run_alloc_work(&dock, 34), -1);
  EXPECT_NE(cap.text().find("*Error* Docking order 34 is outside 1..33."), std::string::npos);
  dock_run_free(&dock);
}

// ---------------------------------------------------------------------------
// Grid to samples

// Samples placed on the grid's own directions (the pole once, then every
// (beta_i, gamma_j) with i >= 1) map each grid point onto its own sample.
TEST(Grid2Mesh, GridDirectionsFindThemselves) {
  // Grid point (i, j) lies at beta = i * rb / nb and gamma = j * rg / ng. Row 0 is the pole, where
  // every gamma gives the same direction, so it gets one sample; the rest get 5 * 8 = 40, making
  // 41 samples.
  const int nb = 6, ng = 8;
  const double rb = kPi * 0.75, rg = 2 * kPi;
  std::vector<float> samples = {0, 0};
  for (int i = 1; i < nb; i++)
    for (int j = 0; j < ng; j++) samples.push_back((float)(i * rb / nb)), samples.push_back((float)(j * rg / ng));
  int ns = (int)samples.size() / 2;
  int32_t *t = grid2mesh(rb, rg, nb, ng, ns, samples.data());
  ASSERT_NE(t, nullptr);
  for (int j = 0; j < ng; j++) EXPECT_EQ(t[j], 0) << "every gamma at the pole is sample 0";
  for (int i = 1; i < nb; i++)
    for (int j = 0; j < ng; j++) EXPECT_EQ(t[i * ng + j], 1 + (i - 1) * ng + j) << i << ", " << j;
  vok_vm_free(t);
}

TEST(Grid2Mesh, NearestOfAPlatonicSet) {
  setup_platonic();
  float *samples = nullptr;
  int ns = platonic_samples(42, &samples);
  ASSERT_GT(ns, 2);
  const int nb = 12, ng = 24;
  int32_t *t = grid2mesh(kPi, 2 * kPi, nb, ng, ns, samples);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < nb; i++)
    for (int j = 0; j < ng; j++) {
      double b = i * kPi / nb, g = j * 2 * kPi / ng;
      // Grid point and samples are compared as unit vectors, so gamma wraps around and the pole
      // needs no special case.
      double x = sin(b) * cos(g), y = sin(b) * sin(g), z = cos(b);
      auto d2 = [&](int k) {
        double sb = samples[2 * k], sg = samples[2 * k + 1];
        double dx = sin(sb) * cos(sg) - x, dy = sin(sb) * sin(sg) - y, dz = cos(sb) - z;
        return dx * dx + dy * dy + dz * dz;
      };
      int k = t[i * ng + j];
      ASSERT_GE(k, 0);
      ASSERT_LT(k, ns);
      // The chosen sample's squared chord distance must be no larger than any other's; the 1e-12
      // slack lets ties go either way.
      for (int other = 0; other < ns; other++) ASSERT_LE(d2(k), d2(other) + 1e-12) << i << ", " << j;
    }
  vok_vm_free(t);
  vok_vm_free(samples);
}

TEST(Grid2Mesh, EdgeCases) {
  const float one[] = {1.0f, 2.0f};
  int32_t *t = grid2mesh(kPi, 2 * kPi, 3, 4, 1, one);
  ASSERT_NE(t, nullptr);
  // A single sample is the nearest for all 3 * 4 = 12 grid points.
  for (int k = 0; k < 12; k++) EXPECT_EQ(t[k], 0);
  vok_vm_free(t);
  message_capture cap;
  // A grid with no beta rows returns null and reports an error instead of a table.
  EXPECT_EQ(grid2mesh(kPi, 2 * kPi, 0, 4, 1, one), nullptr);
  EXPECT_NE(cap.text().find("*Error* Angle grid 0 x 4 has no points."), std::string::npos);
}

}  // namespace
