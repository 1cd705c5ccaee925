// The Gaussian surface of the largest bundled receptor (2SNI, subtilisin,
// with its hydrogens left out) at 0.6 Angstrom spacing: the whole build
// (atoms, sampling, contouring, culling) and the density sampling alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_mol_files.h"
#include "vok_molecule.h"
#include "vok_msurface.h"
#include "vok_surface_hooks.h"

static const double kSpacing = 0.6;

// The receptor in slot 0, opened once.
static molecule_slot *receptor(void) {
  static molecule_slot *slot = nullptr;
  if (slot) return slot;
  quiet_run_in_tree();
  vok_surface_install_hooks();
  slot = &vok_molecule_slots()[0];
  open_molecule(slot, 0, 1, VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb");
  return slot;
}

static void BM_gaussian_surface(benchmark::State &state) {
  molecule_slot *slot = receptor();
  vok_logger_callback(quiet_sink);
  msurface_record record{};
  delete_msurf(&record);
  double probe = state.range(0) / 10.0;
  for (auto _ : state) {
    delete_msurf(&record);  // made anew each time, not found up to date
    vok_gaussian_surface(slot, 0, 0, 1, &record, probe, probe, kSpacing, 1.0);
  }
  vok_logger_callback(nullptr);
  double triangles = record.n_triangles;
  delete_msurf(&record);
  state.counters["triangles"] = triangles;
  state.counters["seconds"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
  state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_gaussian_surface)->Arg(0)->Arg(14)->ArgName("probe_x10")->Unit(benchmark::kMillisecond);

// The sampling kernel on the receptor's atoms with 1.4 A probes.
static void BM_gaussian_sampling(benchmark::State &state) {
  molecule_slot *slot = receptor();
  mol_select(slot->store);
  int first, last;
  mol_model_atoms(0, &first, &last);
  std::vector<point3> centres;
  std::vector<float> radii;
  bounding_box box = box_pt(pt_zero());
  float largest = 0.0f;
  for (int i = first; i <= last; i++) {
    float r = vok_msurface_radius(i, 0);
    if (r <= 0.0f) continue;
    centres.push_back(mol_atom_pt(i));
    radii.push_back(r + 1.4f);
    box = box_boxpt(box, centres.back());
    largest = std::max(largest, radii.back());
  }
  int ni, nj, nk;
  point3 origin;
  vok_setup_8cell(box, &ni, &nj, &nk, &origin, largest, kSpacing);
  std::vector<float> grid((size_t)ni * nj * nk);
  vok_logger_callback(quiet_sink);
  vok_gaussian_softness(1.0);
  for (auto _ : state) {
    std::fill(grid.begin(), grid.end(), 0.0f);
    vok_sample_8cell((int)centres.size(), centres.data(), radii.data(), ni, nj, nk, origin, grid.data(), kSpacing);
    benchmark::DoNotOptimize(grid.data());
  }
  vok_logger_callback(nullptr);
  state.counters["atoms"] = (double)centres.size();
  state.SetItemsProcessed(state.iterations() * (int64_t)centres.size());
}
BENCHMARK(BM_gaussian_sampling)->Unit(benchmark::kMillisecond);
