// Jobs and the solutions they leave.
//
// A docking job runs the search on the receptor and ligand slots with the
// docking settings `ds` and leaves its solutions in `docking`; the post-job
// step then scores the restraints, clusters the solutions, orders them for
// display (by cluster, or in search order) and selects the first. The
// solution chosen is `app.selected_solution` (its position in the display
// order, or its cluster in cluster view: sort and cluster modes of `cs` both
// 1) and `app.current_solution` (its index in the solution array); -1 none.
//
// Selecting a solution also sets what the scene shows: each slot's current
// model (the solution's models; without one the slot's display model, 0 for
// all), the separation, the side chains and the hydrogen bonds, and the
// solution texts (vok_reports.h). What the window shows of it goes through
// the view hooks, which do nothing until the GUI installs its own.
#pragma once

// The window's side of the solutions. Any null member does nothing.
struct job_view_hooks {
  void (*docking_solution)(int n);    // docking browser's number (from 0), -1 none
  void (*matching_solution)(int n);   // matching browser's number, -1 none
  void (*docking_max)(int n);         // how many numbers the docking browser offers
  void (*distance_value)(double r);   // the separation widget, Angstrom
  void (*scene_distance)(double r);   // the renderer's receptor-ligand distance, Angstrom
  void (*redraw)(void);               // asks for the scene to be drawn again
  void (*matching_max)(int n);        // how many numbers the matching browser offers
  // 1 as a job starts, 0 when it has ended, whoever started it (a widget or
  // a macro line): the window greys its controls meanwhile, since the
  // search lets its events through and a control used then would change
  // the settings, molecules or results under the running search.
  void (*job_running)(int on);
};
// Installs the hooks (copied); null puts back the do-nothing defaults.
void vok_set_job_view_hooks(const job_view_hooks *hooks);
// The hooks in force (every member may be null), so that one owner can
// fill its members and keep the others'.
const job_view_hooks *vok_job_view_hooks(void);
// The separation widget shows r (Angstrom).
void show_distance_value(double r);
// The receptor and ligand drawn d apart. Without the renderer's hook the
// moving partner's origin is placed d along z from the other's
// (vok_place_partner, vok_pointer.h), so that a commit measures d.
void set_scene_distance(double d);

// The index of the solution that number n (from 0) stands for: in cluster
// view the first in display order of cluster n, else the one at display
// position n. -1 when there is none.
int solution_for(int n);
// How many numbers the browser steps through: clusters in cluster view, else
// solutions.
int solution_numbers(void);
// Shows the number of the solution on view on the browser of the last
// job's kind (the matching one for job kind 1, the docking one for 2 and 3)
// and none (-1) on the other.
void show_solution_browsers(void);
// Selects the solution at display position n, or cluster n in cluster view;
// a number without a solution clears the choice (both fields -1) and shows
// the molecules as placed. The slots show the solution's models (model 0
// counts as 1) or, without one, their display model (0: all; an assembly
// receptor its first orientation); a slot whose model changes loses its
// surface, atom and dot lists. The browsers show the number (the matching
// one for job kind 1, the docking one for 2 and 3). The separation becomes
// the solution's R12 for job kinds 1 and 2, else the start separation, and
// the scene distance adds the shift. The side chains of the solution (or the
// slot's own) go in, the hydrogen bonds and the solution texts follow.
// Returns the index of the chosen solution, -1 none.
int select_solution(int n);
// Orders the results and selects the first; with recluster set it first
// scores the restraints and clusters (the `cs` settings) and afterwards
// prints the solution table. The job's browser's range follows (the
// matching one for job kind 1, else the docking one); the new solution's
// line is printed when the choice changed. Nothing happens without
// solutions.
void apply_clustering(int recluster);
// apply_clustering, then a redraw.
void post_clustering(int recluster);
// The browsing keys with solutions: the previous or next number, none (the
// start positions) or the last number; edits pending on the molecules are
// dropped, and the line of the new solution is printed. The dispatcher
// decides when the keys browse solutions; select_solution bounds the number.
enum { SOLUTION_PREVIOUS, SOLUTION_NEXT, SOLUTION_NONE, SOLUTION_LAST };
void browse_solutions(int key);
// Gets the docking job ready: both slots must be open (an error, "Docking
// needs both a Receptor and a Ligand to be open.\n", 0), and each slot's
// model to dock must be one it has, or 0 or less for all (an error, "The
// ligand has no model 3 to dock: it has 1. Docking is not run.\n", 0).
// The job kind is 3 when both
// slots hold spawned assembly models, else 2; it becomes ds.problem_type,
// and ds.separation is the assembly separation of `ms` for kind 3, else the
// current separation. No solution is shown. 1 when ready.
int prepare_docking(void);
// Gets the matching job ready: both slots must be open and their models to
// dock exist, as for docking, with "Matching" for "Docking". ss.separation becomes 0 and
// the job kind ss.problem_type. 1 when ready.
int prepare_matching(void);
// prepare_docking, then job 1; returns what vok_run_job does (0 refused).
int activate_docking(void);
// prepare_matching, then job 2; returns what vok_run_job does (0 refused).
int activate_matching(void);
// Runs a job on the receptor and ligand slots, then apply_clustering(1).
// Job 1: docking with `ds`. Job 2: matching with `ss` by its kind
// ss.search_mode: 0 shape, 2 charge density, 3 potential through the
// matcher, 1 "Shape + Skin" through the docker, 4 the rotation-fit test; any
// other kind runs no search and says so (0). 1 when the job kept solutions,
// 0 when it kept none or the job is not one of these. The job is one
// computation of the progress hook (vok_progress.h), search and clustering:
// an abort in either keeps no solution (the previous job's are gone since
// the search began) and returns 0, so a batch run counts it as a failure.
// A job asked for while one runs (from an event let through by the search)
// is refused with a message (0): the running job owns the slots, settings
// and results.
int vok_run_job(int job);
// 1 from the start of vok_run_job until it returns: the window's events,
// let through during the search, must not select among results being rebuilt.
int vok_job_running(void);
// When a job runs, says that `what` cannot start until it has ended and
// returns 1; else 0.
int vok_refuse_during_job(const char *what);

// Slot queries: the store number of the receptor (slot 0) or ligand (slot
// 1), -1 when empty; how many of the four slots are open; whether receptor
// and ligand both are; the name of a slot's model (vok_model_name, shared
// buffer).
int get_receptor_id(void);
int get_ligand_id(void);
int n_molecules(void);
int both_molecules(void);
const char *get_model_name(int slot, int model);
// Drops the surface-shape, mesh, cartoon, atom, normals and dot lists of a
// slot, or of every slot when slot is negative.
void remove_molecule_lists(int slot);
// Drops every slot's lists and the test object's list (through the
// renderer's hook), so that whatever the scene shows next is compiled
// afresh.
void remove_all_lists(void);

// Hooks of the window, harmless until it installs them: whether the window
// is up (0 without one), and handing a job (1 docking, 2 matching) to the
// event loop, which runs it on its next pass so that the window stays live.
extern int (*gui_enabled)(void);
extern void (*post_vok_job)(int job);
