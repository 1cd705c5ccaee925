// Program start-up.
#include "vok_main.h"

#include "vok_log.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cstdlib>

int vok_main(int argc, char **argv) {
  (void)argc;
  vok_check_root(argv[0]);
  vok_msg("%s starting on host %s at %s.\n", vok_version(), vok_hostname(), vok_datetime());
  vok_msg("Memory: %lld KB in use, %lld KB at peak; %d MB physical.\n",
          (long long)vok_vm_total(), (long long)vok_vm_max(), vok_mb_memory());
  return 0;
}
