// The canonical orientation of the largest bundled receptor (2SNI, subtilisin)
// on the 1692-pole mesh: the search alone (the gnomonic radii kept, the shape
// integrated afresh at order L each time), and the whole road from the dot
// surface (Gaussian surface at 0.6 A with a 1.4 A probe, projection, pit
// removal and filling, integration, search). The search makes 677
// evaluations of (L+1)^2 harmonics and four rotations of the expansion.
#include <benchmark/benchmark.h>

#include "bench_mol_files.h"
#include "vok_canonical.h"
#include "vok_mesh.h"
#include "vok_molecule.h"
#include "vok_platonic.h"
#include "vok_shd.h"
#include "vok_surface_hooks.h"

namespace {

molecule_slot *receptor(void) {
  static molecule_slot *slot = nullptr;
  if (slot) return slot;
  quiet_run_in_tree();
  vok_surface_install_hooks();
  setup_platonic();
  vok_open_mesh(12, 0.0, 1.0);
  slot = &vok_molecule_slots()[0];
  open_molecule(slot, 0, 1, VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb");
  slot->dots.probe_radius = 1.4;
  slot->dots.dot_grid = 0.6;
  return slot;
}

// Forgets the orientation and the shape expansion; with `dots` also the
// radii and the dot surface, so the next call starts from the atoms.
void forget(molecule_slot *slot, bool dots) {
  slot->models[0].canonical = 0;
  delete_molecule_ylm(slot, 0);
  if (!dots) return;
  delete_molecule_gnome(slot, 0);
  delete_molecule_samples(slot);
}

void run(benchmark::State &state, bool dots) {
  molecule_slot *slot = receptor();
  int L = (int)state.range(0);
  vok_logger_callback(quiet_sink);
  for (auto _ : state) {
    forget(slot, dots);
    vok_canonical(slot, 0, L, vok_npoles(), vok_nnodes());
  }
  vok_logger_callback(nullptr);
  if (!slot->models[0].canonical) state.SkipWithError("no canonical orientation");
  state.counters["c_radius"] = slot->models[0].ellipsoid[2];
}

void BM_canonical_search(benchmark::State &state) { run(state, false); }
void BM_canonical_from_atoms(benchmark::State &state) { run(state, true); }

}  // namespace

BENCHMARK(BM_canonical_search)->Arg(12)->Arg(25)->ArgName("L")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_canonical_from_atoms)->Arg(12)->ArgName("L")->Unit(benchmark::kMillisecond);
