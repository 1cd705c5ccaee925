// PDB reader.
#include "vok_load.h"

#include "vok_chem.h"
#include "vok_colours.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_path.h"
#include "vok_pdbchem.h"
#include "vok_system.h"
#include "vok_text.h"
#include "vok_vm.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Longest line read; the rest of a longer line is skipped.
enum { LINE_MAX = 132, CONECT_STEP = 1000, N_CONECT_FIELDS = 11 };

enum last_record { REC_OTHER, REC_TER, REC_ENDMDL };

// Reader state of one call, reset at its start.
struct pdb_reader {
  mol_store *s;
  const char *name;       // file name for messages
  int line;               // number of the line being read, from 1
  int base_atom;          // serial of the first atom record, -1 before it
  int seq_no;             // serial relative to base_atom
  int *seq_atom;          // sequence number -> atom, -1 none; capacity + 1 entries
  int seq_capacity;
  int (*pairs)[2];        // CONECT pairs of sequence numbers
  int n_pairs, pair_capacity;
  char prev_chain;        // 0 after ENDMDL or before the first atom: a new chain follows
  char het_chain;         // chain of the hetero group being built outside its chain, else 0
  char prev_number[6];
  int n_pos, n_neg;
  int conect_seen, altloc_seen, probes_warned;
  int seen_atom_or_ter;   // an ATOM or TER record has been read
  int nterm;              // the residue being built starts a chain
  int chain_column;       // 22 or 28, 0 until decided
  int last;               // last_record of the previous line
  int out_of_memory;
};

pdb_reader R;

// ---------------------------------------------------------------------------
// Columns

// Columns first..last (1-based) without blanks; empty past the line's end.
void field(const char *line, int first, int last, char *out) { str_field(line, first, last, 1, out); }

// The character in column c, blank past the line's end.
char column(const char *line, int c) {
  size_t n = strlen(line);
  return (size_t)(c - 1) < n ? line[c - 1] : ' ';
}

// A decimal field: the value, 0 for an empty or unreadable field.
double real_field(const char *line, int first, int last) {
  char text[LINE_MAX + 1];
  field(line, first, last, text);
  return atof(text);
}

int int_field(const char *line, int first, int last) {
  char text[LINE_MAX + 1];
  field(line, first, last, text);
  return atoi(text);
}

// A serial number field: true and its value when it is a plain decimal
// integer. Files past 99,999 atoms write "*****", hexadecimal or hybrid-36
// serials there, which are not numbers to trust.
bool decimal_serial(const char *line, int first, int last, int *value) {
  char text[LINE_MAX + 1];
  field(line, first, last, text);
  const char *p = text[0] == '-' ? text + 1 : text;
  if (!*p) return false;
  for (const char *q = p; *q; q++)
    if (!isdigit((unsigned char)*q)) return false;
  *value = atoi(text);
  return true;
}

// One coordinate of columns first..last: false, with what was wrong, when the
// field is empty, not a number, or beyond MOL_MAX_COORD (strtod reads
// exponents, so an 8-column field can hold 1e300).
bool coordinate(const char *line, int first, int last, double *value, char *why, size_t why_size,
                char axis) {
  char text[LINE_MAX + 1];
  field(line, first, last, text);
  if (!text[0]) {
    snprintf(why, why_size, "%c (columns %d-%d) is missing", axis, first, last);
    return false;
  }
  char *end;
  *value = strtod(text, &end);
  if (*end || std::isnan(*value)) {
    snprintf(why, why_size, "%c (columns %d-%d) is not a number: \"%s\"", axis, first, last, text);
    return false;
  }
  if (!(std::fabs(*value) <= MOL_MAX_COORD)) {
    snprintf(why, why_size, "%c (columns %d-%d) is out of range: \"%s\"", axis, first, last, text);
    return false;
  }
  return true;
}

// The three coordinates of an atom record; a bad one is reported and the
// record skipped, since an atom kept at the origin would be silently wrong.
bool read_point(const char *line, const char *record, point3 *p) {
  char why[LINE_MAX + 64];
  if (coordinate(line, 31, 38, &p->x, why, sizeof why, 'x') &&
      coordinate(line, 39, 46, &p->y, why, sizeof why, 'y') &&
      coordinate(line, 47, 54, &p->z, why, sizeof why, 'z'))
    return true;
  vok_wrn("Skipping %s record in PDB file %s, line %d: %s\n", record, R.name, R.line, why);
  return false;
}

