// vok_dock: the docking command.
//
//   vok_dock REC LIG [COMPLEX] [options]
//
// Opens the receptor, the ligand and, when given, the reference complex,
// places them (ligand on the receptor's +z axis), docks the ligand with the
// docking settings (or, with -match, matches it with the matching settings)
// and prints the ranked, clustered solutions. It is a
// stop-gap until batch mode runs the same through a macro.
//
// Options (each acts as the docking command of the same name does):
//   -docking_fft_type, -docking_main_scan, -docking_main_search,
//   -docking_refine, -docking_r12_range, -docking_r12_substeps  integer fields
//   -docking_r12_step, -docking_grid_size                         real fields
//   -docking_correlation t      correlation type, and says which
//   -max_docking_solutions n    solutions kept (below 1: 1)
//   -docking_receptor_samples n, -docking_ligand_samples n
//                               rotational samples (at most 1280; a count
//                               that names no sample set is refused)
//   -ntask n, -ncpu n           worker tasks, as for vok
//   -match k                    match instead of dock, by kind k (0 shape
//                               density, 1 shape + skin, 2 charge density,
//                               3 potential, 4 test) with the matching
//                               settings; a matching starts at separation 0
//   -matching_main_scan, -matching_main_search   matching orders
//   -r12 d                      start separation (default: the distance of
//                               the origins once the molecules are placed)
//   -save N DIR                 solutions 1..N in display order as
//                               DIR/dock0001.pdb ..., receptor and ligand
// Unknown options, missing or bad values, orders above what the expansions
// are built to, files that cannot be read: a message naming them and a
// non-zero exit status.
#pragma once

#include "vok_main.h"

struct dock_request {
  int ntask, ncpus;          // as start_request
  int match_given, match_kind;  // -match: a matching job of this kind
  int r12_given;
  double r12;
  int save_count;            // 0: nothing saved
  const char *save_dir;
  int n_files;
  const char *files[VOK_MAX_FILES];
};

// Reads argv into *req and the docking settings `ds` (which must hold their
// start values first). 0, or -1 after reporting what is wrong.
int vok_dock_read_options(dock_request *req, int argc, char **argv);
// Runs the command; the exit status: 0 docked, 1 a file or the run failed
// (or kept no solution), 2 bad command line.
int vok_dock_main(int argc, char **argv);
