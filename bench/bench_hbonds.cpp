// Hydrogen bonds across a bundled complex: the bound receptor and inhibitor
// of 1PPE and 2SNI set up for docking as they sit in the crystal, so their
// interface holds real bonds. vok_complex_hbonds finds candidate pairs through
// the cell grid; beside it runs the plain scan that a grid replaces, every
// receptor donor or acceptor against every ligand one, with the same 3.5 A
// distance test and nothing else, as the floor a brute-force search pays.
#include "bench_mol_files.h"

#include <string>
#include <vector>

#include "vok_docking_frame.h"
#include "vok_hbonds.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_test_util.h"
#include "vok_vm.h"

namespace {

struct bound_complex {
  molecule_slot receptor{}, ligand{};
  bool ok = false;
  explicit bound_complex(const char *entry) {
    quiet_run_in_tree();
    ok = open_molecule(&receptor, 0, 1, example_file(entry, "_r_b-matched.pdb").c_str()) &&
         open_molecule(&ligand, 1, 2, example_file(entry, "_l_b-matched.pdb").c_str());
    if (ok) vok_model_setup_two(&receptor, &ligand, 0);
    vok_logger_callback(nullptr);
  }
  ~bound_complex() {
    close_molecule(&ligand);
    close_molecule(&receptor);
  }
};

// Donor hydrogens and acceptors of a slot's model 1 in its docking frame,
// the ligand's lifted by d on z as vok_complex_hbonds places it.
std::vector<point3> polar_points(const molecule_slot *slot, double lift) {
  std::vector<point3> p;
  rigid_transform saved = vok_docking_frame_set(slot, 0);
  int first, last;
  vok_model_atoms(slot, 0, &first, &last);
  for (int i = first; i >= 0 && i <= last; i++)
    if (mol_atom_access(i) && (mol_atom_pr(i) || mol_atom_lp(i))) {
      point3 q = mol_atom_pt(i);
      q.z += lift;
      p.push_back(q);
    }
  vok_docking_frame_restore(slot, saved);
  return p;
}

void BM_hbonds_grid(benchmark::State &state, const char *entry) {
  bound_complex c(entry);
  if (!c.ok) {
    state.SkipWithError("complex not loaded");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    point3 *first, *second;
    n = vok_complex_hbonds(nullptr, &c.receptor, 1, &c.ligand, 1, -1, &first, &second);
    vok_vm_free(first);
    vok_vm_free(second);
  }
  state.counters["bonds"] = n;
}

void BM_hbonds_brute_scan(benchmark::State &state, const char *entry) {
  bound_complex c(entry);
  if (!c.ok) {
    state.SkipWithError("complex not loaded");
    return;
  }
  double d = d_ptpt(c.receptor.origin, c.ligand.origin);
  std::vector<point3> r = polar_points(&c.receptor, 0.0), l = polar_points(&c.ligand, d);
  int close = 0;
  for (auto _ : state) {
    close = 0;
    for (const point3 &p : r)
      for (const point3 &q : l) close += d2_ptpt(p, q) <= 12.25;
    benchmark::DoNotOptimize(close);
  }
  state.counters["close_pairs"] = close;
  state.counters["pairs_scanned"] = (double)r.size() * (double)l.size();
}

BENCHMARK_CAPTURE(BM_hbonds_grid, 1PPE, "1PPE")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_hbonds_brute_scan, 1PPE, "1PPE")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_hbonds_grid, 2SNI, "2SNI")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_hbonds_brute_scan, 2SNI, "2SNI")->Unit(benchmark::kMicrosecond);

}  // namespace