// ---------------------------------------------------------------------------
// Atom colours

// The colour table is searched row by row; a structure repeats a few hundred
// (residue, atom) names, so each load remembers the colour of every pair it
// has asked for. Key: residue and atom name packed in 8 bytes (4 each).
enum { COLOUR_CACHE = 4096 };

struct colour_entry {
  unsigned long long key;  // 0: empty
  short colour;
};

colour_entry colour_cache[COLOUR_CACHE];

unsigned long long colour_key(const char *residue, const char *atom) {
  unsigned long long k = 0;
  for (int i = 0; i < 4; i++) k = k << 8 | (unsigned char)(*residue ? *residue++ : 0);
  for (int i = 0; i < 4; i++) k = k << 8 | (unsigned char)(*atom ? *atom++ : 0);
  return k ? k : 1;
}

short atom_colour(const char *residue, const char *atom) {
  if (strlen(residue) > 4 || strlen(atom) > 4) return (short)vok_atom_colour(residue, atom);
  unsigned long long key = colour_key(residue, atom);
  unsigned slot = (unsigned)((key * 0x9E3779B97F4A7C15ull) >> 52) & (COLOUR_CACHE - 1);
  for (int probe = 0; probe < 16; probe++, slot = (slot + 1) & (COLOUR_CACHE - 1)) {
    colour_entry &e = colour_cache[slot];
    if (e.key == key) return e.colour;
    if (e.key == 0) {
      e.key = key;
      e.colour = (short)vok_atom_colour(residue, atom);
      return e.colour;
    }
  }
  return (short)vok_atom_colour(residue, atom);  // a crowded neighbourhood: ask the table
}

// ---------------------------------------------------------------------------
// Reader lists

// Grows the sequence map with the atom arrays; new entries map to no atom.
bool grow_seq_map(int capacity) {
  if (capacity <= R.seq_capacity && R.seq_atom) return true;
  int *m = (int *)(R.seq_atom ? vok_vm_mod(R.seq_atom, sizeof(int) * (size_t)(capacity + 1))
                              : vok_vm_get(sizeof(int) * (size_t)(capacity + 1)));
  if (!m || (R.seq_atom && m == R.seq_atom)) return false;
  for (int i = R.seq_atom ? R.seq_capacity + 1 : 0; i <= capacity; i++) m[i] = -1;
  R.seq_atom = m;
  R.seq_capacity = capacity;
  return true;
}

bool add_pair(int a, int b) {
  if (vok_chem_grow((void **)&R.pairs, &R.pair_capacity, R.n_pairs + 1, CONECT_STEP,
                    sizeof R.pairs[0]) < 0)
    return false;
  R.pairs[R.n_pairs][0] = a;
  R.pairs[R.n_pairs][1] = b;
  R.n_pairs++;
  return true;
}

void free_reader_lists() {
  vok_vm_free(R.seq_atom);
  vok_vm_free(R.pairs);
  R.seq_atom = nullptr;
  R.pairs = nullptr;
  R.seq_capacity = R.pair_capacity = R.n_pairs = 0;
}

void reset_reader(mol_store *s, const char *name) {
  free_reader_lists();
  memset(&R, 0, sizeof R);
  memset(colour_cache, 0, sizeof colour_cache);
  R.s = s;
  R.name = name;
  R.base_atom = -1;
}

int atom_capacity() { return R.s->atoms->capacity; }

// True when sequence number `seq` lies within the map.
bool mapped_range(int seq) { return seq >= 0 && seq <= atom_capacity(); }

// ---------------------------------------------------------------------------
// Records

void close_residue(int is_cterm) { pdb_insert_hydrogens(R.nterm, is_cterm); }




void read_model(const char *line) {
  char number[LINE_MAX + 1], label[16];
  field(line, 6, 14, number);
  int n = 0;
  for (int c = 16; c <= 30 && n < 15; c++) {
    char ch = column(line, c);
    if (isgraph((unsigned char)ch)) label[n++] = ch;
  }
  label[n] = 0;
  int count = R.s->models->count;
  if (!label[0]) snprintf(label, sizeof label, "%d", count + 1);
  mol_insert_model(number[0] ? atoi(number) : count, label);
}

void read_endmdl(const char *) {
  close_residue(1);
  // The next atom record opens a new chain and residue.
  R.prev_chain = R.het_chain = 0;
  R.prev_number[0] = 0;
}

