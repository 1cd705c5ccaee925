// Jobs and the solutions they leave.
//
// A docking job runs the search on the receptor and ligand slots with the
// docking settings `ds` and leaves its solutions in `docking`; the post-job
// step then scores the restraints, clusters the solutions, orders them for
// display (by cluster, or in search order) and selects the first. The
// solution chosen is `app.selected_solution` (its position in the display
// order, or its cluster in cluster view: sort and cluster modes of `cs` both
// 1) and `vok_shown_solution` (its index in the solution array); -1 none.
#pragma once

// The index of the solution that number n (from 0) stands for: in cluster
// view the first in display order of cluster n, else the one at display
// position n. -1 when there is none.
int solution_for(int n);
// Selects the solution at display position n, or cluster n in cluster view;
// a number without a solution clears the choice. The separation becomes the
// solution's R12 (docking jobs), or the start separation when none is chosen
// or the job was an assembly docking; the hydrogen bonds follow. Returns the
// index of the chosen solution, -1 none.
int select_solution(int n);
// Orders the results and selects the first; with recluster set it first
// scores the restraints and clusters (the `cs` settings) and afterwards
// prints the solution table. Nothing happens without solutions.
void apply_clustering(int recluster);
// Starts the docking job: both slots must be open ("Docking needs both a
// Receptor and a Ligand to be open.\n", 0). The job kind is 3 when both
// slots hold spawned assembly models, else 2; it becomes ds.problem_type,
// and ds.separation is the assembly separation of `ms` for kind 3, else the
// current separation. Then runs job 1 and returns what vok_run_job does.
int activate_docking(void);
// Runs job 1 (docking with `ds`, then apply_clustering(1)). 1 when the job
// ran, 0 for a job this build does not run, -1 when the docking driver is
// not in this build.
int vok_run_job(int job);
