// Reports of the solutions and the files they are saved in.
//
// Solutions are reported in display order: line i is the solution at
// position i of docking.order, with its cluster from docking.cluster_of;
// printed numbers count from 1. The table line is
//   cluster solution receptor-model:ligand-model Etotal Eshape Eforce Eair
//   Vshape Vclash bumps RMS.
#pragma once

// The solution table (up to the first solution of a cluster past
// cs.max_clusters) and, with a complex open, how near the top solutions of
// the clusters come to it. Nothing without solutions.
void print_solutions(void);
// The table line of the solution on show; with none, zeros with the start
// separation in the Vclash column and the complex fit in the RMS column.
void print_solution(void);
// Writes orientations first..last (display numbers from 1; clusters in
// cluster view) as one PDB file each, receptor and ligand together, named
// dir/prefixNNNN.ext ("dir/" taken as it is, an empty dir: none). Numbers
// without a solution are skipped. Warns "There are no docking solutions to
// save.\n" when no job has run. Returns the number of files written.
int save_range_multi(int first, int last, const char *dir, const char *prefix, const char *ext);