// Bonds by serial number: the record's atom, then up to eleven partners.
// Serials that are not decimal name no atom one can trust, so are left out.
void read_conect(const char *line) {
  R.conect_seen = 1;
  int s;
  if (R.base_atom < 0 || !decimal_serial(line, 7, 11, &s) || s <= 0 || !mapped_range(s - R.base_atom))
    return;
  for (int k = 0; k < N_CONECT_FIELDS; k++) {
    int first = 12 + 5 * k, t;
    if (decimal_serial(line, first, first + 4, &t) && t > 0 && mapped_range(t - R.base_atom))
      add_pair(s - R.base_atom, t - R.base_atom);
  }
}

// REMARK 290 SMTRY and REMARK 350 BIOMT rows of the symmetry operators.
void read_remark(const char *line) {
  char key[8];
  field(line, 14, 18, key);
  bool crystal = strcmp(key, "SMTRY") == 0;
  if (!crystal && strcmp(key, "BIOMT") != 0) return;
  int row = column(line, 19) - '0';
  int k = int_field(line, 20, 23);
  float v[4];
  int n = strlen(line) > 23 ? sscanf(line + 23, "%f%f%f%f", &v[0], &v[1], &v[2], &v[3]) : 0;
  if (row < 1 || row > 3 || n != 4 || k < 1) {
    // The warning shows the record; the second line says where it is, as
    // every bad-input report of Vok does, since a header can hold hundreds
    // of operator rows and several files may be loading.
    vok_wrn("Ignoring bad symmetry record in PDB file:\n%s\n", line);
    vok_msg("** %s, line %d\n", R.name, R.line);
    return;
  }
  symmetry_table *t = R.s->symmetry;
  // SMTRY operator k fills crystal slot k-1 (operator 1 replaces the
  // identity); BIOMT operator k fills biological slot k, slot 0 becoming the
  // crystal slot 0 at the end.
  int slot = crystal ? k - 1 : k;
  if (slot >= MOL_N_SYMMETRY) {
    vok_wrn("Too many symmetry matrices in PDB file: %d\n", crystal ? k : k + 1);
    return;
  }
  rigid_transform *op = crystal ? &t->crystal[slot] : &t->bio[slot];
  for (int j = 0; j < 4; j++) op->m[row - 1][j] = v[j];
  int *count = crystal ? &t->crystal_count : &t->bio_count;
  if (slot > *count) *count = slot;
}

// GRID probe energies: up to three probes, each with a slot and a colour.
void read_energy(const char *line) {
  char probe_name[8];
  field(line, 13, 15, probe_name);
  int code = int_field(line, 24, 26);
  energy_table *e = R.s->energies;
  int slot = -1;
  for (int k = 0; k < MOL_N_PROBES && slot < 0; k++)
    if (e->probe[k] == code) slot = k;
  for (int k = 0; k < MOL_N_PROBES && slot < 0; k++)
    if (e->probe[k] == -1) {
      slot = k;
      e->probe[k] = code;
      e->probe_colour[k] = vok_atom_colour("UNK", probe_name);
      vok_msg("Loading GRID energies for probe %d (colour = %s)\n", code,
              vok_rgb_n2s(e->probe_colour[k]));
    }
  if (slot < 0) {
    if (!R.probes_warned) vok_wrn("Too many probe types in pdb_insert_energy().\n");
    R.probes_warned = 1;
    return;
  }
  if (!mol_reserve_more(R.s, MOL_ENERGIES, e->count, e->capacity)) {
    R.out_of_memory = 1;
    return;
  }
  e->slot[e->count] = (short)slot;
  e->point[e->count] = {real_field(line, 31, 38), real_field(line, 39, 46), real_field(line, 47, 54)};
  e->value[e->count] = (float)(real_field(line, 55, 61) * 4.184);  // kcal to kJ
  e->count++;
}

// The chain id of an atom or TER record; the first such record decides
// whether the file keeps its chain ids in column 22 or in column 28.
char chain_id(const char *line) {
  if (!R.chain_column) R.chain_column = column(line, 22) == ' ' && column(line, 28) != ' ' ? 28 : 22;
  char c = column(line, R.chain_column);
  return c == ' ' ? '_' : c;
}

