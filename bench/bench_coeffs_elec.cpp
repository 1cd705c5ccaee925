// Electrostatic and probe-density coefficients of the largest bundled
// receptor (2SNI, hydrogens added as a run adds them) at order 25, and the
// point-accumulation kernel alone.
#include "bench_mol_files.h"

#include "vok_anlm.h"
#include "vok_anlm_accum.h"
#include "vok_electro.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_probe_coeffs.h"
#include "vok_surface_hooks.h"
#include "vok_vm.h"

namespace {

const int N = 25;

// Receptor in slot 0; the ligand in slot 1 reports the three probes.
molecule_slot *slots() {
  static molecule_slot *s = [] {
    quiet_run_in_tree();
    vok_surface_install_hooks();
    molecule_slot *m = vok_molecule_slots();
    open_molecule(&m[0], 0, 1, VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb");
    open_molecule(&m[1], 1, 2, VOK_SOURCE_DIR "/examples/2SNI/2SNI_l_u.pdb");
    vok_model_setup_one(&m[0]);
    report_three_probes(&m[1]);
    return m;
  }();
  return s;
}

void alloc(double **v, int count) {
  for (int i = 0; i < count; i++) {
    vok_vm_free(v[i]);
    v[i] = (double *)vok_vm_get_0(sizeof(double) * (size_t)anlm_size(N));
  }
}

int atoms_of(molecule_slot *s) {
  mol_select(s->store);
  int chains, residues, atoms, bonds;
  mol_structure(&chains, &residues, &atoms, &bonds);
  return atoms;
}

void BM_ElectrostaticCoefficients(benchmark::State &state) {
  molecule_slot *s = slots();
  for (auto _ : state) {
    alloc(s->models[1].coeffs.elec, 2);
    vok_es_calc(s, 1, N, 35.0);
    benchmark::DoNotOptimize(s->models[1].coeffs.elec[0][1]);
  }
  state.SetItemsProcessed(state.iterations() * atoms_of(s));
}
BENCHMARK(BM_ElectrostaticCoefficients)->Unit(benchmark::kMillisecond);

void BM_ProbeDensityCoefficients(benchmark::State &state) {
  molecule_slot *s = slots();
  for (auto _ : state) {
    alloc(s->models[1].coeffs.probe, 8);
    vok_gtau_calc3(s, 1, &s[1], N);
    benchmark::DoNotOptimize(s->models[1].coeffs.probe[4][1]);
  }
  state.SetItemsProcessed(state.iterations() * atoms_of(s));
}
BENCHMARK(BM_ProbeDensityCoefficients)->Unit(benchmark::kMillisecond);

// One point into an order-25 vector from tables already made: 5525
// multiply-adds.
void BM_AccumulatePoint(benchmark::State &state) {
  anlm_work w;
  anlm_work_init(&w, N, ANLM_GTO);
  anlm_work_point(&w, {7.5, 1.1, 2.3});
  double *a = (double *)vok_vm_get_0(sizeof(double) * (size_t)anlm_size(N));
  for (auto _ : state) {
    anlm_accum_point(N, a, 0.5, w.rad, w.ylm);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * anlm_size(N));
  vok_vm_free(a);
  anlm_work_free(&w);
}
BENCHMARK(BM_AccumulatePoint);

// The radial and angular tables of one point, order 25, in each basis.
void BM_PointTables(benchmark::State &state) {
  anlm_work w;
  anlm_work_init(&w, N, state.range(0) ? ANLM_ETO : ANLM_GTO);
  double r = 7.5;
  for (auto _ : state) {
    anlm_work_point(&w, {r, 1.1, 2.3});
    r = r == 7.5 ? 7.6 : 7.5;  // a new radius each time, as atom after atom
    benchmark::ClobberMemory();
  }
  anlm_work_free(&w);
}
BENCHMARK(BM_PointTables)->Arg(0)->Arg(1);

}  // namespace
