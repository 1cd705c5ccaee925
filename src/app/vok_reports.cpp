// Reports of the solutions and the files they are saved in.
#include "vok_reports.h"

#include "vok_docking_settings.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_pdb_write.h"
#include "vok_search_settings.h"
#include "vok_state.h"
#include "vok_state_actions.h"

#include <cstdio>
#include <cstring>

static const char kRule[] = "---------------------------------------------------------------------------\n";

static void print_line(int cluster, int s) {
  const docking_solution &d = docking.solutions[s];
  vok_msg("%4d %4d %3.3d:%3.3d%8.1lf%8.1lf%8.1lf%8.1lf%8.1lf%7.1lf %3d%7.2f\n", cluster + 1, s + 1,
          vok_model_id(&molecule[0], d.receptor_model), vok_model_id(&molecule[1], d.ligand_model),
          (double)d.e_total, (double)d.e_shape, (double)d.e_force, (double)d.e_air,
          (double)d.v_shape, (double)d.v_clash, d.bumps, d.reference_rms);
}

// How near the top solution of each cluster comes to the complex, for the
// thresholds 3, 5 and 10 A: the first cluster whose top lies within it, and
// how many tops and solutions do.
static void print_cluster_summary(void) {
  static const int kThresholds[] = {3, 5, 10};
  vok_msg("Cluster summary for the top solutions from each of %d clusters...\n", docking.n_clusters);
  for (int t : kThresholds) {
    int tops = 0, total = 0, rank = 0, previous = -1;
    double rank_rms = 0.0;
    for (int i = 0; i < docking.n_solutions; i++) {
      int s = docking.order[i], c = docking.cluster_of[s];
      if (c >= docking.n_clusters) continue;
      int top = c != previous;
      previous = c;
      double rms = docking.solutions[s].reference_rms;
      if (rms > t) continue;
      total++;
      if (!top) continue;
      if (tops++ == 0) rank = c + 1, rank_rms = rms;
    }
    vok_msg("Cluster rank of 1st top within %2dA = %d (%.2lf). %d tops (%d total) within %2dA.\n", t,
            rank, rank_rms, tops, total, t);
  }
  vok_msg("%s", kRule);
}

void print_solutions(void) {
  if (docking.n_solutions < 1) return;
  vok_msg("\n");
  vok_msg("---- ---- ------- ------- ------- ------- ------- ------  --- -----\n");
  vok_msg("Clst Soln  Models  Etotal  Eshape  Eforce  Eair    Vshape Vclash  Bmp  RMS\n");
  vok_msg("---- ---- ------- ------- ------- ------- ------- ------- ------  --- -----\n");
  for (int i = 0; i < docking.n_solutions; i++) {
    int s = docking.order[i];
    if (docking.cluster_of[s] >= cs.max_clusters) break;
    print_line(docking.cluster_of[s], s);
  }
  vok_msg("%s", kRule);
  if (molecule && molecule[2].loaded) print_cluster_summary();
}

void print_solution(void) {
  int s = vok_shown_solution;
  if (s >= 0 && s < docking.n_solutions) {
    print_line(docking.cluster_of[s], s);
    return;
  }
  vok_msg("%4d %4d %3.3d:%3.3d%8.1lf%8.1lf%8.1lf%8.1lf%8.1lf%7.1lf %3d%7.2f\n", 0, 0, 0, 0, 0.0, 0.0,
          0.0, 0.0, 0.0, app.start_separation, 0, app.complex_fit);
}

// The file of orientation k: dir/prefixNNNN.ext, without the slash when the
// directory already ends in one or is empty.
static void range_path(char *path, size_t size, const char *dir, const char *prefix, int k,
                       const char *ext) {
  size_t n = strlen(dir);
  const char *slash = n == 0 || dir[n - 1] == '/' ? "" : "/";
  snprintf(path, size, "%s%s%s%4.4d.%s", dir, slash, prefix, k, ext);
}

int save_range_multi(int first, int last, const char *dir, const char *prefix, const char *ext) {
  if (app.job_kind < 1) {
    vok_wrn("There are no docking solutions to save.\n");
    return 0;
  }
  int written = 0;
  for (int k = first; k <= last; k++) {
    int s = solution_for(k - 1);
    if (s < 0) continue;
    char path[2 * MOL_TEXT];
    range_path(path, sizeof path, dir, prefix, k, ext);
    vok_msg("Saving orientation %d (solution %d) to %s\n", k, s + 1, path);
    if (ds.threefold_hack)
      vok_save_pdbs_hack(path, &docking, &molecule[0], &molecule[1], s, app.molecule_shift);
    else
      vok_save_pdbs(path, &docking, &molecule[0], &molecule[1], s, app.molecule_shift);
    written++;
  }
  return written;
}