// Sequence number of an atom record (CONECT records address atoms by it).
int sequence_number(const char *line, char kind) {
  int serial = 0;
  bool decimal = decimal_serial(line, 7, 11, &serial);
  if (R.base_atom < 0) {
    R.base_atom = decimal ? serial : 0;
    return R.seq_no = 0;
  }
  // A repeated HETATM serial 9999 (writers that stop counting there) and
  // serials that are not decimal continue the sequence.
  if (!decimal || (kind == 'H' && serial == 9999)) return ++R.seq_no;
  return R.seq_no = serial - R.base_atom;
}

void read_ter(char chain, const char *number) {
  close_residue(1);
  R.nterm = 1;
  R.het_chain = 0;
  snprintf(R.prev_number, sizeof R.prev_number, "%s", number);
  if (R.s->chains->count == 0) mol_insert_chain(chain);
  mol_insert_residue("ter", number);
  pdb_insert_atom("ter", " ", " ", R.seq_no, pt_zero(), ' ', 'T', 0.0f, 0.0f);
}

// Opens the residue (and chain) an atom record belongs to, closing the one
// being built.
void residue_boundary(char kind, char chain, const char *name, const char *number) {
  bool same_number = strcmp(number, R.prev_number) == 0;
  if (kind == 'H' && chain != R.prev_chain && R.prev_chain) {
    // A hetero group labelled with another chain (a ligand or water listed
    // after the chains) joins the current chain as a residue of its own; its
    // atoms stay together while chain and number repeat. After ENDMDL there
    // is no current chain: the group opens one in the new model.
    if (chain == R.het_chain && same_number) return;
    close_residue(1);
    R.het_chain = chain;
  } else if (chain != R.prev_chain) {
    close_residue(1);
    mol_insert_chain(chain);
    R.nterm = 1;
    R.het_chain = 0;
  } else if (same_number && !R.het_chain) {
    return;
  } else {
    close_residue(!vok_is_aa(name) && !vok_is_dna(name));
    int r = R.s->residues->count - 1;
    bool after_ter = r >= 0 && strcmp(R.s->residues->name[r], "ter") == 0;
    if (!(kind == 'A' && after_ter)) R.nterm = 0;
    R.het_chain = 0;
  }
  mol_insert_residue(name, number);
  snprintf(R.prev_number, sizeof R.prev_number, "%s", number);
}

void read_atom_record(const char *line, char record_kind, const char *record) {
  point3 p = pt_zero();
  if (record_kind != 'T' && !read_point(line, record, &p)) return;
  char kind = record_kind;
  if (kind == 'H' && !R.seen_atom_or_ter) kind = 'a';
  if (kind != 'H' && kind != 'a') R.seen_atom_or_ter = 1;
  if (R.s->models->count == 0) mol_insert_model(0, "0");

  char chain = chain_id(line);
  // Sized to the columns: number 23-27, name 18-21, atom name 13-16.
  char number[6], name[5], ename[5];
  field(line, 23, 27, number);
  field(line, 18, 21, name);
  char altloc = column(line, 17);
  if (altloc != ' ') {
    if (!vok_is_aa(name) && !vok_is_dna(name))
      altloc = ' ';  // hetero groups keep every location
    else
      R.altloc_seen = 1;
  }
  if (column(line, 13) == ' ') {
    ename[0] = ' ';
    field(line, 14, 16, ename + 1);
  } else {
    field(line, 13, 16, ename);
  }

  if (kind == 'T') {
    read_ter(chain, number);
    return;
  }
  residue_boundary(kind, chain, name, number);
  float occupancy = (float)real_field(line, 55, 60);
  float temperature = (float)real_field(line, 61, 66);
  if (occupancy == 0.0f) occupancy = 1.0f;
  if (temperature == 0.0f) temperature = 99.99f;
  int seq = sequence_number(line, kind);
  const char *iname = vok_internal_name(name, ename);
  if (pdb_insert_atom(name, iname, ename, seq, p, altloc, kind, occupancy, temperature) < 0)
    R.out_of_memory = 1;
}

void read_atom(const char *line) { read_atom_record(line, 'A', "ATOM"); }
void read_hetatm(const char *line) { read_atom_record(line, 'H', "HETATM"); }
void read_ter_record(const char *line) { read_atom_record(line, 'T', "TER"); }

struct record_reader {
  const char *name;  // first six columns, blank-padded
  void (*read)(const char *line);
  int last;          // what the record counts as for the end of file
};

