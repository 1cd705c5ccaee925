// GRID probes: codes and names.
//
// PDB ENERGY records store probe codes; the three probes that the docking
// correlations know have fixed names. Each name is stored once, so a caller
// may recognise a name by its pointer.
#pragma once

// 990 "DRY", 993 "N3+", 996 "O::", any other code "" (never null).
const char *probe_num_to_name(int code);
