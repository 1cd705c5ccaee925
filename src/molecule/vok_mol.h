// The molecule store and its queries.
//
// A mol_store holds one loaded structure file (PDB or SD) as parallel tables
// of atoms, residues, chains, models, GRID energy points and symmetry
// operators, plus the file name, an id code, a centre, a radius and two
// transforms. There are exactly three records, numbered 1 to 3, in a pool
// allocated zero-filled on the first mol_select; every other mol_ call acts
// on the record mol_select made current (any number outside 1..3 selects
// record 1). The molecule slots decide which slot uses which record.
//
// Numbering: atoms and residues are 0-based over the whole molecule; chains,
// models, residues within a chain and bonds within a chain are 1-based;
// model 0 stands for the whole molecule. An index out of range never fails:
// each accessor returns a fixed neutral value, given with it below.
//
// Positions: base points are the coordinates as read. Every "transformed"
// query puts the base point through combined_tf, which applies the selected
// symmetry operator first and then the user transform; queries that take a
// world point back (nearest atom or bond) apply its inverse.
//
// Ownership: the store owns every table, array, the file name, the id code
// and the models' harmonic sets; mol_mem_free (through mol_open of the same
// number, or mol_close) releases them all. Names handed out are pointers into
// the store, valid until the record is released.
#pragma once

#include "vok_geom.h"
#include "vok_shd.h"
#include "vok_transform.h"

#include <cmath>

enum { MOL_N_RECORDS = 3, MOL_N_SYMMETRY = 60, MOL_N_PROBES = 3 };

// Per-atom parallel arrays, atoms 0..count-1.
struct atom_table {
  int count;
  int bond_count;
  char (*iname)[5];         // internal (normalised) name; empty for disabled atoms
  char (*ename)[5];         // name as in the file, leading blank kept
  float *radius;            // van der Waals radius, Angstrom
  float *charge;            // partial charge
  point3 *base_pt;          // coordinates as read, Angstrom
  float *occupancy;         // default 1.0
  float *temperature;       // B factor, default 99.99
  char *atom_class;         // 'b', 's', 'w', 'h' (untyped), 'x' skipped altloc, 'T' TER
  unsigned char *access;    // accessibility flag, 0 for disabled atoms
  char *kind;               // 'A' ATOM, 'H' HETATM, 'a' HETATM before any ATOM/TER, 'T' TER
  char *altloc;             // alternate location, blank if none
  short *colour;            // default colour number (atom-colour table)
  short *user_colour;       // colour set by the user; -1: the default applies
  short *opls;              // OPLS type, -1 none
  unsigned char *donor;     // hydrogen-bond donor type, 0 none
  unsigned char *acceptor;  // hydrogen-bond acceptor type, 0 none
  int (*bonds)[2];          // bond k joins (a, b), a < b
  unsigned char *bond_flag; // 0 template or backbone link, 1 distance rule, 2 CONECT
  int (*nbr_index)[2];      // per atom: (first position in nbr_pool, neighbour count)
  int *nbr_pool;            // concatenated neighbour atom indices
  int nbr_count;            // entries used in nbr_pool
  int capacity, bond_capacity, nbr_capacity;
};

// Residues 0..count-1; residue r holds atoms first_atom[r]..first_atom[r+1]-1.
struct residue_table {
  int count;
  char (*name)[5];
  char *ss;                 // secondary-structure letter, 0 until assigned
  char (*number)[6];        // residue number with insertion code, blanks removed
  int *first_atom;          // count + 1 entries
  int capacity;
};

// Chains 1..count, entry i-1 holding chain i; the first_ arrays have count + 1
// entries with the same range rule as the residues.
struct chain_table {
  int count;
  char *id;                 // '_' for a blank chain id
  int *first_residue;
  int *first_bond;
  int *first_atom;
  short *colour;            // from the chain-colour table
  int capacity;
};

// Models 1..count; model m holds atoms first_atom[m-1]..first_atom[m]-1. The
// per-slot arrays have slots 0..count, slot 0 standing for the whole molecule.
struct model_table {
  int count;
  int *first_atom;          // count + 1 entries
  point3 *cog;              // per slot: centre of gravity (slot 0: mean of the models')
  point3 *coh;              // per slot: centre of the harmonic expansion
  short *id;                // per model: the number in the MODEL record
  char (*label)[16];        // per model: at most 15 characters
  shd_set **shd;            // per slot: harmonic set, owned, may be null
  int capacity;
};