const record_reader records[] = {
    {"ATOM  ", read_atom, REC_OTHER},     {"HETATM", read_hetatm, REC_OTHER},
    {"TER   ", read_ter_record, REC_TER}, {"MODEL ", read_model, REC_OTHER},
    {"ENDMDL", read_endmdl, REC_ENDMDL},  {"CONECT", read_conect, REC_OTHER},
    {"REMARK", read_remark, REC_OTHER},   {"ENERGY", read_energy, REC_OTHER},
};

void dispatch(const char *line) {
  // A short record name ("TER" alone on its line) counts as blank-padded.
  char name[7];
  int n = 0;
  for (; n < 6 && line[n]; n++) name[n] = line[n];
  for (; n < 6; n++) name[n] = ' ';
  name[6] = 0;
  for (const record_reader &r : records)
    if (strcmp(name, r.name) == 0) {
      r.read(line);
      R.last = r.last;
      return;
    }
  R.last = REC_OTHER;
}

// ---------------------------------------------------------------------------
// End of file

// Mean of the atoms first..last-1, TER pseudo-atoms left out (they sit at the
// origin and belong to no structure); the origin when there are none.
point3 mean_point(const atom_table *at, int first, int last) {
  double x = 0, y = 0, z = 0;
  int n = 0;
  for (int i = first; i < last; i++) {
    if (at->kind[i] == 'T') continue;
    x += at->base_pt[i].x, y += at->base_pt[i].y, z += at->base_pt[i].z;
    n++;
  }
  return n ? pt_make(x / n, y / n, z / n) : pt_zero();
}

void set_centres(mol_store *s) {
  model_table *m = s->models;
  atom_table *at = s->atoms;
  double x = 0, y = 0, z = 0;
  for (int k = 1; k <= m->count; k++) {
    m->cog[k] = m->coh[k] = mean_point(at, m->first_atom[k - 1], m->first_atom[k]);
    x += m->cog[k].x, y += m->cog[k].y, z += m->cog[k].z;
  }
  m->cog[0] = m->coh[0] = m->count ? pt_make(x / m->count, y / m->count, z / m->count) : pt_zero();
  s->centre = m->count ? m->cog[1] : pt_zero();
  double d2 = 0.0;
  for (int i = 0; i < at->count; i++)
    if (at->kind[i] != 'T' && d2_ptpt(at->base_pt[i], s->centre) > d2) d2 = d2_ptpt(at->base_pt[i], s->centre);
  s->radius = std::sqrt(d2);
}

// Closes the "first" arrays and gives every model slot an empty harmonic set.
void close_tables(mol_store *s) {
  s->chains->first_residue[s->chains->count] = s->residues->count;
  s->residues->first_atom[s->residues->count] = s->atoms->count;
  s->models->first_atom[s->models->count] = s->atoms->count;
  for (int k = 0; k <= s->models->count; k++) {
    vok_shd_free(s->models->shd[k]);
    s->models->shd[k] = vok_shd_make(0);
  }
  symmetry_table *t = s->symmetry;
  t->bio[0] = t->crystal[0];
  s->combined_tf = tf_tftf(t->crystal[0], s->user_tf);
}

// CONECT pairs as atom indices, both atoms known; null when there are none.
int (*conect_atoms(int *n))[2] {
  *n = 0;
  if (!R.n_pairs) return nullptr;
  int(*out)[2] = (int(*)[2])vok_vm_get(sizeof(int[2]) * (size_t)R.n_pairs);
  if (!out) return nullptr;
  for (int k = 0; k < R.n_pairs; k++) {
    int a = mapped_range(R.pairs[k][0]) ? R.seq_atom[R.pairs[k][0]] : -1;
    int b = mapped_range(R.pairs[k][1]) ? R.seq_atom[R.pairs[k][1]] : -1;
    if (a >= 0 && b >= 0) out[(*n)++][0] = a, out[*n - 1][1] = b;
  }
  return out;
}

