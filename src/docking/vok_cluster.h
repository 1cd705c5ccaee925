// Clustering of docking solutions by where they put the ligand.
//
// After a docking or matching job the solutions, in ascending Etotal order
// (best first), are grouped greedily in one pass over that order: the best
// solution not yet in a cluster opens the next one, and every later solution
// within the window that is still free and whose ligand lies within the RMS
// threshold of the opener's joins it. Solutions are compared only with a
// cluster's first member, and membership is decided once. Solutions with more
// bumps than the limit take part only after all others have been clustered.
//
// Two solutions are compared by the RMS distance between the same reference
// atoms of the ligand, each placed by its solution in the receptor's docking
// frame (vok_solution_pose); the receptor itself is not read. Reference atoms are the
// alpha carbons and nucleotide C1* atoms of a ligand of more than four
// residues per model, and the backbone-class atoms of a smaller one (for a
// structure read from an SD file, every atom), taken in index order from the
// atom range of the solution's ligand model.
//
// Nothing is kept between calls: each call writes every cluster id anew
// (results->cluster_of, one per solution) and the cluster count. The working
// points are guarded memory freed before return; the ligand store's user
// transform is the same after a call as before it. Lengths are Angstrom.
#pragma once

#include "vok_molecule.h"

// Clusters results' solutions against the ligand slot's reference atoms.
// window: solutions, in energy order, that a cluster's first member covers
// (itself included; below 1 taken as 1); max_clusters caps the count stored
// in results (all ids stay); bumps_limit: more bumps than this cluster last;
// threshold: a solution joins when its RMS is strictly below it. Prints
// "Clustering found %d clusters from %d docking solutions in %.2lf
// seconds.\n". Nothing changes without solutions, without a loaded ligand or
// with a ligand of fewer residues than models; a failed allocation is
// reported by the memory service and leaves the results unchanged. The
// progress hook is heard at each cluster opened (vok_progress_poll): an
// abort stops the clustering with a count of 0 clusters and "Clustering
// aborted after %.2lf seconds.\n".
void vok_cluster(docking_results *results, molecule_slot *receptor, molecule_slot *ligand, int window,
                 int max_clusters, int bumps_limit, double threshold);

// A diagnostic of how far the sample set of size n moves points at radius r
// from one sample to the next: four points towards the set's first four
// directions are turned onto each further sample direction i, once plainly
// and once tilted by the set's spacing, and the RMS between the two is taken.
// Prints "N = %d, R = %.2lf, Min, Max, Ave = %.2lf %.2lf %.2lf\n"; an n that
// names no point set is reported as an error.
void vok_cluster_test(int n, double r);
