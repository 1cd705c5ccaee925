// Reports of the solutions and the files they are saved in.
//
// Solutions are reported in display order: line i is the solution at
// position i of docking.order, with its cluster from docking.cluster_of;
// printed numbers count from 1. In cluster view (sort and cluster modes of
// `cs` both 1) a number stands for a cluster and the cluster for its first
// solution in display order. The table line is
//   cluster solution receptor-model:ligand-model Etotal Eshape Eforce Eair
//   Vshape Vclash bumps RMS.
//
// Three texts describe the solution on show (app.current_solution): the
// table line, and two short lines for the scene's overlay; format_solution
// rebuilds them, and they stay valid until it runs again.
//
// The writers return 1 (or, for ranges, the number of orientations written)
// when their file is whole; 0 after an error when there is nothing to save
// (a run asked to save results that do not exist has failed);
// -1 after an "*Error* " message naming the file and the system error, when
// a file cannot be created or a write or the close fails. A file that fails
// half-way stays as far as it got; no other state changes.
#pragma once

// The solution table (up to the first solution of a cluster past
// cs.max_clusters) and, with a complex open, how near the top solutions of
// the clusters come to it. Nothing without solutions.
void print_solutions(void);
// Prints the table line of the solution on show (format_solution's text).
void print_solution(void);
// The separations a docking job (`ds`) or a matching job (`ss`) will try:
// the range, its half either side, the step and the number of distances; for
// docking also the final search's substeps. A step of 0 or less counts one
// distance.
void print_info_docking(void);
void print_info_matching(void);
// Per cluster along the display order: size, the best Etotal, the sum and
// mean of Etotal and their sum weighted by 1 / (solution number). Nothing
// without solutions.
void print_clusters(void);

// Rebuilds the three texts of the solution on show; with none, the table
// line holds zeros, the start separation in the Vclash column and the
// reference RMS in the RMS column, and the first short text names the
// molecules. Returns app.current_solution.
int format_solution(void);
// The table line and the two overlay lines of the solution on show.
const char *get_long_solution_text(void);
const char *get_solution_text1(void);
const char *get_solution_text2(void);

// The summary file: every solution in display order (no cluster limit),
// with its angles in degrees and R12. An error, "There are no docking
// solutions to save - no file written.\n", without solutions.
int save_solutions(const char *path);
// The docking results file: form 1 a block of numbers and the receptor's and
// ligand's 4 x 4 matrices per solution, form 0 one line per solution
// (cluster, solution, RMS, Etotal, the ligand's translation and Euler angles
// in radians); one entry per cluster in cluster view. An error, "There are
// no docking results to save.\n", when no job left solutions.
int save_matrix(const char *path, int form);
// Orientations first..last (display numbers from 1; clusters in cluster
// view) as PDB files of receptor and ligand together: multi writes one file
// each, dir/prefixNNNN.ext; single writes them as models of dir/prefix.ext.
// A directory ending in "/" takes no second one, an empty directory none;
// paths are never cut. Numbers without a solution are skipped. An error,
// "There are no docking solutions to save.\n", when no job has run. A failed file
// stops the range.
int save_range_multi(int first, int last, const char *dir, const char *prefix, const char *ext);
int save_range_single(int first, int last, const char *dir, const char *prefix, const char *ext);
