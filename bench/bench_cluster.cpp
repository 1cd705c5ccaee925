// Clustering and restraint scoring of the solutions of one docking job, on
// the bundled 1PPE pair (trypsin and its 29-residue squash inhibitor, whose
// 29 alpha carbons are the reference atoms).
//
// Clustering: 10,000 solutions, window 200, threshold 3 A, in two streams.
// Scattered poses (uniform angles, R12 20 to 30 A) almost never join, so
// every head compares itself with its whole window: the worst case, 2 million
// RMS evaluations. Poses around 100 sites (angles within 0.05 rad, R12
// within 0.5 A of a site's) form real clusters. Restraint scoring: 1,000
// solutions with five active residues on each side, no passive lists.
#include "bench_mol_files.h"
#include "vok_cluster.h"
#include "vok_molecule.h"
#include "vok_restraint.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const double Pi = 3.141592653589793;

struct bench_pair {
  molecule_slot receptor{}, ligand{};
  bool ready = false;

  bench_pair() {
    quiet_run_in_tree();
    ready = open_molecule(&receptor, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_u.pdb") &&
            open_molecule(&ligand, 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb");
  }
};

bench_pair &pair_once() {
  static bench_pair p;
  return p;
}

// n solutions: scattered (sites = 0) or spread about `sites` random poses.
void make_solutions(docking_results *results, int n, int sites) {
  allocate_docking_solutions(results, n);
  results->n_solutions = n;
  std::mt19937 g(1971);
  std::uniform_real_distribution<float> u(0.0f, 1.0f), jitter(-1.0f, 1.0f);
  auto random_pose = [&](docking_solution &s) {
    s.ligand_alpha = 2 * Pi * u(g), s.ligand_beta = Pi * u(g), s.ligand_gamma = 2 * Pi * u(g);
    s.receptor_beta = Pi * u(g), s.receptor_gamma = 2 * Pi * u(g);
    s.r12 = 20.0f + 10.0f * u(g);
  };
  std::vector<docking_solution> site(sites > 0 ? sites : 1);
  for (docking_solution &s : site) random_pose(s);
  for (int i = 0; i < n; i++) {
    docking_solution &s = results->solutions[i];
    if (sites == 0) {
      random_pose(s);
    } else {
      s = site[g() % sites];
      s.ligand_alpha += 0.05f * jitter(g), s.ligand_beta += 0.05f * jitter(g);
      s.ligand_gamma += 0.05f * jitter(g), s.receptor_beta += 0.05f * jitter(g);
      s.receptor_gamma += 0.05f * jitter(g), s.r12 += 0.5f * jitter(g);
    }
    s.ligand_model = s.receptor_model = 1;
    s.e_total = -1000.0f + 0.1f * i;  // energy order is the stored order
  }
}

void BM_cluster(benchmark::State &state) {
  bench_pair &p = pair_once();
  if (!p.ready) return state.SkipWithError("1PPE did not open");
  docking_results results{};
  const int n = 10000;
  make_solutions(&results, n, (int)state.range(0));
  for (auto _ : state) vok_cluster(&results, &p.receptor, &p.ligand, 200, 500, 0, 3.0);
  state.counters["clusters"] = results.n_clusters;
  state.counters["solutions/s"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
  delete_docking_solutions(&results);
}
BENCHMARK(BM_cluster)->Arg(0)->Arg(100)->ArgName("sites")->Unit(benchmark::kMillisecond);

void set_active(molecule_slot *slot, const std::vector<int> &residues) {
  delete_molecule_airs(slot, 1);
  slot->active = (int *)vok_vm_get(sizeof(int) * residues.size());
  for (size_t i = 0; i < residues.size(); i++) slot->active[i] = residues[i];
  slot->n_active = (int)residues.size();
}

void BM_restraint(benchmark::State &state) {
  bench_pair &p = pair_once();
  if (!p.ready) return state.SkipWithError("1PPE did not open");
  set_active(&p.receptor, {40, 56, 98, 188, 194});
  set_active(&p.ligand, {2, 3, 4, 5, 6});
  search_params params{};
  params.restraint_enable = 1;
  params.restraint_energy = 25.0;
  params.restraint_distance = 2.0;
  docking_results results{};
  const int n = 1000;
  make_solutions(&results, n, 0);
  for (auto _ : state) vok_restraint(&params, &results, &p.receptor, &p.ligand);
  state.counters["solutions/s"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
  delete_docking_solutions(&results);
  delete_molecule_airs(&p.receptor, -1);
  delete_molecule_airs(&p.ligand, -1);
}
BENCHMARK(BM_restraint)->Unit(benchmark::kMillisecond);

}  // namespace
