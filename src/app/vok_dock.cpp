// vok_dock: the docking command.
#include "vok_dock.h"

#include "vok_dock_keys.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_molecule.h"
#include "vok_options.h"
#include "vok_platonic.h"
#include "vok_reports.h"
#include "vok_search_settings.h"
#include "vok_state.h"
#include "vok_system.h"

#include <cstdlib>
#include <sys/stat.h>

// The coefficient gate builds expansions of orders 1 to 33.
enum { DOCK_MAX_ORDER = 33 };

static const char kUsage[] = "Usage: vok_dock REC LIG [COMPLEX] [options]\n";

// The request being read, for the actions that fill more than one field.
static dock_request *reading;

// Stores expansion order n of option into *field. It must lie in
// 1..DOCK_MAX_ORDER, except that a scan order below 1 means no scan.
static int set_order(const char *option, int n, int is_scan, int *field) {
  bool no_scan = is_scan && n < 1;
  if (!no_scan && (n < 1 || n > DOCK_MAX_ORDER)) {
    vok_err("Option %s: order %d is outside 1..%d.\n", option, n, DOCK_MAX_ORDER);
    return 0;
  }
  *field = n;
  return 1;
}

static int scan_order(int n) { return set_order("-docking_main_scan", n, 1, &ds.main_scan); }
static int search_order(int n) { return set_order("-docking_main_search", n, 0, &ds.main_search); }
static int match_scan_order(int n) { return set_order("-matching_main_scan", n, 1, &ss.main_scan); }
static int match_search_order(int n) { return set_order("-matching_main_search", n, 0, &ss.main_search); }

// Any kind is taken, as the command takes it; the job says when a kind runs
// no search.
static int match_kind(int m) {
  matching_search_mode(m);
  reading->match_given = 1;
  return 1;
}

// A sample count must name a point set (after the cap); the command itself
// would take spacing 0 and the finest set for any other number.
static int samples_ok(const char *option, int n) {
  setup_platonic();
  if (platonic_angle(n > DOCK_SAMPLES_CAP ? DOCK_SAMPLES_CAP : n) > 0.0) return 1;
  vok_err("Option %s: %d is not the size of a sample set.\n", option, n);
  return 0;
}

static int receptor_samples(int n) {
  if (!samples_ok("-docking_receptor_samples", n)) return 0;
  docking_samples(0, n);
  return 1;
}

static int ligand_samples(int n) {
  if (!samples_ok("-docking_ligand_samples", n)) return 0;
  docking_samples(1, n);
  return 1;
}

static int correlation(int t) {
  docking_correlation(t);
  return 1;
}

static int max_solutions(int n) {
  max_docking_solutions(n);
  return 1;
}

static int r12_given(double r12) {
  if (r12 < 0.0) {
    vok_err("Option -r12: a separation cannot be negative (%g).\n", r12);
    return 0;
  }
  reading->r12_given = 1;
  return 1;
}

// -save N DIR: N at least 1 and an existing directory.
static int save_words(char **words) {
  char *end = nullptr;
  long n = strtol(words[0], &end, 10);
  if (end == words[0] || *end || n < 1 || n > 9999) {
    vok_err("Option -save: %s is not a number of solutions (1..9999).\n", words[0]);
    return 0;
  }
  struct stat st;
  if (stat(words[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
    vok_err("Cannot Save: directory %s does not exist.\n", words[1]);
    return 0;
  }
  reading->save_count = (int)n;
  reading->save_dir = words[1];
  return 1;
}

int vok_dock_read_options(dock_request *req, int argc, char **argv) {
  *req = dock_request{};
  req->ncpus = (int)strtol(vok_getenv("VOK_CPUS"), nullptr, 10);
  reading = req;
  const option_row table[] = {
      {"-docking_fft_type", OPT_INT, &ds.fft_type, nullptr, nullptr, nullptr, 0, nullptr},
      {"-docking_main_scan", OPT_INT, nullptr, nullptr, scan_order, nullptr, 0, nullptr},
      {"-docking_main_search", OPT_INT, nullptr, nullptr, search_order, nullptr, 0, nullptr},
      {"-docking_refine", OPT_INT, &ds.refine, nullptr, nullptr, nullptr, 0, nullptr},
      {"-docking_r12_range", OPT_INT, &ds.r12_range, nullptr, nullptr, nullptr, 0, nullptr},
      {"-docking_r12_substeps", OPT_INT, &ds.r12_substeps, nullptr, nullptr, nullptr, 0, nullptr},
      {"-docking_r12_step", OPT_DOUBLE, nullptr, &ds.r12_step, nullptr, nullptr, 0, nullptr},
      {"-docking_grid_size", OPT_DOUBLE, nullptr, &ds.grid_size, nullptr, nullptr, 0, nullptr},
      {"-docking_correlation", OPT_INT, nullptr, nullptr, correlation, nullptr, 0, nullptr},
      {"-max_docking_solutions", OPT_INT, nullptr, nullptr, max_solutions, nullptr, 0, nullptr},
      {"-docking_receptor_samples", OPT_INT, nullptr, nullptr, receptor_samples, nullptr, 0, nullptr},
      {"-docking_ligand_samples", OPT_INT, nullptr, nullptr, ligand_samples, nullptr, 0, nullptr},
      {"-match", OPT_INT, &req->match_kind, nullptr, match_kind, nullptr, 0, nullptr},
      {"-matching_main_scan", OPT_INT, nullptr, nullptr, match_scan_order, nullptr, 0, nullptr},
      {"-matching_main_search", OPT_INT, nullptr, nullptr, match_search_order, nullptr, 0, nullptr},
      {"-ntask", OPT_INT, &req->ntask, nullptr, nullptr, nullptr, 0, nullptr},
      {"-ncpu", OPT_INT, &req->ncpus, nullptr, nullptr, nullptr, 0, nullptr},
      {"-r12", OPT_DOUBLE, nullptr, &req->r12, nullptr, r12_given, 0, nullptr},
      {"-save", OPT_WORDS, nullptr, nullptr, nullptr, nullptr, 2, save_words},
  };
  int n = vok_read_options(table, (int)(sizeof table / sizeof table[0]), 1, argc, argv, req->files,
                           VOK_MAX_FILES);
  reading = nullptr;
  if (n < 0) return -1;
  req->n_files = n;
  if (n < 2) {
    vok_err("%s", kUsage);
    return -1;
  }
  return 0;
}

// Opens the files into slots 0.. in turn; open_molecule reports a failure.
static int open_files(const dock_request *req) {
  for (int i = 0; i < req->n_files; i++) {
    if (open_molecule(&molecule[i], i, i + 1, req->files[i])) continue;
    vok_err("vok_dock: cannot read %s.\n", req->files[i]);
    return 0;
  }
  return 1;
}

int vok_dock_main(int argc, char **argv) {
  vok_check_root(argv[0]);
  // The settings take their start values before the options change them.
  if (!vok_setup()) return 1;
  dock_request req;
  if (vok_dock_read_options(&req, argc, argv) < 0) return 2;
  vok_task_startup(req.ntask, req.ncpus);
  setup_platonic();
  if (!open_files(&req)) return 1;
  setup_molecules();
  // The job docks at the start separation (showing no solution puts it back).
  if (req.r12_given) app.molecule_separation = app.start_separation = req.r12;
  if ((req.match_given ? activate_matching() : activate_docking()) < 1) return 1;
  if (req.save_count > 0 && save_range_multi(1, req.save_count, req.save_dir, "dock", "pdb") < 1)
    return 1;
  return 0;
}