// GRID energy points.
struct energy_table {
  int count;
  short *slot;              // probe slot 0..2
  point3 *point;
  float *value;             // kJ/mol
  int probe[MOL_N_PROBES];  // probe codes, -1 for an empty slot
  int probe_colour[MOL_N_PROBES];
  int capacity;
};

// Crystal (SMTRY) and biological (BIOMT) operators; counts are the highest
// slot in use, slot 0 is the identity until a reader overwrites it.
struct symmetry_table {
  int crystal_count;
  int bio_count;
  rigid_transform *crystal; // MOL_N_SYMMETRY slots until trimmed
  rigid_transform *bio;
};

struct mol_store {
  int used;                 // 1 while a file is loaded
  int ss_done;              // secondary structure requested
  int ss_none;              // never run the secondary-structure program
  int colour_mode;          // 0 per-atom colours, 1 per-chain colours
  int symmetry_kind;        // 0 none, 1 crystal, 2 biological
  int symmetry_op;          // selected operator within the selected list
  char *file_name;          // full path as found
  char *id_code;            // root name of the file
  atom_table *atoms;
  residue_table *residues;
  chain_table *chains;
  model_table *models;
  energy_table *energies;
  symmetry_table *symmetry;
  point3 centre;            // centre of model 1 (set by the reader)
  double radius;            // largest distance of an atom from the centre
  rigid_transform user_tf;  // set by the application
  rigid_transform combined_tf; // symmetry operator, then user_tf
};

// Families of parallel arrays that grow and are trimmed together.
enum mol_family {
  MOL_ATOMS,
  MOL_BONDS,
  MOL_RESIDUES,
  MOL_CHAINS,
  MOL_MODELS,
  MOL_ENERGIES,
  MOL_NEIGHBOURS,
  MOL_N_FAMILIES
};

// A family's growth step, which is also the readers' start size: atoms and
// bonds 10000, residues, chains and models 2000, energy points 5000,
// neighbour entries 20000.
int mol_family_step(mol_family family);

// Reader entry points. Each reads the file at path into store, which must be
// empty and current; 1 loaded, 0 failed (after saying why).
// Finds a structure file by name (as given, then in VOK_PDB, then in
// VOK_ROOT's examples directory) and opens it for reading; the name found is
// copied into found (VOK_PATH_MAX + 1 bytes). Null after "Failed to open
// <kind> file: ..." when it cannot be opened.
struct file_stream *mol_open_structure(const char *path, const char *kind, char *found);
int vok_load_pdb(const char *path, mol_store *store);
int vok_load_sdf(const char *path, mol_store *store);
// Largest coordinate magnitude a structure file may hold, Angstrom: far
// beyond any molecule, and small enough that grid cells and squared
// distances computed from it stay exact. Readers reject atoms past it, or
// not finite, with the file and line, rather than let them in.
constexpr double MOL_MAX_COORD = 1.0e6;
inline bool mol_plausible_point(point3 p) {
  return std::fabs(p.x) <= MOL_MAX_COORD && std::fabs(p.y) <= MOL_MAX_COORD &&
         std::fabs(p.z) <= MOL_MAX_COORD;  // false for NaN as well
}

// ---------------------------------------------------------------------------
// Records, opening, memory

