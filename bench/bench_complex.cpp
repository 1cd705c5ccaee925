// Scoring docking solutions against the reference complex: vok_complex_rms
// runs once per solution kept, over the complex's reference atoms (the
// inhibitor CA atoms of 1PPE, and the 2SNI inhibitor's for a larger set).
#include "bench_mol_files.h"

#include "vok_complex.h"
#include "vok_log.h"

namespace {

struct reference {
  molecule_slot ligand{}, complex{};
  bool ok = false;
  explicit reference(const char *entry) {
    quiet_run_in_tree();
    ok = open_molecule(&complex, 2, 3, example_file(entry, "_target.pdb").c_str()) &&
         open_molecule(&ligand, 1, 2, example_file(entry, "_l_u.pdb").c_str()) &&
         vok_complex_ligand(&complex, &ligand, 0.0) >= 0.0;
    vok_logger_callback(nullptr);
  }
  ~reference() {
    vok_complex_close();
    close_molecule(&ligand);
    close_molecule(&complex);
  }
};

void BM_complex_rms(benchmark::State &state, const char *entry) {
  reference ref(entry);
  if (!ref.ok) {
    state.SkipWithError("reference complex not loaded");
    return;
  }
  rigid_transform Lr = tf_euler(0.3, 0.7, 1.9), Ll = tf_euler(2.2, 0.5, 0.1);
  double angle = 0.0;
  for (auto _ : state) {
    angle += 0.001;
    benchmark::DoNotOptimize(vok_complex_rms(Lr, Ll, 1, 30.0, angle, 0.3, 4.0, 2.5, angle));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_complex_rms, 1PPE, "1PPE");
BENCHMARK_CAPTURE(BM_complex_rms, 2SNI, "2SNI");

}  // namespace
