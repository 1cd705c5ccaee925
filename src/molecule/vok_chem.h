// Chemistry tables of the data directory.
//
// The structure readers take their chemistry from six text tables:
//   "atom_types.dat"     per residue and atom: radius (A), charge (e), class
//                        ('b' backbone, 's' side chain, 'w' water, 'h'
//                        hetero), OPLS code, H-bond donor and acceptor types;
//   "atom_names.dat"     file atom names to Vok's internal names;
//   "residue_types.dat"  amino-acid and nucleic-acid residues, one-letter codes;
//   "atom_bonds.dat"     bonds inside each residue;
//   "opls_data.dat"      Lennard-Jones sigma (A) and epsilon per OPLS code,
//                        read in kcal/mol and held in kJ/mol;
//   "hbond_data.dat"     12-10 coefficients C, D per donor and acceptor type,
//                        E = C/r^12 - D/r^10, read in kcal/mol and held in kJ/mol.
// Each table is module state that loads itself on the first lookup, from the
// first of VOK_DATA and VOK_ROOT's "data" directory that holds it ("examples"
// is searched between them for the names and bonds), and can be reloaded
// from a named file by its open function. Lines hold at most 80 characters,
// "#" starts a comment; a bad line is reported with the file and line number
// and skipped. The default file is looked for once per run: a table that
// cannot be opened stays empty and is reported once, not once per atom, until
// vok_close_chem_tables forgets the attempt (or an open function names a file).
//
// Residue names hold up to 7 characters in the atom-type and bond tables and
// up to 4 elsewhere; atom names up to 4. Names handed in longer than that
// simply match nothing. Open functions return the number of rows read, -1
// when the file cannot be opened, or CHEM_UNREAD when it cannot be read to
// its end (a device, a cut compressed file): reported as "Data file NAME not
// loaded: reading failed at line N". vok_open_atom_data then keeps the rows
// it had; the other tables keep the rows read before the failure.
#pragma once

#include "vok_datafile.h"

enum { CHEM_NAME = 5, CHEM_RESIDUE = 8 };

// --- Atom types -------------------------------------------------------------
int vok_open_atom_data(const char *path);
// 1 and the atom's data when the table lists the atom in any entry of the
// residue, else 0 (outputs untouched). Null outputs are skipped.
int vok_atom_data(const char *residue, const char *atom, float *radius, float *charge,
                  char *atom_class, int *opls, int *donor, int *acceptor);
// The polar hydrogens of the residue's first entry (names beginning with H,
// charge not 0, class not 'w'), at most max names of 5 bytes; their count.
int vok_atom_polar_hydrogens(const char *residue, char (*names)[CHEM_NAME], int max);

// --- Atom names -------------------------------------------------------------
int vok_open_names(const char *path);
// Vok's name for an atom named `external` in a file (a leading blank kept, as
// the PDB name field holds it): a leading digit moves to the end (1HB ->
// HB1); a blank-led name that repeats its residue's name (a lone ion) and
// any name not led by a blank are first looked up as element names ("elm"
// rows); then the residue's own rows; else the name itself. Static buffer.
const char *vok_internal_name(const char *residue, const char *external);

// --- Residue types ----------------------------------------------------------
int vok_open_residue_data(const char *path);
// One-letter code of an amino acid / a nucleic acid, 0 when not listed.
char vok_aa_code(const char *name);
char vok_dna_code(const char *name);
// The amino-acid code, else the nucleic code, else 'X'.
char vok_short_code(const char *name);
// 1 when listed with a code other than 'X' and '-'.
int vok_is_aa(const char *name);
int vok_is_dna(const char *name);

// --- Bond templates ---------------------------------------------------------
int vok_open_bond_template(const char *path);
// 1 and the bond rows first..last of the residue's first entry, else 0.
int vok_match_bond_template(const char *residue, int *first, int *last);
// Copies the two atom names (5 bytes each) and the order of a bond row; 0
// for a row outside the table.
int vok_get_bond_template(int row, char *atom1, char *atom2, int *order);

// --- OPLS Lennard-Jones parameters -------------------------------------------
int vok_open_opls_data(const char *path);
void vok_close_opls_data(void);
// 1 and (sigma, epsilon) for a code the table lists; 0 with both 0 otherwise,
// including the -1 of an atom without a type.
int vok_opls_data(int code, double *sigma, double *epsilon);

// --- Hydrogen-bond coefficients ---------------------------------------------
int vok_open_hbond_data(const char *path);
void vok_close_hbond_data(void);
// 1 and (C, D) when donor and acceptor types both lie in 1..10 and the pair
// has non-zero coefficients; 0 with both 0 otherwise.
int vok_hbond_data(int donor, int acceptor, double *c, double *d);

// Frees every table, so the next lookup loads the default files again.
void vok_close_chem_tables(void);

// --- Shared with the other data-table readers --------------------------------
enum chem_report { CHEM_MSG, CHEM_WRN, CHEM_ERR };
// What vok_chem_read and the open functions return for a file that could be
// opened but not read to its end.
enum { CHEM_UNREAD = -2 };
// Reads a table file (path, else default_name along the data search) line by
// line. Each line (at most 80 characters, cut at
// "#", blank lines skipped) goes to parse, which returns 0 for a bad line;
// bad lines are reported with bad_format (one %s for the line) and the file
// and line number. A file that cannot be opened is reported with fail_format
// (one %s for the path) through the given channel, then the VOK_ROOT hint.
// The number of good lines, -1 when the file cannot be opened, CHEM_UNREAD
// (after an error naming the file and the line) when a read fails.
int vok_chem_read(const char *path, const char *default_name, data_search search,
                  const char *fail_format, chem_report fail_kind, const char *bad_format,
                  int (*parse)(char *line, void *context), void *context);
// Grows a guarded array to hold `needed` elements in steps of `step`,
// keeping its contents; 0, or -1 when memory runs out (array unchanged).
int vok_chem_grow(void **array, int *capacity, int needed, int step, int element_size);
// Copies a scanned word into a field of `size` bytes; 0 when it does not fit.
int vok_chem_word(char *field, const char *word, int size);