// Makes record n current (n outside 1..3: record 1); allocates the pool on
// first use.
void mol_select(int n);
// The current record (record 1 when none was selected); null only when the
// pool cannot be allocated.
mol_store *mol_current(void);
// The record numbered n (1..3), or null.
mol_store *mol_record(int n);
// Reads path into record n: PDB for ".pdb", ".ent" and every unknown
// extension, SD for ".sdf" and ".asd" (first '.' of the last component, case
// ignored, four characters compared). Says which format it assumes, releases
// what the record held and leaves it current. n on success; 0 for n outside
// 1..3 or when the reader fails (the record then keeps what it held).
int mol_open(int n, const char *path);
// The two halves of mol_open, for a caller that must keep what record n
// holds until the new file is known to be good. mol_read reads path into a
// spare record outside the pool (made current while it reads; the previous
// selection comes back afterwards) and keeps it: 1 read, 0 failed (the spare
// is then empty). mol_install releases record n, moves the spare into it and
// leaves it current: n, or 0 when n is outside 1..3 or nothing was read.
int mol_read(const char *path);
int mol_install(int n);
// Releases record n (1..3; others do nothing) without changing the selection.
void mol_close(int n);
// Creates the six tables with room for the given numbers (one more entry for
// the first_ arrays and per-slot model arrays), the probe codes -1, both
// transforms identity and all 60 slots of both symmetry lists identity.
// Marks nothing as used. 0, or -1 when memory runs out (the store is then
// released).
int mol_mem_alloc(mol_store *store, int atoms, int bonds, int residues, int chains, int models,
                  int energies);
// Makes room for at least `needed` entries of a family, growing all its
// arrays together by the family's step and keeping their contents (new
// entries zeroed). 0, or -1 when memory runs out (nothing is lost).
int mol_mem_reserve(mol_store *store, mol_family family, int needed);
// Trims every array to its final count (bonds to bond_count + 1, symmetry
// lists to count + 1 slots, first_ arrays to count + 1).
void mol_mem_realloc(mol_store *store);
// Frees every array and table, the file name, the id code and the harmonic
// sets, then zero-fills the record; a record whose used flag is 0 is left
// alone.
void mol_mem_free(mol_store *store);
// Sets user_tf and recomputes combined_tf.
void mol_transform(rigid_transform tf);
// Symmetry kind 1 or 2 (anything else 0); selects operator 0 of that list.
void mol_symmetry_type(int kind);
// Selects operator k of the current kind's list when 0 <= k <= its count
// (kind 0: always operator 0 of the crystal list); else nothing changes.
void mol_symmetry_num(int k);

// ---------------------------------------------------------------------------
// Plain accessors (neutral value out of range after the colon)

