// Program start-up.
//
// Until batch mode and the macro language arrive, start-up reads the options
// it knows, prepares the worker tasks, sets up the settings and the molecule
// slots and opens the structure files named on the command line.
#include "vok_main.h"


#include "vok_app_hooks.h"
#include "vok_coeffs.h"
#include "vok_colours.h"
#include "vok_docking_hooks.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_mesh_ramps.h"
#include "vok_surface_ramps.h"
#include "vok_molecule.h"
#include "vok_options.h"
#include "vok_state.h"
#include "vok_surface_hooks.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_tm_alt.h"
#include "vok_vm.h"

#include <cstdlib>

void vok_read_command_line(start_request *req, int argc, char **argv) {
  *req = start_request{};
  // An unset variable reads as "", which is 0: no tasks unless asked for.
  req->ncpus_requested = (int)strtol(vok_getenv("VOK_CPUS"), nullptr, 10);
  // Options whose work is not in this build yet are reported and ignored
  // together with the word they take, so that a value is never mistaken for
  // a structure file.
  const option_row table[] = {
      {"-ncpu", OPT_INT, &req->ncpus_requested, nullptr, nullptr, nullptr, 0, nullptr},
      {"-ntask", OPT_INT, &req->ntask_requested, nullptr, nullptr, nullptr, 0, nullptr},
      {"-debug", OPT_COUNT, &req->debug, nullptr, nullptr, nullptr, 0, nullptr},
      {"-noexec", OPT_SET, &req->noexec, nullptr, nullptr, nullptr, 0, nullptr},
      {"-nice", OPT_IGNORE_VALUE, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
      {"-log", OPT_IGNORE_VALUE, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
      {"-l", OPT_IGNORE_VALUE, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
  };
  req->n_files = vok_read_options(table, (int)(sizeof table / sizeof table[0]), 0, argc, argv,
                                  req->mol_files, VOK_MAX_FILES);
}

int vok_task_startup(int ntask_requested, int ncpus_requested) {
  static bool signals_set = false, registered = false;
  int n = vok_setup_tasks(ntask_requested, ncpus_requested);
  if (!signals_set) {
    // Registered first, so the log closes last, after what the task step
    // registers below.
    atexit(vok_logger_exit);
    vok_setup_signals(0);
    signals_set = true;
  }
  if (n < 1 || registered) return n;
  vok_alloc_locks();
  // The shared work blocks, made before any fork so that every task inherits
  // the attachments.
  vok_alloc_shared_mem();
  // Exit handlers run last registered first: stop the tasks, then remove
  // the locks they might wait on, then the segments.
  atexit(vok_sm_exit);
  atexit(vok_free_locks);
  atexit(vok_kill_tasks);
  registered = true;
  return n;
}

int vok_setup(void) {
  vok_init_state();
  vok_app_install_hooks();
  vok_surface_install_hooks();
  vok_docking_install_hooks();
  vok_molecule_install_hooks();
  tm_alt_install();  // the quadrature and factorised translation methods
  vok_msg("%s starting at %s on host %s.\n", vok_version(), vok_datetime(), vok_hostname());
  molecule_slot *slots = vok_molecule_slots();
  if (!slots) return 0;
  vok_make_mramps();
  vok_make_sramps();
  for (int i = 0; i < MOL_N_SLOTS; i++) vok_default_styles(&slots[i]);
  return 1;
}

int vok_main(int argc, char **argv) {
  start_request req;
  vok_read_command_line(&req, argc, argv);
  vok_debug += req.debug;
  vok_check_root(argv[0]);
  vok_task_startup(req.ntask_requested, req.ncpus_requested);
  if (!vok_setup()) return 1;
  // Slot 0 receptor, 1 ligand, 2 complex; store records are numbered from 1.
  for (int i = 0; i < req.n_files; i++) open_molecule(&molecule[i], i, i + 1, req.mol_files[i]);
  vok_msg("Memory: %lld KB in use, %lld KB at peak; %d MB physical.\n",
          (long long)vok_vm_total(), (long long)vok_vm_max(), vok_mb_memory());
  return 0;
}
