// Program start-up.
//
// Until batch mode and the macro language arrive, the command line names up
// to three structure files, opened in turn into the receptor, ligand and
// complex slots. Words beginning with '-' are options; none is acted on yet.
#include "vok_main.h"

#include "vok_app_hooks.h"
#include "vok_colours.h"
#include "vok_docking_hooks.h"
#include "vok_log.h"
#include "vok_molecule.h"
#include "vok_surface_hooks.h"
#include "vok_system.h"
#include "vok_tm_alt.h"
#include "vok_vm.h"

#include <cstring>

// Every layer below the GUI installs its hooks before anything is opened.
static int vok_setup(void) {
  vok_app_install_hooks();
  vok_surface_install_hooks();
  vok_docking_install_hooks();
  vok_molecule_install_hooks();
  tm_alt_install();  // the quadrature and factorised translation methods
  molecule_slot *slots = vok_molecule_slots();
  if (!slots) return 0;
  for (int i = 0; i < 4; i++) vok_default_styles(&slots[i]);
  return 1;
}

// Options the full command line will act on; accepted quietly until then.
static int known_option(const char *word) { return strcmp(word, "-noexec") == 0; }

int vok_main(int argc, char **argv) {
  vok_check_root(argv[0]);
  vok_msg("%s starting on host %s at %s.\n", vok_version(), vok_hostname(), vok_datetime());
  if (!vok_setup()) return 1;
  int opened = 0;
  for (int i = 1; i < argc; i++) {
    const char *word = argv[i];
    if (word[0] == '-') {
      if (!known_option(word)) vok_msg("Ignoring unrecognised option: %s\n", word);
      continue;
    }
    if (opened == 3) {
      vok_wrn("Only three structure files are opened; ignoring %s\n", word);
      continue;
    }
    // Slot 0 receptor, 1 ligand, 2 complex; store records are numbered from 1.
    open_molecule(&molecule[opened], opened, opened + 1, word);
    opened++;
  }
  vok_msg("Memory: %lld KB in use, %lld KB at peak; %d MB physical.\n",
          (long long)vok_vm_total(), (long long)vok_vm_max(), vok_mb_memory());
  return 0;
}