int finish(mol_store *s) {
  if (R.last != REC_TER && R.last != REC_ENDMDL) close_residue(1);
  if (s->symmetry->crystal_count > 0) vok_msg("PDB structure has crystal symmetry elements.\n");
  if (s->symmetry->bio_count > 0) vok_msg("PDB structure has biological symmetry elements.\n");
  if (s->atoms->count == 0) {
    vok_err("No atom data found in PDB file: %s\n", R.name);
    free_reader_lists();
    return 0;
  }
  // Each TER record is stored as a residue "ter" holding one pseudo-atom of
  // kind 'T'; the line reports the molecule's own residues and atoms.
  int n_ter = 0;
  for (int i = 0; i < s->atoms->count; i++) n_ter += s->atoms->kind[i] == 'T';
  vok_msg("Loaded PDB file: %s, (%d residues, %d atoms, %d models)\n", R.name,
          s->residues->count - n_ter, s->atoms->count - n_ter, s->models->count);
  close_tables(s);
  set_centres(s);
  pdb_summary summary;
  int n_conect = 0;
  int(*pairs)[2] = conect_atoms(&n_conect);
  summary.conect = pairs;
  summary.n_conect = n_conect;
  summary.conect_seen = R.conect_seen;
  summary.altloc_seen = R.altloc_seen;
  summary.n_pos = R.n_pos;
  summary.n_neg = R.n_neg;
  pdb_finish(&summary);
  vok_vm_free(pairs);
  free_reader_lists();
  mol_mem_realloc(s);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building blocks

bool mol_reserve_more(mol_store *s, mol_family family, int count, int capacity) {
  if (count < capacity) return true;
  // By at least the family's own size, not by a fixed step, so that reading
  // stays linear in the atom count however large the file; the store is
  // trimmed after the read.
  return mol_mem_reserve(s, family, capacity > 0 ? 2 * capacity : count + 1) == 0;
}

int mol_insert_model(int id, const char *label) {
  mol_store *s = mol_current();
  model_table *m = s->models;
  if (!mol_reserve_more(s, MOL_MODELS, m->count, m->capacity)) return -1;
  m->first_atom[m->count] = s->atoms->count;
  m->id[m->count] = (short)id;
  memset(m->label[m->count], 0, sizeof m->label[0]);
  snprintf(m->label[m->count], sizeof m->label[0], "%s", label ? label : "");
  return ++m->count;
}

int mol_insert_chain(char id) {
  mol_store *s = mol_current();
  chain_table *c = s->chains;
  if (!mol_reserve_more(s, MOL_CHAINS, c->count, c->capacity)) return -1;
  c->id[c->count] = id;
  c->colour[c->count] = (short)vok_chain_colour(id);
  c->first_residue[c->count] = s->residues->count;
  c->first_residue[c->count + 1] = s->residues->count;
  R.prev_chain = id;
  return ++c->count;
}

int mol_insert_residue(const char *name, const char *number) {
  mol_store *s = mol_current();
  residue_table *r = s->residues;
  if (!mol_reserve_more(s, MOL_RESIDUES, r->count, r->capacity)) return -1;
  if (vok_is_dna(name) || strcmp(name, "ASP") == 0 || strcmp(name, "GLU") == 0 ||
      strcmp(name, "CGU") == 0)
    R.n_neg++;
  else if (strcmp(name, "ARG") == 0 || strcmp(name, "LYS") == 0)
    R.n_pos++;
  snprintf(r->name[r->count], sizeof r->name[0], "%s", name);
  snprintf(r->number[r->count], sizeof r->number[0], "%s", number);
  r->ss[r->count] = 0;
  r->first_atom[r->count] = s->atoms->count;
  r->count++;
  r->first_atom[r->count] = s->atoms->count;
  if (s->chains->count > 0) s->chains->first_residue[s->chains->count] = r->count;
  return r->count - 1;
}

int pdb_insert_atom(const char *resname, const char *iname, const char *ename, int seq, point3 p,
                    char altloc, char kind, float occupancy, float temperature) {
  mol_store *s = mol_current();
  atom_table *at = s->atoms;
  if (!mol_reserve_more(s, MOL_ATOMS, at->count, at->capacity)) return -1;
  if (R.s == s && !grow_seq_map(at->capacity)) return -1;
  int i = at->count;
  snprintf(at->iname[i], sizeof at->iname[0], "%s", iname);
  snprintf(at->ename[i], sizeof at->ename[0], "%s", ename);
  at->colour[i] = atom_colour(resname, iname);
  at->user_colour[i] = -1;
  at->kind[i] = kind;
  at->altloc[i] = altloc;
  at->atom_class[i] = 'h';
  at->opls[i] = -1;
  at->donor[i] = at->acceptor[i] = 0;
  at->access[i] = 1;
  at->radius[i] = at->charge[i] = 0.0f;
  at->base_pt[i] = p;
  at->occupancy[i] = occupancy;
  at->temperature[i] = temperature;
  // A second location of the atom just read is kept but takes no part in
  // typing, bonding or display. So is every atom of a residue variant other
  // than the one that named the residue: high-resolution entries (1ejg) model
  // some residues twice under one number, PRO in location A and SER in B,
  // and the residue must be typed as one residue, not as PRO holding OG.
  bool second_location = altloc != ' ' && altloc != 'A' && i > 0 && strcmp(ename, at->ename[i - 1]) == 0;
  bool other_variant = altloc != ' ' && kind != 'T' && s->residues->count > 0 &&
                       strcmp(resname, s->residues->name[s->residues->count - 1]) != 0;
  if (second_location || other_variant || kind == 'T') {
    at->iname[i][0] = 0;
    at->colour[i] = atom_colour("N/A", "*");
    at->access[i] = 0;
    at->atom_class[i] = kind == 'T' ? 'T' : 'x';
  }
  at->count++;
  s->residues->first_atom[s->residues->count] = at->count;
  if (R.s == s && seq >= 0 && seq <= R.seq_capacity) R.seq_atom[seq] = i;
  return i;
}

// ---------------------------------------------------------------------------
// Reading

// Reads the stream; atom_hint > 0 sizes the atom and bond tables for that
// many atoms at once, so that a large file is not copied as its tables grow.
static int read_pdb(file_stream *fs, const char *name, mol_store *store, int atom_hint) {
  reset_reader(store, name);
  store->used = 1;
  store->ss_none = 0;
  vok_vm_free(store->file_name);
  vok_vm_free(store->id_code);
  store->file_name = vok_vm_strdup(name);
  store->id_code = vok_vm_strdup(vok_rootname(name) ? vok_rootname(name) : "");
  vok_msg("\nOpened PDB file: %s, ID = %s\n", name, store->id_code ? store->id_code : "");
  int step[MOL_N_FAMILIES];
  for (int f = 0; f < MOL_N_FAMILIES; f++) step[f] = mol_family_step((mol_family)f);
  if (mol_mem_alloc(store, step[MOL_ATOMS], step[MOL_BONDS], step[MOL_RESIDUES], step[MOL_CHAINS],
                    step[MOL_MODELS], step[MOL_ENERGIES]) < 0 ||
      (atom_hint > step[MOL_ATOMS] && (mol_mem_reserve(store, MOL_ATOMS, atom_hint) < 0 ||
                                        mol_mem_reserve(store, MOL_BONDS, atom_hint) < 0)) ||
      !grow_seq_map(store->atoms->capacity)) {
    free_reader_lists();
    return 0;
  }
  store->used = 1;
  char line[LINE_MAX + 2];
  while (!R.out_of_memory && vok_freadln(fs, LINE_MAX + 1, line) >= 0) {
    R.line++;
    size_t n = strlen(line);
    if (n && line[n - 1] == '\r') line[n - 1] = 0;  // files written on DOS
    dispatch(line);
  }
  if (R.out_of_memory) vok_err("Out of memory reading PDB file %s at line %d: the rest is not read.\n",
                               name, R.line);
  if (vok_ferror(fs)) {
    // The stream ended early (a cut compressed file, a device of NUL bytes):
    // what was read is the start of the file only, and loaded it would dock
    // and save as if it were the whole molecule.
    vok_err("PDB file %s not loaded: reading failed at line %d.\n", name, R.line + 1);
    free_reader_lists();
    return 0;
  }
  return finish(store);
}

int vok_read_pdb(file_stream *fs, const char *name, mol_store *store) { return read_pdb(fs, name, store, 0); }

int vok_load_pdb(const char *path, mol_store *store) {
  char found[VOK_PATH_MAX + 1];
  file_stream *fs = mol_open_structure(path, "PDB", found);
  if (!fs) return 0;
  // A plain file's size tells roughly how many atoms it holds: 81 bytes an
  // atom record, a third more for the hydrogens added.
  int64_t bytes = vok_fflags(fs) & (VOK_FS_GZIP | VOK_FS_BZIP2) ? 0 : vok_filesize(found);
  int64_t hint = bytes / 81 * 4 / 3;
  int ok = read_pdb(fs, found, store, (int)(hint < 50000000 ? hint : 50000000));
  vok_fclose(fs);
  return ok;
}
