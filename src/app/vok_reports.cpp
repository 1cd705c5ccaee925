// Reports of the solutions and the files they are saved in.
#include "vok_reports.h"

#include "vok_docking_settings.h"
#include "vok_file.h"
#include "vok_hbonds.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_pdb_write.h"
#include "vok_search_settings.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_vm.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

static const char kRule[] = "---------------------------------------------------------------------------\n";
static const char kLine[] = "%4d %4d %3.3d:%3.3d%8.1lf%8.1lf%8.1lf%8.1lf%8.1lf%7.1lf %3d%7.2f\n";
static const double kDegrees = 180.0 / M_PI;

static char long_solution_text[128];
static char short_solution_text1[2 * MOL_TEXT + 32];
static char short_solution_text2[160];

// ---------------------------------------------------------------------------
// Texts

static int receptor_model_id(const docking_solution &d) {
  return vok_model_id(&molecule[0], d.receptor_model);
}

static int ligand_model_id(const docking_solution &d) {
  return vok_model_id(&molecule[1], d.ligand_model);
}

static void format_line(char *text, size_t size, int s) {
  const docking_solution &d = docking.solutions[s];
  snprintf(text, size, kLine, docking.cluster_of[s] + 1, s + 1, receptor_model_id(d),
           ligand_model_id(d), (double)d.e_total, (double)d.e_shape, (double)d.e_force,
           (double)d.e_air, (double)d.v_shape, (double)d.v_clash, d.bumps, (double)d.reference_rms);
}

static void print_line(int s) {
  char text[sizeof long_solution_text];
  format_line(text, sizeof text, s);
  vok_msg("%s", text);
}

static int loaded(int slot) { return molecule && molecule[slot].loaded; }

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
  vok_logger_buffer(1);
  vok_msg("\n");
  vok_msg("---- ---- ------- ------- ------- ------- ------- ------  --- -----\n");
  vok_msg("Clst Soln  Models  Etotal  Eshape  Eforce  Eair    Vshape Vclash  Bmp  RMS\n");
  vok_msg("---- ---- ------- ------- ------- ------- ------- ------- ------  --- -----\n");
  for (int i = 0; i < docking.n_solutions; i++) {
    int s = docking.order[i];
    if (docking.cluster_of[s] >= cs.max_clusters) break;
    print_line(s);
  }
  vok_msg("%s", kRule);
  if (loaded(2)) print_cluster_summary();
  vok_logger_buffer(0);
}

void print_solution(void) {
  // Before the first selection the text has not been made yet.
  if (!long_solution_text[0]) format_solution();
  vok_msg("%s", long_solution_text);
}

// The number of separations tried over a range: the half range (whole
// Angstrom) either side of the start in steps, and the start itself. A step
// of 0 or less would never move, and a half range below 0 spans nothing, so
// either tries the start alone; a count past an int's range is cut there
// (taken as an int first, it would overflow).
static int count_distances(int half, double step) {
  if (!(step > 0.0) || half <= 0) return 1;
  double n = std::trunc(half / step);
  if (!(n <= (INT_MAX - 1) / 2)) return INT_MAX;
  return 2 * (int)n + 1;
}

static void print_range(const search_params &p, double step) {
  int half = p.r12_range / 2;
  vok_msg("R12 range: %2d Angstrom (+/- %d A from starting orientation).\n", p.r12_range, half);
  vok_msg("R12 steps: %.2f Angstrom -> total of %d distances.\n", step,
          count_distances(half, step));
}

void print_info_docking(void) {
  vok_msg("\n");
  double h = ds.r12_step;
  int sub = ds.r12_substeps;
  // Without a scan stage the search itself takes the substeps.
  if (ds.main_scan < 1) {
    print_range(ds, sub > 0 ? h / sub : h);
    return;
  }
  print_range(ds, h);
  if (sub < 1)
    vok_msg("R12 final search sub-stepping is off.\n");
  else
    vok_msg("R12 substeps: Final search will insert +/- %d substeps of %.2lf.\n", sub, h / sub);
}

void print_info_matching(void) { print_range(ss, ss.r12_step); }

