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
// Starts the matching job: both slots must be open ("Matching needs both a
// Receptor and a Ligand to be open.\n", 0). ss.separation becomes 0 and the
// job kind ss.problem_type; then runs job 2 and returns what vok_run_job does.
int activate_matching(void);
// Runs a job on the receptor and ligand slots, then apply_clustering(1).
// Job 1: docking with `ds`. Job 2: matching with `ss` by its kind
// ss.search_mode: 0 shape, 2 charge density, 3 potential through the
// matcher, 1 "Shape + Skin" through the docker, 4 the rotation-fit test; any
// other kind runs no search and says so (0). 1 when the job kept solutions,
// 0 when it kept none or the job is not one of these.
int vok_run_job(int job);
