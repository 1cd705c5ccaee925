// GRID probes and the probe table.
//
// PDB ENERGY records carry probe codes; the three probes that the docking
// correlations know have fixed names, each stored once, so that a name can
// be recognised by its pointer: the names a molecule reports for its probe
// slots (mol_probe_name) are these very strings, through the hook that
// vok_surface_install_hooks sets.
//
// The probe table, "grid_data.dat" in the data directory (VOK_DATA, else
// VOK_ROOT/data), says which atoms of which residues a probe binds. One row
// per line: atom name, a second name, residue name, probe name (each at most
// 5 characters) and a value; '#' and '!' start comments. A row's probe is the
// probe that binds the atom, so the donors of a protein are listed under
// "O::" (the acceptor probe), its acceptors under "N3+" (the donor probe),
// its apolar atoms under "DRY". The table is read at the first lookup and
// kept for the process (module-owned, guarded heap); nothing reloads it
// while it holds rows.
#pragma once

// One row of the table: four NUL-terminated names of at most 5 characters
// and the value (28 bytes).
struct grid_data_row {
  char atom[6];
  char name2[6];  // read, used by no lookup
  char residue[6];
  char probe[6];
  float value;
};

// 990 "DRY", 993 "N3+", 996 "O::", any other code "" (never null).
const char *probe_num_to_name(int code);
// The probe that binds where this one does: "DRY" for "DRY", "O::" for
// "N3+" and "N3+" for "O::" (the argument must be one of those stored
// strings, compared by address); "" for anything else.
const char *probe_name_to_opposite(const char *name);

// (Re)reads the table. Returns the rows read; 0 after "Failed to open grid
// data file: ..." when the file cannot be opened. A line with fewer than five
// fields or a name longer than 5 characters is reported ("Bad grid line
// ignored: ...") and skipped; blank and comment lines are skipped silently.
int vok_open_grid_data(void);
// 1 when a row has exactly this residue name, atom name and probe name,
// else 0; reads the table first while it holds no rows.
int vok_grid_data(const char *residue, const char *atom, const char *probe);
// Prints every row as "%6d %s %s %s %s %.3f" (reads the table when needed).
void vok_grid_test(void);