void print_clusters(void) {
  static const char kStatRule[] = "------- ----  -------  -------  -------  -------\n";
  if (docking.n_solutions < 1) return;
  vok_logger_buffer(1);
  vok_msg("\n             Cluster Statistics");
  vok_msg("\n             ------------------\n");
  vok_msg("%s", kStatRule);
  vok_msg("Cluster Size    Emin     Esum     Eave     Ewgt \n");
  vok_msg("%s", kStatRule);
  for (int i = 0; i < docking.n_solutions;) {
    int first = docking.order[i], c = docking.cluster_of[first], n = 0;
    double sum = 0.0, weighted = 0.0;
    for (; i < docking.n_solutions && docking.cluster_of[docking.order[i]] == c; i++, n++) {
      int s = docking.order[i];
      sum += docking.solutions[s].e_total;
      weighted += docking.solutions[s].e_total / (s + 1);
    }
    vok_msg("%5d   %4d %8.1lf%9.1lf%9.1lf%9.1lf\n", c + 1, n, (double)docking.solutions[first].e_total,
            sum, sum / n, weighted);
  }
  vok_msg("%s", kStatRule);
  vok_msg("\n");
  vok_logger_buffer(0);
}

// Appends to a text buffer without overrunning it.
static void append(char *text, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
static void append(char *text, size_t size, const char *format, ...) {
  size_t n = strlen(text);
  if (n + 1 >= size) return;
  va_list ap;
  va_start(ap, format);
  vsnprintf(text + n, size - n, format, ap);
  va_end(ap);
}

static void format_no_solution(void) {
  snprintf(long_solution_text, sizeof long_solution_text, kLine, 0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0,
           app.start_separation, 0, (double)app.reference_rms);
  short_solution_text1[0] = short_solution_text2[0] = 0;
  if (loaded(0))
    append(short_solution_text1, sizeof short_solution_text1, "Receptor: %s ",
           vok_model_name(&molecule[0], molecule[0].display_model));
  if (loaded(1))
    append(short_solution_text1, sizeof short_solution_text1, "  Ligand: %s",
           vok_model_name(&molecule[1], molecule[1].display_model));
}

static void format_current(int s) {
  const docking_solution &d = docking.solutions[s];
  format_line(long_solution_text, sizeof long_solution_text, s);
  int hbonds = molecule[2].style.display_hbonds ? vok_num_hbonds(HBOND_COMPLEX) : -1;
  snprintf(short_solution_text1, sizeof short_solution_text1,
           "Cluster: %d Solution: %d Models: %d:%d H-Bonds: %d Bumps: %d RMS: %.2f",
           docking.cluster_of[s] + 1, s + 1, receptor_model_id(d), ligand_model_id(d), hbonds, d.bumps,
           (double)d.reference_rms);
  snprintf(short_solution_text2, sizeof short_solution_text2,
           "Etotal: %.2lf Eshape: %.2lf Eforce: %.2lf Eair: %.2lf Vshape: %.2lf Vclash: %.2lf",
           (double)d.e_total, (double)d.e_shape, (double)d.e_force, (double)d.e_air, (double)d.v_shape,
           (double)d.v_clash);
}

int format_solution(void) {
  int s = app.current_solution;
  if (s >= 0 && s < docking.n_solutions && docking.solutions)
    format_current(s);
  else
    format_no_solution();
  return app.current_solution;
}

const char *get_long_solution_text(void) { return long_solution_text; }
const char *get_solution_text1(void) { return short_solution_text1; }
const char *get_solution_text2(void) { return short_solution_text2; }

// ---------------------------------------------------------------------------
// Results files

// A results file opened for writing, or null after the error that names it.
static file_stream *open_results(const char *path, const char *what) {
  file_stream *fs = vok_fopen(path, "w");
  if (!fs) vok_err("Failed to write %s: %s.\n** [%s]\n", what, path, strerror(errno));
  return fs;
}

// Closes a results file: 1 when it is whole, else -1 after the same error
// as a failed opening (a full disk shows only here).
static int close_results(file_stream *fs, const char *path, const char *what) {
  if (vok_fclose(fs) == 0) return 1;
  vok_err("Failed to write %s: %s.\n** [%s]\n", what, path, strerror(errno));
  return -1;
}

int save_solutions(const char *path) {
  static const char kWhat[] = "solutions file";
  static const char kSumRule[] =
      "---- ---- ------- ------- ------- ------- ------- ------- ------  "
      "---------------------------------------------  --- -----\n";
  if (docking.n_solutions < 1) {
    vok_err("There are no docking solutions to save - no file written.\n");
    return 0;
  }
  file_stream *fs = open_results(path, kWhat);
  if (!fs) return -1;
  vok_fprintf(fs, "%s", kSumRule);
  vok_fprintf(fs, "Clst Soln  Models  Etotal  Eshape  Eforce   Eair  Vshape Vclash          "
                  "Lig(A,B,G)           Rec(B,G)     R12   Bmp  RMS\n");
  vok_fprintf(fs, "%s", kSumRule);
  for (int i = 0; i < docking.n_solutions; i++) {
    int s = docking.order[i];
    const docking_solution &d = docking.solutions[s];
    vok_fprintf(fs,
                "%4d %4d %3.3d:%3.3d%8.1lf%8.1lf%8.1lf%8.1lf%8.1lf%7.1lf  %7.3lf %7.3lf %7.3lf %7.3lf "
                "%7.3lf%6.2f %3d%7.2f\n",
                docking.cluster_of[s] + 1, s + 1, receptor_model_id(d), ligand_model_id(d),
                (double)d.e_total, (double)d.e_shape, (double)d.e_force, (double)d.e_air,
                (double)d.v_shape, (double)d.v_clash, d.ligand_alpha * kDegrees,
                d.ligand_beta * kDegrees, d.ligand_gamma * kDegrees, d.receptor_beta * kDegrees,
                d.receptor_gamma * kDegrees, (double)d.r12, d.bumps, (double)d.reference_rms);
  }
  return close_results(fs, path, kWhat);
}

static void print_matrix_head(file_stream *fs, int form) {
  vok_fprintf(fs, "# Docking file generated by %s on %s.\n\n", vok_version(), vok_datetime());
  vok_fprintf(fs, "# ReceptorSourceFile: %s\n", molecule[0].file_name);
  vok_fprintf(fs, "# LigandSourceFile:   %s\n", molecule[1].file_name);
  vok_fprintf(fs, "# ComplexSourceFile:  %s\n", loaded(2) ? molecule[2].file_name : "None");
  if (form == 0) {
    vok_fprintf(fs, "#\n");
    vok_fprintf(fs, "# Apply Euler rotation (alpha,beta,gamma) to ligand, then translate by (x y z)\n");
    vok_fprintf(fs, "#\n");
    vok_fprintf(fs, "# Format: Cluster Solution RMS Etotal x y z alpha beta gamma\n");
    vok_fprintf(fs, "#\n");
  }
}

static const char kHashRule[] = "# -----------------------------------------------------------\n";

// One molecule's placement for solution s, written by the structure writer
// in the receptor file's frame: a 4 x 4 matrix or the line of translation
// and Euler angles.
static void print_placement(file_stream *fs, int role, int s, int mode) {
  double box[6];
  mol_write_pdb(fs, 0, &docking, role, 1, &molecule[0], &molecule[1], s, 0, mode, tf_identity(), box,
                app.molecule_shift);
}

static void print_matrix_block(file_stream *fs, int s) {
  const docking_solution &d = docking.solutions[s];
  vok_fprintf(fs, "Orientation: %d\n", docking.cluster_of[s] + 1);
  vok_fprintf(fs, "Solution: %d\n", s + 1);
  vok_fprintf(fs, "ReceptorModel: %d\n", receptor_model_id(d));
  vok_fprintf(fs, "LigandModel: %d\n", ligand_model_id(d));
  vok_fprintf(fs, "Bumps: %d\n", d.bumps);
  vok_fprintf(fs, "ReferenceRMS: %.2lf\n", (double)d.reference_rms);
  vok_fprintf(fs, "Vshape: %.1lf\n", (double)d.v_shape);
  vok_fprintf(fs, "Vclash: %.1lf\n", (double)d.v_clash);
  vok_fprintf(fs, "Future: %.1lf\n", 0.0);
  vok_fprintf(fs, "Etotal: %.2lf\n", (double)d.e_total);
  vok_fprintf(fs, "Eshape: %.2lf\n", (double)d.e_shape);
  vok_fprintf(fs, "Eforce: %.2lf\n", (double)d.e_force);
  vok_fprintf(fs, "Eair:   %.2lf\n", (double)d.e_air);
  vok_fprintf(fs, "ReceptorMatrix:\n");
  print_placement(fs, PDB_ROLE_RECEPTOR, s, PDB_WRITE_MATRIX);
  vok_fprintf(fs, "LigandMatrix:\n");
  print_placement(fs, PDB_ROLE_LIGAND, s, PDB_WRITE_MATRIX);
  vok_fprintf(fs, "%s", kHashRule);
}

static void print_transform_line(file_stream *fs, int s) {
  const docking_solution &d = docking.solutions[s];
  vok_fprintf(fs, "%d %d %.2lf %.2lf ", docking.cluster_of[s] + 1, s + 1, (double)d.reference_rms,
              (double)d.e_total);
  print_placement(fs, PDB_ROLE_LIGAND, s, PDB_WRITE_LINE);
}

int save_matrix(const char *path, int form) {
  static const char kWhat[] = "docking matrix file";
  if (app.job_kind <= 0 || docking.n_solutions < 1) {
    vok_err("There are no docking results to save.\n");
    return 0;
  }
  file_stream *fs = open_results(path, kWhat);
  if (!fs) return -1;
  print_matrix_head(fs, form);
  vok_fprintf(fs, "%s", kHashRule);
  vok_fprintf(fs, "#\n");
  // One entry per number: in cluster view each cluster's best solution.
  for (int i = 0; i < docking.n_solutions; i++) {
    int s = solution_for(i);
    if (s < 0) continue;
    if (form == 0)
      print_transform_line(fs, s);
    else
      print_matrix_block(fs, s);
  }
  return close_results(fs, path, kWhat);
}

// ---------------------------------------------------------------------------
// Ranges of orientations

// dir/prefixNNNN.ext (no number when k < 0), without the slash when the
// directory already ends in one or is empty; a guarded string the caller
// frees, sized to fit. Null when memory runs out, or after an error naming
// the whole path when it is longer than a path may be: the range's parts
// are checked together, not only one by one.
static char *range_path(const char *dir, const char *prefix, int k, const char *ext) {
  char number[16] = "";
  if (k >= 0) snprintf(number, sizeof number, "%4.4d", k);
  size_t n = strlen(dir);
  const char *slash = n == 0 || dir[n - 1] == '/' ? "" : "/";
  size_t size = n + strlen(slash) + strlen(prefix) + strlen(number) + strlen(ext) + 2;
  char *path = (char *)vok_vm_get(size);
  if (path) snprintf(path, size, "%s%s%s%s.%s", dir, slash, prefix, number, ext);
  if (path && !vok_path_fits(path)) {
    vok_vm_free(path);
    return nullptr;
  }
  return path;
}

static int range_allowed(void) {
  if (app.job_kind >= 1) return 1;
  vok_err("There are no docking solutions to save.\n");
  return 0;
}

static int save_pair(const char *path, int s) {
  if (ds.threefold_hack)
    return vok_save_pdbs_hack(path, &docking, &molecule[0], &molecule[1], s, app.molecule_shift);
  return vok_save_pdbs(path, &docking, &molecule[0], &molecule[1], s, app.molecule_shift);
}

int save_range_multi(int first, int last, const char *dir, const char *prefix, const char *ext) {
  if (!range_allowed()) return 0;
  // The last number is the widest: when its name fits, every name does, so
  // a range is refused before its first file rather than part-way.
  char *widest = range_path(dir, prefix, last, ext);
  if (!widest) return -1;
  vok_vm_free(widest);
  int written = 0;
  for (int k = first; k <= last; k++) {
    // Each file is forced to disk, which on a busy machine takes a while: a
    // run asked to end ends between two files, the ones written whole.
    vok_signal_look();
    int s = solution_for(k - 1);
    if (s < 0) continue;
    char *path = range_path(dir, prefix, k, ext);
    if (!path) return -1;
    vok_msg("Saving orientation %d (solution %d) to %s\n", k, s + 1, path);
    int ok = save_pair(path, s);
    vok_vm_free(path);
    if (!ok) return -1;
    written++;
  }
  return written;
}

int save_range_single(int first, int last, const char *dir, const char *prefix, const char *ext) {
  if (!range_allowed()) return 0;
  char *path = range_path(dir, prefix, -1, ext);
  if (!path) return -1;
  file_stream *fs = save_model_open(path);
  int written = 0;
  for (int k = first; fs && k <= last; k++) {
    int s = solution_for(k - 1);
    if (s < 0) continue;
    vok_msg("Saving orientation %d (solution %d) to %s model %d\n", k, s + 1, path, written + 1);
    save_model_write(fs, &docking, &molecule[0], &molecule[1], s, written + 1, app.molecule_shift);
    written++;
  }
  vok_vm_free(path);
  if (!fs || !save_model_close(fs)) return -1;
  return written;
}