const char *mol_filename(void);            // "" when none
const char *mol_code(void);                // "" when none
double mol_radius(void);
rigid_transform mol_get_transform(void);   // copy of user_tf
void mol_structure(int *chains, int *residues, int *atoms, int *bonds);
// Chain i's id as a one-character string (id_out holds 2 bytes) and counts:
// empty and zeros.
void mol_chain(int i, char *id_out, int *residues, int *atoms, int *bonds);
char mol_chain_id(int i);                  // : 0
int mol_chain_colour(int i);               // : -1
int mol_models(void);
int mol_model_id(int m);                   // : 0
const char *mol_model_label(int m);        // m = 0: the id code; : "N/A"
// Model m's atom range; m = 0 or out of range: the whole molecule.
void mol_model_atoms(int m, int *first, int *last);
// Model m's harmonic set; m = 0: slot 0's when several models, model 1's when
// one : null.
shd_set *mol_model_shd(int m);
int mol_atom_model(int i);                 // : 0
int mol_lookup_chain(char c);              // first chain with id c : -1
int mol_lookup_model(const char *label);   // first model with that label : -1
// 1-based position in the chain of the first residue with that number
// string : -1.
int mol_lookup_resnum(int chain, const char *number);
int mol_resnum_residue(int chain, int k);  // molecule-wide residue index : -1
// Residue k of the chain: name (5 bytes), number string (6 bytes) and atom
// range : empty name, -1, -1.
void mol_resnum_info(int chain, int k, char *name_out, char *number_out, int *first, int *last);
int mol_residue_chain(int r);              // : -1
void mol_residue_atoms(int r, int *first, int *last); // : -1, -1
// Copies residue r's name (5 bytes) and number string (6 bytes) : empty.
void mol_residue_name(int r, char *name_out, char *number_out);
int mol_atom_residue(int i);               // : -1
int mol_atom_resnum(int i);                // position within its chain : -1
int mol_atom_chain(int i);                 // : -1
// Chain id string (2 bytes), residue number (6) and residue name (5) of
// the atom's residue; 1 : 0.
int mol_atom_id(int i, char *chain_out, char *number_out, char *name_out);
const char *mol_atom_name(int i);          // external name less one leading blank : null
const char *mol_atom_ename(int i);         // : null
const char *mol_atom_iname(int i);         // : null
// First atom in first..last whose internal name equals name : -1 (also for
// first < 0 or first > last).
int mol_match_atom(const char *name, int first, int last);
double mol_atom_charge(int i);             // : 0.0
double mol_atom_radius(int i);             // : 0.0
double mol_atom_occupancy(int i);          // : 1.0
double mol_atom_temperature(int i);        // : 99.99
int mol_atom_opls(int i);                  // : -1
int mol_atom_pr(int i);                    // donor type : 0
int mol_atom_lp(int i);                    // acceptor type : 0
char mol_atom_class(int i);                // 'T' for TER atoms, else class : 'h'
char mol_atom_hetatm(int i);               // kind byte : 'H'
char mol_atom_altatm(int i);               // : ' '
int mol_atom_access(int i);                // : 0
void mol_atom_set_access(int i, int v);
void mol_atom_set_colour(int i, int c);    // -1 returns to the default colour
void mol_colour_mode(int mode);
// Mode 0: the user colour when >= 0, else the default; mode 1: the colour of
// the atom's chain; other modes -1 : -1.
int mol_atom_colour(int i);
int mol_is_h(int i);                       // name starts 'H', not "Hg" : 0
int mol_is_polar(int i);                   // name starts N, O or S : 0
int mol_is_apolar(int i);                  // : 1
// Neighbour count, list set to its slice of the pool : 0, null.
int mol_atom_atoms(int i, const int **list);
void mol_bond_atoms(int chain, int k, int *a, int *b); // : -1, -1
int mol_bond_flag(int chain, int k);       // : 0
point3 mol_atom_basept(int i);             // : origin
void mol_atom_set_basept(int i, point3 p);
point3 mol_atom_pt(int i);                 // transformed : origin
int mol_energies(void);
int mol_energy_code(int i);                // probe slot : -1
double mol_energy_value(int i);            // : 0.0
int mol_energy_colour(int i);              // slot's colour, 1 for a bad slot : 1
point3 mol_energy_pt(int i);               // transformed : origin
int mol_num_probes(void);                  // probe slots in use
const char *mol_probe_name(int i);         // slot i (1-based) : ""
point3 mol_centroid(void);                 // centre, transformed
point3 mol_model_cog(int m);               // 0 <= m <= count, transformed : origin
point3 mol_model_coh(int m);
int mol_nsymmetry(void);                   // operators of the selected kind, 1 for none
rigid_transform mol_get_symmetry(int k);   // : identity
double mol_radius_sym(void);               // radius over the symmetry copies

// ---------------------------------------------------------------------------
// Lookups

// Atom index for an atom pattern, or -1:
//   [model]chain-resnum:resname-atom, [model]chain-resnum-atom,
//   [model]chain-resnum (its CA, or C1* for nucleic residues), resnum (in
//   chain 1), the model prefix being optional. verbose reports the match.
int mol_lookup_pattern(const char *text, int verbose);
// Nearest atom to a world point (hydrogens skipped when skip_h); the first
// wins ties; -1 when there are no atoms.
int mol_pt_atom(int skip_h, point3 point);
// Bond of model 1 whose midpoint is nearest a world point: its chain and
// number within the chain; -1, -1 when there is none.
void mol_pt_bond(int skip_h, point3 point, int *chain, int *k);
// The chain's one-letter sequence into out (size bytes, always terminated;
// empty for a bad chain or a chain that is neither protein nor nucleic).
// TER records inside the chain are passed over; after one, hetero groups
// that are neither amino nor nucleic acids are left out.
void mol_chain_sequence(int chain, char *out, int size);

// ---------------------------------------------------------------------------
// Hooks into upper layers

// Name of a GRID probe code (990 "DRY", 993 "N3+", 996 "O::"); installed by
// the surface layer. The default names none (""), so probes read unnamed
// until that layer starts.
typedef const char *(*probe_name_hook)(int code);
void mol_set_probe_name_hook(probe_name_hook hook);
