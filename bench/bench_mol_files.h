// What the structure-file benchmarks share: a quiet run that finds its data
// tables in the source tree, a real entry (the 2SNI complex of the examples)
// written as many MODEL blocks, and the timed loop that opens a file into
// store record 1.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_test_util.h"

// Points VOK_ROOT at the source tree unless it is set, so the data tables
// load, and drops every message.
inline void quiet_run_in_tree() {
  if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  vok_logger_callback(quiet_sink);
}

// The bundled example file of entry with the given ending, e.g.
// example_file("2SNI", "_l_u.pdb") for examples/2SNI/2SNI_l_u.pdb.
inline std::string example_file(const char *entry, const char *ending) {
  return std::string(VOK_SOURCE_DIR "/examples/") + entry + "/" + entry + ending;
}

// Makes the slot's molecule report the three probes a docking run's ligand
// reports (codes 993, 996 and 990), so probe coefficients are asked of it.
inline void report_three_probes(molecule_slot *slot) {
  mol_select(slot->store);
  int codes[] = {993, 996, 990};
  for (int k = 0; k < 3; k++) mol_current()->energies->probe[k] = codes[k];
}

// The entry's ATOM, HETATM and TER records, each with its newline.
inline std::vector<std::string> entry_records() {
  std::vector<std::string> lines;
  std::ifstream in(example_file("2SNI", "_target.pdb"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0 || line.rfind("TER", 0) == 0)
      lines.push_back(line + "\n");
  return lines;
}

// Writes `copies` models of the entry to path (gzip when it ends ".gz"); the
// number of atom records, TER not counted; 0 when the file cannot be made.
inline int write_entry_copies(const std::string &path, int copies) {
  static const std::vector<std::string> entry = entry_records();
  file_stream *fs = vok_fopen(path.c_str(), "w");
  if (!fs) return 0;
  int atoms = 0;
  for (int m = 1; m <= copies; m++) {
    vok_fprintf(fs, "MODEL     %4d\n", m);
    for (const std::string &line : entry) {
      vok_fwrite(fs, line.data(), (int)line.size());
      atoms += line.rfind("TER", 0) != 0;
    }
    vok_fprintf(fs, "ENDMDL\n");
  }
  vok_fprintf(fs, "END\n");
  vok_fclose(fs);
  return atoms;
}

// Times mol_open of path into record 1 (the data tables load once, outside
// the timing), then removes path. A file holds count items of the kind named
// counter: the counters give them and their rate.
inline void time_mol_open(benchmark::State &state, const std::string &path, const std::string &counter,
                          double count) {
  quiet_run_in_tree();
  mol_open(1, path.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(mol_open(1, path.c_str()));
  mol_close(1);
  remove(path.c_str());
  vok_logger_callback(nullptr);
  state.counters[counter] = count;
  state.counters[counter + "/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
