// Three-fold symmetry filter, called once per candidate the docking pair
// driver keeps (up to 10,000 per model pair): a block of random candidates,
// most of which stop at the turn of their relation, and a block of true
// three-fold candidates, which run the whole test.
#include "vok_fit.h"
#include "vok_threefold.h"
#include "vok_test_util.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

const int kCandidates = 4096;
const double kPi = 3.141592653589793;

struct candidate {
  double R, beta_r, gamma_r, alpha_l, beta_l, gamma_l;
};

std::vector<candidate> random_candidates() {
  std::vector<double> u = random_vector(6 * kCandidates, 11u);
  std::vector<candidate> c(kCandidates);
  for (int i = 0; i < kCandidates; i++) {
    const double *x = &u[6 * i];
    c[i] = {30.0 + 10.0 * x[0], kPi * (0.5 + 0.5 * x[1]), kPi * (1 + x[2]),
            kPi * (1 + x[3]),   kPi * (0.5 + 0.5 * x[4]), kPi * (1 + x[5])};
  }
  return c;
}

// Turns by 120 degrees about random axes that pass 10 to 20 Angstrom from
// the origin, decomposed into docking angles.
std::vector<candidate> ring_candidates() {
  std::vector<double> u = random_vector(6 * kCandidates, 12u);
  std::vector<candidate> c(kCandidates);
  for (int i = 0; i < kCandidates; i++) {
    const double *x = &u[6 * i];
    vector3 a = v_unit(v_make(x[0], x[1], x[2] + 2.0));
    point3 q = pt_make(15.0 + 5.0 * x[3], 3.0 * x[4], 3.0 * x[5]);
    rigid_transform B = tf_tftf(tf_tftf(tf_origin(q), tf_rotv(a, 2.0 * kPi / 3.0)), tf_1_point(q));
    candidate &k = c[i];
    polar_ligand_tf(tf_inverse(B), &k.R, &k.beta_r, &k.gamma_r, &k.alpha_l, &k.beta_l, &k.gamma_l);
  }
  return c;
}

void run(benchmark::State &state, const std::vector<candidate> &c) {
  int passed = 0;
  for (auto _ : state)
    for (const candidate &k : c)
      passed += vok_check_threefold(k.R, k.beta_r, k.gamma_r, k.alpha_l, k.beta_l, k.gamma_l);
  benchmark::DoNotOptimize(passed);
  state.SetItemsProcessed(state.iterations() * (int64_t)c.size());
}

void BM_check_threefold_random(benchmark::State &state) { run(state, random_candidates()); }
void BM_check_threefold_rings(benchmark::State &state) { run(state, ring_candidates()); }

}  // namespace

BENCHMARK(BM_check_threefold_random);
BENCHMARK(BM_check_threefold_rings);
