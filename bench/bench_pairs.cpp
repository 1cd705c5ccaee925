// Neighbour pair lists and solvent accessibility on a 10,000-atom structure:
// copies of a real receptor (1PPE, hydrogens added as a run adds them) packed
// side by side, so the local density is a protein's.
#include "bench_mol_files.h"

#include "vok_access.h"
#include "vok_pairs.h"
#include "vok_platonic.h"
#include "vok_vm.h"

#include <cstdint>
#include <vector>

namespace {

// pts and xyz hold the same coordinates (xyz as floats, three per atom); grown is radius plus the
// 1.4 probe, and on flags every atom.
struct structure {
  std::vector<point3> pts;
  std::vector<float> xyz, radius, grown;
  std::vector<unsigned char> on;
  bounding_box box;
};

// The copies are cut off at exactly this many atoms, so the last copy may be partial.
const int N_ATOMS = 10000;

const structure &big() {
  // The lambda runs once, on the first call of big; every benchmark shares the result.
  static structure s = [] {
    quiet_run_in_tree();
    structure t;
    mol_open(1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_u.pdb");
    int chains, residues, atoms, bonds;
    mol_structure(&chains, &residues, &atoms, &bonds);
    std::vector<point3> one;
    std::vector<float> r;
    for (int i = 0; i < atoms; i++)
      if (mol_atom_class(i) != 'T') one.push_back(mol_atom_pt(i)), r.push_back((float)mol_atom_radius(i));
    bounding_box b = box_pts((int)one.size(), one.data());
    // Each step is the box extent plus 1.0, so neighbouring copies sit 1.0 apart and do not
    // overlap.
    double step[3] = {b.xmax - b.xmin + 1.0, b.ymax - b.ymin + 1.0, b.zmax - b.zmin + 1.0};
    for (int copy = 0; (int)t.pts.size() < N_ATOMS; copy++)
      for (size_t i = 0; i < one.size() && (int)t.pts.size() < N_ATOMS; i++) {
        // Bits of copy choose the shifts: bit 0 for x, bit 1 for y, and copy >> 2 for z; copy 3 is
        // shifted in x and y, and copy 5 in x and z.
        point3 p = {one[i].x + step[0] * (copy & 1), one[i].y + step[1] * ((copy >> 1) & 1),
                    one[i].z + step[2] * (copy >> 2)};
        t.pts.push_back(p);
        t.xyz.insert(t.xyz.end(), {(float)p.x, (float)p.y, (float)p.z});
        t.radius.push_back(r[i]);
        t.grown.push_back(r[i] + 1.4f);
      }
    t.on.assign(t.pts.size(), 1);
    t.box = box_pts((int)t.pts.size(), t.pts.data());
    // Runs during the one-time build, before any benchmark uses the structure.
    setup_platonic();
    return t;
  }();
  return s;
}

// Views the flat float vector as rows of three; this relies on xyz holding exactly three floats
// per atom.
const float (*xyz_of(const structure &s))[3] { return (const float(*)[3])s.xyz.data(); }

void report(benchmark::State &state, int pairs) {
  // Items per second counts all 10,000 atoms for every iteration.
  state.SetItemsProcessed(state.iterations() * N_ATOMS);
  state.counters["pairs"] = pairs;
}

// Hydrogen-bond candidates (edge 3.5) and refinement neighbours (edge 9).
void BM_atom_pairs(benchmark::State &state) {
  const structure &s = big();
  // The argument is in tenths: 35 gives an edge of 3.5 and 90 gives 9.0.
  double e = (double)state.range(0) / 10.0;
  int n = 0;
  for (auto _ : state) {
    uint32_t(*pairs)[2];
    n = vok_atom_pairs(N_ATOMS, s.pts.data(), s.box, &pairs, e);
    benchmark::DoNotOptimize(pairs);
    // Each call allocates the pair array, and it is freed inside the loop, so allocation is part
    // of the measured time.
    vok_vm_free(pairs);
  }
  report(state, n);
}
BENCHMARK(BM_atom_pairs)->Arg(35)->Arg(90)->Unit(benchmark::kMillisecond);

// Half the atoms against the other half, as receptor against ligand.
void BM_interface_pairs(benchmark::State &state) {
  const structure &s = big();
  int n = 0;
  for (auto _ : state) {
    uint32_t(*pairs)[2];
    // The second half starts at the pointer offset N_ATOMS / 2, i.e. 5,000 atoms in.
    n = vok_interface_pairs(N_ATOMS / 2, s.pts.data(), N_ATOMS / 2, s.pts.data() + N_ATOMS / 2, s.box,
                            &pairs, 9.0);
    benchmark::DoNotOptimize(pairs);
    vok_vm_free(pairs);
  }
  report(state, n);
}
BENCHMARK(BM_interface_pairs)->Unit(benchmark::kMillisecond);

// Overlapping spheres grown by a 1.4 Angstrom probe.
void BM_accessible_pairs(benchmark::State &state) {
  const structure &s = big();
  int n = 0;
  for (auto _ : state) {
    uint32_t(*pairs)[2];
    float *d2;
    n = vok_accessible_pairs(N_ATOMS, xyz_of(s), s.grown.data(), s.box, s.on.data(), &pairs, &d2);
    benchmark::DoNotOptimize(pairs);
    vok_vm_free(pairs);
    // Both the pairs and the squared distances are allocated per call, so both are freed each
    // iteration.
    vok_vm_free(d2);
  }
  report(state, n);
}
BENCHMARK(BM_accessible_pairs)->Unit(benchmark::kMillisecond);

// A whole accessibility run with the culling's 92 samples per atom.
void BM_accessibility(benchmark::State &state) {
  const structure &s = big();
  std::vector<unsigned char> flags;
  int n = 0;
  for (auto _ : state) {
    // flags is reset to all ones each iteration, so every run starts from the same input.
    flags = s.on;
    // range(0) is the number of samples per atom (92 or 362), and 1.4 is the probe radius.
    n = vok_accessibility(N_ATOMS, (int)state.range(0), s.box, xyz_of(s), s.radius.data(), flags.data(), 1.4);
  }
  state.SetItemsProcessed(state.iterations() * N_ATOMS);
  state.counters["accessible"] = n;
}
BENCHMARK(BM_accessibility)->Arg(92)->Arg(362)->Unit(benchmark::kMillisecond);

}  // namespace
