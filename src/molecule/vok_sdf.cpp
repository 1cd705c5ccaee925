// SD and ASD reader.
//
// The reader proper is not written yet: until it is, opening an SD file
// reports that no reader is available and fails, leaving the record empty.
#include "vok_mol.h"

#include "vok_log.h"

int vok_load_sdf(const char *path, mol_store *store) {
  (void)store;
  vok_err("No SDF reader is available yet: %s\n", path);
  return 0;
}
