// GRID probes: codes and names.
#include "vok_probe.h"

namespace {

struct probe_row {
  int code;
  const char *name;
};

// Each name is one literal in this table, so every call returns the same pointer for a code.
const probe_row probes[] = {{990, "DRY"}, {993, "N3+"}, {996, "O::"}};

}  // namespace

const char *probe_num_to_name(int code) {
  for (const probe_row &p : probes)
    if (p.code == code) return p.name;
  // An unknown code gives an empty string, never null.
  return "";
}
